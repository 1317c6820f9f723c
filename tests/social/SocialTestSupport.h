#pragma once

#include <QTest>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QStringList>
#include <QThread>
#include <gtest/gtest.h>
#include <mutex>

#include "SocialFakes.h"
#include "core/CurrentSong.h"
#include "platform/Keychain.h"
#include "platform/Settings.h"
#include "platform/SystemLog.h"

// A test of the accounts: every social service at one local fake server, the test keys, no
// stored logins at the start, and the system log read into `logLines`.
class SocialAccountTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        pointSocialServicesAt(server.baseUrl());
        for (const QString& key : storageKeys()) {
            Keychain::remove(key);
            Settings::remove(key);
        }
        SystemLog::setSink([this](const QString& line) {
            std::lock_guard lock(logMutex);
            logLines.append(line);
        });
    }

    void TearDown() override
    {
        SystemLog::setSink({});
        CurrentSong::instance().setSong(nullptr);
    }

    static QStringList storageKeys()
    {
        return {QStringLiteral("twitter"), QStringLiteral("yozm"),     QStringLiteral("facebook"),
                QStringLiteral("me2day"),  QStringLiteral("mastodon"), QStringLiteral("bluesky")};
    }

    QStringList log() const
    {
        std::lock_guard lock(logMutex);
        return logLines;
    }

    static std::optional<QString> stored(const QString& key)
    {
        QString text;
        if (Keychain::read(key, &text) != Keychain::Lookup::Found)
            return std::nullopt;
        return text;
    }

    // Runs the main thread's events until the flag is set (or a generous limit passes).
    static void waitFor(const bool& flag)
    {
        static_cast<void>(QTest::qWaitFor([&flag] { return flag; }, 60000));
    }

    FakeHttpServer server;
    mutable std::mutex logMutex;
    QStringList logLines;
};

// The texts every account must deliver unchanged: form and address punctuation, quotes, Hangul.
inline QStringList trickyStatuses()
{
    return {QStringLiteral("a b&c=d+e%20f"), QStringLiteral("\"quoted\" & 'single' ~._-*"),
            QStringLiteral("첫눈 - 별빛소녀 #nowplaying"), QStringLiteral("100% = 1+1; a/b?c#d")};
}
