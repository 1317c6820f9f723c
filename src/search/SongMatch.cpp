/*
 * Scores how well a search result fits the song it was searched for and turns the score into an
 * accuracy, or 0 when it falls short. accuracy calls validationScores, which strips "the",
 * prepares the forms of each title and artist and hands them to passScore. A pass adds points for
 * whole texts and for single words found on the other side. When the first pass falls short and
 * the song has an album artist, a second one compares words with that artist instead. Texts of
 * more than five words are sampled at random, so their score can differ between calls.
 */
#include "search/SongMatch.h"

#include <QChar>
#include <cmath>
#include <random>
#include <vector>

#include "platform/TextCodec.h"
#include "search/SearchTerms.h"

using namespace Qt::StringLiterals;

namespace {

// Simple case folding of every code point; a surrogate pair folds as one code point and keeps
// its length, an unpaired surrogate stays as it is.
std::vector<char32_t> foldedCodePoints(const QString& text)
{
    std::vector<char32_t> folded;
    folded.reserve(static_cast<size_t>(text.size()));
    const qsizetype size = text.size();
    for (qsizetype i = 0; i < size; ++i) {
        char32_t code = text.at(i).unicode();
        if (QChar::isHighSurrogate(code) && i + 1 < size && text.at(i + 1).isLowSurrogate()) {
            code = QChar::surrogateToUcs4(text.at(i), text.at(i + 1));
            ++i;
        }
        folded.push_back(QChar::toCaseFolded(code));
    }
    return folded;
}

// Every occurrence goes, inside words too: removing "the " turns "Breathe Me" into "BreaMe".
QString removedInOrder(QString text, const QString& first, const QString& second)
{
    text.remove(first, Qt::CaseInsensitive);
    text.remove(second, Qt::CaseInsensitive);
    return text;
}

// The comparison forms: words kept apart by spaces, punctuation and featured artists blanked
// (10), bracketed parts and featured tails also cut (12).
QString form10(const QString& text)
{
    return SearchTerms::normalized(text, SearchTerms::StripPunctuation | SearchTerms::KeepSpaces).value_or(QString());
}

QString form12(const QString& text)
{
    return SearchTerms::normalized(text, SearchTerms::StripAdditions | SearchTerms::KeepSpaces).value_or(QString());
}

// One text in three spellings, kept because both passes reuse them. "Hello (Live)" gives itself,
// "Hello Live " and "Hello ", the trailing space being the blanked closing bracket.
struct Forms {
    QString plain;
    QString ten;
    QString twelve;
};

Forms formsOf(const QString& text)
{
    return {text, form10(text), form12(text)};
}

// Asks one way only: the candidate must contain the song's text. Song "Hello" against candidate
// "Hello (Live)" earns 20 + 10 + 7 = 37.
int containmentScore(const Forms& candidate, const Forms& song)
{
    int score = 0;
    if (SongMatch::containsCaseInsensitive(candidate.plain, song.plain))
        score += 20;
    if (SongMatch::containsCaseInsensitive(candidate.ten, song.ten))
        score += 10;
    if (SongMatch::containsCaseInsensitive(candidate.twelve, song.twelve))
        score += 7;
    return score;
}

// One scoring pass; sideArtist is the song artist in pass 1 and the album artist in pass 2.
int passScore(const Forms& candidateTitle, const Forms& candidateArtist, const Forms& songTitle,
              const Forms& songArtist, const Forms& sideArtist)
{
    const QString mix = u"mix"_s;
    int score = 0;
    const bool songMix = SongMatch::containsCaseInsensitive(songTitle.plain, mix);
    const bool candidateMix = SongMatch::containsCaseInsensitive(candidateTitle.plain, mix);
    // "mix" counts anywhere in a title, as in "Remix". Titles that agree earn 7, also when neither
    // has it.
    score += songMix != candidateMix ? -SongMatch::mixPenalty : 7;

    score += containmentScore(candidateTitle, songTitle);
    score += containmentScore(candidateArtist, songArtist);

    score += SongMatch::wordOverlap(songTitle.ten, candidateTitle.ten, 31);
    score += SongMatch::wordOverlap(songTitle.twelve, candidateTitle.twelve, 31);
    const int titleScore = score;

    score += SongMatch::wordOverlap(sideArtist.ten, candidateArtist.ten, 43);
    score += SongMatch::wordOverlap(sideArtist.twelve, candidateArtist.twelve, 43);
    // Weights are positive, so an unchanged score means that no artist word matched. Otherwise the
    // title score counts twice. With "Hello" by "Adele" on both sides, titleScore is 7 + 37 + 37 +
    // 4 * 31 = 205, the artist adds 4 * 43 = 172, then come 205 again and 4 * 25 below: 682,
    // accuracy 82.
    if (score == titleScore)
        score -= SongMatch::mixPenalty;
    else
        score += titleScore;

    // Joining the texts lets a word match across fields, as when a candidate carries the artist in
    // its title.
    score += SongMatch::wordOverlap(songTitle.twelve + u' ' + sideArtist.twelve,
                                    candidateTitle.twelve + u' ' + candidateArtist.twelve, 25);
    return score;
}

// One engine per thread, since a shared std::mt19937 would need a lock.
std::mt19937& randomEngine()
{
    thread_local std::mt19937 engine{std::random_device{}()};
    return engine;
}

} // namespace

bool SongMatch::containsCaseInsensitive(const QString& haystack, const QString& needle)
{
    if (needle.isEmpty() || haystack.isEmpty())
        return false;
    const std::vector<char32_t> pattern = foldedCodePoints(needle);
    const std::vector<char32_t> text = foldedCodePoints(haystack);
    if (pattern.size() > text.size())
        return false;
    // Knuth-Morris-Pratt: linear whatever the texts, where a naive or skip-table search can
    // take length times length on repetitive input.
    std::vector<size_t> border(pattern.size(), 0);
    // border[i] is the length of the longest proper prefix of the pattern that also ends at i:
    // "abab" gives 0, 0, 1, 2. After a mismatch k falls back to such a prefix, so the text index
    // never moves back.
    for (size_t i = 1, k = 0; i < pattern.size(); ++i) {
        while (k > 0 && pattern[i] != pattern[k])
            k = border[k - 1];
        if (pattern[i] == pattern[k])
            ++k;
        border[i] = k;
    }
    for (size_t i = 0, k = 0; i < text.size(); ++i) {
        while (k > 0 && text[i] != pattern[k])
            k = border[k - 1];
        if (text[i] == pattern[k])
            ++k;
        if (k == pattern.size())
            return true;
    }
    return false;
}

QStringList SongMatch::splitWords(const QString& text)
{
    QStringList words;
    qsizetype start = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text.at(i).isSpace()) {
            words.append(text.mid(start, i - start));
            start = i + 1;
        }
    }
    // Appended even when nothing is left, so an empty text still gives one empty word.
    words.append(text.mid(start));
    return words;
}

QList<qsizetype> SongMatch::chooseWordPositions(qsizetype count)
{
    QList<qsizetype> positions;
    if (count <= maxChosenWords) {
        for (qsizetype i = 0; i < count; ++i)
            positions.append(i);
        return positions;
    }
    // Both bounds are inclusive. Drawing again after a repeat comes to an end because count is
    // above five here.
    std::uniform_int_distribution<qsizetype> pick(0, count - 1);
    while (positions.size() < maxChosenWords) {
        const qsizetype position = pick(randomEngine());
        if (!positions.contains(position))
            positions.append(position);
    }
    return positions;
}

// Looks both ways: "hello world" against "hello" at weight 31 gives 31 for each side's "hello", 62
// in all. Words match as substrings, so "art" is found in "party". Empty words never score, yet
// can take one of the five places.
int SongMatch::wordOverlap(const QString& songSide, const QString& candidateSide, int weight)
{
    int score = 0;
    const QStringList songWords = splitWords(songSide);
    const QStringList candidateWords = splitWords(candidateSide);
    for (qsizetype position : chooseWordPositions(candidateWords.size())) {
        if (containsCaseInsensitive(songSide, candidateWords.at(position)))
            score += weight;
    }
    for (qsizetype position : chooseWordPositions(songWords.size())) {
        if (containsCaseInsensitive(candidateSide, songWords.at(position)))
            score += weight;
    }
    return score;
}

// The lowest accepted score is 580 (69.6 rounds to 70); 579 gives 69.48 and so 69.
int SongMatch::accuracyForScore(int score)
{
    const float product = static_cast<float>(score) * 0.12f;
    return static_cast<int>(std::lround(product));
}

std::optional<SongMatch::Scores> SongMatch::validationScores(const SongQuery& song, const Candidate& record)
{
    if (record.empty() || !record.artist || (!record.name && !record.album))
        return std::nullopt;
    const std::optional<QString> songName = song.name;
    const std::optional<QString> songArtist = song.artist;
    if (!songName || !songArtist)
        return std::nullopt;
    const std::optional<QString> songAlbumArtist = song.albumArtist;

    // The candidate loses " the" before "the ", the song "the " before " the".
    const QString spaceThe = u" the"_s;
    const QString theSpace = u"the "_s;
    const Forms candidateTitle =
        formsOf(TextCodec::nfkc(removedInOrder(record.name ? *record.name : *record.album, spaceThe, theSpace)));
    const Forms candidateArtist = formsOf(TextCodec::nfkc(removedInOrder(*record.artist, spaceThe, theSpace)));
    // Name is held against name, album against album. A song without an album gives empty forms
    // that match nothing, leaving the title only its mix points or penalty.
    const QString songTitle = record.name ? *songName : song.album.value_or(QString());
    const Forms songTitleForms = formsOf(TextCodec::nfkc(removedInOrder(songTitle, theSpace, spaceThe)));
    const Forms songArtistForms = formsOf(TextCodec::nfkc(removedInOrder(*songArtist, theSpace, spaceThe)));

    Scores scores;
    scores.pass1 = passScore(candidateTitle, candidateArtist, songTitleForms, songArtistForms, songArtistForms);
    if (accuracyForScore(scores.pass1) >= acceptedAccuracy)
        return scores;
    if (songAlbumArtist.value_or(QString()).isEmpty())
        return scores;
    // The album artist alone is compared without NFKC.
    scores.pass2 = passScore(candidateTitle, candidateArtist, songTitleForms, songArtistForms,
                             formsOf(removedInOrder(*songAlbumArtist, theSpace, spaceThe)));
    return scores;
}

int SongMatch::accuracy(const SongQuery& song, Candidate& record)
{
    const std::optional<SongMatch::Scores> scores = SongMatch::validationScores(song, record);
    if (!scores)
        return 0;
    // A second pass that ran decides alone, even when it scored lower than the first.
    const int accuracy = SongMatch::accuracyForScore(scores->pass2.value_or(scores->pass1));
    if (accuracy < SongMatch::acceptedAccuracy)
        return 0;
    record.accuracy = accuracy;
    return accuracy;
}
