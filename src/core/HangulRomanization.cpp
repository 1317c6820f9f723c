#include "core/HangulRomanization.h"

#include <vector>

namespace HangulRomanization {

namespace {

constexpr char16_t firstSyllable = 0xAC00;
constexpr char16_t lastSyllable = 0xD7A3;
constexpr int vowelCount = 21;
constexpr int finalCount = 28;

// The 19 initial consonants in the order of the syllables block.
enum Initial { G, KK, N, D, TT, R, M, B, PP, S, SS, Silent, J, JJ, CH, K, T, P, H };
// The 28 finals (none first) in the order of the syllables block.
enum Final {
    None,
    FG,
    FKK,
    FGS,
    FN,
    FNJ,
    FNH,
    FD,
    FL,
    FLG,
    FLM,
    FLB,
    FLS,
    FLT,
    FLP,
    FLH,
    FM,
    FB,
    FBS,
    FS,
    FSS,
    FNG,
    FJ,
    FCH,
    FK,
    FT,
    FP,
    FH
};
constexpr int vowelI = 20;

const char* const initialLetters[] = {"g",  "kk", "n", "d",  "tt", "r", "m", "b", "pp", "s",
                                      "ss", "",   "j", "jj", "ch", "k", "t", "p", "h"};
const char* const vowelLetters[vowelCount] = {"a",  "ae", "ya", "yae", "eo", "e",  "yeo", "ye", "o",  "wa", "wae",
                                              "oe", "yo", "u",  "wo",  "we", "wi", "yu",  "eu", "ui", "i"};

struct Syllable {
    int initial;
    int vowel;
    int final;
};

// A final that is pronounced before a vowel splits into what stays and what moves on to
// begin the next syllable (a final ㅎ is silent there).
struct Split {
    int stays;
    int moves;
};

Split liaison(int final)
{
    switch (final) {
    case FG:
        return {None, G};
    case FKK:
        return {None, KK};
    case FGS:
        return {FG, S};
    case FN:
        return {None, N};
    case FNJ:
        return {FN, J};
    case FNH:
        return {None, N};
    case FD:
        return {None, D};
    case FL:
        return {None, R};
    case FLG:
        return {FL, G};
    case FLM:
        return {FL, M};
    case FLB:
        return {FL, B};
    case FLS:
        return {FL, S};
    case FLT:
        return {FL, T};
    case FLP:
        return {FL, P};
    case FLH:
        return {None, R};
    case FM:
        return {None, M};
    case FB:
        return {None, B};
    case FBS:
        return {FB, S};
    case FS:
        return {None, S};
    case FSS:
        return {None, SS};
    case FJ:
        return {None, J};
    case FCH:
        return {None, CH};
    case FK:
        return {None, K};
    case FT:
        return {None, T};
    case FP:
        return {None, P};
    case FH:
        return {None, Silent};
    default:
        return {final, Silent}; // none, and ㅇ, which stays where it is
    }
}

// The seven finals that are pronounced (ㄱ ㄴ ㄷ ㄹ ㅁ ㅂ ㅇ) stand for all the others before a
// consonant and at the end of a word.
int neutralized(int final)
{
    switch (final) {
    case FG:
    case FKK:
    case FGS:
    case FK:
    case FLG:
        return FG;
    case FN:
    case FNJ:
    case FNH:
        return FN;
    case FD:
    case FS:
    case FSS:
    case FJ:
    case FCH:
    case FT:
    case FH:
        return FD;
    case FL:
    case FLB:
    case FLS:
    case FLT:
    case FLH:
        return FL;
    case FM:
    case FLM:
        return FM;
    case FB:
    case FBS:
    case FP:
    case FLP:
        return FB;
    default:
        return final;
    }
}

// ㄷ and ㅌ before the vowel ㅣ are said ㅈ and ㅊ (굳이 guji, 같이 gachi).
int palatalized(int initial, int vowel)
{
    if (vowel != vowelI)
        return initial;
    if (initial == D)
        return J;
    if (initial == T)
        return CH;
    return initial;
}

// The sound change where the final of one syllable meets the initial of the next.
void meet(Syllable& left, Syllable& right)
{
    int final = left.final;
    int initial = right.initial;
    if (final == None)
        return;

    if (initial == Silent) {
        const Split split = liaison(final);
        left.final = split.stays;
        right.initial = palatalized(split.moves, right.vowel);
        return;
    }

    // A final ㅎ aspirates the consonant after it (좋고 joko, 않다 anta), is lost before ㅅ
    // (the ㅆ it makes is not written) and turns into ㄴ before ㄴ (놓는 nonneun).
    if (final == FH || final == FNH || final == FLH) {
        const int rest = final == FH ? None : final == FNH ? FN : FL;
        if (initial == G || initial == D || initial == J) {
            left.final = rest;
            right.initial = initial == G ? K : initial == D ? T : CH;
            return;
        }
        if (initial == S) {
            left.final = rest;
            return;
        }
        final = rest == None ? (initial == N ? FN : FD) : rest;
    }

    // A consonant before ㅎ is aspirated (축하 chuka, 입학 ipak, 맞히다 machida).
    if (initial == H) {
        switch (final) {
        case FG:
        case FKK:
            left.final = None;
            right.initial = K;
            return;
        case FD:
        case FS:
        case FSS:
        case FT:
            left.final = None;
            right.initial = palatalized(T, right.vowel);
            return;
        case FJ:
        case FCH:
            left.final = None;
            right.initial = CH;
            return;
        case FB:
        case FP:
            left.final = None;
            right.initial = P;
            return;
        case FNJ:
            left.final = FN;
            right.initial = CH;
            return;
        case FLG:
            left.final = FL;
            right.initial = K;
            return;
        case FLB:
            left.final = FL;
            right.initial = P;
            return;
        default:
            break;
        }
    }

    // ㄺ before ㄱ keeps its ㄹ (읽고 ilgo), elsewhere its ㄱ (밝다 bakda).
    final = final == FLG && initial == G ? FL : neutralized(final);

    if (initial == R) {
        if (final == FN)
            final = FL; // 신라 silla
        else if (final != FL)
            initial = N; // 종로 jongno, 십리 -> 심니 simni
    } else if (initial == N && final == FL) {
        initial = R; // 설날 seollal
    }
    if (initial == N || initial == M) {
        if (final == FG)
            final = FNG; // 국물 gungmul
        else if (final == FD)
            final = FN; // 받는 banneun
        else if (final == FB)
            final = FM; // 합니다 hamnida
    }
    left.final = final;
    right.initial = initial;
}

const char* finalLetters(int final)
{
    switch (neutralized(final)) {
    case FG:
        return "k";
    case FN:
        return "n";
    case FD:
        return "t";
    case FL:
        return "l";
    case FM:
        return "m";
    case FB:
        return "p";
    case FNG:
        return "ng";
    default:
        return "";
    }
}

void appendSyllables(QString& out, std::vector<Syllable>& word)
{
    for (size_t i = 0; i + 1 < word.size(); ++i)
        meet(word[i], word[i + 1]);
    int previousFinal = None;
    for (const Syllable& s : word) {
        // ㄹ begins a syllable as r, but after a final ㄹ the two are ll.
        if (s.initial == R && neutralized(previousFinal) == FL)
            out += u'l';
        else
            out += QLatin1StringView(initialLetters[s.initial]);
        out += QLatin1StringView(vowelLetters[s.vowel]);
        out += QLatin1StringView(finalLetters(s.final));
        previousFinal = s.final;
    }
    word.clear();
}

} // namespace

bool isSyllable(char16_t c)
{
    return c >= firstSyllable && c <= lastSyllable;
}

QString romanizeWord(QStringView word)
{
    QString out;
    std::vector<Syllable> syllables;
    for (const QChar c : word) {
        if (!isSyllable(c.unicode())) {
            appendSyllables(out, syllables);
            out += c;
            continue;
        }
        const int index = c.unicode() - firstSyllable;
        syllables.push_back(
            {index / (vowelCount * finalCount), index % (vowelCount * finalCount) / finalCount, index % finalCount});
    }
    appendSyllables(out, syllables);
    return out;
}

} // namespace HangulRomanization
