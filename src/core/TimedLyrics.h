#pragma once

#include <QList>
#include <QStringList>

#include "core/Candidate.h"

// The record of timed lines as the lyrics view and the display index read it, whichever source
// the lines came from: two blank lines at time -1 before the first line, two blank lines at the
// sentinel time "99:99.99" after the last, all lines joined by "\n", and accuracy 1000 (the lines
// belong to the file, so no validation judges them).
class TimedLyrics {
public:
    static float sentinelTime();
    static Candidate record(const QList<float>& sync, const QStringList& lines);
};
