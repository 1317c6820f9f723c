#include "social/SocialAccount.h"

#include <openssl/evp.h>
#include <openssl/hmac.h>

#include "platform/Keychain.h"
#include "platform/KeyedArchive.h"
#include "platform/MainThread.h"
#include "platform/Settings.h"
#include "platform/WorkQueue.h"

using namespace Qt::StringLiterals;

namespace {

QString percentEncode(const QString& string, bool keepDot)
{
    static constexpr char hex[] = "0123456789ABCDEF";
    const QByteArray bytes = string.toUtf8();
    QString out;
    out.reserve(bytes.size() * 3);
    for (char c : bytes) {
        const auto u = static_cast<unsigned char>(c);
        const bool bare = (u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z') || (u >= '0' && u <= '9') || u == '-'
            || u == '_' || u == '~' || (keepDot && u == '.');
        if (bare) {
            out.append(QLatin1Char(c));
        } else {
            out.append(u'%');
            out.append(QLatin1Char(hex[u >> 4]));
            out.append(QLatin1Char(hex[u & 0x0F]));
        }
    }
    return out;
}

// One worker for the operations of every account: a sign-in and a post never overlap.
WorkQueue& socialQueue()
{
    static WorkQueue queue(1);
    return queue;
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

void SocialAccount::loadUserTokens() {}

bool SocialAccount::saveUserTokens()
{
    return false;
}

void SocialAccount::deleteUserTokens() {}

template <typename Result>
void SocialAccount::inBackground(std::function<Result(SocialAccount&)> operation, std::function<void(Result)> done)
{
    std::shared_ptr<SocialAccount> self = shared_from_this();
    socialQueue().enqueue([self, operation = std::move(operation), done = std::move(done)] {
        Result result = operation(*self);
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
    inBackground<bool>([text](SocialAccount& a) { return a.post(text); }, std::move(done));
}

void SocialAccount::saveUserTokensInBackground(std::function<void(bool)> done)
{
    inBackground<bool>([](SocialAccount& a) { return a.saveUserTokens(); }, std::move(done));
}

void SocialAccount::deleteUserTokensInBackground(std::function<void()> done)
{
    inBackground<bool>(
        [](SocialAccount& a) {
            a.deleteUserTokens();
            return true;
        },
        done ? std::function<void(bool)>([done](bool) { done(); }) : std::function<void(bool)>());
}

QString SocialAccount::percentEncoded(const QString& string)
{
    return percentEncode(string, false);
}

QString SocialAccount::percentEncodedForUrl(const QString& string)
{
    return percentEncode(string, true);
}

QString SocialAccount::stringByFillingBlanks(const QString& string)
{
    return QString(string).replace(u' ', u"%20"_s);
}

QString SocialAccount::SHA1Sign(const QString& text, const QString& key)
{
    const QByteArray keyBytes = key.toUtf8();
    const QByteArray message = text.toUtf8();
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    HMAC(EVP_sha1(), keyBytes.constData(), int(keyBytes.size()), reinterpret_cast<const unsigned char*>(message.constData()),
         size_t(message.size()), digest, &length);
    return base64(QByteArray(reinterpret_cast<const char*>(digest), int(length)));
}

QString SocialAccount::base64(const QByteArray& data)
{
    return QString::fromLatin1(data.toBase64(QByteArray::Base64Encoding));
}

SocialAccount::Answer SocialAccount::send(HttpRequest request, bool testsCancel)
{
    Answer answer;
    if (testsCancel && WorkQueue::isCancelled()) {
        answer.error = u"cancelled"_s;
        return answer;
    }
    request.timeoutMs = Settings::requestTimeoutMs();
    const HttpResponse response = Http::send(request);
    if (!response.ok) {
        answer.error = response.error;
        return answer;
    }
    if (testsCancel && WorkQueue::isCancelled()) {
        answer.error = u"cancelled"_s;
        return answer;
    }
    answer.ok = true;
    answer.text = QString::fromUtf8(response.body);
    return answer;
}

QByteArray SocialAccount::formBody(const QList<QPair<QString, QString>>& fields)
{
    QStringList parts;
    for (const auto& [name, value] : fields)
        parts.append(percentEncoded(name) + u'=' + percentEncoded(value));
    return parts.join(u'&').toLatin1();
}

std::optional<QString> SocialAccount::loadStoredLogin(const QString& storageKey, const QString& archiveKey)
{
    QString text;
    const Keychain::Lookup lookup = Keychain::read(storageKey, &text);
    if (lookup == Keychain::Lookup::Found)
        return text;
    const std::optional<QString> old =
        KeyedArchive::stringForKey(Settings::value(storageKey).toByteArray(), archiveKey);
    // The old entry goes only once the credential store holds it: a login is never lost.
    if (old && lookup == Keychain::Lookup::Missing && Keychain::write(storageKey, *old))
        Settings::remove(storageKey);
    return old;
}

bool SocialAccount::storeLogin(const QString& storageKey, const QString& text)
{
    if (!Keychain::write(storageKey, text))
        return false;
    Settings::remove(storageKey);
    return true;
}

void SocialAccount::removeStoredLogin(const QString& storageKey)
{
    Keychain::remove(storageKey);
    Settings::remove(storageKey);
}

std::optional<SocialAccount::StoredPair> SocialAccount::loadStoredPair(const QString& storageKey,
                                                                           const QString& archiveKey)
{
    const std::optional<QString> stored = loadStoredLogin(storageKey, archiveKey);
    const std::optional<QString> first = piece(stored, u"&"_s, 0);
    const std::optional<QString> second = piece(stored, u"&"_s, 1);
    setVerified(first && second);
    if (!first || !second)
        return std::nullopt;
    return StoredPair{*first, *second};
}

bool SocialAccount::storePair(const QString& storageKey, const StoredPair& login)
{
    return storeLogin(storageKey, login.first + u'&' + login.second);
}

std::optional<QString> SocialAccount::piece(const std::optional<QString>& text, const QString& marker, int k)
{
    if (!text)
        return std::nullopt;
    const QStringList pieces = text->split(marker);
    if (k < 0 || k >= pieces.size())
        return std::nullopt;
    return pieces.at(k);
}
