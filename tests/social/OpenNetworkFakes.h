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
#include <QUrlQuery>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>

#include "support/FakeHttpServer.h"

// A step of a fake that waits, while held, for the test to let it go (a minute at most), as a
// user takes time over a page. Shared with the server's handlers, so that it outlives the fake.
class FakeHold {
public:
    void hold();
    void release();
    // Whether a request waits at the step now.
    bool waiting() const;
    // Called by a handler: returns once the step is let go (true), or when the fake is gone or
    // the minute is over (false: the handler answers without touching the fake).
    bool pass();
    // The fake is going: every waiting request goes on, and nothing waits any more.
    void end();

private:
    mutable std::mutex mutex_;
    std::condition_variable changed_;
    bool held_ = false;
    bool ended_ = false;
    int waiting_ = 0;
};

class FakeMastodon {
public:
    explicit FakeMastodon(FakeHttpServer& server);
    ~FakeMastodon();

    struct Status {
        QString text;
        QString idempotencyKey;
    };
    // What the user's "allow" on the authorization page gives: the code the server shows, for
    // the page's address; none (and a refusal noted) when the address is not a good request.
    std::optional<QString> allow(const QUrl& authorizeAddress);
    // The authorization page (GET /oauth/authorize) shows what the application asks with the
    // Authorize button, which the user presses once decision() lets go (at once unless held):
    // the page asks the server's /oauth/authorize/decision, then submits its form. The code
    // exchange (POST /oauth/token) waits at exchange() likewise, the code page still shown.
    FakeHold& decision() { return *decision_; }
    FakeHold& exchange() { return *exchange_; }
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
    // Whether the authorization request is one the server takes; mutex_ held.
    bool authorizable(const QUrlQuery& query) const;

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
    std::shared_ptr<FakeHold> decision_ = std::make_shared<FakeHold>();
    std::shared_ptr<FakeHold> exchange_ = std::make_shared<FakeHold>();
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
    // Every access token handed out so far expires now (before the time its JWT names).
    void expireAccessTokens();
    // How long the access tokens of the sessions made from now on live (the "exp" of their JWT,
    // which the service holds them to); two hours unless set.
    void setAccessLifetime(int seconds);
    // The refresh token that would be taken now; empty after a deleteSession.
    QString liveRefreshToken() const;
    // Refresh tokens that were used or ended: never good again.
    QStringList spentRefreshTokens() const;

private:
    FakeHttpAnswer refuse(const QString& reason, int status, const QString& error, const QString& message);
    FakeHttpAnswer newSession();

    mutable std::mutex mutex_;
    QMap<QString, qint64> access_; // token -> its expiry, seconds since 1970
    QSet<QString> expired_;
    QString refresh_;
    QStringList spent_;
    QList<QJsonObject> records_;
    QStringList refusals_;
    int sessions_ = 0;
    int refreshes_ = 0;
    int serial_ = 0;
    int accessLifetime_ = 7200;
};
