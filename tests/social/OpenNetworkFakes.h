#pragma once

// Local fakes of a Mastodon server and a Bluesky service on one FakeHttpServer, checking what the
// real ones check: the Mastodon fake registers applications, verifies the PKCE challenge (S256)
// at the code exchange, knows its codes and tokens, makes one status per Idempotency-Key, counts
// the status length as a server does and revokes tokens; the Bluesky fake knows the app password,
// rotates refresh tokens, expires access tokens on demand and checks each post record (createdAt,
// the 300-grapheme and 3000-byte limits, facets at the UTF-8 byte offsets of their links). What a
// fake accepted and refused is kept for the tests. The locking is that of SocialFakes.h.

#include <QJsonObject>
#include <QMap>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <mutex>
#include <optional>

#include "support/FakeHttpServer.h"

class FakeMastodon {
public:
    explicit FakeMastodon(FakeHttpServer& server);
    ~FakeMastodon() { std::lock_guard lock(mutex_); }

    struct Status {
        QString text;
        QString idempotencyKey;
    };
    // What the user's "allow" on the authorization page gives: the code the server shows, for
    // the page's address; none (and a refusal noted) when the address is not a good request.
    std::optional<QString> allow(const QUrl& authorizeAddress);
    // The address of the server's page that shows the code, as the browser reaches it.
    QString nativePage(const QString& code) const;

    QList<Status> statuses() const;
    // Why requests were refused ("verifier", "code", "client", "token", "length", ...), in order.
    QStringList refusals() const;
    int registrations() const;
    int postRequests() const;
    QStringList liveTokens() const;
    QStringList revokedTokens() const;
    // The next `count` status requests are taken and their statuses made, but each connection is
    // then closed without an answer.
    void dropPostAnswers(int count);
    // The limits the server's configuration gives.
    void setLimits(int maxCharacters, int charactersPerUrl);

private:
    FakeHttpAnswer refuse(const QString& reason, int status, const QByteArray& error);
    std::optional<QString> bearer(const FakeHttpRequest& request) const;

    struct App {
        QString secret;
        QString redirect;
        QStringList scopes;
    };
    struct Grant {
        QString clientId;
        QString challenge;
    };
    FakeHttpServer& server_;
    mutable std::mutex mutex_;
    QMap<QString, App> apps_;
    QMap<QString, Grant> codes_;
    QMap<QString, QString> tokens_; // token -> client id
    QStringList revoked_;
    QMap<QString, int> keys_; // idempotency key -> status index
    QList<Status> statuses_;
    QStringList refusals_;
    int postRequests_ = 0;
    int serial_ = 0;
    int drops_ = 0;
    int maxCharacters_ = 500;
    int perUrl_ = 23;
};

class FakeBluesky {
public:
    explicit FakeBluesky(FakeHttpServer& server);
    ~FakeBluesky() { std::lock_guard lock(mutex_); }

    static inline const QString handle = QStringLiteral("yolvi.bsky.social");
    static inline const QString appPassword = QStringLiteral("abcd-2345-efgh-6789");
    static inline const QString accountPassword = QStringLiteral("correct horse battery");
    static inline const QString did = QStringLiteral("did:plc:yolvitest0001");

    // The records of the accepted posts.
    QList<QJsonObject> records() const;
    QStringList refusals() const;
    int sessionsCreated() const;
    int refreshes() const;
    // Every access token handed out so far expires now.
    void expireAccessTokens();
    // The refresh token that would be taken now; empty after a deleteSession.
    QString liveRefreshToken() const;
    // Refresh tokens that were used or ended: never good again.
    QStringList spentRefreshTokens() const;

private:
    FakeHttpAnswer refuse(const QString& reason, int status, const QString& error, const QString& message);
    FakeHttpAnswer newSession();

    mutable std::mutex mutex_;
    QSet<QString> access_;
    QSet<QString> expired_;
    QString refresh_;
    QStringList spent_;
    QList<QJsonObject> records_;
    QStringList refusals_;
    int sessions_ = 0;
    int refreshes_ = 0;
    int serial_ = 0;
};
