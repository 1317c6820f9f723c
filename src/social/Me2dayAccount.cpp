/*
 * Drives Me2day through sign-in, posting and the stored login, with each Me2day request starting
 * from one helper and going out through the base class's send. The one-time token from
 * requestToken waits in a member until accessToken swaps it for the user's id and full token, so
 * the two must run in that order on one object. Posting needs the verified flag, which either that
 * exchange or the loading of a stored pair sets. A finished sign-in lives only in memory until
 * saveUserTokens is called.
 */
#include "social/Me2dayAccount.h"

#include "core/CurrentSong.h"
#include "platform/Hmac.h"
#include "platform/PercentEncoding.h"
#include "platform/Settings.h"
#include "platform/SystemLog.h"

using namespace Qt::StringLiterals;

namespace {

const QString storageKey = u"me2day"_s;

} // namespace

std::shared_ptr<Me2dayAccount> Me2dayAccount::init()
{
    auto account = std::make_shared<Me2dayAccount>(Tag{});
    account->setSocial(SocialMe2day);
    account->akey = Settings::key(u"me2dayKey"_s);
    const QString host = account->credentialService(u"me2day"_s);
    account->requestTokenURL = host + u"/api/get_auth_url.json"_s;
    account->userAuthorizeURL = host + u"/api/start_auth?token="_s;
    account->accessTokenURL = host + u"/api/get_full_auth_token.json?token="_s;
    account->postURL = host + u"/api/create_post/"_s;
    account->iconURL = Settings::service(u"appSite"_s) + u"/yolvi/icon_small.png"_s;
    // Must follow the assignment of akey: with an empty key the load returns before it looks in
    // the store.
    account->loadUserTokens();
    return account;
}

HttpRequest Me2dayAccount::request(const QString& url) const
{
    HttpRequest r;
    r.method = "POST";
    r.url = url.toUtf8();
    r.headers.append({QByteArray("me2_application_key"), QByteArray(akey.toUtf8())});
    return r;
}

namespace {

// A text member of a 2xx JSON answer; empty when the answer or the member is not there.
QString member(const std::optional<QJsonObject>& object, const QString& name)
{
    return object ? object->value(name).toString() : QString();
}

} // namespace

std::optional<QString> Me2dayAccount::requestToken()
{
    const Answer answer = send(request(requestTokenURL), true);
    const QString oneTime = member(answer.succeeded() ? jsonObject(answer) : std::nullopt, u"token"_s);
    if (oneTime.isEmpty())
        return std::nullopt;
    // Set only after the empty check, so a failed request leaves an earlier one-time token in
    // place.
    token = oneTime;
    return userAuthorizeURL + PercentEncoding::encodeComponentAndDots(*token);
}

bool Me2dayAccount::accessToken()
{
    if (!token)
        return false;
    const Answer answer = send(request(accessTokenURL + PercentEncoding::encodeComponentAndDots(*token)), true);
    const std::optional<QJsonObject> object = answer.succeeded() ? jsonObject(answer) : std::nullopt;
    const QString id = member(object, u"user_id"_s);
    const QString full = member(object, u"full_auth_token"_s);
    // Both values are checked before either member changes, so half an answer leaves the former
    // login as it was.
    if (id.isEmpty() || full.isEmpty())
        return false;
    userID = id;
    auth_token = full;
    setVerified(true);
    return true;
}

bool Me2dayAccount::post(const std::optional<QString>& text)
{
    if (!verified() || !text)
        return false;
    const QString id = userID.value_or(QString());
    // For id "kim" and token "abc" the text put into base64 is "kim:full_auth_token abc".
    const QString credentials =
        Hmac::base64(u"%1:full_auth_token %2"_s.arg(id, auth_token.value_or(QString())).toUtf8());
    // No song or no answer from the shortener only drops callback_url; the post still goes out.
    const std::optional<QString> link = youTubeShortLink(CurrentSong::instance().song());
    HttpRequest r = request(postURL + PercentEncoding::encodeComponentAndDots(id) + u".json"_s);
    r.headers.prepend({QByteArray("Authorization"), QByteArray("Basic " + credentials.toLatin1())});
    r.headers.append({QByteArray("Content-Type"), QByteArray("application/x-www-form-urlencoded")});
    // Every value is form-encoded: a status with "&" or "=" stays one post body.
    QList<QPair<QString, QString>> fields = {
        {u"post[body]"_s, *text}, {u"post[tags]"_s, u"nowplaying Yolvi"_s}, {u"icon_url"_s, iconURL}};
    if (link)
        fields.append({u"callback_url"_s, *link});
    fields.append({u"content_type"_s, u"music"_s});
    r.body = formBody(fields);
    // The false turns off send's cancel tests, so a post the server has already taken is not
    // reported as cancelled.
    const Answer answer = send(r, false);
    if (!answer.ok)
        return false;
    // Me2day refuses with a "code" member (its error number); a post is answered without one.
    const std::optional<QJsonObject> object = answer.succeeded() ? jsonObject(answer) : std::nullopt;
    if (!object || object->contains(u"code"_s)) {
        // A refusal reads like "status 200, code 1003"; the code is cut to eight characters to
        // keep the log line short.
        QString reason = answer.failure();
        if (answer.succeeded())
            reason += object ? u", code "_s + object->value(u"code"_s).toVariant().toString().left(8)
                             : u", not a JSON object"_s;
        SystemLog::log(u"Me2day Error: %1"_s.arg(reason));
        return false;
    }
    return true;
}

void Me2dayAccount::loadUserTokens()
{
    if (akey.isEmpty())
        return;
    const std::optional<StoredPair> login = loadStoredPair(storageKey, akey);
    token.reset();
    // Token first, id second, the order in which saveUserTokens writes them.
    auth_token = login ? std::optional(login->first) : std::nullopt;
    userID = login ? std::optional(login->second) : std::nullopt;
}

bool Me2dayAccount::saveUserTokens()
{
    if (!verified() || akey.isEmpty() || !auth_token || !userID)
        return false;
    return storePair(storageKey, {*auth_token, *userID});
}

bool Me2dayAccount::deleteUserTokens()
{
    return removeStoredLogin(storageKey);
}
