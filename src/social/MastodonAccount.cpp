/*
 * Signs in to a Mastodon server of the user's choice, learns its limits for a status, and posts
 * texts to it. setServer comes first; requestToken then registers the application and gives the
 * authorization address, codeFromPage takes the code from the server's own page, and accessToken
 * exchanges it and checks the token. The client's id and secret, the verifier and the state link
 * these steps through members under mutex_, which is released before a request is sent. post and
 * saveUserTokens need the verified flag that accessToken or loadUserTokens sets.
 */
#include "social/MastodonAccount.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QUrlQuery>

#include "platform/PercentEncoding.h"
#include "platform/SystemLog.h"
#include "social/StatusLength.h"

using namespace Qt::StringLiterals;

// The same text goes into the registration, the authorization address and the code exchange, so
// the three agree. read:accounts serves the check of the token in accessToken, write:statuses
// serves post.
const QString MastodonAccount::scopes = u"read:accounts write:statuses"_s;
// With this redirect the server shows the code on a page of its own instead of sending the browser
// to an application; codeFromPage recognises that page by its path.
const QString MastodonAccount::outOfBandRedirect = u"urn:ietf:wg:oauth:2.0:oob"_s;

namespace {

const QString storageKey = u"mastodon"_s;

// An authorization code or token as servers make them: URL-safe characters, of a sane length.
bool isPlainCode(const QString& code)
{
    if (code.isEmpty() || code.size() > 512)
        return false;
    for (QChar c : code) {
        // The test below 0x80 keeps isLetterOrNumber to ASCII, as it is also true for letters such
        // as "é". What passes can go into a header or a form without surprises.
        if (!(c.isLetterOrNumber() && c.unicode() < 0x80) && c != u'-' && c != u'_' && c != u'.' && c != u'~')
            return false;
    }
    return true;
}

// Base64 with "-" and "_" and without the closing "=", as PKCE asks for its challenge. 32 bytes
// give 43 characters and 16 bytes give 22, and none of them needs encoding in an address.
QString base64Url(const QByteArray& bytes)
{
    return QString::fromLatin1(bytes.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
}

} // namespace

std::shared_ptr<MastodonAccount> MastodonAccount::init()
{
    auto account = std::make_shared<MastodonAccount>(Tag{});
    account->setSocial(SocialMastodon);
    account->loadUserTokens();
    return account;
}

QString MastodonAccount::server() const
{
    std::lock_guard lock(mutex_);
    return server_;
}

// An address that serverOrigin refuses changes nothing but lastFailure.
bool MastodonAccount::setServer(const QString& typed)
{
    const std::optional<QString> origin = serverOrigin(typed);
    if (!origin) {
        setLastFailure(serverAddressRefusal(typed));
        return false;
    }
    std::lock_guard lock(mutex_);
    // Origins are compared, not the typed text, so entering the present server once more keeps its
    // login and token.
    if (*origin != server_) {
        // Another server: nothing of the old login or sign-in applies to it.
        clientId_.clear();
        clientSecret_.clear();
        token_.reset();
        setVerified(false);
    }
    server_ = *origin;
    return true;
}

// Address and token are read under one lock, so they belong to the same server. The caller must
// not hold mutex_.
HttpRequest MastodonAccount::formPost(const QString& path, const QList<QPair<QString, QString>>& fields,
                                      bool withToken) const
{
    HttpRequest request;
    request.method = "POST";
    {
        std::lock_guard lock(mutex_);
        request.url = (server_ + path).toUtf8();
        if (withToken)
            request.headers.append({QByteArray("Authorization"), "Bearer " + token_.value_or(QString()).toUtf8()});
    }
    request.headers.append({QByteArray("Content-Type"), QByteArray("application/x-www-form-urlencoded")});
    request.body = formBody(fields);
    return request;
}

// Registers the application anew on each call and returns the address for the user's browser.
// Nothing of the sign-in is kept until the registration has succeeded, so a failed call leaves the
// values of an earlier one in place.
std::optional<QString> MastodonAccount::requestToken()
{
    if (server().isEmpty()) {
        setLastFailure(QCoreApplication::translate("MastodonAccount", "Mastodon 서버의 주소가 정해지지 않았습니다."));
        return std::nullopt;
    }
    setLastFailure({});
    const Answer registered = send(formPost(u"/api/v1/apps"_s,
                                            {{u"client_name"_s, u"Yolvi"_s},
                                             {u"redirect_uris"_s, outOfBandRedirect},
                                             {u"scopes"_s, scopes},
                                             {u"website"_s, u"https://yolvi.net"_s}},
                                            false),
                                   true);
    const std::optional<QJsonObject> app = registered.succeeded() ? jsonObject(registered) : std::nullopt;
    const QString clientId = app ? app->value(u"client_id"_s).toString() : QString();
    const QString clientSecret = app ? app->value(u"client_secret"_s).toString() : QString();
    // Both values are needed later for the exchange and the revocation, so a successful answer
    // that lacks one counts as a failure too.
    if (clientId.isEmpty() || clientSecret.isEmpty()) {
        setLastFailure(serverMessage(registered));
        SystemLog::log(u"Mastodon: the application was not registered: %1"_s.arg(registered.failure()));
        return std::nullopt;
    }
    // Called before the lock below, since it takes mutex_ itself. Its outcome is not checked:
    // without limits from the server the sign-in goes on with the defaults.
    readLimits();

    // The verifier stays here and its SHA-256 hash goes into the address. accessToken later sends
    // the verifier itself, by which the server sees that the code is redeemed by the program that
    // asked for it.
    const QString verifier = base64Url(randomBytes(32));
    const QString state = base64Url(randomBytes(16));
    const QString challenge = base64Url(QCryptographicHash::hash(verifier.toLatin1(), QCryptographicHash::Sha256));
    // The four values change together under one lock, so the other methods never see the verifier
    // of one sign-in with the state of another.
    std::lock_guard lock(mutex_);
    clientId_ = clientId;
    clientSecret_ = clientSecret;
    verifier_ = verifier;
    state_ = state;
    return server_ + u"/oauth/authorize?response_type=code&client_id="_s
        + PercentEncoding::encodeComponentAndDots(clientId) + u"&redirect_uri="_s
        + PercentEncoding::encodeComponentAndDots(outOfBandRedirect) + u"&scope="_s
        + PercentEncoding::encodeComponentAndDots(scopes) + u"&code_challenge="_s + challenge
        + u"&code_challenge_method=S256&state="_s + state;
}

void MastodonAccount::readLimits()
{
    HttpRequest request;
    request.url = (server() + u"/api/v2/instance"_s).toUtf8();
    const Answer answer = send(request, true, false);
    const std::optional<QJsonObject> instance = answer.succeeded() ? jsonObject(answer) : std::nullopt;
    const QJsonObject statuses =
        instance ? instance->value(u"configuration"_s).toObject().value(u"statuses"_s).toObject() : QJsonObject();
    // A failed request or a missing member ends as 0 here, which statusLimit and statusLength read
    // as "use the default". A limit of 5000 is kept, one of 200000 becomes 0.
    const int maxCharacters = statuses.value(u"max_characters"_s).toInt();
    const int perLink = statuses.value(u"characters_reserved_per_url"_s).toInt();
    std::lock_guard lock(mutex_);
    // Only sane figures: a server cannot make a status limitless or an address free.
    maxCharacters_ = maxCharacters > 0 && maxCharacters <= 100000 ? maxCharacters : 0;
    charactersPerLink_ = perLink > 0 && perLink <= 1000 ? perLink : 0;
}

// Returns the code when the browser shows this server's code page, and none for other addresses,
// so it can be asked about pages on the way there.
std::optional<QString> MastodonAccount::codeFromPage(const QUrl& address) const
{
    QString server;
    QString state;
    {
        std::lock_guard lock(mutex_);
        server = server_;
        state = state_;
    }
    // An empty state means that no sign-in is open: none was started, or accessToken has already
    // used it up.
    if (state.isEmpty() || !sameOrigin(address, QUrl(server)) || address.path() != u"/oauth/authorize/native"_s)
        return std::nullopt;
    const QUrlQuery query(address);
    if (query.hasQueryItem(u"state"_s) && query.queryItemValue(u"state"_s, QUrl::FullyDecoded) != state)
        return std::nullopt;
    const QString code = query.queryItemValue(u"code"_s, QUrl::FullyDecoded);
    // A missing code reads as an empty text, which isPlainCode refuses, so the result is then
    // none.
    return isPlainCode(code) ? std::optional(code) : std::nullopt;
}

// Works in two requests: the code is exchanged for a token, then the token is tried on the user's
// own account. The flag is set after the second one, so a token that the server issues but does
// not accept never counts as signed in.
bool MastodonAccount::accessToken(const std::optional<QString>& code)
{
    QString clientId;
    QString clientSecret;
    QString verifier;
    {
        std::lock_guard lock(mutex_);
        clientId = clientId_;
        clientSecret = clientSecret_;
        verifier = verifier_;
    }
    // An empty verifier means that there is no open sign-in to match the code. The code may have
    // been copied by hand, so spaces around it are allowed, and the trimmed text is also what is
    // sent.
    if (!code || !isPlainCode(code->trimmed()) || verifier.isEmpty()) {
        setLastFailure(QCoreApplication::translate("MastodonAccount", "이 로그인의 인증 코드가 아닙니다."));
        return false;
    }
    const Answer answer = send(formPost(u"/oauth/token"_s,
                                        {{u"grant_type"_s, u"authorization_code"_s},
                                         {u"code"_s, code->trimmed()},
                                         {u"client_id"_s, clientId},
                                         {u"client_secret"_s, clientSecret},
                                         {u"redirect_uri"_s, outOfBandRedirect},
                                         {u"code_verifier"_s, verifier},
                                         {u"scope"_s, scopes}},
                                        false),
                               false);
    const std::optional<QJsonObject> object = answer.succeeded() ? jsonObject(answer) : std::nullopt;
    const QString token = object ? object->value(u"access_token"_s).toString() : QString();
    // The token goes into a header later, so it has to pass the same test as a code. A failed
    // exchange leaves it empty, which fails here as well.
    if (!isPlainCode(token)) {
        setLastFailure(serverMessage(answer));
        SystemLog::log(u"Mastodon: the code was not exchanged: %1"_s.arg(answer.failure()));
        return false;
    }
    {
        std::lock_guard lock(mutex_);
        token_ = token;
        // A code is good for one exchange; a second one starts a new sign-in.
        verifier_.clear();
        state_.clear();
    }
    // formPost would make a POST with a form, so this request is put together by hand.
    HttpRequest check;
    check.url = (server() + u"/api/v1/accounts/verify_credentials"_s).toUtf8();
    check.headers.append({QByteArray("Authorization"), "Bearer " + token.toUtf8()});
    const Answer account = send(check, false);
    const std::optional<QJsonObject> user = account.succeeded() ? jsonObject(account) : std::nullopt;
    if (!user || user->value(u"id"_s).toString().isEmpty()) {
        setLastFailure(serverMessage(account));
        SystemLog::log(u"Mastodon: the token was not accepted: %1"_s.arg(account.failure()));
        std::lock_guard lock(mutex_);
        // The refused token is dropped, so that saveUserTokens has none to store. The verifier is
        // already spent, and a new try has to begin with requestToken.
        token_.reset();
        return false;
    }
    setVerified(true);
    setLastFailure({});
    return true;
}

// The key marks one share across attempts, so that the server makes a single status of them. If
// "A" fails and "A" is posted again, the key is the same; "B" after it gets a new one. The key and
// text are kept on failure and cleared on success.
bool MastodonAccount::post(const std::optional<QString>& text)
{
    if (!verified() || !text)
        return false;
    setLastFailure({});
    QString key;
    {
        std::lock_guard lock(mutex_);
        // A retry of the share not yet accepted keeps its key; any other text is a new share.
        if (pendingKey_.isEmpty() || pendingText_ != *text) {
            pendingKey_ = QString::fromLatin1(randomBytes(16).toHex());
            pendingText_ = *text;
        }
        key = pendingKey_;
    }
    HttpRequest request = formPost(u"/api/v1/statuses"_s, {{u"status"_s, *text}}, true);
    request.headers.append({QByteArray("Idempotency-Key"), key.toLatin1()});
    // The same request, with its key, goes out at most twice in one call. The three errors named
    // below are excluded from the repeat, as is a refusal that did arrive from the server.
    Answer answer = send(request, true);
    // No answer at all may still be a status made: asking again with the same key is safe.
    if (!answer.ok && answer.error != u"cancelled"_s && answer.error != u"not https"_s
        && answer.error != u"redirect refused"_s)
        answer = send(request, true);
    const std::optional<QJsonObject> status = answer.succeeded() ? jsonObject(answer) : std::nullopt;
    // A success without a status id is treated as a failure and keeps the pending key for the next
    // attempt.
    if (!status || status->value(u"id"_s).toString().isEmpty()) {
        setLastFailure(serverMessage(answer));
        SystemLog::log(u"Mastodon Error: %1"_s.arg(answer.failure()));
        return false;
    }
    std::lock_guard lock(mutex_);
    // Clearing the key makes a later share of the same text a new status instead of a repeat of
    // this one.
    pendingKey_.clear();
    pendingText_.clear();
    return true;
}

void MastodonAccount::loadUserTokens()
{
    const std::optional<QString> stored = loadStoredText(storageKey);
    const QJsonObject login = stored ? QJsonDocument::fromJson(stored->toUtf8()).object() : QJsonObject();
    const std::optional<QString> server = serverOrigin(login.value(u"server"_s).toString());
    const QString token = login.value(u"token"_s).toString();
    std::lock_guard lock(mutex_);
    // Without a valid server or a token the members stay as they are and the account is
    // unverified. A missing or unreadable login comes here too, as its object is empty.
    if (!server || token.isEmpty()) {
        setVerified(false);
        return;
    }
    server_ = *server;
    clientId_ = login.value(u"clientId"_s).toString();
    clientSecret_ = login.value(u"clientSecret"_s).toString();
    token_ = token;
    // The limits are stored with the login, so the length check works after a start without asking
    // the server. A login without them gives 0, and the defaults apply.
    maxCharacters_ = login.value(u"maxCharacters"_s).toInt();
    charactersPerLink_ = login.value(u"charactersPerLink"_s).toInt();
    setVerified(true);
}

bool MastodonAccount::saveUserTokens()
{
    QJsonObject login;
    {
        // The login is copied as a whole under the lock, which ends before storeLogin is called.
        std::lock_guard lock(mutex_);
        if (!verified() || !token_)
            return false;
        login = {
            {u"server"_s, server_}, {u"clientId"_s, clientId_},           {u"clientSecret"_s, clientSecret_},
            {u"token"_s, *token_},  {u"maxCharacters"_s, maxCharacters_}, {u"charactersPerLink"_s, charactersPerLink_}};
    }
    return storeLogin(storageKey, QString::fromUtf8(QJsonDocument(login).toJson(QJsonDocument::Compact)));
}

bool MastodonAccount::deleteUserTokens()
{
    QString clientId;
    QString clientSecret;
    std::optional<QString> token;
    {
        std::lock_guard lock(mutex_);
        clientId = clientId_;
        clientSecret = clientSecret_;
        token = token_;
    }
    setLastFailure({});
    // Without a token or a server there is nothing to revoke, and only the stored login is
    // removed.
    if (token && !server().isEmpty()) {
        const Answer answer = send(
            formPost(u"/oauth/revoke"_s,
                     {{u"client_id"_s, clientId}, {u"client_secret"_s, clientSecret}, {u"token"_s, *token}}, false),
            false);
        // A failed revocation is reported through lastFailure but does not stop the logout: the
        // stored login is removed even when the server cannot be reached.
        if (!answer.succeeded()) {
            setLastFailure(serverMessage(answer));
            SystemLog::log(u"Mastodon: the token was not revoked: %1"_s.arg(answer.failure()));
        }
    }
    const bool removed = removeStoredLogin(storageKey);
    // Token and flag go once the stored login is gone. Server, client id and limits stay in
    // memory, so the server need not be typed again for the next sign-in.
    if (removed) {
        std::lock_guard lock(mutex_);
        token_.reset();
        setVerified(false);
    }
    return removed;
}

int MastodonAccount::statusLength(const QString& text) const
{
    std::lock_guard lock(mutex_);
    // A link counts as a fixed number of characters, whatever its real length. The server's figure
    // is used when readLimits or the stored login gave one, otherwise the default.
    const int perLink = charactersPerLink_ > 0 ? charactersPerLink_ : StatusLength::mastodonCharactersPerLink;
    return StatusLength::mastodonLength(text, perLink);
}

int MastodonAccount::statusLimit() const
{
    std::lock_guard lock(mutex_);
    // 0 stands for a limit that is not known, not for a limit of no characters.
    return maxCharacters_ > 0 ? maxCharacters_ : StatusLength::mastodonMaxCharacters;
}
