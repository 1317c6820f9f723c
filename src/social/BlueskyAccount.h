#pragma once

#include <QJsonObject>
#include <mutex>

#include "social/SocialAccount.h"

// The Bluesky account (300), on the main service or one the user names. Sign-in is
// com.atproto.server.createSession with the handle and an app password (never the account
// password, and the password is not kept); the session's tokens, the account's DID and handle and
// the service are kept in the credential store under "bluesky", as JSON. A post is
// com.atproto.repo.createRecord of an app.bsky.feed.post with createdAt now and a link facet for
// every web address of the text and a tag facet for every hashtag, at their UTF-8 byte offsets. An access token that
// its JWT says has expired or is about to, or that the service calls expired, is renewed with
// com.atproto.server.refreshSession and the new pair stored at once (the old refresh token is spent); when that fails
// the user signs in again. Logout is deleteSession with the refresh token, then the login is forgotten.
class BlueskyAccount : public SocialAccount {
public:
    // An access token whose JWT says it expires within this many seconds is renewed before a
    // post: a post then never takes a token that ends on its way.
    static constexpr int renewalMarginSeconds = 300;

    // An account with its stored login loaded.
    static std::shared_ptr<BlueskyAccount> init();

    // Whether the text has the shape of an app password ("xxxx-xxxx-xxxx-xxxx", lower-case
    // letters and digits): anything else may be the account's own password and is never sent.
    static bool isAppPassword(const QString& password);
    // The handle as the service knows it: without a leading "@", in lower case; none when it is
    // no domain-like name.
    static std::optional<QString> handleFrom(const QString& typed);
    // The post record for the text at the time given (UTC): $type, text, createdAt and the link
    // facets.
    static QJsonObject postRecord(const QString& text, const QDateTime& createdAt);

    // Signs in with createSession on the service (the setting "services/bluesky" when empty);
    // false with lastFailure set when the handle, the password or the service address is refused
    // here or by the service. Nothing is stored until saveUserTokens.
    bool signIn(const QString& handle, const QString& appPassword, const QString& service = {});
    void signInInBackground(QString handle, QString appPassword, QString service, std::function<void(bool)> done);

    // The handle of the login or of the sign-in; empty when none.
    QString handle() const;
    QString service() const;

    bool post(const std::optional<QString>& text) override;
    void loadUserTokens() override;
    bool saveUserTokens() override;
    bool deleteUserTokens() override;

    bool statusFits(const QString& text) const override;

    // Made by the factory above only (see SocialAccount::Tag).
    explicit BlueskyAccount(Tag) {}

private:
    HttpRequest xrpcPost(const QString& method, const QByteArray& json, const QString& bearer) const;
    // Takes the session of a createSession or refreshSession answer; false when it holds none.
    bool takeSession(const Answer& answer);
    // Renews the tokens with the refresh token and stores them; false when the service refused.
    bool refresh();
    QJsonObject loginObject() const;

    mutable std::mutex mutex_;
    QString service_;
    QString did_;
    QString handle_;
    QString accessJwt_;
    QString refreshJwt_;
};
