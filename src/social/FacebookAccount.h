#pragma once

#include <QUrl>
#include <mutex>

#include "social/SocialAccount.h"

// The Facebook account (420). Sign-in is the dialog's implicit grant: requestToken gives the
// dialog's address with a fresh random `state`, the dialog sends the browser on to the
// application's redirect page with the access token and that state in the address fragment,
// tokenFromRedirect takes the token from exactly that address, and accessToken(token) asks the
// Graph API for the user's id. Posts go to the user's feed with the short link of the current
// song. The token goes in an "Authorization: Bearer" header, never in an address or a body. The
// login is kept in the credential store under "facebook" as "token&id".
class FacebookAccount : public SocialAccount {
public:
    // An account with its stored login loaded.
    static std::shared_ptr<FacebookAccount> init();

    // The dialog's address; none when no application id is configured or a service is not https
    // (insecureService). Sends nothing. Each call
    // binds a new state to the sign-in, so only the answer to the latest dialog is taken.
    std::optional<QString> requestToken() override;
    // The access token of the address the dialog sent the browser to: the redirect page itself
    // (scheme, host, port and path exactly, no query) with the state of the latest requestToken
    // and a token in its fragment, percent-decoded; none for any other address. The window and
    // yolvi-cli both read the token through this.
    std::optional<QString> tokenFromRedirect(const QUrl& address) const;
    using SocialAccount::accessToken;
    bool accessToken(const std::optional<QString>& token) override;
    bool post(const std::optional<QString>& text) override;
    void loadUserTokens() override;
    bool saveUserTokens() override;
    bool deleteUserTokens() override;

    // Made by the factory above only (see SocialAccount::Tag).
    explicit FacebookAccount(Tag) {}

private:
    HttpRequest graphRequest(const QString& url) const;

    QString client_id;
    QString app_secret;
    QString dialogURL;
    QString redirectURL;
    QString userInfoURL;
    QString postURL;
    std::optional<QString> access_token;
    std::optional<QString> userID;
    // The state of the sign-in in progress; requestToken runs on the worker, the window reads it.
    mutable std::mutex stateMutex_;
    QString state_;
};
