/*
 * Checks both halves of LrcFile: format(), which turns a record or a list of lines into LRC text,
 * and saveSidecar(), which writes such text beside an audio file. Formatted text is compared
 * literally and also read back through LrcParser. The saving tests work in temporary folders and
 * look at the result code, the target path and the bytes on disk, including what stays untouched
 * when replacing was not asked for.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <sys/stat.h>

#include "core/LrcFile.h"
#include "core/LrcParser.h"
#include "core/TimedLyrics.h"

using namespace Qt::StringLiterals;

namespace {

QByteArray contents(const QString& path)
{
    QFile file(path);
    // The marker keeps a file that cannot be opened apart from one that is empty.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(missing)");
}

TEST(LrcFileTest, FormatsWhatTheParserReadsBack)
{
    // 62.5 seconds is written as 01:02.50. The line break inside the second text must become a
    // space, since in LRC it would end the line and leave "lines" without a time.
    Candidate record = TimedLyrics::record({1.0f, 62.5f, 62.5f}, {u"첫 줄"_s, u"two\nlines"_s, u"번역"_s});
    record.name = u"Afterglow"_s;
    record.artist = u"The Marlows"_s;
    const QString text = LrcFile::format(record);
    EXPECT_EQ(text, u"[ti:Afterglow]\n[ar:The Marlows]\n[00:01.00]첫 줄\n[01:02.50]two lines\n[01:02.50]번역\n"_s);
    const std::optional<Candidate> read = LrcParser::parse(text);
    ASSERT_TRUE(read);
    EXPECT_EQ(read->sync, record.sync);
    EXPECT_EQ(read->name, record.name);
}

TEST(LrcFileTest, SavesBesideTheAudioFileAndReplacesOnlyWhenAsked)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // Only the last extension gives way to .lrc; "song.live" stays whole.
    const QString audio = dir.filePath(u"song.live.mp3"_s);
    QString target, error;

    EXPECT_EQ(LrcFile::saveSidecar(audio, u"[00:01.00]one\n"_s, false, target, error), LrcFile::Saved::Written);
    EXPECT_EQ(target, dir.filePath(u"song.live.lrc"_s));
    EXPECT_EQ(contents(target), "[00:01.00]one\n");

    // Without leave to replace, the call reports the existing file and leaves its old line in
    // place.
    EXPECT_EQ(LrcFile::saveSidecar(audio, u"[00:02.00]two\n"_s, false, target, error), LrcFile::Saved::AlreadyThere);
    EXPECT_EQ(contents(target), "[00:01.00]one\n");
    EXPECT_EQ(LrcFile::saveSidecar(audio, u"[00:02.00]two\n"_s, true, target, error), LrcFile::Saved::Written);
    EXPECT_EQ(contents(target), "[00:02.00]two\n");

    // An existing sidecar in another case is the one meant.
    const QString other = dir.filePath(u"other.flac"_s);
    // The only sidecar of other.flac has its extension in capitals. Replacing must write into that
    // name and not put a second file, other.lrc, next to it.
    QFile upper(dir.filePath(u"other.LRC"_s));
    ASSERT_TRUE(upper.open(QIODevice::WriteOnly));
    upper.write("[00:09.00]old\n");
    upper.close();
    EXPECT_EQ(LrcFile::saveSidecar(other, u"[00:01.00]new\n"_s, false, target, error), LrcFile::Saved::AlreadyThere);
    EXPECT_EQ(LrcFile::saveSidecar(other, u"[00:01.00]new\n"_s, true, target, error), LrcFile::Saved::Written);
    EXPECT_EQ(target, dir.filePath(u"other.LRC"_s));
    EXPECT_EQ(contents(target), "[00:01.00]new\n");

    // No temporary file stays behind, and a folder that cannot be written to fails cleanly.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden),
              (QStringList{u"other.LRC"_s, u"song.live.lrc"_s}));
    EXPECT_EQ(LrcFile::saveSidecar(dir.filePath(u"missing/x.mp3"_s), u"x"_s, false, target, error),
              LrcFile::Saved::Failed);
    EXPECT_FALSE(error.isEmpty());
}

TEST(LrcFileTest, FormatsTimedLinesWithTheTracksHeadersAndAnOffset)
{
    // Covers the combinations of time and text: with no time, an empty text is dropped and a
    // written one is kept without a tag; with a time, an empty text stays as a bare tag. 125.004
    // rounds to 02:05.00.
    const QList<LyricLine> lines = {
        {0.2, u"first"_s},   {std::nullopt, QString()}, // a blank gap stays out
        {62.5, u"second"_s}, {std::nullopt, u"not yet timed"_s}, {125.004, QString()},
    };
    // The length of 200.4 seconds is written in whole seconds, as 03:20.
    const LrcFile::Tags tags{u"Afterglow"_s, u"The Marlows"_s, u"Hush!"_s, 200.4};
    EXPECT_EQ(LrcFile::format(lines, tags),
              u"[ti:Afterglow]\n[ar:The Marlows]\n[al:Hush!]\n[length:03:20]\n"
              "[00:00.20]first\n[01:02.50]second\nnot yet timed\n[02:05.00]\n"_s);

    // 0.5 s earlier: the first line cannot start before the track.
    const QString shifted = LrcFile::format(lines, tags, 500);
    // With 500 ms taken off, 0.2 is held at 0, 62.5 becomes 62.0 and 125.0 becomes 124.5. The
    // untimed line is missing from the list below because the parser makes no record line of it.
    const std::optional<Candidate> read = LrcParser::parse(shifted);
    ASSERT_TRUE(read);
    EXPECT_EQ(read->name, u"Afterglow"_s);
    EXPECT_EQ(read->artist, u"The Marlows"_s);
    EXPECT_EQ(read->album, u"Hush!"_s);
    EXPECT_EQ(LrcFile::lines(*read), (QList<LyricLine>{{0.0, u"first"_s}, {62.0, u"second"_s}, {124.5, QString()}}));

    // Later (a negative offset), and no headers for tags that are not known.
    EXPECT_EQ(LrcFile::format({{1.0, u"a"_s}}, {}, -250), u"[00:01.25]a\n"_s);
}

TEST(LrcFileTest, ReplacingAnExistingSidecarKeepsItsModeAndLinks)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString audio = dir.filePath(u"song.mp3"_s);
    // The sidecar is a link to a shared folder of lyrics: the file there gets the new lines.
    QDir(dir.path()).mkdir(u"lyrics"_s);
    const QString real = dir.filePath(u"lyrics/song.lrc"_s);
    QFile file(real);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("[00:09.00]old\n");
    file.close();
    // Owner read and write plus group read is 0640, a mode set on purpose so that its survival can
    // be checked at the end.
    ASSERT_TRUE(file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup));
    ASSERT_TRUE(QFile::link(real, dir.filePath(u"song.lrc"_s)));

    QString target, error;
    // A link counts as an existing sidecar, and the file behind it stays as it was.
    EXPECT_EQ(LrcFile::saveSidecar(audio, u"[00:01.00]new\n"_s, false, target, error), LrcFile::Saved::AlreadyThere);
    EXPECT_EQ(contents(real), "[00:09.00]old\n");
    ASSERT_EQ(LrcFile::saveSidecar(audio, u"[00:01.00]new\n"_s, true, target, error), LrcFile::Saved::Written)
        << error.toStdString();
    EXPECT_EQ(contents(real), "[00:01.00]new\n");
    // Writing a new file over the name in the audio folder would have left a plain file here and
    // the old lines in the shared one.
    EXPECT_TRUE(QFileInfo(dir.filePath(u"song.lrc"_s)).isSymLink());
    struct stat info {};
    ASSERT_EQ(::stat(QFile::encodeName(real).constData(), &info), 0);
    // The mask drops the file type bits and keeps the permissions with the set-ID and sticky bits.
    EXPECT_EQ(info.st_mode & 07777, 0640u);
}

} // namespace
