#include "platform/NonceSearch.h"

#include <QCryptographicHash>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <sched.h>
#include <system_error>

// The block function of SHA-256 itself (SHA256_Transform) is what makes the search fast: the
// digest API would copy, pad and count bytes for every nonce. OpenSSL 3 marks the low-level
// functions deprecated but keeps them, with its fastest code for the processor (SHA extensions,
// AVX2) behind them.
#define OPENSSL_SUPPRESS_DEPRECATED
#include <openssl/sha.h>

namespace {

// Nonces a worker takes at a time: a few milliseconds of hashing.
constexpr quint64 runLength = 1 << 16;
// How often (in hashes) a worker looks at the cancel flag and the best nonce and adds to the
// count: often enough for a prompt cancel, rarely enough to cost nothing.
constexpr quint64 batchLength = 1 << 12;

int decimalDigits(quint64 value, char* out)
{
    char reversed[20];
    int count = 0;
    do {
        reversed[count++] = char('0' + value % 10);
        value /= 10;
    } while (value != 0);
    for (int i = 0; i < count; ++i)
        out[i] = reversed[count - 1 - i];
    return count;
}

// The last one or two blocks of the message "prefix + digits" with their padding, the prefix's
// complete 64-byte blocks already hashed into a saved state. Counting up rewrites only the
// digits that change; only a longer number (9 -> 10) lays the blocks out again.
class MessageTail {
public:
    MessageTail(const QByteArray& prefix)
        : prefixBytes_(quint64(prefix.size()))
    {
        const qsizetype whole = prefix.size() / SHA256_CBLOCK * SHA256_CBLOCK;
        SHA256_Init(&start_);
        SHA256_Update(&start_, prefix.constData(), size_t(whole));
        tail_ = int(prefix.size() - whole);
        std::memcpy(block_, prefix.constData() + whole, size_t(tail_));
    }

    void setNonce(quint64 nonce)
    {
        std::memset(block_ + tail_, 0, sizeof(block_) - size_t(tail_));
        digits_ = decimalDigits(nonce, reinterpret_cast<char*>(block_) + tail_);
        const int length = tail_ + digits_;
        block_[length] = 0x80;
        // One block when the 0x80 and the 64-bit length fit after the message, else two.
        blocks_ = length + 9 <= SHA256_CBLOCK ? 1 : 2;
        quint64 bits = (prefixBytes_ + quint64(digits_)) * 8;
        for (int i = 0; i < 8; ++i, bits >>= 8)
            block_[blocks_ * SHA256_CBLOCK - 1 - i] = static_cast<unsigned char>(bits);
    }

    // Counts the digits up by one; false when the number grew a digit (the caller lays the
    // blocks out again with setNonce).
    bool increment()
    {
        for (int i = tail_ + digits_ - 1; i >= tail_; --i) {
            if (block_[i] != '9') {
                ++block_[i];
                return true;
            }
            block_[i] = '0';
        }
        return false;
    }

    // The digest's eight words (the first is the most significant).
    void hash(SHA256_CTX& state) const
    {
        std::memcpy(state.h, start_.h, sizeof(state.h));
        SHA256_Transform(&state, block_);
        if (blocks_ == 2)
            SHA256_Transform(&state, block_ + SHA256_CBLOCK);
    }

private:
    SHA256_CTX start_;
    quint64 prefixBytes_;
    int tail_ = 0;
    int digits_ = 0;
    int blocks_ = 1;
    unsigned char block_[2 * SHA256_CBLOCK] = {};
};

} // namespace

std::optional<NonceSearch::Digest> NonceSearch::targetFromHex(QByteArrayView hex)
{
    if (hex.size() != 64)
        return std::nullopt;
    Digest target{};
    for (int i = 0; i < 64; ++i) {
        const char c = hex[i];
        int value = 0;
        if (c >= '0' && c <= '9')
            value = c - '0';
        else if (c >= 'a' && c <= 'f')
            value = c - 'a' + 10;
        else if (c >= 'A' && c <= 'F')
            value = c - 'A' + 10;
        else
            return std::nullopt;
        target[size_t(i / 2)] = static_cast<unsigned char>(target[size_t(i / 2)] << 4 | value);
    }
    return target;
}

NonceSearch::Digest NonceSearch::digestOf(QByteArrayView prefix, quint64 nonce)
{
    char digits[20];
    const int count = decimalDigits(nonce, digits);
    QCryptographicHash hash(QCryptographicHash::Sha256);
    hash.addData(prefix);
    hash.addData(QByteArrayView(digits, count));
    const QByteArray result = hash.result();
    Digest digest{};
    std::memcpy(digest.data(), result.constData(), digest.size());
    return digest;
}

bool NonceSearch::meetsTarget(const Digest& digest, const Digest& target)
{
    return std::memcmp(digest.data(), target.data(), digest.size()) <= 0;
}

double NonceSearch::expectedHashesLog2(const Digest& target)
{
    // The top 64 bits of the target decide it to far better than a hash's worth.
    qsizetype zeroBytes = 0;
    while (zeroBytes < qsizetype(target.size()) && target[size_t(zeroBytes)] == 0)
        ++zeroBytes;
    if (zeroBytes == qsizetype(target.size()))
        return 256.0;
    double top = 0;
    for (qsizetype i = zeroBytes; i < std::min<qsizetype>(zeroBytes + 8, target.size()); ++i)
        top = top * 256.0 + target[size_t(i)];
    const qsizetype taken = std::min<qsizetype>(8, target.size() - zeroBytes);
    // target + 1 ~ top * 2^(8 * (32 - zeroBytes - taken)); a full target is 2^256.
    return 256.0 - (std::log2(top + 1.0) + 8.0 * double(32 - zeroBytes - taken));
}

int NonceSearch::defaultThreadCount()
{
    cpu_set_t cpus;
    CPU_ZERO(&cpus);
    if (sched_getaffinity(0, sizeof(cpus), &cpus) == 0 && CPU_COUNT(&cpus) > 0)
        return CPU_COUNT(&cpus);
    return std::max(1, int(std::thread::hardware_concurrency()));
}

NonceSearch::NonceSearch(QByteArray prefix, const Digest& target, int threadCount)
    : prefix_(std::move(prefix))
    , target_(target)
    , threadCount_(threadCount > 0 ? threadCount : defaultThreadCount())
    , best_(lastNonce + 1)
{
}

NonceSearch::~NonceSearch()
{
    cancel();
    for (std::thread& thread : threads_)
        thread.join();
}

void NonceSearch::start()
{
    std::lock_guard lock(mutex_);
    if (started_)
        return;
    started_ = true;
    for (int i = 0; i < threadCount_; ++i) {
        try {
            threads_.emplace_back([this] { work(); });
            ++running_;
        } catch (const std::system_error&) {
            // Fewer threads than asked for still search; none at all ends the search at once.
            break;
        }
    }
    if (running_ == 0)
        ended_.notify_all();
}

void NonceSearch::cancel()
{
    cancelled_.store(true, std::memory_order_relaxed);
}

bool NonceSearch::wait(std::chrono::milliseconds timeout)
{
    std::unique_lock lock(mutex_);
    return ended_.wait_for(lock, timeout, [this] { return started_ && running_ == 0; });
}

bool NonceSearch::isFinished() const
{
    std::lock_guard lock(mutex_);
    return started_ && running_ == 0;
}

std::optional<quint64> NonceSearch::nonce() const
{
    if (!isFinished())
        return std::nullopt;
    const quint64 best = best_.load();
    return best <= lastNonce ? std::optional<quint64>(best) : std::nullopt;
}

void NonceSearch::offer(quint64 nonce)
{
    quint64 best = best_.load();
    while (nonce < best && !best_.compare_exchange_weak(best, nonce)) {}
}

void NonceSearch::work()
{
    quint32 target[8];
    for (int i = 0; i < 8; ++i)
        target[i] = quint32(target_[size_t(4 * i)]) << 24 | quint32(target_[size_t(4 * i + 1)]) << 16
            | quint32(target_[size_t(4 * i + 2)]) << 8 | quint32(target_[size_t(4 * i + 3)]);
    MessageTail message(prefix_);
    SHA256_CTX state;

    while (!cancelled_.load(std::memory_order_relaxed)) {
        const quint64 first = nextRun_.fetch_add(1) * runLength;
        // Runs are handed out in order: once one starts past the best nonce, all later ones do.
        if (first > lastNonce || first > best_.load(std::memory_order_relaxed))
            break;
        const quint64 end = std::min(first + runLength - 1, lastNonce) + 1;
        message.setNonce(first);
        quint64 nonce = first;
        bool found = false;
        while (nonce < end && !found) {
            const quint64 batchEnd = std::min(end, nonce + batchLength);
            const quint64 batchStart = nonce;
            for (; nonce < batchEnd; ++nonce) {
                message.hash(state);
                bool meets = true;
                for (int i = 0; i < 8; ++i) {
                    if (state.h[i] != target[i]) {
                        meets = state.h[i] < target[i];
                        break;
                    }
                }
                if (meets) {
                    offer(nonce);
                    found = true;
                    break;
                }
                if (!message.increment())
                    message.setNonce(nonce + 1);
            }
            tried_.fetch_add(nonce - batchStart + (found ? 1 : 0), std::memory_order_relaxed);
            if (cancelled_.load(std::memory_order_relaxed) || nonce > best_.load(std::memory_order_relaxed))
                break;
        }
    }

    std::lock_guard lock(mutex_);
    if (--running_ == 0)
        ended_.notify_all();
}
