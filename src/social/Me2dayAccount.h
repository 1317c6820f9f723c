#pragma once

#include "social/SocialAccount.h"

// The Me2day account (150). Me2day's own sign-in: requestToken asks for a one-time token and
// gives the acceptance page for it; once the user has accepted there, accessToken() exchanges the
// token for the user's id and full authentication token. Posts use HTTP Basic authentication
// made of those two and carry the short link of the current song. Every request carries the
// application key in the header "me2_application_key". The login is kept in the credential
// store under "me2day" as "token&id".
class Me2dayAccount : public SocialAccount {
public:
    // An account with its stored login loaded.
    static std::shared_ptr<Me2dayAccount> init();

    std::optional<QString> requestToken() override;
    // Uses the token of the last requestToken; false without a request when there is none.
    bool accessToken() override;
    using SocialAccount::accessToken;
    bool post(const std::optional<QString>& text) override;
    void loadUserTokens() override;
    bool saveUserTokens() override;
    bool deleteUserTokens() override;

    // Made by the factory above only (see SocialAccount::Tag).
    explicit Me2dayAccount(Tag) {}

private:
    HttpRequest request(const QString& url) const;

    QString akey;
    QString requestTokenURL;
    QString userAuthorizeURL;
    QString accessTokenURL;
    QString postURL;
    QString iconURL;
    std::optional<QString> token;
    std::optional<QString> userID;
    std::optional<QString> auth_token;
};
