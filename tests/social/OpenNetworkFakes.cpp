/*
 * Answers the HTTP requests of a Mastodon and a Bluesky client in tests, from handlers that the
 * two constructors register with a FakeHttpServer. On the Mastodon side an app registration leads
 * to an authorization code, the code to a token, and the token to posts or a revocation; on the
 * Bluesky side a session yields an access token for records and a refresh token for the next
 * session. Handlers and test accessors share each fake's state under its mutex_, and the accessors
 * hand out copies. Both refuse() methods lock that mutex themselves, so a handler must have let go
 * of it before calling them. FakeHold lets a test stall the authorization decision and the token
 * exchange until it releases them.
 */
#include "OpenNetworkFakes.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QTextBoundaryFinder>
#include <QUrlQuery>

#include "SocialFakes.h"

using namespace Qt::StringLiterals;

namespace {

// The server's page that asks the user to authorize the application: what it asks, and the
// Authorize button of a form that carries the request on. The page's script is the user, who
// presses the button when the server's decision step lets go.
FakeHttpAnswer authorizationPage(const QUrlQuery& query)
{
    QString fields;
    // The request's own parameters travel on as hidden fields, so the POST handler can rebuild the
    // same query. Both values go into one arg() call, which substitutes in a single pass: a "%2"
    // inside a name stays text instead of becoming a placeholder.
    for (const auto& [name, value] : query.queryItems(QUrl::FullyDecoded))
        fields +=
            u"<input type=\"hidden\" name=\"%1\" value=\"%2\">"_s.arg(name.toHtmlEscaped(), value.toHtmlEscaped());
    QString scopes;
    for (const QString& scope : query.queryItemValue(u"scope"_s, QUrl::FullyDecoded).split(u' ', Qt::SkipEmptyParts))
        scopes += u"<li>"_s + scope.toHtmlEscaped() + u"</li>"_s;
    FakeHttpAnswer answer;
    answer.contentType = "text/html; charset=utf-8";
    // The script's fetch stays pending for as long as the decision step is held. A 204 counts as
    // ok and clicks Authorize; a 503 does not, and the page stays as it is.
    answer.body =
        (u"<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>Mastodon</title><style>"
         u"body{font-family:sans-serif;font-size:13px;background:#191b22;color:#d9e1e8;margin:12px}"
         u"h2{font-size:16px;color:#fff;margin:0 0 8px}ul{padding-left:18px;margin:6px 0}"
         u"button{border:0;border-radius:4px;padding:7px 12px;font-size:13px;margin-right:6px}"
         u"#allow{background:#6364ff;color:#fff}#deny{background:#c6403f;color:#fff}</style></head><body>"
         u"<h2>Authorization required</h2><p><strong>Yolvi</strong> would like permission to access your account."
         u" It is a third-party application. If you do not trust it, then you should not authorize it.</p>"
         u"<p>Review permissions:</p><ul>"_s
         + scopes + u"</ul><form method=\"post\" action=\"/oauth/authorize\">"_s + fields
         + u"<button id=\"allow\" type=\"submit\">Authorize</button><button id=\"deny\" type=\"button\">Deny"
           u"</button></form><script>fetch('/oauth/authorize/decision').then(function (answer) {"
           u" if (answer.ok) document.getElementById('allow').click(); });</script></body></html>"_s)
            .toUtf8();
    return answer;
}

// Counts user-perceived characters, not UTF-16 units. The finder starts at 0 and each boundary it
// returns ends one cluster, until it returns -1. For "a" followed by an emoji stored as a
// surrogate pair the boundaries are 1 and 3, so the count is 2 where size() gives 3. Empty text
// gives 0.
int graphemeCount(const QString& text)
{
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    int count = 0;
    while (finder.toNextBoundary() > 0)
        ++count;
    return count;
}

// Gives an empty string when the header is missing or has another scheme, so callers must treat
// empty as "no token". The 7 skipped bytes are "Bearer " with its space.
QString bearerOf(const FakeHttpRequest& request)
{
    const QByteArray header = request.header("Authorization");
    return header.startsWith("Bearer ") ? QString::fromUtf8(header.mid(7)) : QString();
}

} // namespace

// ---- holds ----------------------------------------------------------------------------------

void FakeHold::hold()
{
    std::lock_guard lock(mutex_);
    // Once end() has run, a hold no longer takes effect, so a late hold() cannot stall a request
    // during teardown.
    held_ = !ended_;
}

void FakeHold::release()
{
    std::lock_guard lock(mutex_);
    held_ = false;
    changed_.notify_all();
}

// True only while a thread is blocked in pass(). A pass that goes straight through raises and
// lowers the count without giving up the mutex, so it is not seen here.
bool FakeHold::waiting() const
{
    std::lock_guard lock(mutex_);
    return waiting_ > 0;
}

// Returns true when the way is open or is opened in time, false after end() or when a minute goes
// by while still held. The time limit keeps a forgotten release() from blocking the calling thread
// for good.
bool FakeHold::pass()
{
    std::unique_lock lock(mutex_);
    ++waiting_;
    // The predicate is tested before the first wait, so an open hold costs no time, and again at
    // each wake-up, so a spurious one does not let the request through.
    const bool released = changed_.wait_for(lock, std::chrono::minutes(1), [this] { return !held_ || ended_; });
    --waiting_;
    return released && !ended_;
}

// Final, unlike release(): every blocked pass() returns false, and so does every later one.
void FakeHold::end()
{
    std::lock_guard lock(mutex_);
    ended_ = true;
    held_ = false;
    changed_.notify_all();
}

// ---- Mastodon -------------------------------------------------------------------------------

FakeMastodon::~FakeMastodon()
{
    // Both holds end first, so that handlers blocked in pass() return. Taking the mutex afterwards
    // waits for a handler that is inside its locked section, before the members go away.
    decision_->end();
    exchange_->end();
    std::lock_guard lock(mutex_);
}

// The handlers capture this, so the fake has to outlive the requests that the server passes to
// them.
FakeMastodon::FakeMastodon(FakeHttpServer& server)
    : server_(server)
{
    server.onRequest("POST", "/api/v1/apps", [this](const FakeHttpRequest& request) {
        const QMap<QString, QString> form = formMap(request.body);
        const QStringList scopes = form.value(u"scopes"_s).split(u' ', Qt::SkipEmptyParts);
        if (form.value(u"client_name"_s).isEmpty() || form.value(u"redirect_uris"_s).isEmpty()
            || !scopes.contains(u"write:statuses"_s))
            return refuse(u"app"_s, 422, "Validation failed: Redirect URI must be an absolute URI.");
        std::lock_guard lock(mutex_);
        // One counter numbers apps, codes and tokens alike, so a number is not used twice across
        // them. A first run through the flow gives client-1 with secret-1, then code-2, then
        // mastodon-token-3.
        const QString id = u"client-%1"_s.arg(++serial_);
        const QString secret = u"secret-%1"_s.arg(serial_);
        apps_.insert(id, {secret, form.value(u"redirect_uris"_s), scopes});
        return jsonAnswer({{u"id"_s, QString::number(serial_)},
                           {u"name"_s, form.value(u"client_name"_s)},
                           {u"client_id"_s, id},
                           {u"client_secret"_s, secret},
                           {u"redirect_uri"_s, form.value(u"redirect_uris"_s)}});
    });
    server.onRequest("GET", "/api/v2/instance", [this](const FakeHttpRequest&) {
        std::lock_guard lock(mutex_);
        // These are the limits that the post handler enforces, so a client that reads them here
        // and counts the same way agrees with it after setLimits() too.
        return jsonAnswer({{u"domain"_s, u"mastodon.test"_s},
                           {u"configuration"_s,
                            QJsonObject{{u"statuses"_s,
                                         QJsonObject{{u"max_characters"_s, maxCharacters_},
                                                     {u"characters_reserved_per_url"_s, perUrl_}}}}}});
    });
    server.onRequest("GET", "/oauth/authorize", [this](const FakeHttpRequest& request) {
        // The lock covers only the check, in a block of its own, because refuse() takes the mutex
        // again.
        const QUrlQuery query(QString::fromLatin1(request.query));
        {
            std::lock_guard lock(mutex_);
            if (authorizable(query))
                return authorizationPage(query);
        }
        return refuse(u"authorize"_s, 400, "The request is missing a required parameter.");
    });
    // Captures the hold itself rather than this, so a request stalled here does not reach into the
    // fake when it wakes up.
    server.onRequest("GET", "/oauth/authorize/decision", [decision = decision_](const FakeHttpRequest&) {
        FakeHttpAnswer answer;
        answer.status = decision->pass() ? 204 : 503;
        return answer;
    });
    // The Authorize button: the form's fields are those of the page's address.
    server.onRequest("POST", "/oauth/authorize", [this](const FakeHttpRequest& request) {
        QUrlQuery query;
        const QMap<QString, QString> form = formMap(request.body);
        // addQueryItem() reads percent sequences as encoded text, so a literal percent sign has to
        // be encoded first. A value "a%20b" becomes "a%2520b" and decodes back to "a%20b"; without
        // the replacement it would come out as "a b".
        for (auto it = form.begin(); it != form.end(); ++it)
            query.addQueryItem(it.key(), QString(it.value()).replace(u'%', u"%25"_s));
        QUrl address(server_.baseUrl() + u"/oauth/authorize"_s);
        address.setQuery(query);
        // Called without the mutex, since allow() locks it. It runs the full check again, because
        // the posted fields need not be those of a page shown before.
        const auto code = allow(address);
        if (!code)
            return refuse(u"authorize"_s, 400, "The request is missing a required parameter.");
        // The server shows the code on its own page, as with every out-of-band application.
        FakeHttpAnswer answer;
        answer.status = 302;
        answer.headers.append({QByteArray("Location"), nativePage(*code).toUtf8()});
        return answer;
    });
    // Echoes the code from its own address without looking it up. Whether the code is good is
    // decided at the token exchange.
    server.onRequest("GET", "/oauth/authorize/native", [](const FakeHttpRequest& request) {
        const QString code = QUrlQuery(QString::fromLatin1(request.query)).queryItemValue(u"code"_s);
        FakeHttpAnswer answer;
        answer.contentType = "text/html; charset=utf-8";
        answer.body = (u"<html><body><h3>Authorization code</h3><p>Copy this code and paste it in the application."
                       u"</p><input class=\"oauth-code\" readonly type=\"text\" value=\""_s
                       + code.toHtmlEscaped() + u"\"></body></html>"_s)
                          .toUtf8();
        return answer;
    });
    server.onRequest("POST", "/oauth/token", [this, exchange = exchange_](const FakeHttpRequest& request) {
        // The exchange waits before any lock is taken, so the other handlers and the accessors
        // keep working meanwhile. A hold that ended or timed out answers 503 before any state is
        // read, and the code stays unspent.
        if (!exchange->pass())
            return cannedAnswer(503, "{}");
        const QMap<QString, QString> form = formMap(request.body);
        std::unique_lock lock(mutex_);
        const QString clientId = form.value(u"client_id"_s);
        if (!apps_.contains(clientId) || apps_.value(clientId).secret != form.value(u"client_secret"_s)) {
            lock.unlock();
            return refuse(u"client"_s, 401, "Client authentication failed due to unknown client.");
        }
        // A code is bound to the client that asked for it, so another registered client cannot
        // redeem it. Refusals for client, code or redirect leave the code usable; only an exchange
        // that gets as far as the verifier spends it.
        const QString code = form.value(u"code"_s);
        if (form.value(u"grant_type"_s) != u"authorization_code"_s || !codes_.contains(code)
            || codes_.value(code).clientId != clientId) {
            lock.unlock();
            return refuse(u"code"_s, 400, "The provided authorization grant is invalid.");
        }
        if (form.value(u"redirect_uri"_s) != apps_.value(clientId).redirect) {
            lock.unlock();
            return refuse(u"redirect"_s, 400, "The redirect uri included is not valid.");
        }
        // RFC 7636: BASE64URL(SHA256(verifier)) must be the challenge of the authorization.
        const QByteArray verifier = form.value(u"code_verifier"_s).toLatin1();
        const QByteArray computed = QCryptographicHash::hash(verifier, QCryptographicHash::Sha256)
                                        .toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals);
        const Grant grant = codes_.take(code); // a code is good for one exchange, right or wrong
        // The length is checked apart from the hash, because a verifier outside the 43 to 128
        // characters of RFC 7636 could still hash to the right challenge.
        if (verifier.size() < 43 || verifier.size() > 128 || QString::fromLatin1(computed) != grant.challenge) {
            lock.unlock();
            return refuse(u"verifier"_s, 400, "The provided authorization grant is invalid.");
        }
        const QString token = u"mastodon-token-%1"_s.arg(++serial_);
        tokens_.insert(token, clientId);
        // The scope reported is the app's whole registered list, not the possibly smaller set
        // asked for at authorization, which the grant does not keep.
        return jsonAnswer({{u"access_token"_s, token},
                           {u"token_type"_s, u"Bearer"_s},
                           {u"scope"_s, apps_.value(clientId).scopes.join(u' ')},
                           {u"created_at"_s, 1766124000}});
    });
    server.onRequest("GET", "/api/v1/accounts/verify_credentials", [this](const FakeHttpRequest& request) {
        if (!bearer(request))
            return refuse(u"token"_s, 401, "The access token is invalid");
        return jsonAnswer({{u"id"_s, u"109876543210"_s}, {u"username"_s, u"yolvi"_s}, {u"acct"_s, u"yolvi"_s}});
    });
    server.onRequest("POST", "/api/v1/statuses", [this](const FakeHttpRequest& request) {
        {
            std::lock_guard lock(mutex_);
            // Counted before the token check, so refused posts, repeats and posts whose answer is
            // dropped are all included.
            ++postRequests_;
        }
        if (!bearer(request))
            return refuse(u"token"_s, 401, "The access token is invalid");
        const QMap<QString, QString> form = formMap(request.body);
        const QString text = form.value(u"status"_s);
        const QString key = QString::fromUtf8(request.header("Idempotency-Key"));
        std::unique_lock lock(mutex_);
        // A known idempotency key gives the index of the status it made earlier. The repeat then
        // skips the length check, stores nothing and gets the same id. A post without a key makes
        // a new status each time.
        int index = keys_.value(key, -1);
        if (key.isEmpty() || index < 0) {
            // The server's own count: every address as the reserved length, grapheme clusters.
            static const QRegularExpression address(u"https?://\\S+"_s);
            QString countable = text;
            // An address runs to the next white space and counts as perUrl_ characters whatever
            // its real length. With perUrl_ at 23, "See " and a 60-character address count as 4 +
            // 23 = 27.
            countable.replace(address, QString(perUrl_, u'x'));
            if (graphemeCount(countable) > maxCharacters_) {
                lock.unlock();
                return refuse(u"length"_s, 422, "Validation failed: Text character limit of 500 exceeded");
            }
            statuses_.append({text, key});
            index = int(statuses_.size()) - 1;
            // An empty key is not remembered, as it identifies no post.
            if (!key.isEmpty())
                keys_.insert(key, index);
        }
        // The connection is cut after the status has been stored, so the client cannot tell
        // whether its post arrived. A retry with the same key finds the stored status; one without
        // a key adds a second.
        if (drops_ > 0) {
            --drops_;
            FakeHttpAnswer dropped;
            dropped.hangUp = true;
            return dropped;
        }
        // Ids follow from the position in statuses_, where entries are only appended: the first
        // status is 1000, the next 1001.
        return jsonAnswer(
            {{u"id"_s, QString::number(1000 + index)}, {u"content"_s, u"<p>"_s + text.toHtmlEscaped() + u"</p>"_s}});
    });
    server.onRequest("POST", "/oauth/revoke", [this](const FakeHttpRequest& request) {
        const QMap<QString, QString> form = formMap(request.body);
        std::unique_lock lock(mutex_);
        const QString clientId = form.value(u"client_id"_s);
        if (!apps_.contains(clientId) || apps_.value(clientId).secret != form.value(u"client_secret"_s)) {
            lock.unlock();
            return refuse(u"client"_s, 403, "You are not authorized to revoke this token");
        }
        const QString token = form.value(u"token"_s);
        // A token that is unknown or belongs to another client changes nothing, yet gets the same
        // empty object as a successful revocation.
        if (tokens_.value(token) == clientId) {
            tokens_.remove(token);
            revoked_.append(token);
        }
        return jsonAnswer(QJsonObject());
    });
}

// Reads apps_ without locking, so the caller must hold mutex_. The redirect must match the
// registered one exactly, and at least one scope must be asked for, each of them registered.
bool FakeMastodon::authorizable(const QUrlQuery& query) const
{
    const auto item = [&](const QString& name) { return query.queryItemValue(name, QUrl::FullyDecoded); };
    const QString clientId = item(u"client_id"_s);
    // An unknown client gives a default App here; the contains() test below is what turns it down.
    const App app = apps_.value(clientId);
    const QStringList asked = item(u"scope"_s).split(u' ', Qt::SkipEmptyParts);
    bool scopesKnown = !asked.isEmpty();
    for (const QString& scope : asked)
        scopesKnown = scopesKnown && app.scopes.contains(scope);
    // A SHA-256 hash has 32 bytes, which unpadded base64url writes as 43 characters, so a
    // challenge of another length cannot be one.
    return item(u"response_type"_s) == u"code"_s && apps_.contains(clientId) && item(u"redirect_uri"_s) == app.redirect
        && scopesKnown && item(u"code_challenge_method"_s) == u"S256"_s && item(u"code_challenge"_s).size() == 43;
}

// Does what pressing Authorize does, from the address alone and without passing the decision hold.
// The new code is stored with its client and challenge, which the token exchange compares later.
std::optional<QString> FakeMastodon::allow(const QUrl& authorizeAddress)
{
    const QUrlQuery query(authorizeAddress);
    std::unique_lock lock(mutex_);
    if (!authorizable(query)) {
        refusals_.append(u"authorize"_s);
        return std::nullopt;
    }
    const QString code = u"code-%1"_s.arg(++serial_);
    codes_.insert(code,
                  {query.queryItemValue(u"client_id"_s, QUrl::FullyDecoded),
                   query.queryItemValue(u"code_challenge"_s, QUrl::FullyDecoded)});
    return code;
}

QString FakeMastodon::nativePage(const QString& code) const
{
    // The code goes in unencoded, which suits the "code-N" form that allow() makes.
    return server_.baseUrl() + u"/oauth/authorize/native?code="_s + code;
}

// Locks mutex_ itself, so callers must not hold it. A missing header and an unknown or revoked
// token all give nullopt.
std::optional<QString> FakeMastodon::bearer(const FakeHttpRequest& request) const
{
    const QString token = bearerOf(request);
    std::lock_guard lock(mutex_);
    if (token.isEmpty() || !tokens_.contains(token))
        return std::nullopt;
    return token;
}

// Notes the short reason for refusals() and sends the client only the error text. Must be called
// without mutex_ held.
FakeHttpAnswer FakeMastodon::refuse(const QString& reason, int status, const QByteArray& error)
{
    std::lock_guard lock(mutex_);
    refusals_.append(reason);
    return jsonAnswer({{u"error"_s, QString::fromUtf8(error)}}, status);
}

QList<FakeMastodon::Status> FakeMastodon::statuses() const
{
    std::lock_guard lock(mutex_);
    return statuses_;
}

QStringList FakeMastodon::refusals() const
{
    std::lock_guard lock(mutex_);
    return refusals_;
}

int FakeMastodon::registrations() const
{
    std::lock_guard lock(mutex_);
    // Apps are never removed and each registration gets a new id, so the size is the number of
    // successful registrations.
    return int(apps_.size());
}

int FakeMastodon::postRequests() const
{
    std::lock_guard lock(mutex_);
    return postRequests_;
}

QStringList FakeMastodon::liveTokens() const
{
    std::lock_guard lock(mutex_);
    return tokens_.keys();
}

QStringList FakeMastodon::revokedTokens() const
{
    std::lock_guard lock(mutex_);
    return revoked_;
}

// Sets the number of answers still to drop rather than adding to it; 0 stops the dropping. Posts
// refused for their token or length do not use any up.
void FakeMastodon::dropPostAnswers(int count)
{
    std::lock_guard lock(mutex_);
    drops_ = count;
}

// Takes effect for the next request; statuses already stored are not checked again.
void FakeMastodon::setLimits(int maxCharacters, int charactersPerUrl)
{
    std::lock_guard lock(mutex_);
    maxCharacters_ = maxCharacters;
    perUrl_ = charactersPerUrl;
}

// ---- Bluesky --------------------------------------------------------------------------------

FakeBluesky::FakeBluesky(FakeHttpServer& server)
{
    server.onRequest("POST", "/xrpc/com.atproto.server.createSession", [this](const FakeHttpRequest& request) {
        // A body that is not valid JSON gives an empty object, which then fails the identifier
        // check.
        const QJsonObject body = QJsonDocument::fromJson(request.body).object();
        if (!request.header("Content-Type").startsWith("application/json"))
            return refuse(u"content type"_s, 400, u"InvalidRequest"_s, u"Wrong content type"_s);
        if (body.value(u"identifier"_s).toString() != handle || body.value(u"password"_s).toString() != appPassword)
            return refuse(u"password"_s, 401, u"AuthenticationRequired"_s, u"Invalid identifier or password"_s);
        // newSession() expects the mutex to be held, so the lock lasts until the answer is built.
        std::lock_guard lock(mutex_);
        ++sessions_;
        return newSession();
    });
    server.onRequest("POST", "/xrpc/com.atproto.server.refreshSession", [this](const FakeHttpRequest& request) {
        const QString token = bearerOf(request);
        std::unique_lock lock(mutex_);
        // The empty test matters because refresh_ is itself empty before the first session and
        // after a deletion; a request without a token would otherwise match it.
        if (token.isEmpty() || token != refresh_) {
            lock.unlock();
            return refuse(u"refresh"_s, 400, u"ExpiredToken"_s, u"Token has been revoked"_s);
        }
        // Refresh tokens rotate: this one is spent.
        spent_.append(refresh_);
        ++refreshes_;
        return newSession();
    });
    server.onRequest("POST", "/xrpc/com.atproto.server.deleteSession", [this](const FakeHttpRequest& request) {
        const QString token = bearerOf(request);
        std::unique_lock lock(mutex_);
        if (token.isEmpty() || token != refresh_) {
            lock.unlock();
            return refuse(u"delete"_s, 400, u"InvalidToken"_s, u"Token could not be verified"_s);
        }
        // The access tokens are dropped without being marked as expired, so a later post with one
        // is refused as InvalidToken, which a refresh would not cure.
        spent_.append(refresh_);
        refresh_.clear();
        access_.clear();
        FakeHttpAnswer answer;
        answer.contentType = "application/json";
        return answer;
    });
    server.onRequest("POST", "/xrpc/com.atproto.repo.createRecord", [this](const FakeHttpRequest& request) {
        const QString token = bearerOf(request);
        {
            std::lock_guard lock(mutex_);
            // A token expires either by expireAccessTokens() or by the clock, and the second of
            // its expiry already counts as past: with a lifetime of 0 it is expired on first use.
            // This test precedes the unknown-token one because tokens in expired_ are no longer in
            // access_.
            if (expired_.contains(token)
                || (access_.contains(token) && access_.value(token) <= QDateTime::currentSecsSinceEpoch())) {
                // Appended directly, since refuse() would lock the mutex already held here.
                refusals_.append(u"expired"_s);
                return jsonAnswer({{u"error"_s, u"ExpiredToken"_s}, {u"message"_s, u"Token has expired"_s}}, 400);
            }
            if (!access_.contains(token)) {
                refusals_.append(u"token"_s);
                return jsonAnswer({{u"error"_s, u"InvalidToken"_s}, {u"message"_s, u"Bad token"_s}}, 401);
            }
        }
        const QJsonObject body = QJsonDocument::fromJson(request.body).object();
        const QJsonObject record = body.value(u"record"_s).toObject();
        // Locks through refuse(), so the checks that use it run with the mutex free.
        const auto invalid = [this](const QString& why) {
            return refuse(u"record: "_s + why, 400, u"InvalidRequest"_s,
                          u"Invalid app.bsky.feed.post record: "_s + why);
        };
        if (body.value(u"repo"_s).toString() != did || body.value(u"collection"_s).toString() != u"app.bsky.feed.post"_s
            || record.value(u"$type"_s).toString() != u"app.bsky.feed.post"_s)
            return invalid(u"repo or type"_s);
        const QString text = record.value(u"text"_s).toString();
        const QByteArray bytes = text.toUtf8();
        // The two limits are independent. A family emoji joined from four people is one grapheme
        // but 25 bytes in UTF-8, so 121 of them pass the first limit and fail the second with 3025
        // bytes.
        if (graphemeCount(text) > 300 || bytes.size() > 3000)
            return invalid(u"Record/text must not be longer than 300 graphemes"_s);
        const QDateTime createdAt = QDateTime::fromString(record.value(u"createdAt"_s).toString(), Qt::ISODateWithMs);
        // A time with neither "Z" nor an offset parses as local time, so this refuses timestamps
        // that do not say which zone they mean.
        if (!createdAt.isValid() || createdAt.timeSpec() == Qt::LocalTime)
            return invalid(u"createdAt"_s);
        for (const QJsonValue& value : record.value(u"facets"_s).toArray()) {
            const QJsonObject facet = value.toObject();
            const QJsonObject index = facet.value(u"index"_s).toObject();
            // Facet positions count UTF-8 bytes, with the end exclusive. In "é #tag" the tag spans
            // bytes 3 to 7, although it starts at index 2 of the QString. A missing or non-integer
            // position becomes -1 and is refused below.
            const qint64 start = index.value(u"byteStart"_s).toInteger(-1);
            const qint64 end = index.value(u"byteEnd"_s).toInteger(-1);
            const QJsonObject feature = facet.value(u"features"_s).toArray().first().toObject();
            const QString type = feature.value(u"$type"_s).toString();
            const QString slice = QString::fromUtf8(bytes.mid(start, end - start));
            // The text covered by a link must be the full target address, so a shortened display
            // text is refused.
            const bool link = type == u"app.bsky.richtext.facet#link"_s && slice == feature.value(u"uri"_s).toString();
            // The feature holds the tag without its "#" while the text shows it, hence 65
            // graphemes: 64 for the tag and one for the sign.
            const bool tag = type == u"app.bsky.richtext.facet#tag"_s
                && slice == u'#' + feature.value(u"tag"_s).toString() && graphemeCount(slice) <= 65;
            if (start < 0 || end <= start || end > bytes.size() || !(link || tag))
                return invalid(u"facet"_s);
        }
        // Locked only now that the checks are done, as each of them may end in refuse(). The
        // number in the uri and cid is the size after appending, so the first record ends in 1.
        std::lock_guard lock(mutex_);
        records_.append(record);
        return jsonAnswer({{u"uri"_s, u"at://%1/app.bsky.feed.post/3k%2"_s.arg(did).arg(records_.size())},
                           {u"cid"_s, u"bafyreifake%1"_s.arg(records_.size())}});
    });
}

// The caller must hold mutex_, as this changes serial_, refresh_ and access_ without locking.
FakeHttpAnswer FakeBluesky::newSession()
{
    // An access token as the service makes it: a JWT whose payload names its subject and expiry.
    const qint64 now = QDateTime::currentSecsSinceEpoch();
    const auto part = [](const QJsonObject& object) {
        return QJsonDocument(object)
            .toJson(QJsonDocument::Compact)
            .toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals);
    };
    const QByteArray header = part({{u"typ"_s, u"at+jwt"_s}, {u"alg"_s, u"ES256K"_s}});
    // The serial number in the payload keeps two tokens made within the same second apart; with
    // equal payloads they would be the same key in access_.
    const QByteArray payload = part({{u"scope"_s, u"com.atproto.access"_s},
                                     {u"sub"_s, did},
                                     {u"iat"_s, now},
                                     {u"exp"_s, now + accessLifetime_},
                                     {u"jti"_s, u"access-%1"_s.arg(++serial_)}});
    // The signature part is a fixed text. createRecord recognizes a token by finding the whole
    // string in access_, not by verifying it.
    const QString access = QString::fromLatin1(
        header + '.' + payload + '.'
        + QByteArray("fake-signature").toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
    // Only one refresh token is live at a time, so a new session puts an end to the previous one.
    // Access tokens made earlier stay valid until they expire.
    refresh_ = u"refresh-jwt-%1"_s.arg(serial_);
    access_.insert(access, now + accessLifetime_);
    return jsonAnswer({{u"accessJwt"_s, access},
                       {u"refreshJwt"_s, refresh_},
                       {u"handle"_s, handle},
                       {u"did"_s, did},
                       {u"active"_s, true}});
}

// Must be called without mutex_ held. The reason is kept for the test alone; the client sees the
// error and the message.
FakeHttpAnswer FakeBluesky::refuse(const QString& reason, int status, const QString& error, const QString& message)
{
    std::lock_guard lock(mutex_);
    refusals_.append(reason);
    return jsonAnswer({{u"error"_s, error}, {u"message"_s, message}}, status);
}

QList<QJsonObject> FakeBluesky::records() const
{
    std::lock_guard lock(mutex_);
    return records_;
}

QStringList FakeBluesky::refusals() const
{
    std::lock_guard lock(mutex_);
    return refusals_;
}

int FakeBluesky::sessionsCreated() const
{
    std::lock_guard lock(mutex_);
    // Counts password logins only; sessions renewed by a refresh token are in refreshes().
    return sessions_;
}

int FakeBluesky::refreshes() const
{
    std::lock_guard lock(mutex_);
    return refreshes_;
}

// Moves the tokens to expired_ rather than just forgetting them, so that the next post gets
// ExpiredToken and not InvalidToken. The refresh token stays live, which lets a client recover by
// refreshing.
void FakeBluesky::expireAccessTokens()
{
    std::lock_guard lock(mutex_);
    for (auto it = access_.begin(); it != access_.end(); ++it)
        expired_.insert(it.key());
    access_.clear();
}

// Applies to tokens made from now on; those already handed out keep the expiry stored with them.
void FakeBluesky::setAccessLifetime(int seconds)
{
    std::lock_guard lock(mutex_);
    accessLifetime_ = seconds;
}

// Empty before the first session and after a deletion.
QString FakeBluesky::liveRefreshToken() const
{
    std::lock_guard lock(mutex_);
    return refresh_;
}

// Holds the tokens used up by a refresh or a deletion, in that order of use. One replaced by a new
// login is not among them.
QStringList FakeBluesky::spentRefreshTokens() const
{
    std::lock_guard lock(mutex_);
    return spent_;
}
