#pragma once

// A fake Alsong on 127.0.0.1: it answers the lyrics request with the lyrics it knows for the
// fingerprint in the request, "not found" for any other, or with a fault when one is set.

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QUrl>
#include <mutex>
#include <optional>

#include "support/FakeHttpServer.h"

class FakeAlsong {
public:
    FakeAlsong();

    // The service's answer holding these tags and timed lines ("[mm:ss.xx]text").
    static QByteArray lyricsBody(const QByteArray& title, const QByteArray& artist, const QByteArray& album,
                                 const QList<QByteArray>& timedLines);
    // The time tag "[mm:ss.xx]" of a line starting this many seconds in, to the hundredth.
    static QByteArray timecode(double seconds);

    // Answers with this body for the file's fingerprint; false when the file has none.
    bool know(const QUrl& file, const QByteArray& body);
    // While set, every lyrics request gets this answer.
    void setFault(std::optional<FakeHttpAnswer> fault);

private:
    std::mutex mutex_;
    QMap<QByteArray, QByteArray> known_;
    std::optional<FakeHttpAnswer> fault_;

public:
    // Last, so it stops (and its connections end) before the members its handlers read go.
    FakeHttpServer server;
};
