#pragma once

#include "social/SocialAccount.h"

// The Facebook account (420). Sign-in is the dialog's implicit grant: requestToken gives the
// dialog's address, the dialog sends the browser on to the application's redirect page with the
// access token in the address, and accessToken(token) asks the Graph API for the user's id.
// Posts go to the user's feed with the short link of the current song. The login is kept in
// the credential store under "facebook" as "token&id".
class FacebookAccount : public SocialAccount {
public:
    // An account with its stored login loaded.
    static std::shared_ptr<FacebookAccount> init();

    // The dialog's address; none when no application id is configured. Sends nothing.
    std::optional<QString> requestToken() override;
    using SocialAccount::accessToken;
    bool accessToken(const std::optional<QString>& token) override;
    bool post(const std::optional<QString>& text) override;
    void loadUserTokens() override;
    bool saveUserTokens() override;
    void deleteUserTokens() override;

private:
    struct Tag {};

public:
    explicit FacebookAccount(Tag) {}

private:
    QString client_id;
    QString app_secret;
    QString userAuthorizeURL;
    QString userInfoURL;
    QString postURL;
    std::optional<QString> access_token;
    std::optional<QString> userID;
};
