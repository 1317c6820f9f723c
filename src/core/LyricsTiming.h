#pragma once

#include <QList>
#include <QString>
#include <optional>

#include "core/Candidate.h"
#include "core/LyricLine.h"

// One timing of lyrics by hand while the song plays: the lines to be timed, the one the next
// stamp goes to, and the stamps given so far. A stamp is the play position at the key press less
// the reaction allowance (a listener presses a little after the line starts); it moves on to the
// next line of text, so blank lines stay untimed gaps. The last stamp can be taken back, and any
// stamped line moved earlier or later. The lines as stamped make the same record as lines from
// any source, so the window follows them while the timing goes on.
class LyricsTiming {
public:
    static constexpr double defaultAllowanceSeconds = 0.15;
    // The largest allowance the preferences offer.
    static constexpr double maxAllowanceSeconds = 1.0;
    static constexpr double nudgeStepSeconds = 0.1;

    // The lines of the text, one entry a line, untimed: time tags at the start of a line and word
    // times inside it are dropped (the timing writes line times only), header lines ("[ti:...]")
    // left out, blank lines kept as gaps.
    explicit LyricsTiming(const QString& text, double allowanceSeconds = defaultAllowanceSeconds);

    const QList<LyricLine>& lines() const { return lines_; }
    double allowanceSeconds() const { return allowance_; }
    // The line the next stamp goes to; -1 once every line of text has its time.
    int current() const { return current_; }
    bool finished() const { return current_ < 0; }
    // Whether there is a line of text at all.
    bool hasText() const;
    // The line stamped last (the one a take-back takes back); -1 when none.
    int lastStamped() const { return stamped_.isEmpty() ? -1 : stamped_.last(); }
    int stampCount() const { return int(stamped_.size()); }

    // Stamps the current line at `positionSeconds` less the allowance (never below 0) and moves
    // on to the next line of text; the index stamped, -1 when every line has its time.
    int stamp(double positionSeconds);
    // Takes the last stamp back: that line is untimed again and is the current one. Its former
    // time; none when there is no stamp.
    std::optional<double> takeBack();
    // Moves a stamped line's time by delta seconds (never below 0); the new time, none for a
    // line without a time.
    std::optional<double> nudge(int index, double deltaSeconds);

    // The stamped lines in time order.
    QList<LyricLine> timedLines() const;
    // The stamped lines as the record the window follows (none before the first stamp).
    std::optional<Candidate> record() const;

private:
    int nextTextLine(int from) const;

    QList<LyricLine> lines_;
    double allowance_;
    int current_ = -1;
    // The indexes of the lines stamped, in the order stamped.
    QList<int> stamped_;
};
