/*
 * Signs in to a Bluesky service with a handle and an app password, keeps the session it answers
 * with, and posts status texts through it. signIn and refresh both hand their answer to
 * takeSession, which puts the new tokens into the members; loadUserTokens fills the same members
 * from the stored login. post reads them, renews a stale access token and sends the record that
 * postRecord builds. The members are shared between threads under mutex_, which is held to copy or
 * set them and is released before a request goes out. Posting and storing need verified(), so a
 * sign-in or a usable stored login has to come first.
 */
#include "social/BlueskyAccount.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>

#include "platform/MainThread.h"
#include "platform/Settings.h"
#include "platform/SystemLog.h"
#include "social/StatusLength.h"

using namespace Qt::StringLiterals;

namespace {

const QString storageKey = u"bluesky"_s;

QByteArray compact(const QJsonObject& object)
{
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

// The expiry that an access token (a JWT) names in its payload, in seconds since 1970; none when
// it is no JWT or names none. Only read, never trusted: the service checks the token itself.
std::optional<qint64> expiryOf(const QString& token)
{
    // A JWT is three parts joined by dots, with the payload in the middle. An empty token splits
    // into one part and ends here with no expiry.
    const QStringList parts = token.split(u'.');
    if (parts.size() != 3)
        return std::nullopt;
    // The abort flag turns a bad character into a failed result; without it the decoder would skip
    // the character and return other bytes.
    const auto payload = QByteArray::fromBase64Encoding(
        parts.at(1).toLatin1(), QByteArray::Base64UrlEncoding | QByteArray::AbortOnBase64DecodingErrors);
    if (!payload)
        return std::nullopt;
    // A payload that is no JSON object becomes an empty object here, so its "exp" is undefined and
    // the number test below answers with none.
    const QJsonValue expiry = QJsonDocument::fromJson(*payload).object().value(u"exp"_s);
    if (!expiry.isDouble())
        return std::nullopt;
    return static_cast<qint64>(expiry.toDouble());
}

} // namespace

// The account is made inside a shared_ptr because signInInBackground calls shared_from_this, which
// needs such an owner.
std::shared_ptr<BlueskyAccount> BlueskyAccount::init()
{
    auto account = std::make_shared<BlueskyAccount>(Tag{});
    account->setSocial(SocialBluesky);
    account->credentialService(u"bluesky"_s);
    account->loadUserTokens();
    return account;
}

bool BlueskyAccount::isAppPassword(const QString& password)
{
    // The pattern covers the text from start to end: "ab12-cd34-ef56-gh78" passes, while an
    // upper-case letter, a missing hyphen or a fifth group fails.
    static const QRegularExpression shape(u"^[a-z0-9]{4}-[a-z0-9]{4}-[a-z0-9]{4}-[a-z0-9]{4}$"_s);
    return shape.match(password).hasMatch();
}

std::optional<QString> BlueskyAccount::handleFrom(const QString& typed)
{
    // Spaces go first, so that the "@" is found at the start: " @Alice.Example.com " becomes
    // "alice.example.com". One "@" is removed; a second one stays and fails the pattern.
    QString handle = typed.trimmed().toLower();
    if (handle.startsWith(u'@'))
        handle.remove(0, 1);
    // Labels of letters, digits and hyphens, at least two of them, as a domain name.
    static const QRegularExpression shape(
        u"^([a-z0-9]([a-z0-9-]{0,61}[a-z0-9])?\\.)+[a-z]([a-z0-9-]{0,61}[a-z0-9])?$"_s);
    if (handle.size() > 253 || !shape.match(handle).hasMatch())
        return std::nullopt;
    return handle;
}

QJsonObject BlueskyAccount::postRecord(const QString& text, const QDateTime& createdAt)
{
    QJsonArray facets;
    // The service counts in UTF-8 bytes, not in the UTF-16 units of the text here.
    const auto facet = [&](const StatusLength::Link& span, const QJsonObject& feature) {
        // The bytes before the span give its start, and the span's own bytes are added for the
        // end, which is exclusive. In "노래 #a" the tag starts at unit 3 with length 2; the text
        // before it takes 3 + 3 + 1 bytes, so byteStart is 7 and byteEnd is 9.
        const qsizetype byteStart = text.left(span.start).toUtf8().size();
        const qsizetype byteEnd = byteStart + text.mid(span.start, span.length).toUtf8().size();
        facets.append(QJsonObject{
            {u"index"_s, QJsonObject{{u"byteStart"_s, byteStart}, {u"byteEnd"_s, byteEnd}}},
            {u"features"_s, QJsonArray{feature}},
        });
    };
    for (const StatusLength::Link& link : StatusLength::links(text))
        facet(link, {{u"$type"_s, u"app.bsky.richtext.facet#link"_s}, {u"uri"_s, text.mid(link.start, link.length)}});
    // A hashtag is plain text there unless a facet makes it one; the tag goes without its "#".
    for (const StatusLength::Link& tag : StatusLength::hashtags(text))
        facet(tag,
              {{u"$type"_s, u"app.bsky.richtext.facet#tag"_s}, {u"tag"_s, text.mid(tag.start + 1, tag.length - 1)}});
    QJsonObject record{
        {u"$type"_s, u"app.bsky.feed.post"_s},
        {u"text"_s, text},
        {u"createdAt"_s, createdAt.toUTC().toString(Qt::ISODateWithMs)},
    };
    // A text without links or hashtags gets no "facets" member at all, rather than an empty array.
    if (!facets.isEmpty())
        record.insert(u"facets"_s, facets);
    return record;
}

QString BlueskyAccount::handle() const
{
    std::lock_guard lock(mutex_);
    return handle_;
}

QString BlueskyAccount::service() const
{
    std::lock_guard lock(mutex_);
    return service_;
}

// A null json means a call without body and Content-Type, as for refreshSession and deleteSession;
// an empty bearer leaves out the Authorization header, as for createSession. The address comes
// from service(), which locks mutex_, so a caller must not hold that mutex.
HttpRequest BlueskyAccount::xrpcPost(const QString& method, const QByteArray& json, const QString& bearer) const
{
    HttpRequest request;
    request.method = "POST";
    request.url = (service() + u"/xrpc/"_s + method).toUtf8();
    if (!bearer.isEmpty())
        request.headers.append({QByteArray("Authorization"), "Bearer " + bearer.toUtf8()});
    if (!json.isNull()) {
        request.headers.append({QByteArray("Content-Type"), QByteArray("application/json")});
        request.body = json;
    }
    return request;
}

bool BlueskyAccount::takeSession(const Answer& answer)
{
    const std::optional<QJsonObject> session = answer.succeeded() ? jsonObject(answer) : std::nullopt;
    if (!session)
        return false;
    const QString access = session->value(u"accessJwt"_s).toString();
    const QString refreshToken = session->value(u"refreshJwt"_s).toString();
    const QString did = session->value(u"did"_s).toString();
    // Everything is checked before a member changes: an answer that lacks one of the tokens or a
    // DID leaves the session held so far as it was.
    if (access.isEmpty() || refreshToken.isEmpty() || !did.startsWith(u"did:"_s))
        return false;
    std::lock_guard lock(mutex_);
    accessJwt_ = access;
    refreshJwt_ = refreshToken;
    did_ = did;
    // An answer without a handle keeps the known one, for example the handle typed at sign-in.
    const QString handle = session->value(u"handle"_s).toString();
    if (!handle.isEmpty())
        handle_ = handle;
    return true;
}

// The handle, the password's shape and the service address are checked in turn before the single
// request, so a refusal here sends nothing and leaves the members unchanged.
bool BlueskyAccount::signIn(const QString& typedHandle, const QString& appPassword, const QString& typedService)
{
    setLastFailure({});
    const std::optional<QString> handle = handleFrom(typedHandle);
    if (!handle) {
        setLastFailure(
            QCoreApplication::translate("BlueskyAccount", "핸들이 올바르지 않습니다: %1").arg(typedHandle.trimmed()));
        return false;
    }
    if (!isAppPassword(appPassword.trimmed())) {
        setLastFailure(QCoreApplication::translate(
            "BlueskyAccount", "앱 비밀번호가 아닙니다 (xxxx-xxxx-xxxx-xxxx). 계정 비밀번호는 보내지 않습니다."));
        return false;
    }
    // A blank service falls back to the setting, and both then pass through serverOrigin, so a bad
    // address in the settings is refused like a typed one.
    const QString typed = typedService.trimmed().isEmpty() ? Settings::service(u"bluesky"_s) : typedService;
    const std::optional<QString> service = serverOrigin(typed);
    if (!service) {
        setLastFailure(serverAddressRefusal(typed));
        return false;
    }
    {
        // service_ has to be set before xrpcPost, which reads it for the address. The block ends
        // the lock first, since service() takes the same mutex and std::mutex cannot be locked
        // twice by one thread.
        std::lock_guard lock(mutex_);
        service_ = *service;
        handle_ = *handle;
    }
    const Answer answer =
        send(xrpcPost(u"com.atproto.server.createSession"_s,
                      compact({{u"identifier"_s, *handle}, {u"password"_s, appPassword.trimmed()}}), {}),
             false);
    // This covers a refusal by the service as well as a successful answer without a usable
    // session.
    if (!takeSession(answer)) {
        setLastFailure(serverMessage(answer));
        SystemLog::log(u"Bluesky: the session was not created: %1"_s.arg(answer.failure()));
        return false;
    }
    setVerified(true);
    return true;
}

// The strings are taken by value because the work outlives this call. The result goes to done
// through MainThread::post, not on the background thread.
void BlueskyAccount::signInInBackground(QString handle, QString appPassword, QString service,
                                        std::function<void(bool)> done)
{
    // The lambda holds this pointer, which keeps the account alive until the sign-in is over and
    // done has been called, even if its other owners let go.
    const std::shared_ptr<BlueskyAccount> self = std::static_pointer_cast<BlueskyAccount>(shared_from_this());
    runInBackground([self, handle, appPassword, service, done = std::move(done)]() mutable {
        const bool ok = self->signIn(handle, appPassword, service);
        if (done)
            MainThread::post([self, done, ok] { done(ok); });
    });
}

// The refresh token goes out as the bearer and there is no body. On failure the old tokens stay in
// the members, and it is post that then clears the verified flag.
bool BlueskyAccount::refresh()
{
    QString refreshToken;
    {
        std::lock_guard lock(mutex_);
        refreshToken = refreshJwt_;
    }
    const Answer answer = send(xrpcPost(u"com.atproto.server.refreshSession"_s, QByteArray(), refreshToken), true);
    if (!takeSession(answer)) {
        setLastFailure(serverMessage(answer));
        SystemLog::log(u"Bluesky: the session was not renewed: %1"_s.arg(answer.failure()));
        return false;
    }
    // The old refresh token is spent: the new pair must be kept before anything else.
    if (!saveUserTokens())
        SystemLog::log(u"Bluesky: the renewed session could not be stored."_s);
    // A failed store is logged but still counts as renewed: the new pair is in memory and the post
    // can go on with it.
    return true;
}

// Sends the record at most twice, the second time after an ExpiredToken answer and a successful
// renewal. When a renewal fails, verified is cleared, so later posts return at once until the user
// has signed in again.
bool BlueskyAccount::post(const std::optional<QString>& text)
{
    if (!verified() || !text)
        return false;
    setLastFailure({});
    // The DID and token are copied anew on each call, so that the second attempt carries the
    // renewed token and not the refused one.
    const auto createRecord = [this, &text] {
        QString did;
        QString access;
        {
            std::lock_guard lock(mutex_);
            did = did_;
            access = accessJwt_;
        }
        const QJsonObject body{{u"repo"_s, did},
                               {u"collection"_s, u"app.bsky.feed.post"_s},
                               {u"record"_s, postRecord(*text, QDateTime::currentDateTimeUtc())}};
        return send(xrpcPost(u"com.atproto.repo.createRecord"_s, compact(body), access), true);
    };
    // A token that has expired, or will within the margin, is renewed first: that saves the round
    // trip of a refused post. The service's own ExpiredToken still renews it (its clock counts).
    std::optional<qint64> expiry;
    {
        std::lock_guard lock(mutex_);
        expiry = expiryOf(accessJwt_);
    }
    // With a margin of 300 and the clock at 1000, an expiry of 1300 is renewed and one of 1301 is
    // not. A token without a readable expiry skips this step and relies on the service's answer.
    if (expiry && *expiry - QDateTime::currentSecsSinceEpoch() <= renewalMarginSeconds && !refresh()) {
        setVerified(false);
        return false;
    }
    Answer answer = createRecord();
    // An answer has to have arrived and be a refusal before its body is searched for the error
    // name; a request that got no answer is not repeated here.
    const std::optional<QJsonObject> refusal = answer.ok && !answer.succeeded() ? jsonObject(answer) : std::nullopt;
    if (refusal && refusal->value(u"error"_s).toString() == u"ExpiredToken"_s) {
        if (!refresh()) {
            setVerified(false);
            return false;
        }
        answer = createRecord();
    }
    const std::optional<QJsonObject> created = answer.succeeded() ? jsonObject(answer) : std::nullopt;
    if (!created || !created->value(u"uri"_s).toString().startsWith(u"at://"_s)) {
        setLastFailure(serverMessage(answer));
        SystemLog::log(u"Bluesky Error: %1"_s.arg(answer.failure()));
        return false;
    }
    return true;
}

// These member names are the stored format: loadUserTokens reads the same ones, so both have to
// change together.
QJsonObject BlueskyAccount::loginObject() const
{
    std::lock_guard lock(mutex_);
    return {{u"service"_s, service_},
            {u"did"_s, did_},
            {u"handle"_s, handle_},
            {u"accessJwt"_s, accessJwt_},
            {u"refreshJwt"_s, refreshJwt_}};
}

void BlueskyAccount::loadUserTokens()
{
    const std::optional<QString> stored = loadStoredText(storageKey);
    const QJsonObject login = stored ? QJsonDocument::fromJson(stored->toUtf8()).object() : QJsonObject();
    const std::optional<QString> service = serverOrigin(login.value(u"service"_s).toString());
    std::lock_guard lock(mutex_);
    // A login is usable with a valid service, a refresh token and a DID. Otherwise the members
    // keep their values and the account is unverified, which is also the end for missing or
    // unreadable JSON, since it gives an empty object.
    if (!service || login.value(u"refreshJwt"_s).toString().isEmpty()
        || !login.value(u"did"_s).toString().startsWith(u"did:"_s)) {
        setVerified(false);
        return;
    }
    service_ = *service;
    did_ = login.value(u"did"_s).toString();
    handle_ = login.value(u"handle"_s).toString();
    accessJwt_ = login.value(u"accessJwt"_s).toString();
    refreshJwt_ = login.value(u"refreshJwt"_s).toString();
    setVerified(true);
}

bool BlueskyAccount::saveUserTokens()
{
    // The check keeps a failed or unfinished sign-in out of the store. No lock is held here
    // because loginObject takes it.
    if (!verified())
        return false;
    return storeLogin(storageKey, QString::fromUtf8(compact(loginObject())));
}

// Ending the session at the service is attempted first, while the refresh token is still at hand.
// If that fails, the login is removed all the same, so the result can be true with lastFailure
// set.
bool BlueskyAccount::deleteUserTokens()
{
    setLastFailure({});
    QString refreshToken;
    {
        std::lock_guard lock(mutex_);
        refreshToken = refreshJwt_;
    }
    if (!refreshToken.isEmpty() && !service().isEmpty()) {
        const Answer answer = send(xrpcPost(u"com.atproto.server.deleteSession"_s, QByteArray(), refreshToken), false);
        if (!answer.succeeded()) {
            setLastFailure(serverMessage(answer));
            SystemLog::log(u"Bluesky: the session was not ended: %1"_s.arg(answer.failure()));
        }
    }
    const bool removed = removeStoredLogin(storageKey);
    // The tokens in memory are dropped once the stored login is gone; if the removal fails, the
    // account stays signed in and the logout can be repeated. Service, DID and handle are kept.
    if (removed) {
        std::lock_guard lock(mutex_);
        accessJwt_.clear();
        refreshJwt_.clear();
        setVerified(false);
    }
    return removed;
}

bool BlueskyAccount::statusFits(const QString& text) const
{
    return StatusLength::fits(text, SocialBluesky);
}
