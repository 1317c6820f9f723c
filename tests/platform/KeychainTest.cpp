#include <QThread>
#include <gtest/gtest.h>
#include <thread>

#include "platform/Keychain.h"
#include "platform/Settings.h"

using namespace Qt::StringLiterals;

// Runs in the test keyring of scripts/test, under the service name of this process.
TEST(KeychainTest, WritesReadsReplacesAndRemoves)
{
    QString text;
    ASSERT_TRUE(Keychain::remove(u"entry"_s));
    EXPECT_EQ(Keychain::read(u"entry"_s, &text), Keychain::Lookup::Missing);
    ASSERT_TRUE(Keychain::write(u"entry"_s, u"secret&token 가"_s));
    ASSERT_EQ(Keychain::read(u"entry"_s, &text), Keychain::Lookup::Found);
    EXPECT_EQ(text, u"secret&token 가"_s);
    ASSERT_TRUE(Keychain::write(u"entry"_s, u"second"_s));
    ASSERT_EQ(Keychain::read(u"entry"_s, &text), Keychain::Lookup::Found);
    EXPECT_EQ(text, u"second"_s);
    EXPECT_TRUE(Keychain::remove(u"entry"_s));
    EXPECT_EQ(Keychain::read(u"entry"_s, &text), Keychain::Lookup::Missing);
    EXPECT_TRUE(Keychain::remove(u"entry"_s));
}

TEST(KeychainTest, ServesWorkerThreadsAndKeepsServicesApart)
{
    // A worker thread without an event loop of its own, while the main thread waits for it.
    bool found = false;
    std::thread worker([&] {
        QString text;
        found = Keychain::write(u"worker"_s, u"w"_s) && Keychain::read(u"worker"_s, &text) == Keychain::Lookup::Found
            && text == u"w"_s;
    });
    worker.join();
    EXPECT_TRUE(found);

    const QVariant service = Settings::value(u"keychainService"_s);
    Settings::setValue(u"keychainService"_s, service.toString() + u"-other"_s);
    QString text;
    EXPECT_EQ(Keychain::read(u"worker"_s, &text), Keychain::Lookup::Missing);
    Settings::setValue(u"keychainService"_s, service);
    EXPECT_TRUE(Keychain::remove(u"worker"_s));
}
