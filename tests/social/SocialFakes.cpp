/*
 * Plays the social networks and the link shortener for the tests: checks each request, answers
 * with fixed tokens or JSON, and records the outcome. Constructors register lambdas on the shared
 * FakeHttpServer; these write the state that the getters copy out, under one mutex per fake. An
 * OAuth login runs request token, access token, post, the last two signed with the secret from the
 * step before. The mutexes are not recursive: OAuth handlers call verify() and refuse() unlocked,
 * while Facebook and Me2day handlers lock first and call helpers that do not.
 * pointSocialServicesAt() writes the settings that direct a program here.
 */
#include "SocialFakes.h"

#include <QDateTime>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSettings>
#include <QUrl>
#include <openssl/evp.h>
#include <openssl/hmac.h>

#include "platform/Settings.h"

using namespace Qt::StringLiterals;

namespace {

QString decodePercent(const QByteArray& text)
{
    return QString::fromUtf8(QByteArray::fromPercentEncoding(text));
}

// RFC 3986 percent-encoding of UTF-8, as RFC 5849 wants it for every key and value.
QByteArray rfc3986(const QString& text)
{
    return text.toUtf8().toPercentEncoding("-._~");
}

// The result is Base64 text, the form in which oauth_signature carries the digest.
QByteArray hmacSha1Base64(const QByteArray& key, const QByteArray& message)
{
    // Sized for the largest digest OpenSSL makes; SHA-1 fills only 20 bytes, so the result is cut
    // to the length HMAC() reports.
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    HMAC(EVP_sha1(), key.constData(), int(key.size()), reinterpret_cast<const unsigned char*>(message.constData()),
         size_t(message.size()), digest, &length);
    return QByteArray(reinterpret_cast<const char*>(digest), int(length)).toBase64();
}

// The parameters of an "Authorization: OAuth k=\"v\", ..." header, decoded.
std::optional<QMap<QString, QString>> oauthHeader(const QByteArray& header)
{
    // Another scheme or a missing header gives nullopt, and so does one malformed item further
    // down: a header is taken whole or not at all.
    if (!header.startsWith("OAuth "))
        return std::nullopt;
    QMap<QString, QString> params;
    // Splitting at commas before decoding is sound because a comma inside a value arrives as %2C.
    for (const QByteArray& part : header.mid(6).split(',')) {
        const QByteArray item = part.trimmed();
        const qsizetype eq = item.indexOf('=');
        // The size test keeps a lone quote from counting as both the opening and the closing one:
        // k=" has size 3 and eq 1, and 3 < 4 refuses it, while k="" has size 4 and passes as an
        // empty value.
        if (eq <= 0 || item.size() < eq + 3 || item.at(eq + 1) != '"' || !item.endsWith('"'))
            return std::nullopt;
        // For k="v", eq is 1 and the size 5, so the value starts at 3 and is 5 - 1 - 3 = 1 byte
        // long. A repeated name keeps its last value.
        params.insert(decodePercent(item.left(eq)), decodePercent(item.mid(eq + 2, item.size() - eq - 3)));
    }
    return params;
}

} // namespace

QList<QPair<QString, QString>> decodeForm(const QByteArray& body)
{
    QList<QPair<QString, QString>> fields;
    // Without this, split() would return one empty piece for an empty body, which would become a
    // field with an empty name.
    if (body.isEmpty())
        return fields;
    for (QByteArray pair : body.split('&')) {
        // Must come before the percent-decoding, so that an encoded plus survives: a%2Bb+c becomes
        // "a+b c".
        pair.replace('+', ' ');
        // Only the first '=' separates, so later ones stay in the value. A piece without any '='
        // is kept as a name with a null value.
        const qsizetype eq = pair.indexOf('=');
        if (eq < 0)
            fields.append({decodePercent(pair), QString()});
        else
            fields.append({decodePercent(pair.left(eq)), decodePercent(pair.mid(eq + 1))});
    }
    return fields;
}

// Loses the order and the repeats of decodeForm(): of two fields with one name, the later value
// stays. Code that needs every field has to use the list.
QMap<QString, QString> formMap(const QByteArray& body)
{
    QMap<QString, QString> map;
    for (const auto& [name, value] : decodeForm(body))
        map.insert(name, value);
    return map;
}

// ---- shortener --------------------------------------------------------------------------------

FakeShortener::FakeShortener(FakeHttpServer& server)
{
    server.onRequest("POST", "/urlshortener/v1/url", [this](const FakeHttpRequest& request) {
        // A body that is not JSON parses to an empty object, so it is refused below for lacking
        // longUrl.
        const QJsonObject body = QJsonDocument::fromJson(request.body).object();
        std::lock_guard lock(mutex_);
        // The content type is compared whole, so one with a charset added gets the 400 too.
        // Refused requests leave no entry in longUrls_.
        if (!working_ || request.header("Content-Type") != "application/json" || !body.contains(u"longUrl"_s))
            return jsonAnswer(R"({"error": {"code": 400, "message": "Bad Request"}})", 400);
        longUrls_.append(body.value(u"longUrl"_s).toString());
        return jsonAnswer(
            "{\n \"kind\": \"urlshortener#url\",\n \"id\": \"https://goo.gl/yolvi\",\n \"longUrl\": \"x\"\n}\n");
    });
}

QStringList FakeShortener::longUrls() const
{
    std::lock_guard lock(mutex_);
    return longUrls_;
}

// Takes effect from the next request that gets the lock; addresses already recorded stay.
void FakeShortener::setWorking(bool working)
{
    std::lock_guard lock(mutex_);
    working_ = working;
}

// ---- Twitter and Yozm ----------------------------------------------------------------------------

namespace {
// The temporary pair of the first step. The second step must send the token back and sign with the
// secret, which itself does not travel in that request.
const QString requestToken = u"RequestToken-1"_s;
const QString requestSecret = u"RequestTokenSecret"_s;
} // namespace

// Registers the three steps under the paths of the chosen network. The handlers keep `this` and
// verify() uses server_, so both the fake and the server must be alive while requests come in.
FakeOAuthNetwork::FakeOAuthNetwork(FakeHttpServer& server, bool twitter)
    : server_(server)
    , twitter_(twitter)
    , consumerKey_(twitter ? TestKeys::twitterKey : TestKeys::yozmKey)
    , consumerSecret_(twitter ? TestKeys::twitterSecret : TestKeys::yozmSecret)
{
    const QByteArray requestPath = twitter ? "/oauth/request_token" : "/oauth/requestToken";
    const QByteArray accessPath = twitter ? "/oauth/access_token" : "/oauth/accessToken";
    const QByteArray postPath = twitter ? "/1.1/statuses/update.json" : "/yozm/v1_0/message/add.json";

    server.onRequest("POST", requestPath, [this](const FakeHttpRequest& request) {
        // No token exists yet, so the token secret is empty and the signing key ends in '&'.
        const Checked checked = verify(request, QString());
        // Answers directly instead of through refuse(), because verify() has already recorded the
        // reason and it would be listed twice.
        if (!checked.ok)
            return jsonAnswer(R"({"errors":[{"code":32}]})", 401);
        // Only the flow in which the user types in a verifier is played, hence "oob". A token sent
        // this early means the client mixed up the steps.
        if (checked.oauth.value(u"oauth_callback"_s) != u"oob"_s || checked.oauth.contains(u"oauth_token"_s))
            return refuse(u"callback"_s);
        FakeHttpAnswer answer;
        // The pairs are form-encoded although the type says HTML, so a client must parse the body
        // without going by its content type.
        answer.contentType = "text/html; charset=utf-8";
        answer.body = (u"oauth_token="_s + requestToken + u"&oauth_token_secret="_s + requestSecret
                       + u"&oauth_callback_confirmed=true"_s)
                          .toUtf8();
        return answer;
    });
    server.onRequest("POST", accessPath, [this](const FakeHttpRequest& request) {
        const Checked checked = verify(request, requestSecret);
        if (!checked.ok)
            return jsonAnswer(R"({"errors":[{"code":32}]})", 401);
        // By now verify() has used up the nonce, so a client that retries after a wrong token or
        // verifier needs a fresh one.
        if (checked.oauth.value(u"oauth_token"_s) != requestToken)
            return refuse(u"token"_s);
        if (checked.oauth.value(u"oauth_verifier"_s) != verifier())
            return refuse(u"verifier"_s);
        FakeHttpAnswer answer;
        answer.contentType = "text/html; charset=utf-8";
        answer.body = (u"oauth_token="_s + accessToken + u"&oauth_token_secret="_s + accessSecret
                       + u"&user_id=1234&screen_name=yolvi"_s)
                          .toUtf8();
        return answer;
    });
    server.onRequest("POST", postPath, [this](const FakeHttpRequest& request) {
        const Checked checked = verify(request, accessSecret);
        if (!checked.ok)
            return jsonAnswer(R"({"errors":[{"code":32}]})", 401);
        if (checked.oauth.value(u"oauth_token"_s) != accessToken)
            return refuse(u"token"_s);
        // The text must be the only field: an extra parameter is refused even when it is correctly
        // signed.
        const QString field = twitter_ ? u"status"_s : u"message"_s;
        if (!request.header("Content-Type").startsWith("application/x-www-form-urlencoded") || checked.form.size() != 1
            || !checked.form.contains(field))
            return refuse(u"form"_s);
        // Locked only from here on, since verify() and refuse() above take the same mutex
        // themselves.
        std::lock_guard lock(mutex_);
        // Appended before the answer is built, because the id is the list's size: the first post
        // gets 1.
        posted_.append(checked.form.value(field));
        postBodies_.append(request.body);
        // Like the real services, the answer repeats the text.
        const QJsonObject repeated{{u"id"_s, posted_.size()}, {u"text"_s, checked.form.value(field)}};
        FakeHttpAnswer answer = jsonAnswer(QJsonDocument(repeated).toJson(QJsonDocument::Compact));
        // The post is already recorded when the delay starts, so a client that gives up waiting
        // still finds its text in posted(). Refusals carry no delay.
        answer.delayMs = postDelayMs_;
        return answer;
    });
}

void FakeOAuthNetwork::setPostDelayMs(int ms)
{
    std::lock_guard lock(mutex_);
    postDelayMs_ = ms;
}

void FakeOAuthNetwork::setConsumer(const QString& key, const QString& secret)
{
    // Key and secret change under one lock, and verify() copies both under one lock, so a request
    // is not checked against a new key with an old secret.
    std::lock_guard lock(mutex_);
    consumerKey_ = key;
    consumerSecret_ = secret;
}

// Locks the mutex itself, so the caller must not hold it. Handlers return the answer; verify()
// calls it only to record the reason.
FakeHttpAnswer FakeOAuthNetwork::refuse(const QString& reason)
{
    std::lock_guard lock(mutex_);
    refusals_.append(reason);
    return jsonAnswer(R"({"errors":[{"code":32,"message":"Could not authenticate you."}]})", 401);
}

// Runs the checks common to all three steps and stops at the first that fails, with its reason
// recorded and `ok` left false. The caller picks the token secret that belongs to its step, and
// checks the token itself afterwards.
FakeOAuthNetwork::Checked FakeOAuthNetwork::verify(const FakeHttpRequest& request, const QString& tokenSecret)
{
    {
        std::lock_guard lock(mutex_);
        // Counted before any check, so requestCount() includes refused requests.
        ++requests_;
    }
    Checked checked;
    const auto oauth = oauthHeader(request.header("Authorization"));
    if (!oauth) {
        refuse(u"header"_s);
        return checked;
    }
    checked.oauth = *oauth;
    // Any other content type leaves the form empty, which also keeps the body out of the signature
    // below.
    checked.form = request.header("Content-Type").startsWith("application/x-www-form-urlencoded")
        ? formMap(request.body)
        : QMap<QString, QString>();
    QString consumerKey;
    QString consumerSecret;
    {
        // Copied out so that the lock is free again when refuse() is called.
        std::lock_guard lock(mutex_);
        consumerKey = consumerKey_;
        consumerSecret = consumerSecret_;
    }
    if (oauth->value(u"oauth_consumer_key"_s) != consumerKey) {
        refuse(u"consumer"_s);
        return checked;
    }
    if (oauth->value(u"oauth_signature_method"_s) != u"HMAC-SHA1"_s || oauth->value(u"oauth_version"_s) != u"1.0"_s) {
        refuse(u"method"_s);
        return checked;
    }
    const qint64 now = QDateTime::currentSecsSinceEpoch();
    bool numeric = false;
    const qint64 timestamp = oauth->value(u"oauth_timestamp"_s).toLongLong(&numeric);
    // Five minutes either way: at 1000, the stamps 700 to 1300 pass. A missing or non-numeric
    // stamp fails through `numeric`.
    if (!numeric || std::abs(now - timestamp) > 300) {
        refuse(u"timestamp"_s);
        return checked;
    }

    // RFC 5849 section 3.4.1: the parameters of the header (but the signature) and of the form
    // body, each encoded, sorted, joined; then method, base URI and that text, each encoded.
    QList<QPair<QByteArray, QByteArray>> params;
    for (auto it = oauth->cbegin(); it != oauth->cend(); ++it) {
        // The signature cannot cover itself, and the RFC leaves realm out as well.
        if (it.key() != u"oauth_signature"_s && it.key() != u"realm"_s)
            params.append({rfc3986(it.key()), rfc3986(it.value())});
    }
    // Decoded again as a list because checked.form has dropped repeated names, and each repeat is
    // part of the signed text.
    for (const auto& [name, value] : decodeForm(checked.form.isEmpty() ? QByteArray() : request.body))
        params.append({rfc3986(name), rfc3986(value)});
    // Sorted after encoding, by name and then by value, as the RFC orders the encoded bytes;
    // sorting the plain text could give another order.
    std::sort(params.begin(), params.end());
    QByteArrayList joined;
    for (const auto& [name, value] : params)
        joined.append(name + '=' + value);
    // As a server sees it: the host it was asked for (Host header), in lower case, the default
    // port left out (section 3.4.1.2).
    QByteArray host = request.header("Host").toLower();
    if (host.isEmpty())
        host = server_.baseUrl().toUtf8().mid(7);
    // The colon matters: "host:80" loses its port, while "host:8080" does not match and keeps it.
    if (host.endsWith(":80"))
        host.chop(3);
    const QByteArray baseUri = "http://" + host + request.path;
    // The joined text is encoded a second time: the status "a b" is status=a%20b in the list and
    // status%3Da%2520b here. The method is fixed because all three routes are POST.
    const QByteArray base =
        "POST&" + rfc3986(QString::fromUtf8(baseUri)) + '&' + rfc3986(QString::fromUtf8(joined.join('&')));
    const QByteArray key = rfc3986(consumerSecret) + '&' + rfc3986(tokenSecret);
    // oauthHeader() has already undone the percent-encoding, so plain Base64 is compared with
    // plain Base64.
    if (hmacSha1Base64(key, base) != oauth->value(u"oauth_signature"_s).toLatin1()) {
        refuse(u"signature"_s);
        return checked;
    }
    // The nonce comes last, so a request refused earlier does not use its nonce up. Lookup and
    // insert share one lock, so of two simultaneous copies only one passes.
    std::lock_guard lock(mutex_);
    const QString nonce = oauth->value(u"oauth_nonce"_s);
    if (nonce.isEmpty() || nonces_.contains(nonce)) {
        // Written directly because refuse() would lock the mutex already held here.
        refusals_.append(u"nonce"_s);
        return checked;
    }
    nonces_.insert(nonce);
    checked.ok = true;
    return checked;
}

QStringList FakeOAuthNetwork::posted() const
{
    // The copy is made before the lock is released, so the caller gets a list that later requests
    // do not change.
    std::lock_guard lock(mutex_);
    return posted_;
}

QStringList FakeOAuthNetwork::refusals() const
{
    std::lock_guard lock(mutex_);
    return refusals_;
}

int FakeOAuthNetwork::requestCount() const
{
    std::lock_guard lock(mutex_);
    return requests_;
}

// Runs parallel to posted(): both lists grow together, so the same index means the same post.
QList<QByteArray> FakeOAuthNetwork::postBodies() const
{
    std::lock_guard lock(mutex_);
    return postBodies_;
}

// ---- Facebook ------------------------------------------------------------------------------------

FakeFacebook::FakeFacebook(FakeHttpServer& server)
{
    const QByteArray invalid = R"({"error":{"message":"Invalid OAuth access token.","type":"OAuthException"}})";
    // Like the Graph API, the token is taken from an "Authorization: Bearer" header or from an
    // access_token parameter of the address or the form body; where it came from is kept.
    const auto tokenOf = [this](const FakeHttpRequest& request) {
        // Appends to tokenPlaces_ without locking, so the handler must already hold the mutex. The
        // place is noted even if the token proves wrong; a request with no token adds nothing.
        const QByteArray header = request.header("Authorization");
        if (header.startsWith("Bearer ")) {
            tokenPlaces_.append(u"header"_s);
            return QString::fromUtf8(header.mid(7));
        }
        for (const QByteArray& pair : request.query.split('&')) {
            if (pair.startsWith("access_token=")) {
                tokenPlaces_.append(u"address"_s);
                return decodePercent(pair.mid(13));
            }
        }
        if (request.header("Content-Type").startsWith("application/x-www-form-urlencoded")) {
            const QMap<QString, QString> fields = formMap(request.body);
            if (fields.contains(u"access_token"_s)) {
                tokenPlaces_.append(u"body"_s);
                return fields.value(u"access_token"_s);
            }
        }
        // An empty result differs from the expected token, so the handlers refuse it like a wrong
        // one.
        return QString();
    };
    // The dialog of the implicit grant: it sends the browser on to the redirect address with the
    // token, and the state it was given, in the fragment.
    server.onRequest("GET", "/dialog/oauth", [this](const FakeHttpRequest& request) {
        // The dialog counts as a request too, so a whole login raises requestCount() by more than
        // its Graph calls.
        std::lock_guard lock(mutex_);
        ++requests_;
        QMap<QString, QString> query;
        for (const auto& [name, value] : decodeForm(request.query))
            query.insert(name, value);
        if (query.value(u"client_id"_s) != TestKeys::facebookClientId || query.value(u"response_type"_s) != u"token"_s
            || !query.value(u"redirect_uri"_s).startsWith(u"http"_s))
            return jsonAnswer(R"({"error":{"message":"Invalid dialog parameters"}})", 400);
        FakeHttpAnswer answer;
        answer.status = 302;
        QString location = query.value(u"redirect_uri"_s) + u"#access_token="_s + token + u"&expires_in=0"_s;
        // Encoded anew because decodeForm() decoded it: the state "a b&c" goes out as a%20b%26c,
        // where a bare '&' would cut it short.
        if (query.contains(u"state"_s))
            location += u"&state="_s + QString::fromLatin1(QUrl::toPercentEncoding(query.value(u"state"_s)));
        answer.headers = {{"Location", location.toUtf8()}};
        return answer;
    });
    server.onRequest("GET", "/me", [this, invalid, tokenOf](const FakeHttpRequest& request) {
        std::lock_guard lock(mutex_);
        ++requests_;
        // tokenOf() notes the place under the lock taken above.
        if (tokenOf(request) != token)
            return jsonAnswer(invalid, 400);
        return jsonAnswer((u"{\"id\":\""_s + userId + u"\",\"name\":\"Kim Yolvi\",\"locale\":\"ko_KR\"}"_s).toUtf8());
    });
    server.onRequest(
        "POST", (u"/"_s + userId + u"/feed"_s).toUtf8(), [this, invalid, tokenOf](const FakeHttpRequest& request) {
            std::lock_guard lock(mutex_);
            ++requests_;
            const QMap<QString, QString> fields = formMap(request.body);
            // The order counts: with the wrong content type tokenOf() is not reached, and
            // tokenPlaces() gets no entry for that request.
            if (!request.header("Content-Type").startsWith("application/x-www-form-urlencoded")
                || tokenOf(request) != token || !fields.contains(u"message"_s))
                return jsonAnswer(invalid, 400);
            // Keeps all fields, including access_token if it came in the body. The answer's id is
            // the user id, '_' and the new list size, so the first post ends in _1.
            posts_.append(fields);
            return jsonAnswer((u"{\"id\":\""_s + userId + u"_"_s + QString::number(posts_.size()) + u"\"}"_s).toUtf8());
        });
}

QStringList FakeFacebook::tokenPlaces() const
{
    std::lock_guard lock(mutex_);
    return tokenPlaces_;
}

QList<QMap<QString, QString>> FakeFacebook::posts() const
{
    std::lock_guard lock(mutex_);
    return posts_;
}

int FakeFacebook::requestCount() const
{
    std::lock_guard lock(mutex_);
    return requests_;
}

// ---- Me2day --------------------------------------------------------------------------------------

FakeMe2day::FakeMe2day(FakeHttpServer& server)
{
    // Each handler calls this first, with the mutex held: it changes requests_ and refusals_
    // without locking.
    const auto keyed = [this](const FakeHttpRequest& request) {
        ++requests_;
        if (request.header("me2_application_key") == TestKeys::me2dayKey.toLatin1())
            return true;
        refusals_.append(u"key"_s);
        return false;
    };
    const QByteArray badKey = R"({"code":"1","message":"Invalid application key"})";
    server.onRequest("POST", "/api/get_auth_url.json", [this, keyed, badKey](const FakeHttpRequest& request) {
        std::lock_guard lock(mutex_);
        // Refusals go out with the same default status as successes, so a client has to read the
        // body to tell them apart.
        if (!keyed(request))
            return jsonAnswer(badKey);
        return jsonAnswer((u"{\"url\":\"https://me2day.example/api/start_auth?token="_s + oneTimeToken
                           + u"\",\"token\":\""_s + oneTimeToken + u"\"}"_s)
                              .toUtf8());
    });
    server.onRequest("POST", "/api/get_full_auth_token.json", [this, keyed, badKey](const FakeHttpRequest& request) {
        std::lock_guard lock(mutex_);
        if (!keyed(request))
            return jsonAnswer(badKey);
        // The query must be exactly this one parameter. A wrong token and a login not yet accepted
        // are both recorded as "not accepted".
        if (!accepted_ || request.query != "token=" + oneTimeToken.toUtf8()) {
            refusals_.append(u"not accepted"_s);
            return jsonAnswer(R"({"code":"1002","message":"Not accepted"})");
        }
        return jsonAnswer(
            (u"{\"user_id\":\""_s + userId + u"\",\"full_auth_token\":\""_s + fullToken + u"\"}"_s).toUtf8());
    });
    server.onRequest("POST", (u"/api/create_post/"_s + userId + u".json"_s).toUtf8(),
                     [this, keyed, badKey](const FakeHttpRequest& request) {
                         std::lock_guard lock(mutex_);
                         if (!keyed(request))
                             return jsonAnswer(badKey);
                         // Basic credentials: the user id, a colon, then as password the word
                         // full_auth_token, a space and the token, all Base64-encoded together.
                         const QByteArray expected =
                             "Basic " + (userId + u":full_auth_token "_s + fullToken).toUtf8().toBase64();
                         const QMap<QString, QString> fields = formMap(request.body);
                         if (request.header("Authorization") != expected) {
                             refusals_.append(u"authorization"_s);
                             return jsonAnswer(R"({"code":"1007","description":"Authentication failed"})");
                         }
                         // Both the text and content_type=music are required; lacking either is
                         // recorded as "form".
                         if (!fields.contains(u"post[body]"_s) || fields.value(u"content_type"_s) != u"music"_s) {
                             refusals_.append(u"form"_s);
                             return jsonAnswer(R"({"code":"1003","description":"Missing body"})");
                         }
                         posts_.append(fields);
                         // The ids are fixed, so several posts get the same answer; count them
                         // through posts().
                         return jsonAnswer(R"({"post_id":"p1","permalink":"https://me2day.example/yolviuser/p1"})");
                     });
}

// Starts out true, so a test of the waiting state has to set it to false before the full token is
// asked for.
void FakeMe2day::setAccepted(bool accepted)
{
    std::lock_guard lock(mutex_);
    accepted_ = accepted;
}

QList<QMap<QString, QString>> FakeMe2day::posts() const
{
    std::lock_guard lock(mutex_);
    return posts_;
}

QStringList FakeMe2day::refusals() const
{
    std::lock_guard lock(mutex_);
    return refusals_;
}

int FakeMe2day::requestCount() const
{
    std::lock_guard lock(mutex_);
    return requests_;
}

namespace {

// Takes the storing function as a parameter so that both overloads below write the same keys; a
// new service or key is added once, here.
template <typename Set> void writeSocialSettings(const QString& baseUrl, Set set)
{
    // One address can serve all of them because the fakes are told apart by their paths.
    for (const QString& key : {u"twitterApi"_s, u"twitterMain"_s, u"daumApi"_s, u"facebookMain"_s, u"facebookGraph"_s,
                               u"appSite"_s, u"me2day"_s, u"bluesky"_s, u"youtube"_s, u"shortener"_s})
        set(u"services/"_s + key, baseUrl);
    set(u"keys/twitterKey"_s, TestKeys::twitterKey);
    set(u"keys/twitterSecret"_s, TestKeys::twitterSecret);
    set(u"keys/yozmKey"_s, TestKeys::yozmKey);
    set(u"keys/yozmSecret"_s, TestKeys::yozmSecret);
    set(u"keys/facebookClientId"_s, TestKeys::facebookClientId);
    set(u"keys/facebookSecret"_s, TestKeys::facebookSecret);
    set(u"keys/me2dayKey"_s, TestKeys::me2dayKey);
}

} // namespace

void pointSocialServicesAt(const QString& baseUrl)
{
    writeSocialSettings(baseUrl, [](const QString& key, const QString& value) { Settings::setValue(key, value); });
}

void pointSocialServicesAt(const QString& baseUrl, const QString& settingsFile)
{
    // An explicit file and format, so that another process can be given the same file to read.
    QSettings settings(settingsFile, QSettings::IniFormat);
    writeSocialSettings(baseUrl, [&](const QString& key, const QString& value) { settings.setValue(key, value); });
    // Written out before returning, so a program started next finds the values in the file.
    settings.sync();
}

// Takes the status first, the reverse of jsonAnswer().
FakeHttpAnswer cannedAnswer(int status, const QByteArray& body)
{
    return jsonAnswer(body, status);
}
