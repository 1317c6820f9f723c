/*
 * Spells kana in Latin letters in one pass. hepburn() first folds the text to full-width hiragana,
 * so that one set of tables serves both scripts, then hands each syllable, mark or other character
 * to a Writer. What っ, ん, ー and the iteration marks write depends on their neighbours, so the
 * Writer keeps the output, the last syllable and two pending flags between calls.
 */
#include "core/KanaRomanization.h"

#include <cstring>
#include <string>

namespace KanaRomanization {

namespace {

constexpr char16_t smallTsu = 0x3063;
constexpr char16_t syllabicN = 0x3093;
constexpr char16_t longVowelMark = 0x30FC;
constexpr char16_t iterationMark = 0x309D;
constexpr char16_t voicedIterationMark = 0x309E;

// Hiragana U+3041 to U+3096 in order. っ and ん are handled apart.
const char* const hiragana[] = {
    "a",  "a",  "i",   "i",  "u",  "u",   "e",  "e",  "o",  "o", // ぁ - お
    "ka", "ga", "ki",  "gi", "ku", "gu",  "ke", "ge", "ko", "go", // か - ご
    "sa", "za", "shi", "ji", "su", "zu",  "se", "ze", "so", "zo", // さ - ぞ
    "ta", "da", "chi", "ji", "",   "tsu", "zu", "te", "de", "to", "do", // た - ど
    "na", "ni", "nu",  "ne", "no", // な - の
    "ha", "ba", "pa",  "hi", "bi", "pi",  "fu", "bu", "pu", "he", "be", "pe", "ho", "bo", "po", // は - ぽ
    "ma", "mi", "mu",  "me", "mo", // ま - も
    "ya", "ya", "yu",  "yu", "yo", "yo", // ゃ - よ
    "ra", "ri", "ru",  "re", "ro", // ら - ろ
    "wa", "wa", "i",   "e",  "o",  "n",   "vu", "ka", "ke", // ゎ - ゖ
};
// The table is indexed by the distance from here: か is U+304B, 10 places on, and entry 10 is "ka".
constexpr char16_t firstHiragana = 0x3041;
constexpr char16_t lastHiragana = 0x3096;
// An entry too many or too few would shift the spelling of the kana after it. The empty entry for
// っ and the "n" for ん are there to hold their places.
static_assert(sizeof(hiragana) / sizeof(hiragana[0]) == lastHiragana - firstHiragana + 1);

// Two kana read as one syllable, the second a small vowel: mostly katakana of loanwords.
struct Pair {
    char16_t first;
    char16_t second;
    const char* letters;
};
// Written in hiragana because the text is folded before the lookup: ファ is found as ふぁ.
const Pair pairs[] = {
    {u'ふ', u'ぁ', "fa"},  {u'ふ', u'ぃ', "fi"},  {u'ふ', u'ぇ', "fe"},  {u'ふ', u'ぉ', "fo"},  {u'ふ', u'ゅ', "fyu"},
    {u'ゔ', u'ぁ', "va"},  {u'ゔ', u'ぃ', "vi"},  {u'ゔ', u'ぇ', "ve"},  {u'ゔ', u'ぉ', "vo"},  {u'ゔ', u'ゅ', "vyu"},
    {u'て', u'ぃ', "ti"},  {u'で', u'ぃ', "di"},  {u'と', u'ぅ', "tu"},  {u'ど', u'ぅ', "du"},  {u'て', u'ゅ', "tyu"},
    {u'で', u'ゅ', "dyu"}, {u'う', u'ぃ', "wi"},  {u'う', u'ぇ', "we"},  {u'う', u'ぉ', "wo"},  {u'し', u'ぇ', "she"},
    {u'じ', u'ぇ', "je"},  {u'ち', u'ぇ', "che"}, {u'い', u'ぇ', "ye"},  {u'つ', u'ぁ', "tsa"}, {u'つ', u'ぃ', "tsi"},
    {u'つ', u'ぇ', "tse"}, {u'つ', u'ぉ', "tso"}, {u'く', u'ぁ', "kwa"}, {u'く', u'ぃ', "kwi"}, {u'く', u'ぇ', "kwe"},
    {u'く', u'ぉ', "kwo"}, {u'ぐ', u'ぁ', "gwa"},
};

bool isSmallY(char16_t c)
{
    return c == u'ゃ' || c == u'ゅ' || c == u'ょ';
}

bool isVowel(QChar c)
{
    return c == u'a' || c == u'i' || c == u'u' || c == u'e' || c == u'o';
}

// Katakana as the hiragana of the same sound; ヷ ヸ ヹ ヺ as ゔ with a small vowel.
std::u16string toHiragana(QStringView text)
{
    std::u16string out;
    out.reserve(size_t(text.size()));
    for (const QChar qc : text) {
        const char16_t c = qc.unicode();
        // The two blocks run in parallel, 0x60 apart: カ U+30AB becomes か U+304B. The mark ー
        // (U+30FC) falls in none of these ranges and passes unchanged.
        if (c >= 0x30A1 && c <= 0x30F6)
            out += char16_t(c - 0x60);
        else if (c >= 0x30F7 && c <= 0x30FA)
            out += std::u16string{u'ゔ', u"ぁぃぇぉ"[c - 0x30F7]};
        else if (c == 0x30FD || c == 0x30FE)
            out += char16_t(c - 0x60);
        else
            out += c;
    }
    return out;
}

// Writes syllables one after another, with what a small っ, a ん or ー before them asks.
class Writer {
public:
    void syllable(const QString& letters)
    {
        // An iteration mark with no syllable before it passes nothing, and front() needs a
        // character.
        if (letters.isEmpty())
            return;
        // っ before a vowel writes nothing, and before ch it writes t: まっちゃ is "ma", then "t", then
        // "cha".
        if (doubleNext_ && !isVowel(letters.front()) && letters.front().isLetter())
            out_ += letters.startsWith(u"ch") ? u't' : letters.front();
        if (afterN_ && (isVowel(letters.front()) || letters.front() == u'y'))
            out_ += u'\'';
        doubleNext_ = afterN_ = false;
        out_ += letters;
        last_ = letters;
    }
    void syllabicN()
    {
        syllable(QStringLiteral("n"));
        // Has to follow the call, which clears the flag.
        afterN_ = true;
    }
    void doubleNext() { doubleNext_ = true; }
    void longVowel()
    {
        // The vowel goes through syllable(), so that it also becomes what a following ゝ repeats.
        // At the start of the text or after a consonant, ー writes nothing.
        if (!out_.isEmpty() && isVowel(out_.back()))
            syllable(QString(out_.back()));
    }
    void repeat(bool voiced)
    {
        QString letters = last_;
        if (voiced && !letters.isEmpty()) {
            static const QString plain = QStringLiteral("kstfh"), voicedOnes = QStringLiteral("gzdbb");
            // The two strings pair up by position: in いすゞ the last syllable "su" starts with s, at
            // 1, where the other string has z, so "zu" follows. A first letter not listed is
            // repeated as it is.
            const qsizetype at = plain.indexOf(letters.front());
            if (at >= 0)
                letters[0] = voicedOnes.at(at);
        }
        syllable(letters);
    }
    void other(QChar c)
    {
        // A copied character ends the run: a っ before it doubles nothing after it, and a ゝ after
        // it has nothing to repeat.
        doubleNext_ = afterN_ = false;
        out_ += c;
        last_.clear();
    }
    QString text() const { return out_; }

private:
    QString out_;
    QString last_;
    bool doubleNext_ = false;
    bool afterN_ = false;
};

} // namespace

bool isKana(char16_t c)
{
    // The middle dot ・ (U+30FB), between the two main katakana ranges, is no letter and is left
    // out. The last range is half-width katakana.
    return (c >= 0x3041 && c <= 0x3096) || (c >= 0x309D && c <= 0x309F) || (c >= 0x30A1 && c <= 0x30FA)
        || (c >= 0x30FC && c <= 0x30FF) || (c >= 0x31F0 && c <= 0x31FF) || (c >= 0xFF66 && c <= 0xFF9F);
}

QString hepburn(QStringView kana)
{
    // Half-width katakana become the usual ones.
    const std::u16string text = toHiragana(kana.toString().normalized(QString::NormalizationForm_KC));
    Writer writer;
    for (size_t i = 0; i < text.size(); ++i) {
        const char16_t c = text[i];
        // After the last character this is U+0000, which matches no pair and no small y.
        const char16_t next = i + 1 < text.size() ? text[i + 1] : u'\0';
        if (c == smallTsu) {
            writer.doubleNext();
            continue;
        }
        if (c == syllabicN) {
            writer.syllabicN();
            continue;
        }
        if (c == longVowelMark) {
            writer.longVowel();
            continue;
        }
        if (c == iterationMark || c == voicedIterationMark) {
            writer.repeat(c == voicedIterationMark);
            continue;
        }
        if (c < firstHiragana || c > lastHiragana) {
            writer.other(QChar(c));
            continue;
        }
        // Pairs are tried before the single kana, or ふぁ would come out as "fua".
        const Pair* pair = nullptr;
        for (const Pair& p : pairs)
            if (p.first == c && p.second == next)
                pair = &p;
        if (pair) {
            writer.syllable(QLatin1StringView(pair->letters));
            ++i;
            continue;
        }
        QString letters = QLatin1StringView(hiragana[c - firstHiragana]);
        // き + ゃ is kya; し, じ and ち + ゃ are sha, ja and cha.
        if (isSmallY(next) && letters.size() >= 2 && letters.endsWith(u'i') && !isSmallY(c)) {
            letters.chop(1);
            const QString y = QLatin1StringView(hiragana[next - firstHiragana]);
            const bool palatal = letters == u"sh" || letters == u"ch" || letters == u"j";
            letters += palatal ? y.mid(1) : y;
            // The small kana is spelled already, so the loop must step over it.
            ++i;
        }
        writer.syllable(letters);
    }
    return writer.text();
}

} // namespace KanaRomanization
