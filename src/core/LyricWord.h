#pragma once

#include <QString>

// One word of a line of enhanced LRC ("<00:12.40>by "): when it starts, in seconds after its
// line starts (never before it), and its text as written with the blanks that follow it, so that
// the words of a line joined are the line's text. A last word without text says when the line's
// last word ends.
struct LyricWord {
    float start = 0;
    QString text;

    bool operator==(const LyricWord&) const = default;
};
