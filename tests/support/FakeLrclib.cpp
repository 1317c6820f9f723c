/*
 * Plays the server side of a proof-of-work publishing exchange. A challenge request stores a
 * random prefix together with the target in force at that moment; a publish request must bring a
 * token whose prefix is still stored and whose hash meets that stored target. The handlers run on
 * the server's thread while tests set targets and read results from theirs, so both sides take one
 * mutex.
 */
#include "support/FakeLrclib.h"

#include <QCryptographicHash>
#include <QJsonDocument>
#include <QRandomGenerator>
#include <algorithm>

namespace {

FakeHttpAnswer incorrectToken()
{
    return jsonAnswer(R"({"code":400,"name":"IncorrectPublishTokenError",)"
                      R"("message":"The provided publish token is incorrect"})",
                      400);
}

QByteArray randomPrefix()
{
    // There is no colon among these, so the colon of a token marks the end of the prefix, and
    // nothing that needs escaping where the prefix is spliced into JSON text.
    static constexpr char letters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    QByteArray prefix;
    for (int i = 0; i < 32; ++i)
        prefix.append(letters[QRandomGenerator::global()->bounded(int(sizeof(letters) - 1))]);
    return prefix;
}

} // namespace

// Gives each hex digit up to four of the zero bits still due. With bits = 14 the first three
// digits take 4 each and become 0, the fourth takes 2 and becomes 3 (0011), the rest become F:
// 0003FFF...
QByteArray FakeLrclib::target(int bits)
{
    QByteArray hex;
    for (int nibble = 0; nibble < 64; ++nibble) {
        const int zeros = std::clamp(bits - 4 * nibble, 0, 4);
        hex.append("0137F"[4 - zeros]);
    }
    return hex;
}

FakeLrclib::FakeLrclib()
{
    server.onRequest("POST", "/api/request-challenge", [this](const FakeHttpRequest&) {
        std::lock_guard lock(mutex_);
        const QByteArray prefix = randomPrefix();
        open_.insert(prefix, target_);
        ++handedOut_;
        return jsonAnswer(R"({"prefix":")" + prefix + R"(","target":")" + target_ + R"("})");
    });
    server.onRequest("POST", "/api/publish", [this](const FakeHttpRequest& request) { return publish(request); });
}

void FakeLrclib::setTarget(const QByteArray& hex)
{
    std::lock_guard lock(mutex_);
    target_ = hex;
}

void FakeLrclib::setPublishFault(std::optional<FakeHttpAnswer> fault)
{
    std::lock_guard lock(mutex_);
    fault_ = std::move(fault);
}

bool FakeLrclib::solves(const QByteArray& token, const QByteArray& targetHex)
{
    const qsizetype colon = token.indexOf(':');
    if (colon <= 0 || token.count(':') != 1)
        return false;
    const QByteArray nonce = token.mid(colon + 1);
    if (nonce.isEmpty())
        return false;
    for (const char c : nonce) {
        if (c < '0' || c > '9')
            return false;
    }
    // The hash covers prefix and nonce without the colon between them.
    const QByteArray digest = QCryptographicHash::hash(token.left(colon) + nonce, QCryptographicHash::Sha256);
    const QByteArray target = QByteArray::fromHex(targetHex);
    // Both sides are lower-case hex of 64 digits here, so text order equals numeric order. A
    // target that does not decode to 32 bytes is met by no token.
    return target.size() == 32 && digest.toHex() <= target.toHex();
}

FakeHttpAnswer FakeLrclib::publish(const FakeHttpRequest& request)
{
    const QByteArray token = request.header("X-Publish-Token");
    std::lock_guard lock(mutex_);
    const QByteArray prefix = token.left(token.indexOf(':'));
    const auto challenge = open_.constFind(prefix);
    // A wrong nonce leaves the prefix open, so another nonce for it can still succeed.
    if (challenge == open_.constEnd() || !solves(token, *challenge))
        return incorrectToken();
    // A token is good once, whatever the answer.
    open_.remove(prefix);
    if (fault_)
        return *fault_;
    const QJsonDocument body = QJsonDocument::fromJson(request.body);
    if (!body.isObject())
        return jsonAnswer(R"({"code":400,"name":"InvalidBody","message":"Failed to parse the request body as JSON"})",
                          400);
    published_.append({token, request.header("User-Agent"), request.header("Content-Type"), body.object()});
    return jsonAnswer(QByteArray(), 201);
}

QList<FakeLrclib::Publication> FakeLrclib::published() const
{
    std::lock_guard lock(mutex_);
    return published_;
}

int FakeLrclib::challengesHandedOut() const
{
    std::lock_guard lock(mutex_);
    return handedOut_;
}
