/*
 * Compares the Latin readings of Korean, Japanese, Chinese and other lines with tables of expected
 * ones. Most tables go through expectReadings, which asks one Romanizer for each line in the
 * language given; the kana rules are also checked directly. Further tests cover how the language
 * of whole lyrics is found, the setting behind the preference, the late loading of the Japanese
 * dictionary and the use of one Romanizer from many threads.
 */
#include <gtest/gtest.h>

#include <QStringList>
#include <thread>
#include <vector>

#include "core/KanaRomanization.h"
#include "core/Romanizer.h"
#include "platform/Settings.h"

using namespace Qt::StringLiterals;

namespace {

using Language = Romanizer::Language;

// The language is that of the lyrics around the line. Left unspecified, the line's own characters
// decide.
struct Case {
    QString line;
    std::optional<QString> reading; // none: nothing to romanize
    Language language = Language::Unspecified;
};

// Gives both sides of a comparison as text that a failure can print. "(none)" keeps a missing
// reading apart from an empty one.
std::string shown(const std::optional<QString>& reading)
{
    return reading ? reading->toStdString() : std::string("(none)");
}

void expectReadings(const Romanizer& romanizer, const QList<Case>& cases)
{
    for (const Case& c : cases)
        EXPECT_EQ(shown(romanizer.romanize(c.line, c.language)), shown(c.reading)) << c.line.toStdString();
}

TEST(RomanizerTest, KoreanIsWrittenAsItSoundsByTheRevisedRomanization)
{
    // Several rules can meet in one word. In 십리 the ㄹ becomes n after ㅂ, and the ㅂ then becomes m
    // before it: simni. In 굳히다 the ㄷ and ㅎ join to ㅌ, which turns to ch before 이: guchida. A
    // double final splits before a vowel, so 없어 keeps ㅂ and passes ㅅ on: eopseo. 읽고 and 밝다 share
    // the final ㄺ, yet it is l before ㄱ and k before ㄷ.
    const QList<Case> cases = {
        // liaison: a final begins the next syllable before a vowel
        {u"달빛이"_s, u"dalbichi"_s},
        {u"한국어"_s, u"hangugeo"_s},
        {u"닭이"_s, u"dalgi"_s},
        {u"없어"_s, u"eopseo"_s},
        {u"앉아"_s, u"anja"_s},
        {u"밖에"_s, u"bakke"_s},
        // palatalization
        {u"같이"_s, u"gachi"_s},
        {u"굳이"_s, u"guji"_s},
        {u"해돋이"_s, u"haedoji"_s},
        {u"굳히다"_s, u"guchida"_s},
        // nasalization
        {u"종로"_s, u"jongno"_s},
        {u"국물"_s, u"gungmul"_s},
        {u"십리"_s, u"simni"_s},
        {u"먹는"_s, u"meongneun"_s},
        {u"백마"_s, u"baengma"_s},
        {u"있는"_s, u"inneun"_s},
        {u"합니다"_s, u"hamnida"_s},
        {u"국립"_s, u"gungnip"_s},
        // liquidization: ㄴ and ㄹ meet as ll
        {u"신라"_s, u"silla"_s},
        {u"설날"_s, u"seollal"_s},
        {u"울릉도"_s, u"ulleungdo"_s},
        // ㅎ: aspirates its neighbour, is silent before a vowel
        {u"좋고"_s, u"joko"_s},
        {u"놓다"_s, u"nota"_s},
        {u"않다"_s, u"anta"_s},
        {u"축하"_s, u"chuka"_s},
        {u"입학"_s, u"ipak"_s},
        {u"좋아"_s, u"joa"_s},
        {u"싫어"_s, u"sireo"_s},
        {u"괜찮아"_s, u"gwaenchana"_s},
        {u"놓는"_s, u"nonneun"_s},
        {u"사랑해"_s, u"saranghae"_s},
        // finals before a consonant and at the end: k, t, p; tensification is not written
        {u"밝다"_s, u"bakda"_s},
        {u"읽고"_s, u"ilgo"_s},
        {u"학교"_s, u"hakgyo"_s},
        {u"값"_s, u"gap"_s},
        {u"꽃"_s, u"kkot"_s},
        // ㄹ: r before a vowel, l elsewhere
        {u"라면"_s, u"ramyeon"_s},
        {u"달이"_s, u"dari"_s},
        {u"서울"_s, u"seoul"_s},
        // words keep their spaces; no sound change across them; Latin words and digits stay
        {u"너를 사랑해"_s, u"neoreul saranghae"_s},
        {u"꽃 이름"_s, u"kkot ireum"_s},
        {u"I love 너"_s, u"I love neo"_s},
        {u"사랑해 baby, 2016"_s, u"saranghae baby, 2016"_s},
        {u"사랑해baby"_s, u"saranghae baby"_s},
        {u"ㅋㅋㅋ"_s, u"kkk"_s},
    };
    expectReadings(Romanizer(), cases);
}

TEST(RomanizerTest, JapaneseKanjiAreReadInContextThenWrittenInHepburn)
{
    // The particles は, へ and を come out as wa, e and o, which takes knowing the words and not just
    // the kana. Long vowels are spelled out as in kana, so 東京 is toukyou. Lines of kanji without
    // kana, such as 東京 and 恋愛, are given as Japanese, because they would otherwise be read as
    // Chinese.
    const QList<Case> cases = {
        {u"今日は晴れ"_s, u"kyou wa hare"_s},
        {u"日本へ行きたい"_s, u"nippon e ikitai"_s},
        {u"君を愛してる"_s, u"kimi o aishiteru"_s},
        {u"食べました"_s, u"tabemashita"_s},
        {u"抱きしめて、離さない。"_s, u"dakishimete, hanasanai."_s},
        {u"東京"_s, u"toukyou"_s, Language::Japanese},
        {u"大好きだった"_s, u"daisuki datta"_s},
        {u"僕らはまだ知らない"_s, u"bokura wa mada shiranai"_s},
        {u"お元気ですか？"_s, u"ogenki desu ka?"_s},
        {u"「ありがとう」"_s, u"“arigatou”"_s},
        {u"君のlove"_s, u"kimi no love"_s},
        {u"I love 君"_s, u"I love kimi"_s, Language::Japanese},
        {u"恋愛"_s, u"ren'ai"_s, Language::Japanese},
        // kana alone
        {u"さくら"_s, u"sakura"_s},
        {u"ラーメン"_s, u"raamen"_s},
        {u"ファイト！"_s, u"faito!"_s},
        {u"ｶﾞｯｺｳ"_s, u"gakkou"_s},
    };
    expectReadings(Romanizer(), cases);
}

// The added space comes between a mark and the text after it, not at the end of a line: さくら。はな
// gives "sakura. hana", but ｻｸﾗ｡ gives "sakura." without one.
TEST(RomanizerTest, CjkPunctuationBecomesItsLatinCounterpart)
{
    // Every CJK and full-width mark that has one, between kana words; the sentence marks get the
    // space Latin text has after them.
    const QList<Case> cases = {
        {u"さくら、はな"_s, u"sakura, hana"_s},
        {u"さくら。はな"_s, u"sakura. hana"_s},
        {u"「さくら」"_s, u"“sakura”"_s},
        {u"『さくら』"_s, u"“sakura”"_s},
        {u"【さくら】"_s, u"[sakura]"_s},
        {u"〔さくら〕"_s, u"[sakura]"_s},
        {u"《さくら》"_s, u"«sakura»"_s},
        {u"〈さくら〉"_s, u"‹sakura›"_s},
        {u"さくら〜"_s, u"sakura~"_s},
        {u"さくら・はな"_s, u"sakura hana"_s},
        {u"さくら\u3000はな"_s, u"sakura hana"_s},
        // full-width ASCII
        {u"さくら！はな"_s, u"sakura! hana"_s},
        {u"さくら？"_s, u"sakura?"_s},
        {u"さくら，はな"_s, u"sakura, hana"_s},
        {u"さくら：はな"_s, u"sakura: hana"_s},
        {u"（さくら）"_s, u"(sakura)"_s},
        // half-width CJK marks, through their full-width forms
        {u"ｻｸﾗ｡"_s, u"sakura."_s},
        {u"ｻｸﾗ､ﾊﾅ"_s, u"sakura, hana"_s},
        {u"｢ｻｸﾗ｣"_s, u"“sakura”"_s},
        {u"ｻｸﾗ･ﾊﾅ"_s, u"sakura hana"_s},
        // other marks stay as written
        {u"さくら♪"_s, u"sakura♪"_s},
    };
    expectReadings(Romanizer(), cases);
}

TEST(RomanizerTest, KanaFollowHepburn)
{
    // These go to hepburn() directly, with no dictionary involved. A small っ doubles the next
    // consonant, but is written t before ch (matcha) and dropped when nothing follows (あっ). ん
    // stays n before b and p, and gets an apostrophe before a vowel or y, so that れんあい is not
    // taken for "re-na-i". ぢ and づ are written ji and zu.
    const QList<QPair<QString, QString>> cases = {
        {u"きゃ しゅ ちょ じゃ ひゃ りょ"_s, u"kya shu cho ja hya ryo"_s},
        {u"ティ ディ ヴァ ウィ シェ チェ ツァ ファ"_s, u"ti di va wi she che tsa fa"_s},
        {u"まっちゃ きって がっこう"_s, u"matcha kitte gakkou"_s},
        {u"しんぶん さんぽ こんや れんあい"_s, u"shinbun sanpo kon'ya ren'ai"_s},
        {u"コーヒー おおきい"_s, u"koohii ookii"_s},
        {u"ゐゑを ぢづ"_s, u"ieo jizu"_s},
        {u"あっ"_s, u"a"_s},
    };
    for (const auto& [kana, latin] : cases)
        EXPECT_EQ(KanaRomanization::hepburn(kana), latin) << kana.toStdString();
}

TEST(RomanizerTest, ChineseCharactersTakeTheLanguageOfTheLyrics)
{
    // Without a language, Chinese characters alone are read as Chinese, a syllable at a time with
    // tone marks. In Korean lyrics 愛 by itself leaves nothing to romanize, so there is no reading;
    // beside 사랑 the line has one and 愛 is carried along in it.
    const QList<Case> cases = {
        {u"我爱你"_s, u"wǒ ài nǐ"_s},
        {u"你好，世界。"_s, u"nǐ hǎo, shì jiè."_s},
        {u"我爱你 baby"_s, u"wǒ ài nǐ baby"_s},
        {u"我爱你"_s, u"wǒ ài nǐ"_s, Language::Chinese},
        {u"日本"_s, u"nippon"_s, Language::Japanese},
        // Korean lyrics: their Korean readings are not known, so they stay as written
        {u"愛"_s, std::nullopt, Language::Korean},
        {u"사랑 愛"_s, u"sarang 愛"_s, Language::Korean},
        // a line with kana is Japanese whatever the lyrics
        {u"今日は晴れ"_s, u"kyou wa hare"_s, Language::Chinese},
    };
    expectReadings(Romanizer(), cases);
}

TEST(RomanizerTest, OtherScriptsByTransliterationWithTheirAccents)
{
    // Latin words, digits and marks pass through unchanged. The Greek η becomes ē, distinct from
    // the e for ε, and the stress accents are kept.
    const QList<Case> cases = {
        {u"Привет"_s, u"Privet"_s},
        {u"Привет, мир!"_s, u"Privet, mir!"_s},
        {u"Hello Москва 2020"_s, u"Hello Moskva 2020"_s},
        {u"Καλημέρα κόσμε"_s, u"Kalēméra kósme"_s},
    };
    expectReadings(Romanizer(), cases);
}

TEST(RomanizerTest, LinesWithNothingToRomanizeGiveNone)
{
    // None is different from a copy of the line: accented Latin is already Latin. The row of CJK
    // marks has Latin counterparts, but without a letter to romanize they do not make a reading.
    const Romanizer romanizer;
    for (const QString& line :
         {QString(), u"   "_s, u"Hello, world"_s, u"Café déjà vu"_s, u"123 !! ♪ ~"_s, u"「」、。"_s, u"[00:12.00]"_s})
        EXPECT_EQ(shown(romanizer.romanize(line)), shown(std::nullopt)) << line.toStdString();
}

TEST(RomanizerTest, TheLanguageOfLyricsComesFromTheirHeaderTheirKanaOrThePreference)
{
    // preferred is what the user asked for and expected is the outcome, so rows where the two
    // differ show what outranks the preference.
    struct LanguageCase {
        const char* what;
        QString lyrics;
        Language preferred;
        Language expected;
    };
    // The order is header, kana, preference, then Chinese. "[LA: zh-TW ]" is read without regard
    // to case, spaces or region, and beats a Japanese preference. An unknown code such as xx falls
    // through to the next rule. Hangul does not count as a sign: 東京 with 사랑 is still Chinese.
    const QList<LanguageCase> cases = {
        {"an LRC header", u"[ti:x]\n[la:ja]\n[00:01.00]東京"_s, Language::Unspecified, Language::Japanese},
        {"a header with a region, in any case", u"[LA: zh-TW ]\n東京"_s, Language::Japanese, Language::Chinese},
        {"a Korean header", u"[la:ko]\n愛"_s, Language::Unspecified, Language::Korean},
        {"the header over kana", u"[la:zh]\nさくら\n東京"_s, Language::Unspecified, Language::Chinese},
        {"kana anywhere", u"東京\n[00:02.00]さくら"_s, Language::Chinese, Language::Japanese},
        {"an unknown header says nothing", u"[la:xx]\n東京"_s, Language::Unspecified, Language::Chinese},
        {"the preference", u"東京"_s, Language::Japanese, Language::Japanese},
        {"Chinese when nothing says", u"東京\n사랑"_s, Language::Unspecified, Language::Chinese},
    };
    for (const LanguageCase& c : cases)
        EXPECT_EQ(Romanizer::languageOfLyrics(c.lyrics, c.preferred), c.expected) << c.what;

    // The part before "-" or "_" decides, whatever its case: "ja_JP" is Japanese, and "-ja" gives
    // none because nothing stands before the hyphen.
    for (const auto& [code, language] :
         QList<QPair<QString, std::optional<Language>>>{{u"ko"_s, Language::Korean},
                                                        {u"KOR"_s, Language::Korean},
                                                        {u"ja_JP"_s, Language::Japanese},
                                                        {u"jp"_s, Language::Japanese},
                                                        {u"zh-Hans"_s, Language::Chinese},
                                                        {u"Chinese"_s, Language::Chinese},
                                                        {u""_s, std::nullopt},
                                                        {u"en"_s, std::nullopt},
                                                        {u"-ja"_s, std::nullopt}})
        EXPECT_EQ(Romanizer::languageFromCode(code), language) << code.toStdString();
}

TEST(RomanizerTest, ThePreferenceIsTheSettingRomanizationLanguage)
{
    // Holds only while the setting is absent, so the test removes it again at the end. The checks
    // are EXPECT and not ASSERT, so a failure does not skip that removal. An unknown value counts
    // as no preference.
    EXPECT_EQ(Romanizer::romanizationLanguage(), Language::Unspecified);
    Settings::setValue(u"romanizationLanguage"_s, u"ja"_s);
    EXPECT_EQ(Romanizer::romanizationLanguage(), Language::Japanese);
    Settings::setValue(u"romanizationLanguage"_s, u"klingon"_s);
    EXPECT_EQ(Romanizer::romanizationLanguage(), Language::Unspecified);
    Settings::remove(u"romanizationLanguage"_s);
}

TEST(RomanizerTest, TheDictionaryLoadsOnlyForTheFirstJapaneseLine)
{
    const Romanizer romanizer;
    // Neither Korean nor Chinese needs the dictionary. The line that loads it is kana alone, so
    // kanji are not required for that.
    romanizer.romanize(u"사랑해"_s);
    romanizer.romanize(u"我爱你"_s);
    EXPECT_FALSE(romanizer.isJapaneseDictionaryLoaded());
    romanizer.romanize(u"さくら"_s);
    EXPECT_TRUE(romanizer.isJapaneseDictionaryLoaded());
}

TEST(RomanizerTest, OneRomanizerServesManyThreads)
{
    const Romanizer romanizer;
    // One line for each route: Japanese, Chinese, Cyrillic and Korean, so the threads meet in all
    // of them. The expected readings are made on one thread beforehand.
    const QStringList lines = {u"今日は晴れ"_s, u"我爱你"_s, u"Привет"_s, u"달빛이"_s};
    QStringList expected;
    for (const QString& line : lines)
        expected.append(romanizer.romanize(line).value_or(QString()));
    // A second romanizer, whose dictionary and transliterators every thread asks for at once.
    const Romanizer fresh;
    // Sized before the threads start, so the elements stay where they are and each thread appends
    // to its own list without a lock. The index is captured by value because the loop goes on
    // changing t.
    std::vector<QStringList> got(8);
    std::vector<std::thread> threads;
    for (size_t t = 0; t < got.size(); ++t)
        threads.emplace_back([&, t] {
            for (int round = 0; round < 20; ++round)
                for (const QString& line : lines)
                    got[t].append(fresh.romanize(line).value_or(QString()));
        });
    for (std::thread& thread : threads)
        thread.join();
    for (const QStringList& readings : got)
        for (qsizetype i = 0; i < readings.size(); ++i)
            ASSERT_EQ(readings.at(i), expected.at(i % lines.size()));
}

} // namespace
