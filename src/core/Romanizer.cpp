#include "core/Romanizer.h"

#include "core/Candidate.h"

#include <QStringList>
#include <algorithm>
#include <iterator>
#include <unicode/uscript.h>
#include <vector>

#include "core/HangulRomanization.h"
#include "core/KanaRomanization.h"
#include "core/MecabTagger.h"
#include "core/ScriptTransliterator.h"
#include "platform/Settings.h"

using namespace Qt::StringLiterals;

namespace {

// How a stretch of a line is read.
enum class Kind { Plain, Korean, Japanese, Chinese, Other };

struct Run {
    Kind kind;
    QString text;
};

constexpr char32_t longVowelMark = 0x30FC;
constexpr char32_t halfWidthLongVowelMark = 0xFF70;

// Kana that make a line Japanese: a letter, not the long-vowel mark alone.
bool isKanaLetter(char32_t c)
{
    return c <= 0xFFFF && KanaRomanization::isKana(char16_t(c)) && c != longVowelMark && c != halfWidthLongVowelMark;
}

bool hasKana(QStringView text)
{
    for (const char32_t c : text.toUcs4())
        if (isKanaLetter(c))
            return true;
    return false;
}

Kind kindOf(char32_t c, bool japaneseLine, Romanizer::Language language)
{
    if (c <= 0xFFFF && HangulRomanization::isSyllable(char16_t(c)))
        return Kind::Korean;
    if (c <= 0xFFFF && KanaRomanization::isKana(char16_t(c)))
        return Kind::Japanese;
    UErrorCode status = U_ZERO_ERROR;
    switch (uscript_getScript(UChar32(c), &status)) {
    case USCRIPT_HAN:
        if (japaneseLine || language == Romanizer::Language::Japanese)
            return Kind::Japanese;
        return language == Romanizer::Language::Korean ? Kind::Plain : Kind::Chinese;
    case USCRIPT_LATIN:
    case USCRIPT_COMMON:
    case USCRIPT_INHERITED:
    case USCRIPT_UNKNOWN:
        return Kind::Plain;
    default:
        return Kind::Other;
    }
}

bool isCombiningMark(char32_t c)
{
    UErrorCode status = U_ZERO_ERROR;
    return uscript_getScript(UChar32(c), &status) == USCRIPT_INHERITED;
}

// The line cut where the way of reading it changes; combining marks stay with what they mark.
std::vector<Run> runsOf(QStringView line, Romanizer::Language language)
{
    const bool japaneseLine = hasKana(line);
    std::vector<Run> runs;
    for (const char32_t c : line.toUcs4()) {
        const Kind kind = !runs.empty() && isCombiningMark(c) ? runs.back().kind : kindOf(c, japaneseLine, language);
        if (runs.empty() || runs.back().kind != kind)
            runs.push_back({kind, QString()});
        runs.back().text += QString::fromUcs4(&c, 1);
    }
    return runs;
}

bool isSentencePunctuation(QChar c)
{
    return c == u',' || c == u'.' || c == u'!' || c == u'?' || c == u':' || c == u';';
}

// What needs no space before it: a space, punctuation that ends something, Latin or CJK.
bool isClosing(QChar c)
{
    static const QString closing = u",.!?:;)]}”’»›\"'、。」』】〕》〉！？，．：；）"_s;
    return c.isSpace() || closing.contains(c);
}

// The CJK punctuation marks and their Latin counterparts.
struct PunctuationPair {
    char16_t cjk;
    char16_t latin;
};
constexpr PunctuationPair cjkPunctuation[] = {
    {u'、', u','}, // ideographic comma
    {u'。', u'.'}, // ideographic full stop
    {u'「', u'“'}, // left corner bracket
    {u'」', u'”'}, // right corner bracket
    {u'『', u'“'}, // left white corner bracket
    {u'』', u'”'}, // right white corner bracket
    {u'【', u'['}, // left black lenticular bracket
    {u'】', u']'}, // right black lenticular bracket
    {u'〔', u'['}, // left tortoise shell bracket
    {u'〕', u']'}, // right tortoise shell bracket
    {u'《', u'«'}, // left double angle bracket
    {u'》', u'»'}, // right double angle bracket
    {u'〈', u'‹'}, // left angle bracket
    {u'〉', u'›'}, // right angle bracket
    {u'〜', u'~'}, // wave dash
    {u'・', u' '}, // katakana middle dot
    {u'\u3000', u' '}, // ideographic space
};

// The Latin counterpart of the full-width and CJK punctuation: what stands between Chinese or
// Japanese words written without spaces gets the space Latin text has after it.
QString latinPunctuation(QStringView text, bool textFollows)
{
    QString out;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        const char16_t u = c.unicode();
        QString latin;
        const auto* pair = std::find_if(std::begin(cjkPunctuation), std::end(cjkPunctuation),
                                        [u](const PunctuationPair& p) { return p.cjk == u; });
        if (pair != std::end(cjkPunctuation)) {
            latin = QChar(pair->latin);
        } else if ((u >= 0xFF01 && u <= 0xFF5E) || (u >= 0xFF61 && u <= 0xFF65)) {
            // Full-width ASCII and half-width CJK punctuation (！, ？, ｢, ...).
            latin = QString(c).normalized(QString::NormalizationForm_KC);
            if (latin.size() == 1 && latin.front().unicode() >= 0x3000)
                latin = latinPunctuation(latin, false);
        } else {
            out += c;
            continue;
        }
        out += latin;
        const bool more = i + 1 < text.size() ? !isClosing(text.at(i + 1)) : textFollows;
        if (latin.size() == 1 && isSentencePunctuation(latin.front()) && more)
            out += u' ';
    }
    return out;
}

// A reading of Korean, Japanese or Chinese next to a Latin word or a number, with no space
// between them in the line, gets one.
void appendSpaced(QString& out, const QString& piece, bool spaced, bool& lastSpaced)
{
    if (piece.isEmpty())
        return;
    if ((spaced || lastSpaced) && !out.isEmpty() && out.back().isLetterOrNumber() && piece.front().isLetterOrNumber())
        out += u' ';
    out += piece;
    lastSpaced = spaced;
}

// Japanese morphemes that are written together with the word before them: the endings,
// auxiliaries and suffixes of a verb or adjective (食べました tabemashita, 愛してる aishiteru,
// 抱きしめて dakishimete), the suffixes of a noun (僕ら bokura) and what follows a prefix
// (お元気 ogenki).
bool attachesToPrevious(const MecabTagger::Morpheme& m, const MecabTagger::Morpheme& previous)
{
    const QString& pos = m.partOfSpeech;
    const QString& before = previous.partOfSpeech;
    if (before == u"接頭詞"_s)
        return true;
    const bool afterInflecting = before == u"動詞"_s || before == u"形容詞"_s || before == u"助動詞"_s;
    if (pos == u"助動詞"_s)
        return afterInflecting;
    if ((pos == u"動詞"_s || pos == u"形容詞"_s) && (m.subclass == u"非自立"_s || m.subclass == u"接尾"_s))
        return afterInflecting;
    if (pos == u"助詞"_s && m.subclass == u"接続助詞"_s)
        return afterInflecting && (m.surface == u"て"_s || m.surface == u"で"_s || m.surface == u"ば"_s);
    if (pos == u"名詞"_s && m.subclass == u"接尾"_s)
        return before == u"名詞"_s;
    return false;
}

// The kana a morpheme is read with: its reading in context, and for the particles は, へ and
// を the sound they have as particles.
QString readingOf(const MecabTagger::Morpheme& m)
{
    if (m.partOfSpeech == u"助詞"_s) {
        if (m.surface == u"は"_s)
            return u"ワ"_s;
        if (m.surface == u"へ"_s)
            return u"エ"_s;
        if (m.surface == u"を"_s)
            return u"オ"_s;
    }
    return m.reading.isEmpty() ? m.surface : m.reading;
}

} // namespace

Romanizer::Romanizer()
    : tagger_(std::make_unique<MecabTagger>())
    , pinyin_(std::make_unique<ScriptTransliterator>(u"Han-Latin"_s))
    , anyLatin_(std::make_unique<ScriptTransliterator>(u"Any-Latin"_s))
{
}

Romanizer::~Romanizer() = default;

QString Romanizer::japanese(QStringView run) const
{
    // Half-width katakana are read as the usual ones.
    const QString text = run.toString().normalized(QString::NormalizationForm_KC);
    const auto morphemes = tagger_->analyze(text);
    if (!morphemes)
        return KanaRomanization::hepburn(text); // kanji stay as they are
    QStringList words;
    const MecabTagger::Morpheme* previous = nullptr;
    for (const MecabTagger::Morpheme& m : *morphemes) {
        const QString kana = readingOf(m);
        if (previous && attachesToPrevious(m, *previous))
            words.last() += kana;
        else
            words.append(kana);
        previous = &m;
    }
    QStringList latin;
    for (const QString& word : std::as_const(words))
        if (const QString letters = KanaRomanization::hepburn(word); !letters.isEmpty())
            latin.append(letters);
    return latin.join(u' ');
}

std::optional<QString> Romanizer::romanize(QStringView line, Language lyricsLanguage) const
{
    const QString composed = line.toString().normalized(QString::NormalizationForm_C);
    const std::vector<Run> runs = runsOf(composed, lyricsLanguage);
    QString out;
    bool romanized = false;
    bool lastSpaced = false;
    for (size_t i = 0; i < runs.size(); ++i) {
        const Run& run = runs[i];
        switch (run.kind) {
        case Kind::Plain:
            appendSpaced(out, latinPunctuation(run.text, i + 1 < runs.size()), false, lastSpaced);
            continue;
        case Kind::Korean:
            appendSpaced(out, HangulRomanization::romanizeWord(run.text), true, lastSpaced);
            break;
        case Kind::Japanese:
            appendSpaced(out, japanese(run.text), true, lastSpaced);
            break;
        case Kind::Chinese:
            appendSpaced(out, pinyin_->transliterate(run.text).simplified(), true, lastSpaced);
            break;
        case Kind::Other:
            appendSpaced(out, anyLatin_->transliterate(run.text), false, lastSpaced);
            break;
        }
        romanized = true;
    }
    // A long-vowel mark alone, say, reads as nothing.
    if (!romanized || out.trimmed().isEmpty())
        return std::nullopt;
    return out;
}

Romanizer::Language Romanizer::languageOfLyrics(QStringView lyrics, Language preferred)
{
    for (const QStringView line : lyrics.split(u'\n')) {
        const QStringView header = line.trimmed();
        if (header.startsWith(u"[la:", Qt::CaseInsensitive) && header.endsWith(u']'))
            if (const auto language = languageFromCode(header.mid(4, header.size() - 5)))
                return *language;
    }
    if (hasKana(lyrics))
        return Language::Japanese;
    if (preferred != Language::Unspecified)
        return preferred;
    return Language::Chinese;
}

Romanizer::Language Romanizer::languageOfRecord(const Candidate& record)
{
    if (record.language)
        if (const std::optional<Language> language = languageFromCode(*record.language))
            return *language;
    return languageOfLyrics(record.lyricsString.value_or(QString()), romanizationLanguage());
}

std::optional<Romanizer::Language> Romanizer::languageFromCode(QStringView code)
{
    QString name = code.trimmed().toString().toLower();
    // A region or script after the language ("zh-TW", "ja_JP", "zh-Hant") says nothing more here.
    for (const QChar separator : {u'-', u'_'})
        if (const qsizetype cut = name.indexOf(separator); cut > 0)
            name.truncate(cut);
    static const QStringList korean = {u"ko"_s, u"kor"_s, u"kr"_s, u"korean"_s, u"한국어"_s};
    static const QStringList japanese = {u"ja"_s, u"jp"_s, u"jpn"_s, u"japanese"_s, u"日本語"_s};
    static const QStringList chinese = {u"zh"_s,      u"zho"_s, u"chi"_s,  u"cmn"_s,
                                        u"chinese"_s, u"cn"_s,  u"中文"_s, u"汉语"_s};
    if (korean.contains(name))
        return Language::Korean;
    if (japanese.contains(name))
        return Language::Japanese;
    if (chinese.contains(name))
        return Language::Chinese;
    return std::nullopt;
}

QString Romanizer::languageCode(Language language)
{
    switch (language) {
    case Language::Korean:
        return u"ko"_s;
    case Language::Japanese:
        return u"ja"_s;
    case Language::Chinese:
        return u"zh"_s;
    case Language::Unspecified:
        break;
    }
    return {};
}

Romanizer::Language Romanizer::romanizationLanguage()
{
    return languageFromCode(Settings::value(u"romanizationLanguage"_s).toString()).value_or(Language::Unspecified);
}

bool Romanizer::isJapaneseDictionaryLoaded() const
{
    return tagger_->isLoaded();
}
