#pragma once

#include "social/SocialAccount.h"

// The account of the two networks that sign in with OAuth 1.0a and a PIN: Twitter (140) and
// Yozm (149). requestToken gives the authorisation page; accessToken(verifier) exchanges the
// code the page shows for the access token pair; post sends a signed status. The token pair is
// kept in the credential store under "twitter" or "yozm" as "secret&token".
//
// Every request is signed with HMAC-SHA1 over a base string assembled from fixed pieces, and
// carries a nonce and timestamp of its own, so that a second request of one account (a retry,
// or the post that follows the sign-in) is never a replay.
class OAuthAccount : public SocialAccount {
public:
    // An account for 140 or 149 with its stored login loaded; none for any other code.
    static std::shared_ptr<OAuthAccount> initForSocial(int social);

    std::optional<QString> requestToken() override;
    using SocialAccount::accessToken;
    bool accessToken(const std::optional<QString>& verifier) override;
    bool post(const std::optional<QString>& text) override;
    void loadUserTokens() override;
    bool saveUserTokens() override;
    void deleteUserTokens() override;

private:
    // Only initForSocial can name it: accounts are made there.
    struct Tag {};

public:
    explicit OAuthAccount(Tag) {}

private:
    QString storageKey() const;
    // A fresh nonce and the current timestamp for the next request.
    void renewNonceAndTimestamp();
    Answer signedPost(const QString& url, const QString& authorization, const QByteArray& body);

    QString oauth_callback = QStringLiteral("oob");
    QString oauth_nonce;
    QString oauth_signature_method = QStringLiteral("HMAC-SHA1");
    QString oauth_timestamp;
    QString oauth_version = QStringLiteral("1.0");
    QString oauth_consumer_key;
    QString oauth_consumer_secret;
    QString requestTokenURL;
    QString userAuthorizeURL;
    QString accessTokenURL;
    QString postURL;
    std::optional<QString> oauth_verifier;
    std::optional<QString> oauth_token_;
    std::optional<QString> oauth_token_secret;
};
