#pragma once

#include <QString>
#include <optional>

// One line of lyrics as it is timed: its start in seconds from the start of the track, none
// while it has no time (a line not stamped yet, a blank gap between verses, a line of an LRC
// file that carries no time tag).
struct LyricLine {
    std::optional<double> seconds;
    QString text;

    bool operator==(const LyricLine&) const = default;
};
