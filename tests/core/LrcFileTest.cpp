#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "core/LrcFile.h"
#include "core/LrcParser.h"
#include "core/TimedLyrics.h"

using namespace Qt::StringLiterals;

namespace {

QByteArray contents(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(missing)");
}

TEST(LrcFileTest, FormatsWhatTheParserReadsBack)
{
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
    const QString audio = dir.filePath(u"song.live.mp3"_s);
    QString target, error;

    EXPECT_EQ(LrcFile::saveSidecar(audio, u"[00:01.00]one\n"_s, false, target, error), LrcFile::Saved::Written);
    EXPECT_EQ(target, dir.filePath(u"song.live.lrc"_s));
    EXPECT_EQ(contents(target), "[00:01.00]one\n");

    EXPECT_EQ(LrcFile::saveSidecar(audio, u"[00:02.00]two\n"_s, false, target, error), LrcFile::Saved::AlreadyThere);
    EXPECT_EQ(contents(target), "[00:01.00]one\n");
    EXPECT_EQ(LrcFile::saveSidecar(audio, u"[00:02.00]two\n"_s, true, target, error), LrcFile::Saved::Written);
    EXPECT_EQ(contents(target), "[00:02.00]two\n");

    // An existing sidecar in another case is the one meant.
    const QString other = dir.filePath(u"other.flac"_s);
    QFile upper(dir.filePath(u"other.LRC"_s));
    ASSERT_TRUE(upper.open(QIODevice::WriteOnly));
    upper.write("[00:09.00]old\n");
    upper.close();
    EXPECT_EQ(LrcFile::saveSidecar(other, u"[00:01.00]new\n"_s, false, target, error), LrcFile::Saved::AlreadyThere);
    EXPECT_EQ(LrcFile::saveSidecar(other, u"[00:01.00]new\n"_s, true, target, error), LrcFile::Saved::Written);
    EXPECT_EQ(target, dir.filePath(u"other.LRC"_s));
    EXPECT_EQ(contents(target), "[00:01.00]new\n");

    // No temporary file stays behind, and a folder that cannot be written to fails cleanly.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), (QStringList{u"other.LRC"_s, u"song.live.lrc"_s}));
    EXPECT_EQ(LrcFile::saveSidecar(dir.filePath(u"missing/x.mp3"_s), u"x"_s, false, target, error),
              LrcFile::Saved::Failed);
    EXPECT_FALSE(error.isEmpty());
}

}  // namespace
