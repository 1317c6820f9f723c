#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

#include "core/Song.h"
#include "core/Candidate.h"

// The pieces of Song::checkValidationOfSearchResult, open to tests, benchmarks and fuzzers.
class SongMatch {
public:
    // Weights and limits of the score.
    static constexpr int mixPenalty = 80;
    static constexpr int acceptedAccuracy = 70;
    static constexpr qsizetype maxChosenWords = 5;

    // Case-insensitive substring search (simple Unicode case folding per code point, as
    // Qt::CaseInsensitive compares), linear in the lengths. An empty needle is never found.
    static bool containsCaseInsensitive(const QString& haystack, const QString& needle);
    // Cut at every whitespace character (QChar::isSpace); doubled, leading and trailing
    // separators give empty words, which count as words.
    static QStringList splitWords(const QString& text);
    // All positions when count is at most five, else five distinct random ones in [0, count).
    static QList<qsizetype> chooseWordPositions(qsizetype count);
    // The score of the word overlap of a song-side text and a candidate-side text.
    static int wordOverlap(const QString& songSide, const QString& candidateSide, int weight);
    // score * 0.12 in single precision, rounded to the nearest integer, halves away from zero.
    static int accuracyForScore(int score);

    struct Scores {
        int pass1 = 0;
        // Present when pass 1 was not accepted and the song has an album artist.
        std::optional<int> pass2;
    };
    // The scores of the passes that run; none when the record or the song lacks what the
    // comparison needs.
    static std::optional<Scores> validationScores(const Song& song, const Candidate& record);
};
