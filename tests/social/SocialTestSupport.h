#pragma once

#include <QTest>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QStringList>
#include <QThread>
#include <functional>
#include <gtest/gtest.h>
#include <mutex>

#include "SocialFakes.h"
#include "core/CurrentSong.h"
#include "platform/Keychain.h"
#include "platform/Settings.h"
#include "platform/SystemLog.h"
#include "social/SocialAccount.h"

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

    // An answer of the network's site to a post, and whether the post counts as made.
    struct PostAnswer {
        FakeHttpAnswer answer;
        bool posted;
    };

    // Posts `status` once per answer, each time with a fresh account from `make` (which has the
    // stored login), while `site` gives that answer at `path`; then once more with a redirect to
    // another site, which must count as not posted and never reach that site (the login stays on
    // the network's own). After every post that did not count, `refused` checks what was logged.
    void expectPostAnswers(FakeHttpServer& site, const QByteArray& path, QList<PostAnswer> answers,
                           const std::function<std::shared_ptr<SocialAccount>()>& make, const QString& status,
                           const std::function<void(const FakeHttpAnswer& answer)>& refused)
    {
        FakeHttpServer elsewhere;
        FakeHttpAnswer moved = cannedAnswer(307, "");
        moved.headers = {{"Location", elsewhere.baseUrl().toUtf8() + path}};
        elsewhere.on("POST", path, cannedAnswer(200, R"({"id":"stolen","post_id":"stolen"})"));
        answers.append({moved, false});
        for (const PostAnswer& c : answers) {
            SCOPED_TRACE(c.answer.body.toStdString() + " " + std::to_string(c.answer.status));
            site.on("POST", path, c.answer);
            const std::shared_ptr<SocialAccount> account = make();
            ASSERT_TRUE(account->verified());
            EXPECT_EQ(account->post(status), c.posted);
            if (!c.posted)
                refused(c.answer);
        }
        EXPECT_TRUE(elsewhere.requests().isEmpty()) << "the login never left for the other site";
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
