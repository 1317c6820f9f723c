#pragma once

#include <QList>
#include <QStringList>

#include "core/Candidate.h"
#include "core/LyricWord.h"

// The record of timed lines as the lyrics view and the display index read it, whichever source
// the lines came from: two blank lines at time -1 before the first line, two blank lines at the
// sentinel time "99:99.99" after the last, all lines joined by "\n", and accuracy 1000 (the lines
// belong to the file, so no validation judges them).
//
// A line with the same start time as the line before it is that line's translation (the common
// convention of LRC), held in "translations" beside its line and never a line of its own; the
// plain text ("lyricsString") keeps it under its line, as it was written.
//
// Every source of timed lyrics (an LRC file, a lyrics tag, a service's answer) is held to the same
// caps: more than maxBytes of text (as UTF-8) or more than maxLines lines is not the lyrics of a
// song, and is refused before it costs memory or time.
namespace TimedLyrics {

inline constexpr qint64 maxBytes = 1024 * 1024;
inline constexpr qsizetype maxLines = 10000;
// Whether text of that many bytes and lines may be read; when not, a log line says why,
// naming the origin in the language in use ("the lyrics tag of song.mp3", "the Alsong answer").
bool withinCaps(qint64 bytes, qsizetype lines, const QString& origin);
// The bytes the text takes as UTF-8, counted without making them.
qint64 utf8Size(QStringView text);

// One timed line as its source reads it: its start, its text and its words (none without
// word times).
struct Line {
    float seconds = 0;
    QString text;
    QList<LyricWord> words;
};

float sentinelTime();
// The record of lines in time order; each further line at one start time is the translation
// of the first (a blank one adds nothing, an empty first line gives way, several translations
// are joined by " / ").
Candidate record(const QList<Line>& lines);
// The same for texts that may hold the word times of enhanced LRC ("<00:12.40>by"), which are
// read out of them (LrcParser::words).
Candidate record(const QList<float>& sync, const QStringList& lines);

} // namespace TimedLyrics
