#include "social/OAuthAccount.h"

#include <QDateTime>
#include <QRandomGenerator>
#include <cmath>

#include "platform/Hmac.h"
#include "platform/PercentEncoding.h"
#include "platform/Settings.h"
#include "platform/SystemLog.h"
#include "platform/TextPieces.h"

using namespace Qt::StringLiterals;

namespace {

QString E(const QString& text)
{
    return PercentEncoding::encodeComponentAndDots(text);
}

QString U(const QString& text)
{
    return QString::fromLatin1(PercentEncoding::encodeComponent(text));
}

} // namespace

std::shared_ptr<OAuthAccount> OAuthAccount::initForSocial(int social)
{
    if (social != SocialTwitter && social != SocialYozm)
        return nullptr;
    auto account = std::make_shared<OAuthAccount>(Tag{});
    account->setSocial(social);
    const bool twitter = social == SocialTwitter;
    const QString keyName = twitter ? u"twitter"_s : u"yozm"_s;
    account->oauth_consumer_key = Settings::key(keyName + u"Key"_s);
    const QString secret = Settings::key(keyName + u"Secret"_s);
    // An unset secret stays empty, so that loading and saving know the account is not configured.
    account->oauth_consumer_secret = secret.isEmpty() ? QString() : secret + u'&';
    if (twitter) {
        const QString api = Settings::service(u"twitterApi"_s);
        account->requestTokenURL = api + u"/oauth/request_token"_s;
        account->userAuthorizeURL = Settings::service(u"twitterMain"_s) + u"/oauth/authorize?oauth_token="_s;
        account->accessTokenURL = api + u"/oauth/access_token"_s;
        account->postURL = api + u"/1.1/statuses/update.json"_s;
    } else {
        const QString api = Settings::service(u"daumApi"_s);
        account->requestTokenURL = api + u"/oauth/requestToken"_s;
        account->userAuthorizeURL = api + u"/oauth/authorize?oauth_token="_s;
        account->accessTokenURL = api + u"/oauth/accessToken"_s;
        account->postURL = api + u"/yozm/v1_0/message/add.json"_s;
    }
    account->loadUserTokens();
    return account;
}

QString OAuthAccount::storageKey() const
{
    return social() == SocialTwitter ? u"twitter"_s : u"yozm"_s;
}

void OAuthAccount::renewNonceAndTimestamp()
{
    // 128 random bits in hexadecimal: only letters and digits, so one encoding is the same as two.
    quint32 words[4];
    QRandomGenerator::system()->fillRange(words);
    oauth_nonce = QString::fromLatin1(QByteArray(reinterpret_cast<const char*>(words), sizeof words).toHex());
    const double seconds = double(QDateTime::currentMSecsSinceEpoch()) / 1000.0;
    oauth_timestamp = QString::number(std::llround(seconds));
}

OAuthAccount::Answer OAuthAccount::signedPost(const QString& url, const QString& authorization,
                                                  const QByteArray& body)
{
    HttpRequest request;
    request.method = "POST";
    request.url = url.toUtf8();
    if (!body.isEmpty())
        request.headers.append({QByteArray("Content-Type"), QByteArray("application/x-www-form-urlencoded")});
    request.headers.append({QByteArray("Authorization"), QByteArray(authorization.toUtf8())});
    request.body = body;
    return send(request, true);
}

std::optional<QString> OAuthAccount::requestToken()
{
    renewNonceAndTimestamp();
    const QString base = u"POST&"_s + U(requestTokenURL) + u"&oauth_callback%3D"_s + U(oauth_callback)
        + u"%26oauth_consumer_key%3D"_s + E(oauth_consumer_key) + u"%26oauth_nonce%3D"_s + E(oauth_nonce)
        + u"%26oauth_signature_method%3D"_s + oauth_signature_method + u"%26oauth_timestamp%3D"_s + oauth_timestamp
        + u"%26oauth_version%3D"_s + oauth_version;
    const QString signature = Hmac::sha1Base64(base, oauth_consumer_secret);
    const QString authorization = u"OAuth oauth_callback=\""_s + U(oauth_callback) + u"\", oauth_consumer_key=\""_s
        + E(oauth_consumer_key) + u"\", oauth_nonce=\""_s + E(oauth_nonce) + u"\", oauth_signature=\""_s
        + E(signature) + u"\", oauth_signature_method=\""_s + oauth_signature_method + u"\", oauth_timestamp=\""_s
        + oauth_timestamp + u"\", oauth_version=\""_s + oauth_version + u'"';
    const Answer answer = signedPost(requestTokenURL, authorization, {});
    if (!answer.ok)
        return std::nullopt;
    const auto token = TextPieces::piece(TextPieces::piece(answer.text, u"&"_s, 0), u"oauth_token="_s, 1);
    const auto secret = TextPieces::piece(TextPieces::piece(answer.text, u"&"_s, 1), u"oauth_token_secret="_s, 1);
    if (!token || !secret)
        return std::nullopt;
    oauth_token_ = token;
    oauth_token_secret = secret;
    return userAuthorizeURL + E(*token);
}

bool OAuthAccount::accessToken(const std::optional<QString>& verifier)
{
    if (!verifier)
        return false;
    oauth_verifier = verifier;
    renewNonceAndTimestamp();
    const QString token = oauth_token_.value_or(QString());
    const QString base = u"POST&"_s + U(accessTokenURL) + u"&oauth_consumer_key%3D"_s + E(oauth_consumer_key)
        + u"%26oauth_nonce%3D"_s + E(oauth_nonce) + u"%26oauth_signature_method%3D"_s + oauth_signature_method
        + u"%26oauth_timestamp%3D"_s + oauth_timestamp + u"%26oauth_token%3D"_s + E(token)
        + u"%26oauth_verifier%3D"_s + E(*oauth_verifier) + u"%26oauth_version%3D"_s + oauth_version;
    const QString signature = Hmac::sha1Base64(base, oauth_consumer_secret + oauth_token_secret.value_or(QString()));
    const QString authorization = u"OAuth oauth_consumer_key=\""_s + E(oauth_consumer_key) + u"\", oauth_nonce=\""_s
        + E(oauth_nonce) + u"\", oauth_signature=\""_s + E(signature) + u"\", oauth_signature_method=\""_s
        + oauth_signature_method + u"\", oauth_timestamp=\""_s + oauth_timestamp + u"\", oauth_token=\""_s
        + E(token) + u"\", oauth_verifier=\""_s + E(*oauth_verifier) + u"\", oauth_version=\""_s + oauth_version
        + u'"';
    const Answer answer = signedPost(accessTokenURL, authorization, {});
    if (!answer.ok)
        return false;
    const auto accessToken = TextPieces::piece(TextPieces::piece(answer.text, u"&"_s, 0), u"oauth_token="_s, 1);
    const auto accessSecret = TextPieces::piece(TextPieces::piece(answer.text, u"&"_s, 1), u"oauth_token_secret="_s, 1);
    if (!accessToken || !accessSecret)
        return false;
    oauth_token_ = accessToken;
    oauth_token_secret = accessSecret;
    setVerified(true);
    return true;
}

bool OAuthAccount::post(const std::optional<QString>& text)
{
    if (!verified() || !text)
        return false;
    renewNonceAndTimestamp();
    const bool twitter = social() == SocialTwitter;
    const QString token = oauth_token_.value_or(QString());
    QString base = u"POST&"_s + U(postURL);
    if (twitter)
        base += u"&oauth_consumer_key%3D"_s + E(oauth_consumer_key);
    else
        base += u"&message%3D"_s + U(U(*text)) + u"%26oauth_consumer_key%3D"_s + E(oauth_consumer_key);
    base += u"%26oauth_nonce%3D"_s + E(oauth_nonce) + u"%26oauth_signature_method%3D"_s + oauth_signature_method
        + u"%26oauth_timestamp%3D"_s + oauth_timestamp + u"%26oauth_token%3D"_s + E(token)
        + u"%26oauth_version%3D"_s + oauth_version;
    if (twitter)
        base += u"%26status%3D"_s + U(U(*text));
    const QString signature = Hmac::sha1Base64(base, oauth_consumer_secret + oauth_token_secret.value_or(QString()));
    const QString authorization = u"OAuth oauth_consumer_key=\""_s + E(oauth_consumer_key) + u"\", oauth_nonce=\""_s
        + E(oauth_nonce) + u"\", oauth_signature=\""_s + E(signature) + u"\", oauth_signature_method=\""_s
        + oauth_signature_method + u"\", oauth_timestamp=\""_s + oauth_timestamp + u"\", oauth_token=\""_s
        + E(token) + u"\", oauth_version=\""_s + oauth_version + u'"';
    // The whole text is one form value: "&", "=" and "+" in it cannot make parameters of their own.
    const QByteArray body = ((twitter ? u"status="_s : u"message="_s) + E(*text)).toLatin1();
    const Answer answer = signedPost(postURL, authorization, body);
    if (!answer.ok) {
        if (answer.error != u"cancelled"_s)
            SystemLog::log(u"OAuth request failed: %1"_s.arg(answer.error));
        return false;
    }
    if (answer.text.contains(u"error"_s)) {
        SystemLog::log(u"OAuth Error: %1"_s.arg(answer.text));
        return false;
    }
    return true;
}

void OAuthAccount::loadUserTokens()
{
    if (oauth_consumer_key.isEmpty() || oauth_consumer_secret.isEmpty())
        return;
    const std::optional<StoredPair> login = loadStoredPair(storageKey(), oauth_consumer_secret + oauth_consumer_key);
    oauth_token_secret = login ? std::optional(login->first) : std::nullopt;
    oauth_token_ = login ? std::optional(login->second) : std::nullopt;
}

bool OAuthAccount::saveUserTokens()
{
    if (!verified() || !oauth_token_ || !oauth_token_secret || oauth_consumer_key.isEmpty()
        || oauth_consumer_secret.isEmpty())
        return false;
    return storePair(storageKey(), {*oauth_token_secret, *oauth_token_});
}

void OAuthAccount::deleteUserTokens()
{
    removeStoredLogin(storageKey());
}
