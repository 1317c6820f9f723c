#include "platform/NonceSearch.h"

#include <QCryptographicHash>
#include <cmath>
#include <cstring>
#include <gtest/gtest.h>
#include <memory>

#include "support/FakeLrclib.h"

using namespace Qt::StringLiterals;

namespace {

using Digest = NonceSearch::Digest;

Digest hexTarget(const QByteArray& hex)
{
    return NonceSearch::targetFromHex(hex).value();
}

// The smallest nonce by trying each in turn, hashed by Qt's own SHA-256: the search hashes with
// OpenSSL's block function and its own message layout, which this checks.
quint64 bruteForce(const QByteArray& prefix, const Digest& target)
{
    const QByteArray wanted = QByteArray(reinterpret_cast<const char*>(target.data()), qsizetype(target.size()));
    for (quint64 nonce = 0;; ++nonce) {
        const QByteArray digest =
            QCryptographicHash::hash(prefix + QByteArray::number(nonce), QCryptographicHash::Sha256);
        if (std::memcmp(digest.constData(), wanted.constData(), 32) <= 0)
            return nonce;
    }
}

std::optional<quint64> search(const QByteArray& prefix, const Digest& target, int threads)
{
    NonceSearch search(prefix, target, threads);
    search.start();
    EXPECT_TRUE(search.wait(std::chrono::seconds(60)));
    EXPECT_GE(search.hashesTried(), search.nonce().value_or(0) + 1);
    return search.nonce();
}

TEST(NonceSearchTest, FindsTheSmallestNonceForPrefixesOfEveryBlockLayout)
{
    // About 2^9 hashes each: the answers run into three and four digits, so the numbers grow a
    // digit while counting; the lengths put the digits and the padding in one block, across two
    // blocks, and after whole blocks of prefix.
    const Digest target = hexTarget(FakeLrclib::target(9));
    for (const int length : {0, 1, 31, 32, 52, 53, 54, 55, 56, 63, 64, 65, 117, 118, 119, 127, 128, 200}) {
        QByteArray prefix;
        for (int i = 0; i < length; ++i)
            prefix.append(char('a' + (i * 7 + length) % 26));
        const quint64 expected = bruteForce(prefix, target);
        for (const int threads : {1, 3})
            EXPECT_EQ(search(prefix, target, threads), expected)
                << "prefix length " << length << ", threads " << threads;
    }
}

TEST(NonceSearchTest, TheSmallestNonceAlsoWhenManyWorkersShareTheRuns)
{
    // About 2^18 hashes: past the first runs that the workers take, so a worker on a later run
    // may find one first and the earlier runs must still be finished.
    const Digest target = hexTarget(FakeLrclib::target(18));
    for (const QByteArray& prefix : {QByteArray("Gk2mXq9TzR4vLp7WbN1cHs8dYf3jUe6a"), QByteArray("lrclib")}) {
        const quint64 expected = bruteForce(prefix, target);
        EXPECT_EQ(search(prefix, target, 8), expected) << prefix.constData();
        EXPECT_EQ(search(prefix, target, 2), expected) << prefix.constData();
    }
}

TEST(NonceSearchTest, EndsWhenCancelledAndWhenDestroyedWhileRunning)
{
    const Digest impossible{};
    NonceSearch search("prefix", impossible, 2);
    EXPECT_FALSE(search.wait(std::chrono::milliseconds(1))) << "not started, not finished";
    search.start();
    EXPECT_FALSE(search.wait(std::chrono::milliseconds(100)));
    EXPECT_GT(search.hashesTried(), 0u);
    search.cancel();
    EXPECT_TRUE(search.wait(std::chrono::seconds(5)));
    EXPECT_TRUE(search.isFinished());
    EXPECT_TRUE(search.wasCancelled());
    EXPECT_FALSE(search.nonce());

    // Destroying one that runs cancels and waits for its workers.
    auto running = std::make_unique<NonceSearch>("prefix", impossible, 2);
    running->start();
    running.reset();

    // A target that every digest meets is met by the first nonce.
    Digest everything;
    everything.fill(0xFF);
    NonceSearch easy("x", everything, 4);
    easy.start();
    ASSERT_TRUE(easy.wait(std::chrono::seconds(5)));
    EXPECT_EQ(easy.nonce(), 0u);
}

TEST(NonceSearchTest, TargetsAndTheirDifficulty)
{
    EXPECT_FALSE(NonceSearch::targetFromHex("00FF"));
    EXPECT_FALSE(NonceSearch::targetFromHex(QByteArray(64, 'g')));
    EXPECT_FALSE(NonceSearch::targetFromHex(QByteArray(65, 'f')));
    const std::optional<Digest> mixed =
        NonceSearch::targetFromHex("000000ff000000000000000000000000000000000000000000000000000000Ab");
    ASSERT_TRUE(mixed);
    EXPECT_EQ((*mixed)[3], 0xFF);
    EXPECT_EQ((*mixed)[31], 0xAB);

    // LRCLIB's base target needs 2^32 / 255 hashes on average.
    EXPECT_NEAR(
        NonceSearch::expectedHashesLog2(hexTarget("000000FF00000000000000000000000000000000000000000000000000000000")),
        32 - std::log2(255.0), 0.01);
    EXPECT_NEAR(NonceSearch::expectedHashesLog2(hexTarget(FakeLrclib::target(12))), 12, 0.01);
    Digest everything;
    everything.fill(0xFF);
    EXPECT_NEAR(NonceSearch::expectedHashesLog2(everything), 0, 0.01);
    EXPECT_EQ(NonceSearch::expectedHashesLog2(Digest{}), 256);

    // A digest equal to the target meets it; the plain digest is the one the search uses.
    const Digest digest = NonceSearch::digestOf("abc", 42);
    EXPECT_EQ(QByteArray(reinterpret_cast<const char*>(digest.data()), 32),
              QCryptographicHash::hash("abc42", QCryptographicHash::Sha256));
    EXPECT_TRUE(NonceSearch::meetsTarget(digest, digest));
    Digest below = digest;
    size_t last = below.size() - 1;
    while (below[last] == 0)
        --last;
    below[last] = static_cast<unsigned char>(below[last] - 1);
    EXPECT_FALSE(NonceSearch::meetsTarget(digest, below));
}

} // namespace
