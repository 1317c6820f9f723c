/*
 * Checks the places LocalSyncedLyrics takes timed lyrics from: a sidecar file beside the audio,
 * the song's own lyrics text, the SYLT frame of an MP3 and the player, and then the translation
 * files laid over a sidecar. The fixture gives each test a temporary folder and a song located in
 * it, and the tests write files there and look at the record that comes back. In these records
 * entries 0 and 1 are a lead-in, so the first real line is at index 2.
 */
#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include "core/LocalSyncedLyrics.h"
#include "core/Song.h"
#include "platform/Settings.h"
#include "support/AudioFiles.h"
#include "support/FakeTrack.h"

using namespace Qt::StringLiterals;

namespace {

class LocalSyncedLyricsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        // The sidecar tests need a location and a file name, not playable audio. The SYLT test
        // replaces this location with a real MP3.
        write(u"song.mp3"_s, "not really audio");
        song->setLocation(QUrl::fromLocalFile(dir.filePath(u"song.mp3"_s)));
        song->setName(u"Afterglow"_s);
        song->setArtist(u"The Marlows"_s);
        song->setAlbum(u"Hush!"_s);
    }

    void write(const QString& name, const QByteArray& bytes)
    {
        QFile file(dir.filePath(name));
        // In a helper ASSERT leaves only the helper; the test goes on with the failure recorded.
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }

    // What each source gives: its first line, or "none".
    QString firstLines() const
    {
        const auto first = [](const std::optional<Candidate>& record) {
            return record ? record->lyricsArray->at(2) : u"none"_s;
        };
        // Reads as "sidecar | tag", so one comparison also shows that a change to one source left
        // the other alone.
        return first(LocalSyncedLyrics::sidecar(*song)) + u" | "_s + first(LocalSyncedLyrics::tag(*song));
    }

    // Belongs to the fixture object, which is made anew for each test, so no sidecar carries over
    // to the next one.
    QTemporaryDir dir;
    std::shared_ptr<Song> song = std::make_shared<Song>();
};

TEST_F(LocalSyncedLyricsTest, ReadsTheSidecarFileAndTheTagAndPlainLyricsStayPlain)
{
    // Lyrics without a time tag are no synced lyrics, so the tag source gives nothing.
    song->setLyrics(u"plain words\nmore words"_s);
    EXPECT_EQ(firstLines(), u"none | none"_s);

    song->setLyrics(u"[00:01.00]from the tag"_s);
    EXPECT_EQ(firstLines(), u"none | from the tag"_s);

    // The extension is in capitals while the audio file is song.mp3, so the lookup must ignore its
    // case. The ar header contradicts the artist of the song, for the check below.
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
    // The bytes after the time tag are not valid UTF-8, so the file is found and still gives no
    // record.
    write(u"song.lrc"_s, "[00:01.00]\xB0\xA1\xBB\xE7");
    EXPECT_EQ(firstLines(), u"none | none"_s);
    // A remote address has no folder to look in. The tag source does not depend on the location
    // and still answers.
    song->setLocation(QUrl(u"https://example.org/stream.mp3"_s));
    song->setLyrics(u"[00:01.00]from the tag"_s);
    EXPECT_EQ(firstLines(), u"none | from the tag"_s);
}

TEST_F(LocalSyncedLyricsTest, ATranslationFileBesideTheAudioFileMatchesTheLinesByTime)
{
    // Two lines at 1.00 make one line with "uno" as its translation, so the record has four lines,
    // at 1, 3, 5 and 20 seconds.
    write(u"song.lrc"_s,
          "[00:01.00]\xED\x95\x98\xEB\x82\x98\n[00:01.00]uno\n[00:03.00]two-ko\n[00:05.00]three-ko\n"
          "[00:20.00]four-ko\n");
    // The line at 3.00 takes the text at 3.30. The line at 5.00 has candidates at 4.60 and 5.00
    // and takes the exact one. The text at 10.00 is 5 seconds from its nearest line and is
    // dropped, and the line at 20.00 stays without a translation.
    write(u"song.en.lrc"_s,
          "[00:01.00]one\n[00:03.30]two, a little late\n[00:04.60]three, a little early\n"
          "[00:05.00]three\n[00:10.00]stray\n");
    write(u"song.ja.LRC"_s, "[00:01.00]ichi\n");
    // Not UTF-8, so a list of "de,en" has to go on to the English file.
    write(u"song.de.lrc"_s, "\xB0\xA1\xBB\xE7");

    struct Case {
        const char* what;
        QString languages;
        QStringList translations; // of the four lines; none: no file was used
    };
    const QList<Case> cases = {
        {"each line takes the nearest within the tolerance, over its own",
         u"en"_s,
         {u"one"_s, u"two, a little late"_s, u"three"_s, QString()}},
        {"the first language that has a file, its extension in any case",
         u"fr, ja, en"_s,
         {u"ichi"_s, QString(), QString(), QString()}},
        {"a file that cannot be read is passed over",
         u"de,en"_s,
         {u"one"_s, u"two, a little late"_s, u"three"_s, QString()}},
        {"no file of the languages", u"fr"_s, {}},
        {"a code that would leave the folder", u"../song.en"_s, {}},
    };
    for (const Case& c : cases) {
        Settings::setValue(u"translationLanguage"_s, c.languages);
        // Read again for each case, because addTranslation() changes the record it is given.
        std::optional<Candidate> record = LocalSyncedLyrics::sidecar(*song);
        ASSERT_TRUE(record) << c.what;
        // Taken before the call, to show that only the translations change.
        const QStringList lines = record->lyricsArray->mid(2, 4);
        EXPECT_EQ(LocalSyncedLyrics::addTranslation(*record, *song), !c.translations.isEmpty()) << c.what;
        EXPECT_EQ(record->lyricsArray->mid(2, 4), lines) << c.what << ": the lines stay as they are";
        const QStringList translations = record->translations.value_or(QStringList());
        if (c.translations.isEmpty()) {
            // value() and not at(), so a record that lost its translations fails the comparison
            // instead of reading past the list.
            EXPECT_EQ(translations.value(2), u"uno"_s) << c.what << ": the file's own translation stays";
        } else {
            EXPECT_EQ(translations.mid(2, 4), c.translations) << c.what;
        }
    }
    // The setting would otherwise outlast this test. Without it the list of languages still ends
    // in English.
    Settings::remove(u"translationLanguage"_s);
    EXPECT_EQ(LocalSyncedLyrics::translationLanguages().last(), u"en"_s);
}

// An ID3v2 size: 28 bits, 7 to a byte.
QByteArray syncsafe(quint32 size)
{
    // The top bit of each byte stays 0. A size of 300 is 2 * 128 + 44 and becomes 00 00 02 2C.
    const char bytes[] = {char((size >> 21) & 0x7f), char((size >> 14) & 0x7f), char((size >> 7) & 0x7f),
                          char(size & 0x7f)};
    return QByteArray(bytes, 4);
}

// An ID3v2.4 tag of one SYLT frame as tag editors write it: UTF-8 texts, each followed by its
// time (milliseconds, or MPEG frames for timestampFormat 1), of the given content type.
QByteArray syltTag(char timestampFormat, char type, const QList<std::pair<QByteArray, quint32>>& entries)
{
    // The leading 3 marks the texts as UTF-8 and "eng" is the language; the zero at the end closes
    // an empty description, after which the entries begin.
    QByteArray body = QByteArray(1, '\x03') + "eng" + timestampFormat + type + QByteArray(1, '\0');
    for (const auto& [text, time] : entries) {
        body += text + QByteArray(1, '\0');
        // Times are plain big-endian 32-bit numbers, unlike the sizes: 2500 becomes 00 00 09 C4.
        const char bytes[] = {char(time >> 24), char((time >> 16) & 0xff), char((time >> 8) & 0xff), char(time & 0xff)};
        body += QByteArray(bytes, 4);
    }
    // The two zero bytes are the frame's flags. The size counts the body only, not the ten bytes
    // of the frame header.
    const QByteArray frame = "SYLT" + syncsafe(quint32(body.size())) + QByteArray(2, '\0') + body;
    return "ID3" + QByteArray("\x04\x00\x00", 3) + syncsafe(quint32(frame.size())) + frame;
}

// SYLT frames in an MP3 that ffmpeg made: lines, or syllables joined into lines at each line
// break; frames of other kinds or timed in MPEG frames give none.
TEST_F(LocalSyncedLyricsTest, ReadsTheSynchronisedLyricsFrameOfAnMp3)
{
    const QString audio = dir.filePath(u"tagged.mp3"_s);
    ASSERT_TRUE(AudioFiles::make(audio, GeneratedAudio{}));
    QByteArray stream = AudioFiles::contents(audio);
    // ffmpeg's own tag goes; the frame's tag takes its place.
    if (stream.startsWith("ID3")) {
        // Goes through quint8 so that a byte above 0x7F does not turn negative before it is
        // shifted.
        const auto byte = [&](int i) { return quint32(quint8(stream.at(i))); };
        stream.remove(0, qsizetype(10 + (byte(6) << 21 | byte(7) << 14 | byte(8) << 7 | byte(9))));
    }
    song->setLocation(QUrl::fromLocalFile(audio));
    const struct {
        const char* what;
        QByteArray tag;
        QString lines;
    } cases[] = {
        {"a line an entry", syltTag('\x02', '\x01', {{"first line", 1000}, {"second line", 2500}}),
         u"1.00 first line | 2.50 second line"_s},
        {"syllables, a line break starting each line",
         syltTag('\x02', '\x01', {{"\nHel", 1000}, {"lo ", 1400}, {"there", 1700}, {"\nworld", 3000}}),
         u"1.00 Hello there | 3.00 world"_s},
        {"a transcription", syltTag('\x02', '\x02', {{"spoken", 500}}), u"0.50 spoken"_s},
        {"timed in MPEG frames", syltTag('\x01', '\x01', {{"first line", 38}}), u"none"_s},
        {"chords", syltTag('\x02', '\x03', {{"Am", 1000}}), u"none"_s},
        {"no frame", QByteArray(), u"none"_s},
    };
    for (const auto& c : cases) {
        QFile file(audio);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        // Every case writes its tag in front of the same audio stream, so the tag is all that
        // differs between them.
        file.write(c.tag + stream);
        // Closing flushes the bytes before synchronised() opens the file by its path.
        file.close();
        const std::optional<Candidate> record = LocalSyncedLyrics::synchronised(*song);
        QStringList lines;
        // Skips the two lead-in entries and the two closing ones, so only real lines are joined.
        // Without a record the loop does not run.
        for (qsizetype i = 2; record && i + 2 < record->lyricsArray->size(); ++i)
            lines << QString::number(record->sync->at(i), 'f', 2) + u' ' + record->lyricsArray->at(i);
        EXPECT_EQ(record ? lines.join(u" | "_s) : u"none"_s, c.lines) << c.what;
        if (record) {
            // The tag has no title frame, so the name must come from the song.
            EXPECT_EQ(record->name, u"Afterglow"_s) << c.what;
        }
    }
}

// The lyrics the player gives count while the song is what it plays, and only when they are LRC.
TEST_F(LocalSyncedLyricsTest, ThePlayersLyricsWhenTheyAreTimedAndTheSongStillPlays)
{
    auto state = std::make_shared<FakeTrackState>();
    state->playerLyrics = u"[00:01.00]from the player"_s;
    const std::shared_ptr<Song> playing = Song::fromTrack(std::make_shared<FakeTrack>(state));
    ASSERT_TRUE(playing);
    // Asks the player source anew at each call, so the changes to the state in between are what
    // the results show.
    const auto first = [&] {
        const std::optional<Candidate> record = LocalSyncedLyrics::player(*playing);
        return record ? record->lyricsArray->at(2) : u"none"_s;
    };
    EXPECT_EQ(first(), u"from the player"_s);
    state->playerLyrics = u"plain words"_s;
    EXPECT_EQ(first(), u"none"_s);
    // Timed lyrics are put back before the track changes, so the missing record can only come from
    // the new ID.
    state->playerLyrics = u"[00:01.00]from the player"_s;
    state->persistentID = u"another track"_s;
    EXPECT_EQ(first(), u"none"_s);
}

} // namespace
