#pragma once

#include <QString>
#include <QStringView>
#include <QtGlobal>
#include <memory>
#include <optional>

struct Candidate;
class MecabTagger;
class ScriptTransliterator;

// The Latin reading of a lyric line, for those who cannot read its script:
// - Hangul by the Revised Romanization of Korean with its sound changes (HangulRomanization);
// - a line with kana is Japanese: kanji by their readings in context (MecabTagger), then Hepburn
//   (KanaRomanization), the particles は, へ and を as wa, e and o, one word after another;
// - Chinese characters in a line without kana by the language of the lyrics as a whole: as
//   Japanese, as Chinese (pinyin with tone marks, a space between syllables), or, in Korean
//   lyrics, left as written (their Korean readings are not known here);
// - every other script (Cyrillic, Greek, Arabic, ...) by ICU's transliterators, accents kept.
// Latin words, digits and symbols stay as they are; the full-width punctuation of Chinese and
// Japanese becomes its Latin counterpart. The dictionary and the transliterators are loaded on
// the first line that needs them (bench_romanize: MeCab's dictionary about a millisecond and
// 30 MiB, ICU's Han-Latin a quarter of a second once per process), so a window romanizes off
// its UI thread or ahead, when the lyrics come. One instance serves a whole program, from any
// thread.
class Romanizer {
public:
    // The language of lyrics, which decides how a line of Chinese characters alone is read.
    enum class Language { Unspecified, Korean, Japanese, Chinese };

    Romanizer();
    ~Romanizer();
    Q_DISABLE_COPY_MOVE(Romanizer)

    // The reading of one line, or none when the line holds nothing to romanize (Latin text,
    // digits, symbols, or Chinese characters alone in Korean lyrics): nothing extra is shown.
    // lyricsLanguage is that of the lyrics the line belongs to (languageOfLyrics); Unspecified
    // reads Chinese characters as Chinese.
    std::optional<QString> romanize(QStringView line, Language lyricsLanguage = Language::Unspecified) const;

    // The language of a whole lyrics text, plain or LRC: an LRC header "[la:...]" that names
    // one, else Japanese when kana stand anywhere in it, else the preferred language (the
    // setting, romanizationLanguage()), else Chinese.
    static Language languageOfLyrics(QStringView lyrics, Language preferred = Language::Unspecified);
    // The language of timed lyrics: their "[la:]" header, else as languageOfLyrics reads their text
    // with the setting as the preferred language.
    static Language languageOfRecord(const Candidate& record);
    // The language that a code names: "ko", "ja", "zh" (and "kor", "jpn", "jp", "zho", "chi",
    // "cmn", "zh-TW", "ja-JP", English names, any case); none for anything else.
    static std::optional<Language> languageFromCode(QStringView code);
    // "ko", "ja" or "zh"; empty for Unspecified.
    static QString languageCode(Language language);
    // The setting "romanizationLanguage" ("ko", "ja" or "zh"): the language of lyrics that say
    // nothing of theirs. Unspecified when unset or not one of those.
    static Language romanizationLanguage();

    // True once the Japanese dictionary has been loaded (it is loaded on the first line that
    // needs it, never before).
    bool isJapaneseDictionaryLoaded() const;

private:
    QString japanese(QStringView run) const;

    std::unique_ptr<MecabTagger> tagger_;
    std::unique_ptr<ScriptTransliterator> pinyin_;
    std::unique_ptr<ScriptTransliterator> anyLatin_;
};
