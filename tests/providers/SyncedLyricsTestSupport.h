#pragma once

// Shared by the Alsong and Gom tests: a private settings file, a local fake service, audio-shaped
// files and a song record that points at them.

#include <QCryptographicHash>
#include <QFile>
#include <QTemporaryDir>
#include <QUrl>
#include <gtest/gtest.h>

#include "ProviderTestSupport.h"
#include "core/YVSong.h"
#include "core/iTunesTrack.h"
#include "support/FakeHttpServer.h"

namespace synced_test {

// A track of the player that only knows its tags and its file.
class StubTrack : public iTunesTrack, public std::enable_shared_from_this<StubTrack> {
public:
    explicit StubTrack(std::optional<QUrl> file) : file_(std::move(file)) {}
    std::optional<QString> persistentID() override { return QStringLiteral("stub-1"); }
    std::optional<QString> name() override { return QStringLiteral("노래 & Song"); }
    std::optional<QString> album() override { return QStringLiteral("앨범"); }
    std::optional<QString> artist() override { return QStringLiteral("가수"); }
    std::optional<QString> albumArtist() override { return std::nullopt; }
    std::optional<QString> lyrics() override { return std::nullopt; }
    bool setLyrics(const QString&) override { return false; }
    std::optional<int> artworkCount() override { return 0; }
    std::optional<iTunesArtworkData> artworkData(int) override { return std::nullopt; }
    bool setArtworkData(int, const QImage&) override { return false; }
    std::shared_ptr<iTunesTrack> get() override { return shared_from_this(); }
    std::optional<QUrl> location() override { return file_; }

private:
    std::optional<QUrl> file_;
};

inline const QByteArray kFrameMark("\x00\x00\xFF\xFB", 4);

// Bytes shaped like an MP3 with a tag: no 00 or FF anywhere but the frame mark at markAt.
inline QByteArray mp3Like(qsizetype size, qsizetype markAt)
{
    QByteArray bytes(size, Qt::Uninitialized);
    for (qsizetype i = 0; i < size; ++i)
        bytes[i] = char((i * 11 + 5) % 251 + 1);
    bytes.replace(0, 3, "ID3");
    if (markAt >= 0)
        bytes.replace(markAt, kFrameMark.size(), kFrameMark);
    return bytes;
}

inline QString md5Hex(const QByteArray& bytes)
{
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Md5).toHex());
}

class SyncedLyricsTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(dir.isValid()); }

    QUrl writeFile(const QString& name, const QByteArray& bytes)
    {
        const QString path = dir.filePath(name);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return QUrl::fromLocalFile(path);
    }

    static std::shared_ptr<YVSong> songFor(std::optional<QUrl> file)
    {
        return YVSong::initWithiTunesTrack(std::make_shared<StubTrack>(std::move(file)));
    }

    providertest::ScopedConfig config;
    // Short enough that a silent server fails the test quickly.
    providertest::ScopedTimeout timeout{1500};
    QTemporaryDir dir;
    FakeHttpServer server;
};

}  // namespace synced_test
