#include "social/FacebookAccount.h"

#include "core/CurrentSong.h"
#include "platform/PercentEncoding.h"
#include "platform/Settings.h"
#include "platform/SystemLog.h"
#include "platform/TextPieces.h"

using namespace Qt::StringLiterals;

namespace {

const QString storageKey = u"facebook"_s;

} // namespace

std::shared_ptr<FacebookAccount> FacebookAccount::init()
{
    auto account = std::make_shared<FacebookAccount>(Tag{});
    account->setSocial(SocialFacebook);
    account->client_id = Settings::key(u"facebookClientId"_s);
    account->app_secret = Settings::key(u"facebookSecret"_s);
    const QString graph = Settings::service(u"facebookGraph"_s);
    account->userAuthorizeURL = Settings::service(u"facebookMain"_s) + u"/dialog/oauth?redirect_uri="_s
        + Settings::service(u"appSite"_s)
        + u"/yolvi/facebook.php&scope=publish_stream,offline_access&response_type=token&client_id="_s;
    account->userInfoURL = graph + u"/me?access_token="_s;
    account->postURL = graph + u"/"_s;
    account->loadUserTokens();
    return account;
}

std::optional<QString> FacebookAccount::requestToken()
{
    if (client_id.isEmpty())
        return std::nullopt;
    return userAuthorizeURL + PercentEncoding::encodeComponentAndDots(client_id);
}

bool FacebookAccount::accessToken(const std::optional<QString>& token)
{
    if (!token)
        return false;
    access_token = token;
    HttpRequest request;
    request.url = (userInfoURL + PercentEncoding::encodeComponentAndDots(*token)).toUtf8();
    const Answer answer = send(request, false);
    if (!answer.ok || answer.text.contains(u"\"error\""_s))
        return false;
    const auto id = TextPieces::piece(TextPieces::piece(answer.text, u"\"id\""_s, 1), u"\""_s, 1);
    if (!id)
        return false;
    userID = id;
    setVerified(true);
    return true;
}

bool FacebookAccount::post(const std::optional<QString>& text)
{
    if (!verified() || !text)
        return false;
    const std::optional<QString> link = getYouTubeShortURL(CurrentSong::instance().song());
    // Every value is form-encoded: a status with "&" or "=" stays one message.
    QList<QPair<QString, QString>> fields = {{u"message"_s, *text},
                                             {u"access_token"_s, access_token.value_or(QString())}};
    if (link)
        fields.append({u"link"_s, *link});
    HttpRequest request;
    request.method = "POST";
    request.url = (postURL + PercentEncoding::encodeComponentAndDots(userID.value_or(QString())) + u"/feed"_s).toUtf8();
    request.headers.append({QByteArray("Content-Type"), QByteArray("application/x-www-form-urlencoded")});
    request.body = formBody(fields);
    const Answer answer = send(request, true);
    if (!answer.ok)
        return false;
    if (answer.text.contains(u"\"error\""_s)) {
        SystemLog::log(u"Facebook Error: %1"_s.arg(answer.text));
        return false;
    }
    return true;
}

void FacebookAccount::loadUserTokens()
{
    if (app_secret.isEmpty())
        return;
    const std::optional<StoredPair> login = loadStoredPair(storageKey, app_secret);
    access_token = login ? std::optional(login->first) : std::nullopt;
    userID = login ? std::optional(login->second) : std::nullopt;
}

bool FacebookAccount::saveUserTokens()
{
    if (!verified() || app_secret.isEmpty() || !access_token || !userID)
        return false;
    return storePair(storageKey, {*access_token, *userID});
}

void FacebookAccount::deleteUserTokens()
{
    removeStoredLogin(storageKey);
}
