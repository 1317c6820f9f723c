#pragma once

#include <QString>

#include "core/Candidate.h"

// Writing timed lyrics as LRC: the text of a timed record, and the sidecar file beside an audio
// file, so that lines found once are found offline ever after.
class LrcFile {
public:
    // "[ti:]", "[ar:]" and "[al:]" headers for the fields the record has, then one
    // "[mm:ss.xx]line" per timed line (the lead-in and sentinel entries left out).
    static QString format(const Candidate& record);

    enum class Saved { Written, AlreadyThere, Failed };
    // Writes the text to the sidecar of the audio file (the one that exists, in whatever case its
    // extension has, else "<name>.lrc"), UTF-8, through a temporary file in the same folder that
    // is flushed and renamed into place, so a crash never leaves half a file. Without
    // `overwrite` an existing sidecar is never replaced, not even one that appears meanwhile.
    // `target` receives the path; `error` the reason of a failure.
    static Saved saveSidecar(const QString& audioPath, const QString& text, bool overwrite, QString& target,
                             QString& error);
};
