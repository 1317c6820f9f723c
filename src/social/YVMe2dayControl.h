#pragma once

#include "social/YVSocialControl.h"

// The Me2day account (150). Me2day's own sign-in: requestToken asks for a one-time token and
// gives the acceptance page for it; once the user has accepted there, accessToken() exchanges the
// token for the user's id and full authentication token. Posts use HTTP Basic authentication
// made of those two and carry the short link of the current song. Every request carries the
// application key in the header "me2_application_key". The login is kept in the credential
// store under "me2day" as "token&id".
class YVMe2dayControl : public YVSocialControl {
public:
    // An account with its stored login loaded.
    static std::shared_ptr<YVMe2dayControl> init();

    std::optional<QString> requestToken() override;
    // Uses the token of the last requestToken; false without a request when there is none.
    bool accessToken() override;
    using YVSocialControl::accessToken;
    bool post(const std::optional<QString>& text) override;
    void loadUserTokens() override;
    bool saveUserTokens() override;
    void deleteUserTokens() override;

private:
    struct Tag {};

public:
    explicit YVMe2dayControl(Tag) {}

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
