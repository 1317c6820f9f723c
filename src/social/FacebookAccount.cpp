/*
 * Signs in to Facebook through a browser dialog, takes the access token from the address the
 * browser ends on, and posts to the user's feed with it. The order is requestToken,
 * tokenFromRedirect, then accessToken, which proves the token by fetching the user's id and sets
 * verified; post and saveUserTokens need that flag. The random state made by requestToken ties the
 * redirect to the sign-in, and it is the one member guarded by stateMutex_.
 */
#include "social/FacebookAccount.h"

#include <QRandomGenerator>

#include "core/CurrentSong.h"
#include "platform/PercentEncoding.h"
#include "platform/Settings.h"
#include "platform/SystemLog.h"

using namespace Qt::StringLiterals;

namespace {

const QString storageKey = u"facebook"_s;

} // namespace

// The application's keys and the addresses are set before loadUserTokens, which returns without
// reading anything while app_secret is empty.
std::shared_ptr<FacebookAccount> FacebookAccount::init()
{
    auto account = std::make_shared<FacebookAccount>(Tag{});
    account->setSocial(SocialFacebook);
    account->client_id = Settings::key(u"facebookClientId"_s);
    account->app_secret = Settings::key(u"facebookSecret"_s);
    const QString graph = account->credentialService(u"facebookGraph"_s);
    account->dialogURL = account->credentialService(u"facebookMain"_s) + u"/dialog/oauth"_s;
    account->redirectURL = account->credentialService(u"appSite"_s) + u"/yolvi/facebook.php"_s;
    account->userInfoURL = graph + u"/me"_s;
    account->postURL = graph + u"/"_s;
    account->loadUserTokens();
    return account;
}

std::optional<QString> FacebookAccount::requestToken()
{
    if (client_id.isEmpty() || insecureService())
        return std::nullopt;
    // Four words of 32 bits from the system's generator make 16 bytes, written as 32 hex digits.
    // Hex needs no encoding in the address below.
    quint32 words[4];
    QRandomGenerator::system()->fillRange(words);
    const QString state = QString::fromLatin1(QByteArray(reinterpret_cast<const char*>(words), sizeof words).toHex());
    {
        // The state is in place before the address is handed out, so the redirect can be checked
        // as soon as it comes.
        std::lock_guard lock(stateMutex_);
        state_ = state;
    }
    return dialogURL + u"?redirect_uri="_s + PercentEncoding::encodeComponentAndDots(redirectURL)
        + u"&scope=publish_stream,offline_access&response_type=token&client_id="_s
        + PercentEncoding::encodeComponentAndDots(client_id) + u"&state="_s + state;
}

std::optional<QString> FacebookAccount::tokenFromRedirect(const QUrl& address) const
{
    QString state;
    {
        std::lock_guard lock(stateMutex_);
        state = state_;
    }
    const QUrl expected(redirectURL);
    // Fills in the scheme's usual port, so that an https address without a port equals the same
    // one with ":443".
    const auto port = [](const QUrl& url) { return url.port(url.scheme() == u"https"_s ? 443 : 80); };
    // The empty state is refused first: before a requestToken there is nothing to match, and an
    // address without a state would otherwise compare equal to it.
    if (state.isEmpty() || !address.isValid() || !expected.isValid() || address.scheme() != expected.scheme()
        || address.host().compare(expected.host(), Qt::CaseInsensitive) != 0 || port(address) != port(expected)
        || address.path(QUrl::FullyEncoded) != expected.path(QUrl::FullyEncoded) || address.hasQuery()
        || !address.hasFragment())
        return std::nullopt;
    QString token;
    QString returnedState;
    // The fragment is split while still percent-encoded, and each value is decoded afterwards. In
    // "access_token=a%26b&state=x" the token is therefore "a&b" and is not cut at the encoded "&".
    for (const QString& pair : address.fragment(QUrl::FullyEncoded).split(u'&')) {
        const qsizetype eq = pair.indexOf(u'=');
        // Skips a piece without "=" (index -1) or with an empty name (index 0).
        if (eq <= 0)
            continue;
        const QString name = pair.left(eq);
        const QString value = QUrl::fromPercentEncoding(pair.mid(eq + 1).toUtf8());
        if (name == u"access_token"_s)
            token = value;
        else if (name == u"state"_s)
            returnedState = value;
    }
    if (returnedState != state || token.isEmpty())
        return std::nullopt;
    return token;
}

// Reads access_token when it is called, so the token has to be set before a request is built.
HttpRequest FacebookAccount::graphRequest(const QString& url) const
{
    HttpRequest request;
    request.url = url.toUtf8();
    request.headers.append({QByteArray("Authorization"), "Bearer " + access_token.value_or(QString()).toUtf8()});
    return request;
}

bool FacebookAccount::accessToken(const std::optional<QString>& token)
{
    if (!token)
        return false;
    // Set before it is proven, because graphRequest takes the token from this member. The verified
    // flag follows only after the user's id has arrived.
    access_token = token;
    const Answer answer = send(graphRequest(userInfoURL), false);
    const std::optional<QJsonObject> user = answer.succeeded() ? jsonObject(answer) : std::nullopt;
    // The Graph API gives ids as strings; a number is taken as well.
    const QJsonValue id = user ? user->value(u"id"_s) : QJsonValue();
    // A numeric id such as 42 becomes "42". A failed request or a missing id gives an empty text,
    // which ends the sign-in below.
    const QString text = id.isDouble() ? QString::number(id.toInteger()) : id.toString();
    if (text.isEmpty())
        return false;
    userID = text;
    setVerified(true);
    return true;
}

bool FacebookAccount::post(const std::optional<QString>& text)
{
    if (!verified() || !text)
        return false;
    // The link of the current song goes in a field of its own, so the message stays as the user
    // wrote it; without such a link the field is left out.
    const std::optional<QString> link = youTubeShortLink(CurrentSong::instance().song());
    // Every value is form-encoded: a status with "&" or "=" stays one message.
    QList<QPair<QString, QString>> fields = {{u"message"_s, *text}};
    if (link)
        fields.append({u"link"_s, *link});
    HttpRequest request =
        graphRequest(postURL + PercentEncoding::encodeComponentAndDots(userID.value_or(QString())) + u"/feed"_s);
    request.method = "POST";
    request.headers.append({QByteArray("Content-Type"), QByteArray("application/x-www-form-urlencoded")});
    request.body = formBody(fields);
    const Answer answer = send(request, true);
    if (!answer.ok)
        return false;
    // A post that went out is answered with its id; a refusal with an "error" member.
    const std::optional<QJsonObject> object = answer.succeeded() ? jsonObject(answer) : std::nullopt;
    // A successful status is not taken as proof of a post: the object must hold an id and no
    // "error".
    if (!object || object->contains(u"error"_s) || !object->contains(u"id"_s)) {
        SystemLog::log(
            u"Facebook Error: %1"_s.arg(answer.succeeded() ? answer.failure() + u", no post id"_s : answer.failure()));
        return false;
    }
    return true;
}

void FacebookAccount::loadUserTokens()
{
    if (app_secret.isEmpty())
        return;
    const std::optional<StoredPair> login = loadStoredPair(storageKey, app_secret);
    // Token and id are set or emptied together, so a token never stays beside the id of another
    // login.
    access_token = login ? std::optional(login->first) : std::nullopt;
    userID = login ? std::optional(login->second) : std::nullopt;
}

bool FacebookAccount::saveUserTokens()
{
    // The stored form is a pair, so nothing is written unless both halves are there, along with
    // the secret that loading asks for.
    if (!verified() || app_secret.isEmpty() || !access_token || !userID)
        return false;
    return storePair(storageKey, {*access_token, *userID});
}

bool FacebookAccount::deleteUserTokens()
{
    return removeStoredLogin(storageKey);
}
