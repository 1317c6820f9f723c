/*
 * Supplies what the network accounts share: the worker they run on, the guarded HTTP exchange, the
 * stored login and the making of a status from a song. Each InBackground method queues its
 * blocking counterpart on the single worker and passes the result back through MainThread::post.
 * Requests go through send, which refuses to carry a login over plain http to another machine, and
 * the answers are read with jsonObject or put into words by serverMessage. Logins are looked up in
 * the credential store first, with an older settings entry as the fallback. The base versions of
 * the sign-in and post steps simply fail, for subclasses to override.
 */
#include "social/SocialAccount.h"

#include <QCoreApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRandomGenerator>
#include <QUrl>

#include "core/Song.h"
#include "platform/Keychain.h"
#include "platform/KeyedArchive.h"
#include "platform/MainThread.h"
#include "platform/PercentEncoding.h"
#include "platform/Settings.h"
#include "platform/TextPieces.h"
#include "platform/WorkQueue.h"
#include "social/StatusLength.h"

using namespace Qt::StringLiterals;

namespace {

// One worker for the operations of every account: a sign-in and a post never overlap.
WorkQueue& socialQueue()
{
    // Made on first use and shared by all accounts. The count of one matters: the OAuth and Me2day
    // accounts hold their tokens without a lock, and a second worker could change them in the
    // middle of a post.
    static WorkQueue queue(1);
    return queue;
}

// Every occurrence, found without regard to letter case, scanning the text once from the start.
void replaceAll(QString& text, const QString& target, const QString& by)
{
    text.replace(target, by, Qt::CaseInsensitive);
}

void removeAll(QString& text, const QString& target)
{
    replaceAll(text, target, QString());
}

// The first character of every run between white space in upper case, the others in lower case.
QString titleCase(const QString& text)
{
    // Only white space starts a word: "AC/DC live" becomes "Ac/dc Live".
    QString out;
    out.reserve(text.size());
    bool wordStart = true;
    for (QChar c : text) {
        if (c.isSpace()) {
            out.append(c);
            wordStart = true;
        } else {
            out.append(wordStart ? c.toUpper() : c.toLower());
            wordStart = false;
        }
    }
    return out;
}

void removeLinkPlaceholder(QString& text)
{
    // One neighbouring space goes with the placeholder, so "a [youtube] b" becomes "a b" and not
    // "a", two spaces, "b". The second pattern serves a placeholder at the end of the format.
    removeAll(text, u"[youtube] "_s);
    removeAll(text, u" [youtube]"_s);
}

void removeTagPlaceholder(QString& text)
{
    removeAll(text, u"[tag] "_s);
    removeAll(text, u" [tag]"_s);
}

void removeLyricsPlaceholder(QString& text)
{
    // The quotes around the lyrics go too, or an empty pair would stay in the status. The second
    // pattern serves a format that begins with them.
    removeAll(text, u" \"[lyrics]\""_s);
    removeAll(text, u"\"[lyrics]\" "_s);
}

void fillSongPlaceholders(QString& text, const QString& name, const QString& artist, const QString& album,
                          const QString& link)
{
    replaceAll(text, u"[name]"_s, name);
    replaceAll(text, u"[artist]"_s, artist);
    replaceAll(text, u"[album]"_s, album);
    replaceAll(text, u"[youtube]"_s, link);
}

// The short link goes into public posts as it is: only a plain https address of a sane length,
// with nothing in it that could end the address early or bring markup along.
bool isPlainHttpsLink(const QString& link)
{
    if (link.size() > 100 || !link.startsWith(u"https://"_s))
        return false;
    for (QChar c : link) {
        // Only printable ASCII passes, so a link with other characters counts as plain only when
        // they are percent-encoded.
        if (c.unicode() <= 0x20 || c.unicode() >= 0x7F || QStringView(u"\"'<>`\\{}|^").contains(c))
            return false;
    }
    // Strict parsing refuses what the tolerant mode would quietly repair, so the text that was
    // checked is the text that gets posted.
    const QUrl url(link, QUrl::StrictMode);
    return url.isValid() && !url.host().isEmpty();
}

QString jsonString(const QString& text)
{
    QString out = u"\""_s;
    for (QChar c : text) {
        switch (c.unicode()) {
        case '"':
            out += u"\\\""_s;
            break;
        case '\\':
            out += u"\\\\"_s;
            break;
        default:
            if (c.unicode() < 0x20)
                out += u"\\u%1"_s.arg(int(c.unicode()), 4, 16, QChar(u'0'));
            else
                out += c;
        }
    }
    return out + u'"';
}

} // namespace

SocialAccount::SocialAccount() = default;
SocialAccount::~SocialAccount() = default;

std::optional<QString> SocialAccount::requestToken()
{
    return std::nullopt;
}

bool SocialAccount::accessToken()
{
    return false;
}

bool SocialAccount::accessToken(const std::optional<QString>&)
{
    return false;
}

bool SocialAccount::post(const std::optional<QString>&)
{
    return false;
}

void SocialAccount::loadUserTokens()
{
}

bool SocialAccount::saveUserTokens()
{
    return false;
}

bool SocialAccount::deleteUserTokens()
{
    // True, unlike the other defaults: an account that stores nothing has no login left behind.
    return true;
}

int SocialAccount::statusLength(const QString& text) const
{
    return StatusLength::count(text, social());
}

int SocialAccount::statusLimit() const
{
    return StatusLength::limit(social());
}

bool SocialAccount::statusFits(const QString& text) const
{
    // Both calls are virtual, so an account with its own counting, such as Mastodon's, is measured
    // by its own rules.
    return statusLength(text) <= statusLimit();
}

QString SocialAccount::lastFailure() const
{
    // Operations run on the worker while other threads may ask for the failure; the lock keeps a
    // reader from copying a string that is being replaced.
    std::lock_guard lock(failureMutex_);
    return lastFailure_;
}

void SocialAccount::setLastFailure(const QString& failure)
{
    std::lock_guard lock(failureMutex_);
    lastFailure_ = failure;
}

void SocialAccount::runInBackground(std::function<void()> work)
{
    // Takes its turn on the same worker as the accounts' operations, so long work here holds them
    // up. Nothing is posted back when it ends.
    socialQueue().enqueue(std::move(work));
}

QByteArray SocialAccount::randomBytes(int count)
{
    QByteArray bytes(count, Qt::Uninitialized);
    // The buffer starts uninitialised and this loop fills each byte; bounded(256) gives 0 to 255.
    for (char& byte : bytes)
        byte = char(QRandomGenerator::system()->bounded(256));
    return bytes;
}

bool SocialAccount::sameOrigin(const QUrl& address, const QUrl& origin)
{
    // A missing port counts as the default of the scheme, so https without a port and https with
    // port 443 are the same origin.
    const auto port = [](const QUrl& url) { return url.port(url.scheme() == u"https"_s ? 443 : 80); };
    // Path and query play no part. An origin without a host matches nothing, so an unset server
    // cannot match by accident.
    return address.isValid() && origin.isValid() && !origin.host().isEmpty() && address.scheme() == origin.scheme()
        && address.host().compare(origin.host(), Qt::CaseInsensitive) == 0 && port(address) == port(origin);
}

// Typing "Host.Example:443/" gives the https origin of host.example, in lower case and without
// port or slash. One server thus has one spelling, however it was typed.
std::optional<QString> SocialAccount::serverOrigin(const QString& typed)
{
    QString text = typed.trimmed();
    if (text.isEmpty())
        return std::nullopt;
    // Added before parsing, because "host:8080" alone would be read as the scheme "host" with the
    // path "8080".
    if (!text.contains(u"://"_s))
        text.prepend(u"https://"_s);
    const QUrl url(text, QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    // Anything beyond scheme, host, port and a lone "/" is refused rather than cut off: a user
    // name, a path, a query or a fragment.
    if (!url.isValid() || url.host().isEmpty() || (scheme != u"https"_s && scheme != u"http"_s)
        || !url.userInfo().isEmpty() || (!url.path().isEmpty() && url.path() != u"/"_s) || url.hasQuery()
        || url.hasFragment())
        return std::nullopt;
    QString origin = scheme + u"://"_s + url.host().toLower();
    const int defaultPort = scheme == u"https"_s ? 443 : 80;
    if (url.port(defaultPort) != defaultPort)
        origin += u':' + QString::number(url.port());
    // Plain http only to the machine itself (the tests' fakes): a login never crosses a network unencrypted.
    if (!isSecureAddress(origin))
        return std::nullopt;
    return origin;
}

QString SocialAccount::serverAddressRefusal(const QString& typed)
{
    return QCoreApplication::translate(
               "SocialAccount",
               "서버 주소를 쓸 수 없습니다: %1 (https 주소의 호스트만 받습니다, 예: https://mastodon.social)")
        .arg(typed.trimmed());
}

template <typename Result>
void SocialAccount::inBackground(std::function<Result(SocialAccount&)> operation, std::function<void(Result)> done)
{
    // The job and the callback each hold this pointer, so the account outlives both even if its
    // owner lets go. shared_from_this throws unless a shared_ptr owns the object, which is why
    // accounts come from their factories.
    std::shared_ptr<SocialAccount> self = shared_from_this();
    socialQueue().enqueue([self, operation = std::move(operation), done = std::move(done)] {
        Result result = operation(*self);
        // The result is copied into the callback, which does not run on the worker. With an empty
        // done the operation still runs and its result is dropped.
        if (done)
            MainThread::post([self, done, result] { done(result); });
    });
}

void SocialAccount::requestTokenInBackground(std::function<void(std::optional<QString>)> done)
{
    inBackground<std::optional<QString>>([](SocialAccount& a) { return a.requestToken(); }, std::move(done));
}

void SocialAccount::accessTokenInBackground(std::function<void(bool)> done)
{
    inBackground<bool>([](SocialAccount& a) { return a.accessToken(); }, std::move(done));
}

void SocialAccount::accessTokenInBackground(std::optional<QString> value, std::function<void(bool)> done)
{
    inBackground<bool>([value](SocialAccount& a) { return a.accessToken(value); }, std::move(done));
}

void SocialAccount::postInBackground(std::optional<QString> text, std::function<void(bool)> done)
{
    // The text is copied into the job, which may run long after the caller's own has gone.
    inBackground<bool>([text](SocialAccount& a) { return a.post(text); }, std::move(done));
}

void SocialAccount::saveUserTokensInBackground(std::function<void(bool)> done)
{
    inBackground<bool>([](SocialAccount& a) { return a.saveUserTokens(); }, std::move(done));
}

void SocialAccount::deleteUserTokensInBackground(std::function<void(bool)> done)
{
    inBackground<bool>([](SocialAccount& a) { return a.deleteUserTokens(); }, std::move(done));
}

std::optional<QString> SocialAccount::insecureService() const
{
    if (insecureServices_.isEmpty())
        return std::nullopt;
    // Only the first one noted is given, so a message names one setting at a time.
    return insecureServices_.first();
}

QString SocialAccount::insecureServiceMessage(const QString& setting)
{
    return QCoreApplication::translate("SocialAccount",
                                       "설정 %1 의 주소가 https 가 아닙니다. 로그인 정보는 https 로만 보냅니다.")
        .arg(setting);
}

QString SocialAccount::credentialService(const QString& key)
{
    const QString base = Settings::service(key);
    const QString setting = u"services/"_s + key;
    // An address that fails the test is noted once, as "services/" and its key, yet still
    // returned: it is send that refuses to carry a login there. An empty address counts as not
    // configured and is not noted.
    if (!base.isEmpty() && !isSecureAddress(base) && !insecureServices_.contains(setting))
        insecureServices_.append(setting);
    return base;
}

bool SocialAccount::isSecureAddress(const QString& url)
{
    const QUrl address(url);
    if (!address.isValid() || address.host().isEmpty())
        return false;
    const QString scheme = address.scheme().toLower();
    if (scheme == u"https"_s)
        return true;
    if (scheme != u"http"_s)
        return false;
    // Tests point the services at fakes on the machine itself; nothing leaves it then.
    const QString host = address.host().toLower();
    if (host == u"localhost"_s || host == u"::1"_s)
        return true;
    const QStringList parts = host.split(u'.');
    // The first of four parts must be 127, and the loop then wants numbers no greater than 255. A
    // host name that merely begins with "127." is therefore not taken for the machine itself.
    if (parts.size() != 4 || parts.first() != u"127"_s)
        return false;
    for (const QString& part : parts) {
        bool number = false;
        // toInt has to run first, as it sets the flag that the right-hand side tests.
        if (part.toInt(&number) > 255 || !number)
            return false;
    }
    return true;
}

QString SocialAccount::Answer::failure() const
{
    if (!ok)
        return status ? u"%1 (status %2)"_s.arg(error).arg(status) : error;
    // Also used for an answer that did arrive: a 404 gives "status 404". The body is left out, so
    // the server's text stays out of logs built from this.
    return u"status %1"_s.arg(status);
}

// The answer's ok means that a response arrived, whatever its status: a 404 is ok but has not
// succeeded. Callers must test succeeded() before they take data from it.
SocialAccount::Answer SocialAccount::send(HttpRequest request, bool testsCancel, bool carriesCredential)
{
    Answer answer;
    if (testsCancel && WorkQueue::isCancelled()) {
        answer.error = u"cancelled"_s;
        return answer;
    }
    if (carriesCredential) {
        // Tested here for each request, before anything is sent, so an account that never looks at
        // insecureService() is still held to the rule.
        if (!isSecureAddress(QString::fromUtf8(request.url))) {
            answer.error = u"not https"_s;
            return answer;
        }
        // Following a redirect to another origin could hand the login to a different host.
        request.redirects = HttpRequest::Redirects::SameOrigin;
    }
    request.timeoutMs = Settings::requestTimeoutMs();
    const HttpResponse response = Http::send(request);
    if (!response.ok) {
        answer.error = response.error;
        answer.status = response.status;
        return answer;
    }
    // A cancel during the transfer discards the answer, so the caller sees a failure and stores no
    // token from it.
    if (testsCancel && WorkQueue::isCancelled()) {
        answer.error = u"cancelled"_s;
        return answer;
    }
    answer.ok = true;
    answer.status = response.status;
    answer.text = QString::fromUtf8(response.body);
    return answer;
}

std::optional<QJsonObject> SocialAccount::jsonObject(const Answer& answer)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(answer.text.toUtf8(), &error);
    // Valid JSON that is an array or a bare value counts as no object, so callers can look up
    // members without another test.
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    return document.object();
}

// Matches the error words exactly. send itself sets "cancelled" and "not https", and passes on the
// rest from Http::send; a word renamed at its source would fall through to the general message at
// the end.
QString SocialAccount::transportMessage(const QString& error)
{
    if (error == u"timeout"_s)
        return QCoreApplication::translate("SocialAccount", "서버가 응답하지 않습니다");
    if (error == u"refused"_s)
        return QCoreApplication::translate("SocialAccount", "서버에 연결할 수 없습니다");
    if (error == u"cancelled"_s)
        return QCoreApplication::translate("SocialAccount", "취소했습니다");
    if (error == u"not https"_s)
        return QCoreApplication::translate("SocialAccount", "로그인 정보는 https 주소로만 보냅니다");
    if (error == u"redirect refused"_s)
        return QCoreApplication::translate("SocialAccount", "서버가 다른 곳으로 보내려 하여 따르지 않았습니다");
    if (error == u"too large"_s)
        return QCoreApplication::translate("SocialAccount", "서버의 응답이 너무 큽니다");
    if (error == u"bad url"_s)
        return QCoreApplication::translate("SocialAccount", "서버 주소가 올바르지 않습니다");
    // The transfer library's own words (a name that does not resolve, a certificate refused...).
    return QCoreApplication::translate("SocialAccount", "서버와 통신할 수 없습니다: %1").arg(Http::errorText(error));
}

QString SocialAccount::serverMessage(const Answer& answer)
{
    if (!answer.ok)
        return transportMessage(answer.error);
    const std::optional<QJsonObject> object = jsonObject(answer);
    QString message;
    // The most telling member comes first: with "error" set to "invalid_grant" and
    // "error_description" to "Code expired", the description is shown. A blank or non-text member
    // is passed over.
    for (const QString& key : {u"error_description"_s, u"message"_s, u"error"_s}) {
        if (object && object->value(key).isString() && !object->value(key).toString().trimmed().isEmpty()) {
            // Line breaks and runs of spaces shrink to one space and the text is cut at 300
            // characters, so a long answer cannot flood the message.
            message = object->value(key).toString().simplified().left(300);
            break;
        }
    }
    // A 2xx answer can end here too, when the caller could not use it, hence the two wordings.
    if (message.isEmpty())
        return answer.succeeded()
            ? QCoreApplication::translate("SocialAccount", "서버가 알 수 없는 응답을 보냈습니다 (상태 %1)")
                  .arg(answer.status)
            : QCoreApplication::translate("SocialAccount", "서버가 요청을 받지 않았습니다 (상태 %1)")
                  .arg(answer.status);
    // The server's own words stay as it wrote them.
    return QCoreApplication::translate("SocialAccount", "%1 (상태 %2)").arg(message).arg(answer.status);
}

QByteArray SocialAccount::formBody(const QList<QPair<QString, QString>>& fields)
{
    QStringList parts;
    for (const auto& [name, value] : fields)
        parts.append(PercentEncoding::encodeComponentAndDots(name) + u'='
                     + PercentEncoding::encodeComponentAndDots(value));
    // Latin-1 loses nothing here, as percent-encoding has left only ASCII.
    return parts.join(u'&').toLatin1();
}

std::optional<QString> SocialAccount::loadStoredLogin(const QString& storageKey, const QString& archiveKey,
                                                      bool* unreadable)
{
    QString text;
    const Keychain::Lookup lookup = Keychain::read(storageKey, &text);
    // A store that could not be read is told apart from one without the entry, so that a locked
    // store does not look like a logout.
    if (unreadable)
        *unreadable = lookup == Keychain::Lookup::Failed;
    if (lookup == Keychain::Lookup::Found)
        return text;
    // Reached on both Missing and Failed. After a failed read the old login is used but not moved,
    // since a write could replace a newer one that the store could not show.
    const std::optional<QString> old = KeyedArchive::text(Settings::value(storageKey).toByteArray(), archiveKey);
    // The old entry goes only once the credential store holds it: a login is never lost.
    if (old && lookup == Keychain::Lookup::Missing && Keychain::write(storageKey, *old))
        Settings::remove(storageKey);
    return old;
}

bool SocialAccount::storeLogin(const QString& storageKey, const QString& text)
{
    // The store is written first, so a refused write leaves the old settings entry untouched. Once
    // it has succeeded that entry must go, or it could return as a stale login after the store's
    // copy is removed.
    if (!Keychain::write(storageKey, text))
        return false;
    Settings::remove(storageKey);
    return true;
}

bool SocialAccount::removeStoredLogin(const QString& storageKey)
{
    const bool removed = Keychain::remove(storageKey);
    // Removed even when the credential store refuses, or loadStoredLogin could bring the old login
    // back. The result speaks for the credential store alone.
    Settings::remove(storageKey);
    return removed;
}

// Looks only in the credential store, without falling back on a settings entry, and leaves the
// verified flag to the caller.
std::optional<QString> SocialAccount::loadStoredText(const QString& storageKey)
{
    QString text;
    const Keychain::Lookup lookup = Keychain::read(storageKey, &text);
    storedLogin_ = lookup == Keychain::Lookup::Found ? StoredLogin::Found
        : lookup == Keychain::Lookup::Failed         ? StoredLogin::Unreadable
                                                     : StoredLogin::Missing;
    if (lookup != Keychain::Lookup::Found)
        return std::nullopt;
    return text;
}

std::optional<SocialAccount::StoredPair> SocialAccount::loadStoredPair(const QString& storageKey,
                                                                       const QString& archiveKey)
{
    bool unreadable = false;
    const std::optional<QString> stored = loadStoredLogin(storageKey, archiveKey, &unreadable);
    const std::optional<QString> first = TextPieces::piece(stored, u"&"_s, 0);
    const std::optional<QString> second = TextPieces::piece(stored, u"&"_s, 1);
    // Set in both directions: a load that finds no complete pair also ends an earlier verified
    // state.
    setVerified(first && second);
    if (!first || !second) {
        // Text that was read but lacks its second piece counts as Missing; Unreadable is kept for
        // a store that failed.
        storedLogin_ = unreadable ? StoredLogin::Unreadable : StoredLogin::Missing;
        return std::nullopt;
    }
    storedLogin_ = StoredLogin::Found;
    return StoredPair{*first, *second};
}

bool SocialAccount::storePair(const QString& storageKey, const StoredPair& login)
{
    // loadStoredPair splits at the same "&" and nothing is escaped, so neither half may contain
    // one: "abc" and "42" are stored as "abc&42".
    return storeLogin(storageKey, login.first + u'&' + login.second);
}

// The status made from the share format, and the short link of the song's video.
QString SocialAccount::defaultShareFormat()
{
    return u"[tag] \"[lyrics]\" [name] - [artist] [youtube]"_s;
}

std::optional<QString> SocialAccount::youTubeShortLink(const std::shared_ptr<Song>& song)
{
    if (!song)
        return std::nullopt;
    // Each value is percent-encoded, so a title with "&", "#" or a quote stays one search term.
    const QByteArray query = PercentEncoding::encodeComponent(song->name().value_or(QString())) + '+'
        + PercentEncoding::encodeComponent(song->artist().value_or(QString()));
    const QString longUrl = Settings::service(u"youtube"_s) + u"/results?search_query="_s + QString::fromLatin1(query);

    HttpRequest request;
    request.method = "POST";
    request.url = (Settings::service(u"shortener"_s) + u"/urlshortener/v1/url"_s).toUtf8();
    request.headers.append({QByteArray("Content-Type"), QByteArray("application/json")});
    request.body = (u"{\"longUrl\":"_s + jsonString(longUrl) + u'}').toUtf8();
    // The request carries no credential: it may follow the shortener's redirects.
    const Answer answer = send(request, true, false);
    const std::optional<QJsonObject> object = answer.succeeded() ? jsonObject(answer) : std::nullopt;
    // Every failure ends as "no link", and the callers carry on without one.
    if (!object || object->contains(u"error"_s))
        return std::nullopt;
    // A missing or non-text id becomes an empty string here, which the link check then refuses.
    const QString id = object->value(u"id"_s).toString();
    return isPlainHttpsLink(id) ? std::optional(id) : std::nullopt;
}

std::optional<QString> SocialAccount::makeStatusWithFormat(const std::optional<QString>& format,
                                                           const std::shared_ptr<Song>& song,
                                                           const std::optional<QString>& lyricsString, int forSocial)
{
    if (!song)
        return std::nullopt;
    const std::optional<QString> songName = song->name();
    const std::optional<QString> songArtist = song->artist();
    const std::optional<QString> songAlbum = song->album();
    // All three must be present, but an empty text passes and fills its placeholder with nothing.
    if (!songName || !songArtist || !songAlbum)
        return std::nullopt;
    if (forSocial != SocialTwitter && forSocial != SocialYozm && forSocial != SocialMe2day
        && forSocial != SocialFacebook && forSocial != SocialMastodon && forSocial != SocialBluesky)
        return std::nullopt;
    QString name = titleCase(*songName);
    QString artist = titleCase(*songArtist);
    QString album = *songAlbum;
    // Only an absent format takes the default; an empty one is used as it is.
    const QString shareFormat = format.value_or(defaultShareFormat());

    QString full = shareFormat;
    // Me2day and Facebook fall to the default and lose the link as well as the tag; for Me2day the
    // post request carries the link in a field of its own.
    switch (forSocial) {
    case SocialTwitter:
    case SocialMastodon:
    case SocialBluesky:
        replaceAll(full, u"[tag]"_s, u"#nowplaying"_s);
        break;
    case SocialYozm:
        removeTagPlaceholder(full);
        break;
    default:
        removeLinkPlaceholder(full);
        removeTagPlaceholder(full);
        break;
    }
    // The presence test is exact: "[YouTube]" asks for no link (and is filled with nothing).
    // Without an answer from the shortener the placeholder is filled with nothing as well.
    const QString link = full.contains(u"[youtube]"_s) ? youTubeShortLink(song).value_or(QString()) : QString();
    fillSongPlaceholders(full, name, artist, album, link);
    if (lyricsString)
        replaceAll(full, u"[lyrics]"_s, QString(*lyricsString).replace(u'\n', u' '));
    else
        removeLyricsPlaceholder(full);
    // Measured by the network code alone, not by the limit an account may have read from its
    // server.
    if (StatusLength::fits(full, forSocial))
        return full;

    // The shorter try starts again from the format, because the placeholders in the full text are
    // already filled.
    QString compact = shareFormat;
    switch (forSocial) {
    case SocialTwitter:
        replaceAll(compact, u"[tag]"_s, u"#NP"_s);
        break;
    case SocialMastodon:
    case SocialBluesky:
        // Hashtags are how listeners find each other there: the tag stays whole.
        replaceAll(compact, u"[tag]"_s, u"#nowplaying"_s);
        break;
    case SocialFacebook:
        removeLinkPlaceholder(compact);
        removeTagPlaceholder(compact);
        break;
    default:
        removeTagPlaceholder(compact);
        break;
    }
    // The capitals keep the words apart: "the long road" was titled "The Long Road" and becomes
    // "TheLongRoad". The album was not titled and keeps its own case.
    name.remove(u' ');
    artist.remove(u' ');
    album.remove(u' ');
    // Reuses the link of the first try, so the shortener is asked at most once for a status.
    fillSongPlaceholders(compact, name, artist, album, link);
    if (lyricsString) {
        QString lyrics = titleCase(*lyricsString);
        // Spaces go before line breaks turn into spaces, so only the breaks still separate: "one
        // two,\nthree" becomes "OneTwo, Three".
        lyrics.remove(u' ');
        lyrics.replace(u'\n', u' ');
        // Folds ", " to "," before the next line widens it again; otherwise a comma at the end of
        // a line would be followed by two spaces.
        lyrics.replace(u", "_s, u","_s);
        lyrics.replace(u","_s, u", "_s);
        replaceAll(compact, u"[lyrics]"_s, lyrics);
    } else {
        removeLyricsPlaceholder(compact);
    }
    // Not measured again, so a long title or lyric can still exceed the limit; whoever posts the
    // text has to check it with statusFits.
    return compact;
}
