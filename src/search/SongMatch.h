#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

#include "core/Candidate.h"
#include "search/SongQuery.h"

// The check of a candidate against the song it was searched for, and its pieces, open to tests,
// benchmarks and fuzzers.
namespace SongMatch {

// Weights and limits of the score.
constexpr int mixPenalty = 80;
constexpr int acceptedAccuracy = 70;
constexpr qsizetype maxChosenWords = 5;

// Case-insensitive substring search (simple Unicode case folding per code point, as
// Qt::CaseInsensitive compares), linear in the lengths. An empty needle is never found.
bool containsCaseInsensitive(const QString& haystack, const QString& needle);
// Cut at every whitespace character (QChar::isSpace); doubled, leading and trailing
// separators give empty words, which count as words.
QStringList splitWords(const QString& text);
// All positions when count is at most five, else five distinct random ones in [0, count).
QList<qsizetype> chooseWordPositions(qsizetype count);
// The score of the word overlap of a song-side text and a candidate-side text.
int wordOverlap(const QString& songSide, const QString& candidateSide, int weight);
// score * 0.12 in single precision, rounded to the nearest integer, halves away from zero.
int accuracyForScore(int score);

struct Scores {
    int pass1 = 0;
    // Present when pass 1 was not accepted and the song has an album artist.
    std::optional<int> pass2;
};
// The scores of the passes that run; none when the record or the song lacks what the
// comparison needs.
std::optional<Scores> validationScores(const SongQuery& song, const Candidate& record);
// The accuracy (70 or more) when the candidate matches the song, else 0; on acceptance the
// record also receives "accuracy".
int accuracy(const SongQuery& song, Candidate& record);

} // namespace SongMatch
