#pragma once

#include <QList>
#include <QString>
#include <optional>

#include "core/LyricLine.h"
#include "core/Candidate.h"

// Writing timed lyrics as LRC: the text of timed lines or of a timed record, and the sidecar
// file beside an audio file, so that lines found once (or timed by the user) are found offline
// ever after.
namespace LrcFile {

// The track the lines belong to, for the headers; what is none gets no header.
struct Tags {
    std::optional<QString> title;
    std::optional<QString> artist;
    std::optional<QString> album;
    std::optional<double> lengthSeconds;
};

// "[ti:]", "[ar:]", "[al:]" and "[length:mm:ss]" headers for the tags there are, then one
// "[mm:ss.xx]text" per timed line in the order given, every time moved `offsetMs` earlier
// (a positive offset shows the lines earlier, as the track's timing offset does; no time goes
// below zero), so players that know no offset show them in step too. A line without a time
// is written as plain text where it stands, so nothing typed is lost (players skip it); a
// blank one is left out. Line breaks inside a text or tag become spaces.
QString format(const QList<LyricLine>& lines, const Tags& tags, int offsetMs = 0);
// "[la:]", "[ti:]", "[ar:]" and "[al:]" headers for the fields the record has, then one
// "[mm:ss.xx]line" per timed line (the lead-in and sentinel entries left out): in the
// enhanced form ("<mm:ss.xx>word") where it has word times, and its translation after it
// under the same time, so that the file reads back as the same record.
QString format(const Candidate& record);
// The timed lines of a record, without its lead-in and sentinel entries (plain texts: no word
// times, no translations).
QList<LyricLine> lines(const Candidate& record);

enum class Saved { Written, AlreadyThere, Failed };
// Writes the text to the sidecar of the audio file (the one that exists, in whatever case its
// extension has, else "<name>.lrc"), UTF-8, through a temporary file in the same folder that
// is flushed and renamed into place, so a crash never leaves half a file. Without
// `overwrite` an existing sidecar is never replaced, not even one that appears meanwhile;
// with it, an existing one is replaced as audio files are (SafeFileReplace: its mode, owner
// and links kept).
// `target` receives the path; `error` the reason of a failure.
Saved saveSidecar(const QString& audioPath, const QString& text, bool overwrite, QString& target, QString& error);

} // namespace LrcFile
