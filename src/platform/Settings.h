#pragma once

#include <QString>
#include <QVariant>
#include <functional>

// The user's defaults store: an INI file in the XDG config folder ("yolvi/yolvi.conf"),
// or the file named by the environment variable YOLVI_CONFIG. Every change is flushed at once.
// Safe to use from any thread.
//
// A path that is not a regular file (a pipe, a device, a folder), or a missing file whose nearest
// existing folder belongs to another user, is never opened nor replaced: the programs refuse to
// start on it (problem()), and the store keeps its values in memory. A file that is removed, or
// replaced by something that is not a file, while the program runs is not written again (that
// would leave a file with only the keys changed since); a file another program edited or
// replaced by another file is read again before a change is written into it (QSettings merges).
// The first change that cannot be kept is told once, to the log and the write-failure handler.
namespace Settings {

QVariant value(const QString& key, const QVariant& defaultValue = {});
void setValue(const QString& key, const QVariant& value);
void remove(const QString& key);
bool contains(const QString& key);

// Base address (scheme, host, optional port, no trailing slash) of an outside service,
// from the group "services", e.g. service(u"alsong"_s) -> "http://lyrics.alsong.co.kr"
// when not set. A set value that is not an http or https base address gives an empty text
// (the service is not asked; the program logs the setting once).
QString service(const QString& key);
// An application key or secret from the group "keys"; empty unless configured. Never log it.
QString key(const QString& name);
// Time-out of every request to an outside service: "services/timeoutMs" when it is a
// positive number, else 20 s (the one knob that shortens them all, for tests).
int requestTimeoutMs();
// Overall deadline of one search or lookup (every request it makes, however many):
// "services/deadlineMs" when it is a positive number, else 25 s. At the deadline the work
// ends with what it has and what still runs is stopped.
int deadlineMs();

// The path of the file in use.
QString fileName();
// Why the settings file may not be used, for a person; empty when it may.
QString problem();
// Called (on the writing thread) with the reason the first time a change cannot be kept.
void setWriteFailureHandler(std::function<void(const QString&)> handler);
// Drops the cached store so that the next call reads YOLVI_CONFIG again (for tests).
void reload();
// Counts the changes made through this store (setValue, remove, reload): what value() gives
// stays the same until the count moves, so a value read often (at each line) may be kept.
quint64 generation();

} // namespace Settings
