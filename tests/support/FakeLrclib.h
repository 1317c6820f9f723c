#pragma once

// A fake of the open lyrics database's publishing on 127.0.0.1, as its documentation describes
// it: POST /api/request-challenge hands out a fresh prefix and the target set here (an easy one
// by default, so tests solve it at once); POST /api/publish accepts a body only with a token
// "PREFIX:NONCE" of a prefix it handed out and not yet used whose nonce meets the target, checked
// with a SHA-256 of its own, and records what it accepted. Anything else gets the database's
// JSON error.

#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <QMap>
#include <mutex>
#include <optional>

#include "support/FakeHttpServer.h"

class FakeLrclib {
public:
    // A target with this many leading zero bits (and ones after them), in hex: on average
    // 2^bits hashes find a nonce.
    static QByteArray target(int bits);

    FakeLrclib();

    // The target of the challenges handed out from now on.
    void setTarget(const QByteArray& hex);
    // While set, every publish with a good token gets this answer (and is not recorded).
    void setPublishFault(std::optional<FakeHttpAnswer> fault);

    // True for "PREFIX:NONCE" of a prefix handed out with `target` whose nonce meets it.
    static bool solves(const QByteArray& token, const QByteArray& targetHex);

    struct Publication {
        QByteArray token;
        QByteArray userAgent;
        QByteArray contentType;
        QJsonObject body;
    };
    // What was accepted, in order.
    QList<Publication> published() const;
    int challengesHandedOut() const;

private:
    FakeHttpAnswer publish(const FakeHttpRequest& request);

    mutable std::mutex mutex_;
    // About 2^12 hashes a challenge.
    QByteArray target_ = target(12);
    // Prefix -> target, for the challenges not used yet.
    QMap<QByteArray, QByteArray> open_;
    int handedOut_ = 0;
    std::optional<FakeHttpAnswer> fault_;
    QList<Publication> published_;

public:
    // Last, so it stops (and its connections end) before the members its handlers read go.
    FakeHttpServer server;
};
