#pragma once

#include <QString>
#include <QVariant>

// The user's defaults store: an INI file in the XDG config folder ("yolvi/yolvi.conf"),
// or the file named by the environment variable YOLVI_CONFIG. Every change is flushed at once.
// Safe to use from any thread.
class Settings {
public:
    static QVariant value(const QString& key, const QVariant& defaultValue = {});
    static void setValue(const QString& key, const QVariant& value);
    static void remove(const QString& key);
    static bool contains(const QString& key);

    // Base address (scheme, host, optional port, no trailing slash) of an outside service,
    // from the group "services", e.g. service(u"alsong"_s) -> "http://lyrics.alsong.co.kr"
    // when not set. A set value that is not an http or https base address gives an empty text
    // (the service is not asked; the program logs the setting once).
    static QString service(const QString& key);
    // An application key or secret from the group "keys"; empty unless configured. Never log it.
    static QString key(const QString& name);
    // Time-out of every request to an outside service: "services/timeoutMs" when it is a
    // positive number, else 20 s (the one knob that shortens them all, for tests).
    static int requestTimeoutMs();
    // Overall deadline of one search or lookup (every request it makes, however many):
    // "services/deadlineMs" when it is a positive number, else 25 s. At the deadline the work
    // ends with what it has and what still runs is stopped.
    static int deadlineMs();

    // The path of the file in use.
    static QString fileName();
    // Drops the cached store so that the next call reads YOLVI_CONFIG again (for tests).
    static void reload();
};
