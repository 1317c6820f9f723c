#pragma once

// Following an in-process player with local fake Alsong and Gom services: what the follower
// (or the window that shows it) showed, and helpers to wait for it. A test fixture derives from
// FollowerFixture and says how it starts following and where it reads what is shown.

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <gtest/gtest.h>
#include <functional>
#include <memory>

#include "core/Song.h"
#include "core/CurrentSong.h"
#include "platform/Settings.h"
#include "support/FakeAlsong.h"
#include "support/FakeHttpServer.h"
#include "support/FakePlayer.h"

struct ShownTexts {
    QString top, middle, bottom;
    bool operator==(const ShownTexts&) const = default;
};

inline void PrintTo(const ShownTexts& shown, std::ostream* os)
{
    *os << '(' << shown.top.toStdString() << " | " << shown.middle.toStdString() << " | " << shown.bottom.toStdString()
        << ')';
}

// A track whose tags are made from its id.
inline FakeTrackInfo trackInfo(const QString& id, const std::optional<QUrl>& location)
{
    return {id, QStringLiteral("노래 ") + id, QStringLiteral("가수 ") + id, QStringLiteral("앨범 ") + id, location};
}

// Runs the main thread's events until the condition holds or the time is up.
inline bool waitUntil(const std::function<bool()>& condition, int timeoutMs = 15000)
{
    return QTest::qWaitFor(condition, timeoutMs);
}

class FollowerFixture : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        configDir_ = new QTemporaryDir;
        qputenv("YOLVI_CONFIG", (configDir_->path() + QStringLiteral("/yolvi.conf")).toUtf8());
        Settings::reload();
    }
    static void TearDownTestSuite()
    {
        delete configDir_;
        configDir_ = nullptr;
    }

    void SetUp() override
    {
        alsongService_ = std::make_unique<ScopedService>(QStringLiteral("alsong"), alsong_.server.baseUrl());
        gomService_ = std::make_unique<ScopedService>(QStringLiteral("gom"), gom_.baseUrl());
        // The open database knows nothing either (it answers 404).
        lrclibService_ = std::make_unique<ScopedService>(QStringLiteral("lrclib"), lrclib_.baseUrl());
        CurrentSong::instance().setSong(std::make_shared<Song>());
        Player::setShared(player_);
    }

    void TearDown() override
    {
        if (HasFailure()) {
            for (const ShownTexts& texts : shown())
                ADD_FAILURE() << "shown: " << ::testing::PrintToString(texts);
            ADD_FAILURE() << "now: " << ::testing::PrintToString(now());
        }
        stopFollowing();
        Player::setShared(nullptr);
    }

    // A file that fingerprints as an MP3: it starts with a frame header, then bytes of its own.
    QUrl makeAudioFile(const QString& name)
    {
        QByteArray bytes(400 * 1024, '\0');
        QRandomGenerator random(qHash(name));
        for (char& byte : bytes)
            byte = char(random.generate() & 0xff);
        bytes[0] = char(0xff);
        bytes[1] = char(0xfb);
        const QString path = files_.path() + u'/' + name;
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return QUrl::fromLocalFile(path);
    }

    static QByteArray alsongBody(const QByteArray& title, const QByteArray& artist, const QByteArray& album,
                                 const QList<QByteArray>& timedLines)
    {
        return FakeAlsong::lyricsBody(title, artist, album, timedLines);
    }

    // Alsong answers with these lyrics for the file's fingerprint.
    void alsongKnows(const QUrl& file, const QByteArray& body) { ASSERT_TRUE(alsong_.know(file, body)); }

    void setAlsongFault(std::optional<FakeHttpAnswer> fault) { alsong_.setFault(std::move(fault)); }

    // Starts following the player.
    virtual void start() = 0;
    // Ends following; the fixture is torn down after it.
    virtual void stopFollowing() = 0;
    // The texts shown now, top to bottom.
    virtual ShownTexts now() const = 0;
    // Every change of the shown texts so far, in order.
    virtual QList<ShownTexts> shown() const = 0;

    // Waits until the labels show these texts.
    bool waitForShown(const ShownTexts& texts, int timeoutMs = 15000)
    {
        return waitUntil([&] { return now() == texts; }, timeoutMs);
    }

    // Waits until the labels have shown these texts in this order since the given point of
    // the record (other texts may come between).
    bool waitForSequence(const QList<ShownTexts>& sequence, qsizetype from = 0, int timeoutMs = 20000)
    {
        return waitUntil(
            [&] {
                qsizetype next = 0;
                const QList<ShownTexts> record = shown();
                for (qsizetype i = from; i < record.size() && next < sequence.size(); ++i) {
                    if (record.at(i) == sequence.at(next))
                        ++next;
                }
                return next == sequence.size();
            },
            timeoutMs);
    }

    static inline QTemporaryDir* configDir_ = nullptr;
    QTemporaryDir files_;
    FakeAlsong alsong_;
    FakeHttpServer gom_;
    FakeHttpServer lrclib_;
    std::unique_ptr<ScopedService> alsongService_;
    std::unique_ptr<ScopedService> gomService_;
    std::unique_ptr<ScopedService> lrclibService_;
    std::shared_ptr<FakePlayer> player_ = std::make_shared<FakePlayer>();
};
