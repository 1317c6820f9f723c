/*
 * Signs in to Twitter or Yozm and posts there, with one signing routine behind all three steps.
 * Each step hands its own oauth parameters, form fields and token secret to signedPost, which adds
 * the common parameters, signs the whole and sends it. The token members serve twice: requestToken
 * fills them with a temporary pair, and accessToken signs with that pair and then overwrites it
 * with the lasting one that post uses. The steps therefore run in that order on one object, and
 * saveUserTokens afterwards makes the login outlast it.
 */
#include "social/OAuthAccount.h"

#include <QDateTime>
#include <QMap>
#include <QRandomGenerator>
#include <QUrl>
#include <algorithm>
#include <cmath>

#include "platform/Hmac.h"
#include "platform/PercentEncoding.h"
#include "platform/Settings.h"
#include "platform/SystemLog.h"

using namespace Qt::StringLiterals;

namespace {

// RFC 3986 percent-encoding: only A-Z a-z 0-9 "-" "." "_" "~" stay bare, as RFC 5849 wants.
QString encode(const QString& text)
{
    return QString::fromLatin1(PercentEncoding::encodeComponent(text));
}

// Names and values are encoded before they are quoted, so the "+", "/" and "=" of a base64
// signature, or a quote, cannot break the header.
QString authorizationHeader(OAuthAccount::Parameters oauth)
{
    std::sort(oauth.begin(), oauth.end());
    QStringList items;
    for (const auto& [name, value] : oauth)
        items.append(encode(name) + u"=\""_s + encode(value) + u'"');
    return u"OAuth "_s + items.join(u", "_s);
}

// The fields of a form-encoded text ("a=b&c=d", "+" and %XX decoded).
QMap<QString, QString> formFields(const QString& text)
{
    QMap<QString, QString> fields;
    for (const QString& pair : text.split(u'&', Qt::SkipEmptyParts)) {
        const qsizetype eq = pair.indexOf(u'=');
        // "+" turns into a space before the percent-decoding; the other way round, "%2B" would
        // become "+" and then wrongly a space.
        const auto decode = [](QString part) { return QUrl::fromPercentEncoding(part.replace(u'+', u' ').toUtf8()); };
        // A piece without a name or without "=" is dropped, while "x=" is kept with an empty
        // value. A repeated name keeps its last value.
        if (eq > 0)
            fields.insert(decode(pair.left(eq)), decode(pair.mid(eq + 1)));
    }
    return fields;
}

} // namespace

QString OAuthAccount::baseStringUri(const QString& url)
{
    const QUrl address(url);
    const QString scheme = address.scheme().toLower();
    const int port = address.port();
    // QUrl gives -1 when the address names no port. Port 443 is left out for https but kept for
    // http, and 8080 is kept for both.
    const bool defaultPort = port < 0 || (scheme == u"http"_s && port == 80) || (scheme == u"https"_s && port == 443);
    QString path = address.path(QUrl::FullyEncoded);
    if (path.isEmpty())
        path = u"/"_s;
    return scheme + u"://"_s + address.host(QUrl::FullyEncoded).toLower()
        + (defaultPort ? QString() : u':' + QString::number(port)) + path;
}

QString OAuthAccount::signatureBaseString(const QByteArray& method, const QString& url, Parameters parameters)
{
    // Encoding comes before sorting because the order is that of the encoded text. Equal names are
    // then ordered by their values.
    for (auto& [name, value] : parameters) {
        name = encode(name);
        value = encode(value);
    }
    std::sort(parameters.begin(), parameters.end());
    QStringList joined;
    for (const auto& [name, value] : parameters)
        joined.append(name + u'=' + value);
    // The joined list is encoded a second time: a status "a b" is "a%20b" in the list and
    // "a%2520b" in the base string.
    return QString::fromLatin1(method.toUpper()) + u'&' + encode(baseStringUri(url)) + u'&' + encode(joined.join(u'&'));
}

QString OAuthAccount::signature(const QString& baseString, const QString& consumerSecret, const QString& tokenSecret)
{
    // The "&" stays even with an empty token secret: consumer secret "s" alone gives the key "s&".
    return Hmac::sha1Base64(baseString, encode(consumerSecret) + u'&' + encode(tokenSecret));
}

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
    // The bare secret is the one used for signing. signature() adds its own "&", so the field
    // above would end up as "s%26&" and give a wrong signature.
    account->consumerSecret = secret;
    if (twitter) {
        const QString api = account->credentialService(u"twitterApi"_s);
        account->requestTokenURL = api + u"/oauth/request_token"_s;
        account->userAuthorizeURL = account->credentialService(u"twitterMain"_s) + u"/oauth/authorize?oauth_token="_s;
        account->accessTokenURL = api + u"/oauth/access_token"_s;
        account->postURL = api + u"/1.1/statuses/update.json"_s;
    } else {
        const QString api = account->credentialService(u"daumApi"_s);
        account->requestTokenURL = api + u"/oauth/requestToken"_s;
        account->userAuthorizeURL = api + u"/oauth/authorize?oauth_token="_s;
        account->accessTokenURL = api + u"/oauth/accessToken"_s;
        account->postURL = api + u"/yozm/v1_0/message/add.json"_s;
    }
    // Needs the consumer key and secret set above, both to go ahead at all and to build the
    // archive key.
    account->loadUserTokens();
    return account;
}

QString OAuthAccount::storageKey() const
{
    // initForSocial admits just two codes, so whatever is not Twitter is Yozm.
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

OAuthAccount::Answer OAuthAccount::signedPost(const QString& url, Parameters oauth, const Parameters& form,
                                              const QString& tokenSecret)
{
    renewNonceAndTimestamp();
    oauth += {{u"oauth_consumer_key"_s, oauth_consumer_key},
              {u"oauth_nonce"_s, oauth_nonce},
              {u"oauth_signature_method"_s, oauth_signature_method},
              {u"oauth_timestamp"_s, oauth_timestamp},
              {u"oauth_version"_s, oauth_version}};
    // The form fields are signed along with the oauth parameters, but travel in the body and not
    // in the Authorization header.
    const QString base = signatureBaseString("POST", url, oauth + form);
    // Appended after the base string is built, since the signature cannot cover itself.
    oauth.append({u"oauth_signature"_s, signature(base, consumerSecret, tokenSecret)});

    HttpRequest request;
    request.method = "POST";
    request.url = url.toUtf8();
    // The two sign-in steps pass an empty form and so send neither a body nor its type.
    if (!form.isEmpty())
        request.headers.append({QByteArray("Content-Type"), QByteArray("application/x-www-form-urlencoded")});
    request.headers.append({QByteArray("Authorization"), authorizationHeader(oauth).toUtf8()});
    // The whole text is one form value: "&", "=" and "+" in it cannot make parameters of their own.
    request.body = formBody(form);
    // With the cancel test on, a cancelled job ends with the error "cancelled", before or after
    // the transfer; post leaves that one out of the log.
    return send(request, true);
}

std::optional<std::pair<QString, QString>> OAuthAccount::tokenPair(const Answer& answer)
{
    if (!answer.succeeded())
        return std::nullopt;
    const QMap<QString, QString> fields = formFields(answer.text);
    const QString token = fields.value(u"oauth_token"_s);
    const QString secret = fields.value(u"oauth_token_secret"_s);
    // Half a pair counts as none, so the callers replace both members or neither.
    if (token.isEmpty() || secret.isEmpty())
        return std::nullopt;
    return std::pair(token, secret);
}

std::optional<QString> OAuthAccount::requestToken()
{
    // No sign-in starts while a service address of this account is noted as not https.
    if (insecureService())
        return std::nullopt;
    // There is no token yet, hence the empty token secret in the signing key.
    const Answer answer = signedPost(requestTokenURL, {{u"oauth_callback"_s, oauth_callback}}, {}, QString());
    const auto pair = tokenPair(answer);
    if (!pair)
        return std::nullopt;
    oauth_token_ = pair->first;
    oauth_token_secret = pair->second;
    return userAuthorizeURL + encode(pair->first);
}

bool OAuthAccount::accessToken(const std::optional<QString>& verifier)
{
    if (!verifier)
        return false;
    oauth_verifier = verifier;
    // Signed with the secret of the temporary pair. A failed exchange leaves that pair in the
    // members, so another code can be tried against it.
    const Answer answer = signedPost(
        accessTokenURL, {{u"oauth_token"_s, oauth_token_.value_or(QString())}, {u"oauth_verifier"_s, *oauth_verifier}},
        {}, oauth_token_secret.value_or(QString()));
    const auto pair = tokenPair(answer);
    if (!pair)
        return false;
    oauth_token_ = pair->first;
    oauth_token_secret = pair->second;
    setVerified(true);
    return true;
}

bool OAuthAccount::post(const std::optional<QString>& text)
{
    if (!verified() || !text)
        return false;
    // The networks name the text field differently; signedPost uses the one list for both the
    // signature and the body, so the two agree.
    const QString field = social() == SocialTwitter ? u"status"_s : u"message"_s;
    const Answer answer = signedPost(postURL, {{u"oauth_token"_s, oauth_token_.value_or(QString())}}, {{field, *text}},
                                     oauth_token_secret.value_or(QString()));
    if (!answer.ok) {
        if (answer.error != u"cancelled"_s)
            SystemLog::log(u"OAuth request failed: %1"_s.arg(answer.failure()));
        return false;
    }
    if (!answer.succeeded()) {
        SystemLog::log(u"OAuth Error: %1"_s.arg(answer.failure()));
        return false;
    }
    // The networks answer with the posted status as a JSON object, and with an "errors" (Twitter)
    // or "error" (Yozm) member when they refuse it; the status's own text is never looked at.
    const std::optional<QJsonObject> object = jsonObject(answer);
    if (!object || object->contains(u"errors"_s) || object->contains(u"error"_s)) {
        // A refusal can come with a 2xx status, so the line says which check failed besides the
        // status.
        SystemLog::log(
            u"OAuth Error: %1, %2"_s.arg(answer.failure(), object ? u"an error member"_s : u"not a JSON object"_s));
        return false;
    }
    return true;
}

void OAuthAccount::loadUserTokens()
{
    if (oauth_consumer_key.isEmpty() || oauth_consumer_secret.isEmpty())
        return;
    // With secret "s" and key "k" the archive key is "s&k". It matters only when the credential
    // store does not yield the login and the old settings entry is tried.
    const std::optional<StoredPair> login = loadStoredPair(storageKey(), oauth_consumer_secret + oauth_consumer_key);
    oauth_token_secret = login ? std::optional(login->first) : std::nullopt;
    oauth_token_ = login ? std::optional(login->second) : std::nullopt;
}

bool OAuthAccount::saveUserTokens()
{
    if (!verified() || !oauth_token_ || !oauth_token_secret || oauth_consumer_key.isEmpty()
        || oauth_consumer_secret.isEmpty())
        return false;
    // Secret first, as loadUserTokens reads it; swapped, each would be taken for the other.
    return storePair(storageKey(), {*oauth_token_secret, *oauth_token_});
}

bool OAuthAccount::deleteUserTokens()
{
    return removeStoredLogin(storageKey());
}
