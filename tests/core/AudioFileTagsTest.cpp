#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <taglib/fileref.h>
#include <taglib/tag.h>

#include "PlayerTestSupport.h"
#include "core/AudioFileTags.h"
#include "support/AudioFiles.h"

using namespace Qt::StringLiterals;

namespace {

const QString koreanLyrics = u"아리랑 아리랑 아라리요\n아리랑 고개로 넘어간다\n\n나를 버리고 가시는 님은"_s;

QByteArray contents(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// ffmpeg decodes the whole file without a single complaint.
bool decodesCleanly(const QString& path)
{
    QProcess ffmpeg;
    ffmpeg.start(u"ffmpeg"_s, {u"-v"_s, u"error"_s, u"-i"_s, path, u"-f"_s, u"null"_s, u"-"_s});
    if (!ffmpeg.waitForFinished(60000))
        return false;
    const QByteArray complaints = ffmpeg.readAllStandardOutput() + ffmpeg.readAllStandardError();
    EXPECT_TRUE(complaints.isEmpty()) << complaints.constData();
    return ffmpeg.exitStatus() == QProcess::NormalExit && ffmpeg.exitCode() == 0 && complaints.isEmpty();
}

// What ffprobe reads from the file's tags, as "key=value" lines.
QString probedTags(const QString& path)
{
    QProcess ffprobe;
    ffprobe.start(u"ffprobe"_s, {u"-v"_s, u"error"_s, u"-show_entries"_s, u"format_tags"_s, u"-of"_s,
                                 u"default=noprint_wrappers=1"_s, path});
    ffprobe.waitForFinished(60000);
    return QString::fromUtf8(ffprobe.readAllStandardOutput());
}

QStringList visibleEntries(const QString& folder)
{
    return QDir(folder).entryList(QDir::Files | QDir::NoDotAndDotDot);
}

QStringList allEntries(const QString& folder)
{
    return QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
}

class AudioFileTagsFormats : public ::testing::TestWithParam<const char*> {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        format = QString::fromLatin1(GetParam());
        path = dir.filePath(u"song."_s + (format == u"opus"_s ? u"ogg"_s : format));
        AudioSpec spec;
        spec.format = format;
        spec.title = u"아리랑"_s;
        spec.artist = u"민요"_s;
        spec.album = u"옛 노래"_s;
        spec.lyrics = u"old lyrics"_s;
        spec.withPicture = true;
        ASSERT_TRUE(AudioFiles::make(path, spec)) << format.toStdString();
    }

    QString title() const
    {
        TagLib::FileRef file(QFile::encodeName(path).constData());
        return file.isNull() ? QString() : QString::fromStdWString(file.tag()->title().toWString());
    }

    QTemporaryDir dir;
    QString format;
    QString path;
};

TEST_P(AudioFileTagsFormats, LyricsRoundTripKeepsOtherTagsAndAudio)
{
    EXPECT_EQ(AudioFileTags::readLyrics(path), u"old lyrics"_s);
    QString error;
    ASSERT_TRUE(AudioFileTags::writeLyrics(path, koreanLyrics, &error)) << error.toStdString();
    EXPECT_EQ(AudioFileTags::readLyrics(path), koreanLyrics);
    EXPECT_EQ(title(), u"아리랑"_s);
    EXPECT_EQ(AudioFileTags::readPictures(path)->size(), 1);
    EXPECT_TRUE(decodesCleanly(path));
    EXPECT_EQ(allEntries(dir.path()), QStringList{QFileInfo(path).fileName()}) << "no temporary file is left";

    ASSERT_TRUE(AudioFileTags::writeLyrics(path, QString()));
    EXPECT_EQ(AudioFileTags::readLyrics(path).value_or(QString()), QString()) << "empty lyrics clear them";
    EXPECT_EQ(title(), u"아리랑"_s);
}

TEST_P(AudioFileTagsFormats, PicturesAreReplacedOrAppendedByIndex)
{
    const QByteArray original = AudioFiles::jpeg(64, 64);
    ASSERT_EQ(AudioFileTags::readPictures(path), QList<QByteArray>{original});
    const QByteArray red = AudioFiles::jpeg(16, 16, 0xff0000);
    const QByteArray green = AudioFiles::jpeg(24, 24, 0x00ff00);
    const QByteArray blue = AudioFiles::jpeg(32, 32, 0x0000ff);

    QString error;
    ASSERT_TRUE(AudioFileTags::writePicture(path, 1, red, u"image/jpeg"_s, &error)) << error.toStdString();
    ASSERT_TRUE(AudioFileTags::writePicture(path, 2, green, u"image/jpeg"_s, &error)) << error.toStdString();
    EXPECT_EQ(AudioFileTags::readPictures(path), (QList<QByteArray>{original, red, green}));
    ASSERT_TRUE(AudioFileTags::writePicture(path, 0, blue, u"image/jpeg"_s, &error)) << error.toStdString();
    EXPECT_EQ(AudioFileTags::readPictures(path), (QList<QByteArray>{blue, red, green}));

    const QByteArray before = contents(path);
    EXPECT_FALSE(AudioFileTags::writePicture(path, 4, red, u"image/jpeg"_s, &error));
    EXPECT_FALSE(AudioFileTags::writePicture(path, -1, red, u"image/jpeg"_s));
    EXPECT_FALSE(AudioFileTags::writePicture(path, 0, QByteArray(), u"image/jpeg"_s));
    EXPECT_EQ(contents(path), before) << "a refused write leaves the file as it was";
    EXPECT_EQ(AudioFileTags::readLyrics(path), u"old lyrics"_s);
    EXPECT_TRUE(decodesCleanly(path));
}

TEST_P(AudioFileTagsFormats, AFailedWriteLeavesTheOriginalUntouched)
{
    const QByteArray before = contents(path);
    QString copySeen;
    AudioFileTags::setBeforeReplaceHook([&](const QString& temporaryPath) {
        copySeen = temporaryPath;
        // The copy is complete and tagged when the hook runs; it is hidden next to the original.
        EXPECT_NE(contents(temporaryPath), before);
        EXPECT_GT(contents(temporaryPath).size(), before.size() / 2);
        return false;
    });
    QString error;
    EXPECT_FALSE(AudioFileTags::writeLyrics(path, koreanLyrics, &error));
    AudioFileTags::setBeforeReplaceHook({});
    EXPECT_FALSE(error.isEmpty());
    EXPECT_TRUE(QFileInfo(copySeen).fileName().startsWith(u'.'));
    EXPECT_EQ(QFileInfo(copySeen).absolutePath(), QFileInfo(path).absolutePath());
    EXPECT_EQ(contents(path), before);
    EXPECT_EQ(allEntries(dir.path()), QStringList{QFileInfo(path).fileName()});
    EXPECT_EQ(visibleEntries(dir.path()), QStringList{QFileInfo(path).fileName()});
}

INSTANTIATE_TEST_SUITE_P(Formats, AudioFileTagsFormats, ::testing::Values("mp3", "m4a", "flac", "ogg", "opus"));

} // namespace

namespace {

TEST(AudioFileTagsMp3, LyricsAreAnId3v2FrameThatFfprobeReadsAndId3v1StaysAsItWas)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(u"with-v1.mp3"_s);
    AudioSpec spec;
    spec.title = u"Plain Title"_s;
    spec.artist = u"Plain Artist"_s;
    spec.id3v1 = true;
    ASSERT_TRUE(AudioFiles::make(path, spec));
    const QByteArray before = contents(path);
    ASSERT_TRUE(before.right(128).startsWith("TAG"));

    ASSERT_TRUE(AudioFileTags::writeLyrics(path, koreanLyrics));
    const QByteArray after = contents(path);
    EXPECT_EQ(after.right(128), before.right(128)) << "the ID3v1 tag is not rewritten";
    EXPECT_EQ(after[3], '\x03') << "the ID3v2.3 tag keeps its version";
    EXPECT_TRUE(probedTags(path).contains(u"lyrics-kor="_s + koreanLyrics.section(u'\n', 0, 0)))
        << probedTags(path).toStdString();
    EXPECT_TRUE(decodesCleanly(path));
}

} // namespace
