#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include "core/LocalSyncedLyrics.h"
#include "core/Song.h"
#include "platform/Settings.h"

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

TEST_F(LocalSyncedLyricsTest, ATranslationFileBesideTheAudioFileMatchesTheLinesByTime)
{
    write(u"song.lrc"_s, "[00:01.00]\xED\x95\x98\xEB\x82\x98\n[00:01.00]uno\n[00:03.00]two-ko\n[00:05.00]three-ko\n"
                         "[00:20.00]four-ko\n");
    write(u"song.en.lrc"_s, "[00:01.00]one\n[00:03.30]two, a little late\n[00:04.60]three, a little early\n"
                            "[00:05.00]three\n[00:10.00]stray\n");
    write(u"song.ja.LRC"_s, "[00:01.00]ichi\n");
    write(u"song.de.lrc"_s, "\xB0\xA1\xBB\xE7");

    struct Case {
        const char* what;
        QString languages;
        QStringList translations;  // of the four lines; none: no file was used
    };
    const QList<Case> cases = {
        {"each line takes the nearest within the tolerance, over its own",
         u"en"_s, {u"one"_s, u"two, a little late"_s, u"three"_s, QString()}},
        {"the first language that has a file, its extension in any case", u"fr, ja, en"_s,
         {u"ichi"_s, QString(), QString(), QString()}},
        {"a file that cannot be read is passed over", u"de,en"_s,
         {u"one"_s, u"two, a little late"_s, u"three"_s, QString()}},
        {"no file of the languages", u"fr"_s, {}},
        {"a code that would leave the folder", u"../song.en"_s, {}},
    };
    for (const Case& c : cases) {
        Settings::setValue(u"translationLanguage"_s, c.languages);
        std::optional<Candidate> record = LocalSyncedLyrics::sidecar(*song);
        ASSERT_TRUE(record) << c.what;
        const QStringList lines = record->lyricsArray->mid(2, 4);
        EXPECT_EQ(LocalSyncedLyrics::addTranslation(*record, *song), !c.translations.isEmpty()) << c.what;
        EXPECT_EQ(record->lyricsArray->mid(2, 4), lines) << c.what << ": the lines stay as they are";
        const QStringList translations = record->translations.value_or(QStringList());
        if (c.translations.isEmpty()) {
            EXPECT_EQ(translations.value(2), u"uno"_s) << c.what << ": the file's own translation stays";
        } else {
            EXPECT_EQ(translations.mid(2, 4), c.translations) << c.what;
        }
    }
    Settings::remove(u"translationLanguage"_s);
    EXPECT_EQ(LocalSyncedLyrics::translationLanguages().last(), u"en"_s);
}

}  // namespace
