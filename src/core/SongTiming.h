#pragma once

#include <QList>
#include <QString>

// The timing side of synchronised lyrics: time codes and the display index.
namespace SongTiming {

// "mm:ss.xx" in seconds, each two-character field read leniently (a field without digits is 0).
float timecodeToSeconds(const QString& timecode);
// The index of the first of the three lines shown at the position (seconds) in the list of
// line times.
int findSyncIndex(const QList<float>& sync, float currentSyncTime);

} // namespace SongTiming
