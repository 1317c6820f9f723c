#pragma once

#include "social/SocialAccount.h"

// The account of the two networks that sign in with OAuth 1.0a and a PIN: Twitter (140) and
// Yozm (149). requestToken gives the authorisation page; accessToken(verifier) exchanges the
// code the page shows for the access token pair; post sends a signed status. The token pair is
// kept in the credential store under "twitter" or "yozm" as "secret&token".
//
// Every request is signed with HMAC-SHA1 as RFC 5849 says, and carries a nonce and timestamp of
// its own, so that a second request of one account (a retry, or the post that follows the
// sign-in) is never a replay.
class OAuthAccount : public SocialAccount {
public:
    // An account for 140 or 149 with its stored login loaded; none for any other code.
    static std::shared_ptr<OAuthAccount> initForSocial(int social);

    using Parameters = QList<QPair<QString, QString>>;
    // The signature base string of RFC 5849 section 3.4.1: the method, the normalised address and
    // the request's parameters (the oauth ones but the signature, and those of a form body),
    // each encoded with the unreserved set of RFC 3986, sorted and joined.
    static QString signatureBaseString(const QByteArray& method, const QString& url, Parameters parameters);
    // The address part of the base string (section 3.4.1.2): scheme and host in lower case, no
    // default port, no query or fragment.
    static QString baseStringUri(const QString& url);
    // HMAC-SHA1 of the base string with the key encode(consumer secret) & encode(token secret),
    // in base64 (section 3.4.2).
    static QString signature(const QString& baseString, const QString& consumerSecret, const QString& tokenSecret);

    std::optional<QString> requestToken() override;
    using SocialAccount::accessToken;
    bool accessToken(const std::optional<QString>& verifier) override;
    bool post(const std::optional<QString>& text) override;
    void loadUserTokens() override;
    bool saveUserTokens() override;
    bool deleteUserTokens() override;

    // Made by the factory above only (see SocialAccount::Tag).
    explicit OAuthAccount(Tag) {}

private:
    QString storageKey() const;
    // A fresh nonce and the current timestamp for the next request.
    void renewNonceAndTimestamp();
    // Signs and sends a POST with the oauth parameters given (besides the common ones) and the
    // form body's fields, with the token secret of the step.
    Answer signedPost(const QString& url, Parameters oauth, const Parameters& form, const QString& tokenSecret);
    // The token pair of a token answer: a 2xx form-encoded answer holding both.
    static std::optional<std::pair<QString, QString>> tokenPair(const Answer& answer);

    QString oauth_callback = QStringLiteral("oob");
    QString oauth_nonce;
    QString oauth_signature_method = QStringLiteral("HMAC-SHA1");
    QString oauth_timestamp;
    QString oauth_version = QStringLiteral("1.0");
    QString oauth_consumer_key;
    // The consumer secret with "&" appended: the archive key of old stored logins begins with it.
    QString oauth_consumer_secret;
    QString consumerSecret;
    QString requestTokenURL;
    QString userAuthorizeURL;
    QString accessTokenURL;
    QString postURL;
    std::optional<QString> oauth_verifier;
    std::optional<QString> oauth_token_;
    std::optional<QString> oauth_token_secret;
};
