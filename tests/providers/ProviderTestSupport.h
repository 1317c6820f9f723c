#pragma once

// Shared by the provider tests: a short request time-out, canned answers of the fake sites, song
// records, and what a fake site was asked. Each test process already has a settings file of its
// own (TestSettings, made by the test main), with every service at a refused local port.

#include <QByteArray>
#include <QList>
#include <QString>
#include <memory>
#include <optional>

#include "core/Song.h"
#include "platform/Settings.h"
#include "support/FakeHttpServer.h"

namespace providertest {

// Shortens the providers' request time-out for the life of the object, so that a site that
// hangs is given up on quickly; the answers that should arrive are still served well within it.
class ScopedTimeout {
public:
    explicit ScopedTimeout(int milliseconds) { Settings::setValue(key(), milliseconds); }
    ~ScopedTimeout() { Settings::remove(key()); }

private:
    static QString key() { return QStringLiteral("services/timeoutMs"); }
};

inline FakeHttpAnswer reply(int status, const QByteArray& body, const QByteArray& contentType = "text/html")
{
    FakeHttpAnswer answer;
    answer.status = status;
    answer.body = body;
    answer.contentType = contentType;
    return answer;
}

// Faults of a site: it closes the connection without an answer, answers after a delay, or
// resets the connection in the middle of the body.
inline FakeHttpAnswer hungUp()
{
    FakeHttpAnswer answer;
    answer.hangUp = true;
    return answer;
}

inline FakeHttpAnswer delayed(int ms)
{
    FakeHttpAnswer answer;
    answer.delayMs = ms;
    return answer;
}

inline FakeHttpAnswer resetAfter(const QByteArray& body)
{
    FakeHttpAnswer answer = reply(200, body);
    answer.resetMidBody = true;
    return answer;
}

inline std::shared_ptr<Song> song(const QString& name, const QString& artist,
                                  const std::optional<QString>& album = std::nullopt,
                                  const std::optional<QString>& albumArtist = std::nullopt)
{
    auto record = std::make_shared<Song>();
    record->setName(name);
    record->setArtist(artist);
    record->setAlbum(album);
    record->setAlbumArtist(albumArtist);
    return record;
}

// Path and query of every request the site received, in order, exactly as sent.
inline QList<QByteArray> targets(const FakeHttpServer& server)
{
    QList<QByteArray> list;
    for (const FakeHttpRequest& request : server.requests())
        list << request.rawTarget;
    return list;
}

} // namespace providertest
