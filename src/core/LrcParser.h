#pragma once

#include <QByteArray>
#include <QString>
#include <optional>

#include "core/LyricLine.h"
#include "core/LyricWord.h"
#include "core/Candidate.h"

// LRC, the timed-lyrics text of ".lrc" files and of lyrics tags that carry time tags: each line
// starts with one or more time tags ([mm:ss], [mm:ss.xx], [mm:ss.xxx]) followed by its text;
// the enhanced form times each word as well ("[00:12.00]<00:12.00>Down <00:12.40>by"); two lines
// with one time are a line and its translation (TimedLyrics); header tags give the title ([ti:]), artist ([ar:]), album
// ([al:]) and a shift of every time
// ([offset:±ms], positive shows the lines earlier). The lines become the same record the
// synced-lyrics services give, sorted by time, so the display index and the view read it alike.
//
// Every source of LRC is held to the caps of TimedLyrics (bytes, and lines or timed lines counting
// each time tag of a line), refused with a log line naming its origin. A parse reads each line
// once, so its time grows with the text's size and nothing more; it gives up (none) when the
// calling worker is cancelled or the deadline of its work (HttpDeadline) has passed.
namespace LrcParser {

// The record of the text's timed lines; none when it has no timed line at all. "name",
// "artist" and "album" come from the headers when they are there. `origin` names the text
// for the log, in the language in use ("the lyrics tag of song.mp3"; none: "LRC text").
std::optional<Candidate> parse(const QString& text, const QString& origin = QString());
// The bytes of a file or tag: UTF-8, with or without a byte-order mark. Any other encoding
// is refused with a log line naming `origin`: a guess at a legacy code page would show
// mojibake in time with the music.
std::optional<Candidate> parseBytes(const QByteArray& bytes, const QString& origin);
// The LRC file beside an audio file: same folder, same name, the extension "lrc" in any case
// (song.mp3 -> song.lrc, song.LRC, ...). None when there is no such regular file.
std::optional<QString> sidecarFor(const QString& audioPath);
// The translation file beside an audio file: "NAME.<language>.lrc" (song.mp3 -> song.en.lrc),
// the extension in any case. None when there is no such regular file or the code is not a
// language code (letters, digits, "-" and "_", at most 16).
std::optional<QString> translationSidecarFor(const QString& audioPath, const QString& language);
// The file read whole (at most TimedLyrics::maxBytes) and parsed; none when it cannot be read
// or is not a regular file (a pipe or a device is not waited for).
std::optional<Candidate> parseFile(const QString& path);
// The bytes of a file (at most TimedLyrics::maxBytes) as UTF-8 text, a byte-order mark
// dropped; none when it cannot be read, is no regular file, is larger or is not UTF-8.
std::optional<QString> readText(const QString& path);

// Every line of the text as it is written, for a check before the lines leave the machine:
// one entry per time tag (the [offset:] applied, in time order) with the line's text as it
// stands, word times ("<mm:ss.xx>") kept; a line of text without a time tag keeps its text
// and has no time (it follows the timed line before it). Headers and blank lines are left out.
QList<LyricLine> readLines(const QString& text);
// True when the text holds a word time of the enhanced form ("<mm:ss.xx>").
bool hasWordTimes(const QString& text);

struct WordedText {
    QString text;
    QList<LyricWord> words;
};
// A line's text with the word times of enhanced LRC read out of it, in one pass: the text
// without them (blanks at both ends left out) and its words, each from its time on (counted
// from lineMs, the line's own start; never before it nor before the word before it). Text
// before the first word time is a word from the line's start; a time at the end, after the
// last word, is a word without text (when that word ends). A text without any word time
// comes back as it is, without words; a "<" that opens no word time stays in the text.
WordedText words(QStringView text, qint64 lineMs);

} // namespace LrcParser
