#pragma once

#include <QtGlobal>
#include <chrono>

#include "follow/NowPlayingListener.h"

// Where the singing is, at a moment, in a line that times its words: the word being sung (the
// last one started), where it stands in the line's text, when it ends and how much of it is sung.
// A word ends where the next begins; the last one where the line's end mark says, else after as
// long as the words before it took on average (0.2 to 2 s), never after the next line starts.
// The window's fill and the terminal's (yolvi-cli now --follow) both read it, so they fill alike.
struct LineProgress {
    // The word being sung; -1 before the first word starts.
    qsizetype word = -1;
    // Its text in the line's: `length` code units from `from`.
    qsizetype from = 0;
    qsizetype length = 0;
    // When it starts and ends, in seconds after the line starts (before the first word: both
    // are its start), and how much of it is sung, from 0 to 1.
    double start = 0;
    double end = 0;
    double fraction = 0;
    // It is the line's last word (a word without text that only marks the end counts as none).
    bool last = false;
    // Seconds since the line started.
    double sung = 0;

    // The line without words gives word -1 and start 0.
    static LineProgress at(const NowPlayingListener::CurrentLine& line, std::chrono::steady_clock::time_point when);
};
