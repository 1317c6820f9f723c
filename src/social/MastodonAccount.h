#pragma once

#include <QUrl>
#include <mutex>

#include "social/SocialAccount.h"

// The Mastodon account (500), on the server the user names. requestToken registers Yolvi as an
// application on that server (POST /api/v1/apps, redirect "urn:ietf:wg:oauth:2.0:oob"), reads the
// server's status limits and gives the address of its authorization page with a PKCE challenge
// (S256) and a random state; the server then shows the code on its own page, which the sign-in
// helper reads (codeFromPage) or the user types (yolvi-cli). accessToken(code) exchanges the code
// and the PKCE verifier for a token and checks it on the account. A post carries an
// Idempotency-Key of its share: the same text posted again after a failure (a retry) keeps it, so
// the server makes one status of it; any other post gets a new one. The server, the application
// and the token are kept only in the credential store, under "mastodon", as JSON. Logout revokes
// the token on the server (POST /oauth/revoke) and forgets it.
class MastodonAccount : public SocialAccount {
public:
    // The scopes asked for: posting, and reading the account to check the sign-in.
    static const QString scopes;
    // The redirect of an application that shows the code to the user.
    static const QString outOfBandRedirect;

    // An account with its stored login loaded.
    static std::shared_ptr<MastodonAccount> init();

    // The server of the login, or of the sign-in in progress ("https://host[:port]"); empty when
    // none is set.
    QString server() const;
    // Sets the server of the next sign-in from what the user typed (see serverOrigin); false,
    // with lastFailure set, when the address is refused.
    bool setServer(const QString& typed);

    // Registers the application, and gives the authorization page's address; none when no
    // server is set or the server refused (lastFailure says what it answered). Each call starts
    // a new sign-in: a new verifier and state.
    std::optional<QString> requestToken() override;
    // The code on the page the server shows after the user allowed the sign-in: the server's
    // own "/oauth/authorize/native" page with the code in its address, and, when the address
    // names a state, the state of this sign-in. None for any other page.
    std::optional<QString> codeFromPage(const QUrl& address) const;
    using SocialAccount::accessToken;
    bool accessToken(const std::optional<QString>& code) override;
    bool post(const std::optional<QString>& text) override;
    void loadUserTokens() override;
    bool saveUserTokens() override;
    // Revokes the token on the server (a refusal there is noted in lastFailure), then forgets
    // the login; true when none is left in the credential store.
    bool deleteUserTokens() override;

    int statusLength(const QString& text) const override;
    int statusLimit() const override;

    // Made by the factory above only (see SocialAccount::Tag).
    explicit MastodonAccount(Tag) {}

private:
    // A form POST to the server's path, with the token when `withToken`.
    HttpRequest formPost(const QString& path, const QList<QPair<QString, QString>>& fields, bool withToken) const;
    // Reads the server's limits of a status; the defaults stay when it does not say.
    void readLimits();

    mutable std::mutex mutex_;
    QString server_;
    QString clientId_;
    QString clientSecret_;
    std::optional<QString> token_;
    QString verifier_;
    QString state_;
    int maxCharacters_ = 0;
    int charactersPerLink_ = 0;
    // The Idempotency-Key of the share not yet accepted, and its text.
    QString pendingKey_;
    QString pendingText_;
};
