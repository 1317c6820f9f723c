#pragma once

// Local fakes of the four networks and of the link shortener, on one FakeHttpServer, for the
// account tests and the yolvi-cli tests. Each checks what its real service would: the OAuth
// fake verifies every signature by its own RFC 5849 computation and refuses a nonce it has seen;
// the Facebook and Me2day fakes check their tokens, headers and form parameters. What a fake
// accepted and refused is kept for the tests to look at.
//
// A fake's state is written by the server's thread while it answers. The program under test
// often runs in another process, so the test learns that an answer is complete only through that
// process; each fake's destructor takes its lock once more, so that its state is gone only after
// the last answer's writes (and a race detector sees that order too).

#include <QMap>
#include <QSet>
#include <QString>
#include <QStringList>
#include <mutex>

#include "support/FakeHttpServer.h"

// Decoded form parameters ("a=b&c=d", "+" and %XX decoded), in the order sent.
QList<QPair<QString, QString>> decodeForm(const QByteArray& body);
QMap<QString, QString> formMap(const QByteArray& body);

// The application keys of the tests, in the forms the networks give them.
struct TestKeys {
    static inline const QString twitterKey = QStringLiteral("Tw1tterConsumerKey0022");
    static inline const QString twitterSecret = QStringLiteral("TwitterConsumerSecretWith43CharactersAbcdef");
    static inline const QString yozmKey = QStringLiteral("0f1e2d3c-4b5a-6978-8796-a5b4c3d2e1f0");
    static inline const QString yozmSecret = QStringLiteral("Yozm_Consumer_Secret_With_56_Characters_abcdefghijklmno");
    static inline const QString facebookClientId = QStringLiteral("123456789012345");
    static inline const QString facebookSecret = QStringLiteral("0123456789abcdef0123456789abcdef");
    static inline const QString me2dayKey = QStringLiteral("fedcba9876543210fedcba9876543210");
};

class FakeShortener {
public:
    explicit FakeShortener(FakeHttpServer& server);
    // Takes the lock once more: see the note at the top.
    ~FakeShortener() { std::lock_guard lock(mutex_); }
    // The long addresses asked for, in order; the link given is always "https://goo.gl/yolvi".
    QStringList longUrls() const;
    // When false, every answer is an error member.
    void setWorking(bool working);

private:
    mutable std::mutex mutex_;
    QStringList longUrls_;
    bool working_ = true;
};

class FakeOAuthNetwork {
public:
    // Twitter's paths and "status", or Yozm's and "message".
    FakeOAuthNetwork(FakeHttpServer& server, bool twitter);
    // Takes the lock once more: see the note at the top.
    ~FakeOAuthNetwork() { std::lock_guard lock(mutex_); }

    QString verifier() const { return QStringLiteral("8675309"); }
    // The application's key and secret the fake knows (the test keys unless set).
    void setConsumer(const QString& key, const QString& secret);
    // The access pair handed out after a good verifier.
    static inline const QString accessToken = QStringLiteral("1234-AccessToken");
    static inline const QString accessSecret = QStringLiteral("AccessTokenSecret");

    QStringList posted() const;
    // How long a post waits before it is answered (0: at once).
    void setPostDelayMs(int ms);
    // Why requests were refused ("signature", "nonce", "token", ...), in order.
    QStringList refusals() const;
    int requestCount() const;
    // The raw bodies of the accepted posts.
    QList<QByteArray> postBodies() const;

private:
    struct Checked {
        bool ok = false;
        QMap<QString, QString> oauth;
        QMap<QString, QString> form;
    };
    Checked verify(const FakeHttpRequest& request, const QString& tokenSecret);
    FakeHttpAnswer refuse(const QString& reason);

    FakeHttpServer& server_;
    const bool twitter_;
    mutable std::mutex mutex_;
    QSet<QString> nonces_;
    QString consumerKey_;
    QString consumerSecret_;
    QStringList posted_;
    QList<QByteArray> postBodies_;
    QStringList refusals_;
    int requests_ = 0;
    int postDelayMs_ = 0;
};

class FakeFacebook {
public:
    explicit FakeFacebook(FakeHttpServer& server);
    // Takes the lock once more: see the note at the top.
    ~FakeFacebook() { std::lock_guard lock(mutex_); }
    static inline const QString token = QStringLiteral("EAAToken123");
    static inline const QString userId = QStringLiteral("100001234567890");

    // Each accepted post's form fields.
    QList<QMap<QString, QString>> posts() const;
    int requestCount() const;
    // Where each request carried its token: "header" (Authorization: Bearer), "address" or "body".
    QStringList tokenPlaces() const;

private:
    mutable std::mutex mutex_;
    QList<QMap<QString, QString>> posts_;
    QStringList tokenPlaces_;
    int requests_ = 0;
};

class FakeMe2day {
public:
    explicit FakeMe2day(FakeHttpServer& server);
    // Takes the lock once more: see the note at the top.
    ~FakeMe2day() { std::lock_guard lock(mutex_); }
    static inline const QString oneTimeToken = QStringLiteral("tok-0123");
    static inline const QString userId = QStringLiteral("yolviuser");
    static inline const QString fullToken = QStringLiteral("full0123456789");

    // Until the user accepts on the page, the full token is not given.
    void setAccepted(bool accepted);
    QList<QMap<QString, QString>> posts() const;
    QStringList refusals() const;
    int requestCount() const;

private:
    mutable std::mutex mutex_;
    bool accepted_ = true;
    QList<QMap<QString, QString>> posts_;
    QStringList refusals_;
    int requests_ = 0;
};

// Every social service, the video site and the shortener at the base address, and the test
// keys, in the settings of this process (or in the settings file given, for yolvi-cli).
void pointSocialServicesAt(const QString& baseUrl);
void pointSocialServicesAt(const QString& baseUrl, const QString& settingsFile);

// A canned answer of the status and body.
FakeHttpAnswer cannedAnswer(int status, const QByteArray& body);
