#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include "core/LocalSyncedLyrics.h"
#include "core/Song.h"

using namespace Qt::StringLiterals;

namespace {

class LocalSyncedLyricsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        write(u"song.mp3"_s, "not really audio");
        song->setLocation(QUrl::fromLocalFile(dir.filePath(u"song.mp3"_s)));
        song->setName(u"Afterglow"_s);
        song->setArtist(u"The Marlows"_s);
        song->setAlbum(u"Hush!"_s);
    }

    void write(const QString& name, const QByteArray& bytes)
    {
        QFile file(dir.filePath(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }

    // What each source gives: its first line, or "none".
    QString firstLines() const
    {
        const auto first = [](const std::optional<Candidate>& record) {
            return record ? record->lyricsArray->at(2) : u"none"_s;
        };
        return first(LocalSyncedLyrics::sidecar(*song)) + u" | "_s + first(LocalSyncedLyrics::tag(*song));
    }

    QTemporaryDir dir;
    std::shared_ptr<Song> song = std::make_shared<Song>();
};

TEST_F(LocalSyncedLyricsTest, ReadsTheSidecarFileAndTheTagAndPlainLyricsStayPlain)
{
    song->setLyrics(u"plain words\nmore words"_s);
    EXPECT_EQ(firstLines(), u"none | none"_s);

    song->setLyrics(u"[00:01.00]from the tag"_s);
    EXPECT_EQ(firstLines(), u"none | from the tag"_s);

    write(u"song.LRC"_s, "[ar:Someone Else]\n[00:02.00]from the file");
    EXPECT_EQ(firstLines(), u"from the file | from the tag"_s);

    // The headers win over the song's own tags; what they lack is the song's.
    const std::optional<Candidate> record = LocalSyncedLyrics::sidecar(*song);
    ASSERT_TRUE(record);
    EXPECT_EQ(record->artist, u"Someone Else"_s);
    EXPECT_EQ(record->name, u"Afterglow"_s);
    EXPECT_EQ(record->album, u"Hush!"_s);
}

TEST_F(LocalSyncedLyricsTest, NothingWithoutAFileOrWithAFileThatCannotBeRead)
{
    write(u"song.lrc"_s, "[00:01.00]\xB0\xA1\xBB\xE7");
    EXPECT_EQ(firstLines(), u"none | none"_s);
    song->setLocation(QUrl(u"https://example.org/stream.mp3"_s));
    song->setLyrics(u"[00:01.00]from the tag"_s);
    EXPECT_EQ(firstLines(), u"none | from the tag"_s);
}

}  // namespace
