#pragma once

#include <QString>
#include <QUrl>

// The user's timing correction of one track's lines, in milliseconds: positive shows every line
// earlier (as an LRC "[offset:]" does), negative later. Remembered in the settings per audio
// file, under "syncOffsets/<the file's path, percent-encoded>", and gone again at 0.
namespace SyncOffsets {

// The two step sizes of the menu and keys.
inline constexpr int smallStepMs = 100;
inline constexpr int largeStepMs = 500;
// Beyond five minutes either way the lines belong to another recording.
inline constexpr int limitMs = 5 * 60 * 1000;

// 0 for a track without a file or without a remembered offset.
int offsetMs(const QUrl& location);
// Stores the offset (clamped to the limit) and gives what was stored; 0 removes the entry.
int setOffsetMs(const QUrl& location, int milliseconds);
// The text the bottom label shows for a moment after a change: "싱크 +0.5초".
QString label(int milliseconds);
QString settingsKey(const QUrl& location);

} // namespace SyncOffsets
