#include "social/SocialAccount.h"

#include "platform/Keychain.h"
#include "platform/KeyedArchive.h"
#include "platform/MainThread.h"
#include "platform/PercentEncoding.h"
#include "platform/Settings.h"
#include "platform/TextPieces.h"
#include "platform/WorkQueue.h"

using namespace Qt::StringLiterals;

namespace {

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
        parts.append(PercentEncoding::encodeComponentAndDots(name) + u'='
                     + PercentEncoding::encodeComponentAndDots(value));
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
    const std::optional<QString> first = TextPieces::piece(stored, u"&"_s, 0);
    const std::optional<QString> second = TextPieces::piece(stored, u"&"_s, 1);
    setVerified(first && second);
    if (!first || !second)
        return std::nullopt;
    return StoredPair{*first, *second};
}

bool SocialAccount::storePair(const QString& storageKey, const StoredPair& login)
{
    return storeLogin(storageKey, login.first + u'&' + login.second);
}

