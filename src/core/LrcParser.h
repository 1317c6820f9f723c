#pragma once

#include <QByteArray>
#include <QString>
#include <optional>

#include "core/LyricLine.h"
#include "core/Candidate.h"

// LRC, the timed-lyrics text of ".lrc" files and of lyrics tags that carry time tags: each line
// starts with one or more time tags ([mm:ss], [mm:ss.xx], [mm:ss.xxx]) followed by its text;
// header tags give the title ([ti:]), artist ([ar:]), album ([al:]) and a shift of every time
// ([offset:±ms], positive shows the lines earlier). The lines become the same record the
// synced-lyrics services give, sorted by time, so the display index and the view read it alike.
class LrcParser {
public:
    // A larger file is not lyrics; it is not read.
    static constexpr qint64 maxFileBytes = 1024 * 1024;

    // The record of the text's timed lines; none when it has no timed line at all. "name",
    // "artist" and "album" come from the headers when they are there.
    static std::optional<Candidate> parse(const QString& text);
    // The bytes of a file or tag: UTF-8, with or without a byte-order mark. Any other encoding
    // is refused with a log line naming `origin`: a guess at a legacy code page would show
    // mojibake in time with the music.
    static std::optional<Candidate> parseBytes(const QByteArray& bytes, const QString& origin);
    // The LRC file beside an audio file: same folder, same name, the extension "lrc" in any case
    // (song.mp3 -> song.lrc, song.LRC, ...). None when there is no such regular file.
    static std::optional<QString> sidecarFor(const QString& audioPath);
    // The file read whole (at most maxFileBytes) and parsed; none when it cannot be read.
    static std::optional<Candidate> parseFile(const QString& path);
    // The bytes of a file (at most maxFileBytes) as UTF-8 text, a byte-order mark dropped; none
    // when it cannot be read, is larger or is not UTF-8.
    static std::optional<QString> readText(const QString& path);

    // Every line of the text as it is written, for a check before the lines leave the machine:
    // one entry per time tag (the [offset:] applied, in time order) with the line's text as it
    // stands, word times ("<mm:ss.xx>") kept; a line of text without a time tag keeps its text
    // and has no time (it follows the timed line before it). Headers and blank lines are left out.
    static QList<LyricLine> readLines(const QString& text);
    // True when the text holds a word time of the enhanced form ("<mm:ss.xx>").
    static bool hasWordTimes(const QString& text);
};
