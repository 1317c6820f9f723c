/*
 * Runs AudioFileTags against audio files generated into a temporary folder and checks both the
 * tags and the bytes around them. The first tests repeat for five formats; the ones after them
 * cover MP3 tag versions, links, file modes, refused files and covers. The last ones set writers
 * against each other, first as threads of one process, then as child processes that are this same
 * test program started again with a gtest filter and an environment variable. Most checks come
 * down to one rule: a write either takes full effect or leaves the old file, and no temporary file
 * stays behind once a write has ended normally.
 */
#include <QBuffer>
#include <QCryptographicHash>
#include <QImage>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <random>
#include <thread>

#include <sys/stat.h>
#include <taglib/fileref.h>
#include <taglib/tag.h>

#include "PlayerTestSupport.h"
#include "core/AudioFileTags.h"
#include "support/AudioFiles.h"

using namespace Qt::StringLiterals;

namespace {

// Hangul and an empty line in the middle, so a round trip shows that both the encoding and the
// line breaks survive.
const QString koreanLyrics = u"아리랑 아리랑 아라리요\n아리랑 고개로 넘어간다\n\n나를 버리고 가시는 님은"_s;

// ffmpeg decodes the whole file without a single complaint.
bool decodesCleanly(const QString& path)
{
    // The text of the complaints is checked here, so that a failing test prints what the decoder
    // said and not just a false result.
    QByteArray complaints;
    const bool clean = AudioFiles::decodesCleanly(path, &complaints);
    EXPECT_TRUE(complaints.isEmpty()) << complaints.constData();
    return clean;
}

// Leaves out hidden entries, which makes it the weaker check: a dot file left in the folder does
// not show up here.
QStringList visibleEntries(const QString& folder)
{
    return QDir(folder).entryList(QDir::Files | QDir::NoDotAndDotDot);
}

// Hidden files count here, so a forgotten temporary copy makes the list longer. Subfolders are not
// listed, because QDir::Dirs is not among the filters, and the names come sorted, so expected
// lists must be in name order.
QStringList allEntries(const QString& folder)
{
    return QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
}

// Gives each test a fresh file with title, artist, album, lyrics and one picture in the format
// named by the parameter. The tests can therefore change one tag and look whether the others are
// still there.
class AudioFileTagsFormats : public ::testing::TestWithParam<const char*> {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        format = QString::fromLatin1(GetParam());
        // Opus audio goes into a file named song.ogg, so the extension alone does not tell it from
        // the "ogg" format.
        path = dir.filePath(u"song."_s + (format == u"opus"_s ? u"ogg"_s : format));
        GeneratedAudio generated;
        generated.format = format;
        generated.title = u"아리랑"_s;
        generated.artist = u"민요"_s;
        generated.album = u"옛 노래"_s;
        generated.lyrics = u"old lyrics"_s;
        generated.withPicture = true;
        ASSERT_TRUE(AudioFiles::make(path, generated)) << format.toStdString();
    }

    // Reads the title with TagLib directly, so the check does not depend on the code under test. A
    // file TagLib cannot open gives an empty string, which fails the comparison with the expected
    // title.
    QString title() const
    {
        TagLib::FileRef file(QFile::encodeName(path).constData());
        return file.isNull() ? QString() : QString::fromStdWString(file.tag()->title().toWString());
    }

    QTemporaryDir dir;
    QString format;
    QString path;
};

// Writes lyrics, then clears them, and after each write looks at the tags that should not have
// changed.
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
    // A cleared tag may read back as no value or as an empty string; value_or lets both pass.
    EXPECT_EQ(AudioFileTags::readLyrics(path).value_or(QString()), QString()) << "empty lyrics clear them";
    EXPECT_EQ(title(), u"아리랑"_s);
}

TEST_P(AudioFileTagsFormats, PicturesAreReplacedOrAppendedByIndex)
{
    // The generated file embeds the same bytes that jpeg(64, 64) returns, so pictures can be
    // compared byte for byte without decoding them.
    const QByteArray original = AudioFiles::jpeg(64, 64);
    ASSERT_EQ(AudioFileTags::readPictures(path), QList<QByteArray>{original});
    const QByteArray red = AudioFiles::jpeg(16, 16, 0xff0000);
    const QByteArray green = AudioFiles::jpeg(24, 24, 0x00ff00);
    const QByteArray blue = AudioFiles::jpeg(32, 32, 0x0000ff);

    QString error;
    // An index equal to the number of pictures appends. The file holds one, so 1 adds red and 2
    // adds green; the later write to 0 replaces the original and leaves the order of the others.
    ASSERT_TRUE(AudioFileTags::writePicture(path, 1, red, u"image/jpeg"_s, &error)) << error.toStdString();
    ASSERT_TRUE(AudioFileTags::writePicture(path, 2, green, u"image/jpeg"_s, &error)) << error.toStdString();
    EXPECT_EQ(AudioFileTags::readPictures(path), (QList<QByteArray>{original, red, green}));
    ASSERT_TRUE(AudioFileTags::writePicture(path, 0, blue, u"image/jpeg"_s, &error)) << error.toStdString();
    EXPECT_EQ(AudioFileTags::readPictures(path), (QList<QByteArray>{blue, red, green}));

    const QByteArray before = AudioFiles::contents(path);
    // With three pictures the indexes 0 to 3 are accepted, 3 being an append. Index 4 would leave
    // a gap, -1 lies before the list, and empty data is no picture even at a good index.
    EXPECT_FALSE(AudioFileTags::writePicture(path, 4, red, u"image/jpeg"_s, &error));
    EXPECT_FALSE(AudioFileTags::writePicture(path, -1, red, u"image/jpeg"_s));
    EXPECT_FALSE(AudioFileTags::writePicture(path, 0, QByteArray(), u"image/jpeg"_s));
    EXPECT_EQ(AudioFiles::contents(path), before) << "a refused write leaves the file as it was";
    EXPECT_EQ(AudioFileTags::readLyrics(path), u"old lyrics"_s);
    EXPECT_TRUE(decodesCleanly(path));
}

// Stops a write at the last moment, after the copy is made and before it replaces the original, by
// returning false from the hook.
TEST_P(AudioFileTagsFormats, AFailedWriteLeavesTheOriginalUntouched)
{
    const QByteArray before = AudioFiles::contents(path);
    bool hookRan = false;
    AudioFileTags::setBeforeReplaceHook([&](const QString& temporaryPath) {
        hookRan = true;
        // The copy is complete and tagged when the hook runs; it has no name in the folder yet,
        // and it lies on the original's file system, so that it can take the original's place.
        EXPECT_NE(AudioFiles::contents(temporaryPath), before);
        // The copy differs from the original in its tag only, so its size must be of the same
        // order. Half the size is a loose bound that still catches an empty or cut-off copy.
        EXPECT_GT(AudioFiles::contents(temporaryPath).size(), before.size() / 2);
        EXPECT_EQ(allEntries(dir.path()), QStringList{QFileInfo(path).fileName()});
        // Both paths are compared by device number, because a rename works only within one file
        // system.
        struct stat copy {};
        struct stat original {};
        EXPECT_EQ(::stat(QFile::encodeName(temporaryPath).constData(), &copy), 0);
        EXPECT_EQ(::stat(QFile::encodeName(path).constData(), &original), 0);
        EXPECT_EQ(copy.st_dev, original.st_dev);
        return false;
    });
    QString error;
    EXPECT_FALSE(AudioFileTags::writeLyrics(path, koreanLyrics, &error));
    // The hook is shared by the whole process. If it stayed set, later writes would fail too, and
    // it would refer to locals of this test that are gone.
    AudioFileTags::setBeforeReplaceHook({});
    EXPECT_FALSE(error.isEmpty());
    EXPECT_TRUE(hookRan);
    EXPECT_EQ(AudioFiles::contents(path), before);
    EXPECT_EQ(allEntries(dir.path()), QStringList{QFileInfo(path).fileName()});
    EXPECT_EQ(visibleEntries(dir.path()), QStringList{QFileInfo(path).fileName()});
}

// Each TEST_P above runs once per name, so three tests and five formats make fifteen runs.
INSTANTIATE_TEST_SUITE_P(Formats, AudioFileTagsFormats, ::testing::Values("mp3", "m4a", "flac", "ogg", "opus"));

} // namespace

namespace {

// Looks at the raw bytes of the file, since reading back through AudioFileTags would not show
// which tag the lyrics went into.
TEST(AudioFileTagsMp3, LyricsAreAnId3v2FrameThatFfprobeReadsAndId3v1StaysAsItWas)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(u"with-v1.mp3"_s);
    GeneratedAudio generated;
    generated.title = u"Plain Title"_s;
    generated.artist = u"Plain Artist"_s;
    generated.id3v1 = true;
    ASSERT_TRUE(AudioFiles::make(path, generated));
    const QByteArray before = AudioFiles::contents(path);
    // An ID3v1 tag is the last 128 bytes of the file and starts with "TAG". The check makes sure
    // the generated file has one, or the comparison below would prove nothing.
    ASSERT_TRUE(before.right(128).startsWith("TAG"));

    ASSERT_TRUE(AudioFileTags::writeLyrics(path, koreanLyrics));
    const QByteArray after = AudioFiles::contents(path);
    EXPECT_EQ(after.right(128), before.right(128)) << "the ID3v1 tag is not rewritten";
    // Byte 3 of the file, right after "ID3", is the major version of the tag.
    EXPECT_EQ(after[3], '\x03') << "the ID3v2.3 tag keeps its version";
    // The name ffprobe prints includes the language of the frame, here "kor". The search takes
    // only the first line of the lyrics, which section cuts off at the first line break.
    EXPECT_TRUE(AudioFiles::probedTags(path).contains(u"lyrics-kor="_s + koreanLyrics.section(u'\n', 0, 0)))
        << AudioFiles::probedTags(path).toStdString();
    EXPECT_TRUE(decodesCleanly(path));

    // A file without ID3v1 tag does not get one.
    const QString plain = dir.filePath(u"without-v1.mp3"_s);
    generated.id3v1 = false;
    ASSERT_TRUE(AudioFiles::make(plain, generated));
    ASSERT_TRUE(AudioFileTags::writeLyrics(plain, koreanLyrics));
    EXPECT_FALSE(AudioFiles::contents(plain).right(128).startsWith("TAG"));
}

} // namespace

namespace {

// One MP3 with a title and a picture but no lyrics, for the cases that depend on the file and its
// folder and not on the format.
class AudioFileTagsFiles : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        GeneratedAudio generated;
        generated.title = u"제목"_s;
        generated.withPicture = true;
        ASSERT_TRUE(AudioFiles::make(path, generated));
    }
    QTemporaryDir dir;
    // Initialised from dir, so it must stay declared after it: members are built in the order of
    // their declaration.
    QString path = dir.filePath(u"song.mp3"_s);
};

TEST_F(AudioFileTagsFiles, ALinkIsWrittenThroughToItsTarget)
{
    ASSERT_TRUE(QDir(dir.path()).mkdir(u"links"_s));
    const QString link = dir.filePath(u"links/linked.mp3"_s);
    // The target is relative to the folder of the link, so "../song.mp3" in links/ leads to the
    // fixture's file. A writer that resolved it against the working directory would miss it.
    ASSERT_EQ(::symlink("../song.mp3", QFile::encodeName(link).constData()), 0);
    QString error;
    ASSERT_TRUE(AudioFileTags::writeLyrics(link, koreanLyrics, &error)) << error.toStdString();
    EXPECT_TRUE(QFileInfo(link).isSymLink()) << "the link stays a link";
    EXPECT_EQ(AudioFileTags::readLyrics(path), koreanLyrics);
    // Both folders are checked, because a temporary copy could be left beside the link as well as
    // beside its target. The links folder itself is not in the first list, as only files are.
    EXPECT_EQ(allEntries(dir.path()), QStringList{u"song.mp3"_s});
    EXPECT_EQ(allEntries(dir.filePath(u"links"_s)), QStringList{u"linked.mp3"_s});
}

TEST_F(AudioFileTagsFiles, TheFileKeepsItsMode)
{
    // A replaced file is a new file, so its mode has to be carried over. The number added to the
    // lyrics, 416 for 0640, makes the text differ in each round.
    for (const mode_t mode : {0640, 0604, 0755}) {
        ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), mode), 0);
        ASSERT_TRUE(AudioFileTags::writeLyrics(path, koreanLyrics + QString::number(mode)));
        struct stat info {};
        ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &info), 0);
        // The mask drops the file type bits and keeps the permissions along with the set-id and
        // sticky bits.
        EXPECT_EQ(info.st_mode & 07777, mode);
    }
}

// Four targets are refused for different reasons: wrong content, an extension that is not
// supported, no file at all, and a folder.
TEST_F(AudioFileTagsFiles, WhatIsNoTaggableAudioFileIsRefusedAndLeftAlone)
{
    QFile text(dir.filePath(u"notes.mp3"_s));
    ASSERT_TRUE(text.open(QIODevice::WriteOnly));
    text.write(QByteArray(5000, 'x'));
    text.close();
    // The bytes are a good MP3; only the name changes, so the refusal shows that the extension
    // counts as well as the content.
    QFile::copy(path, dir.filePath(u"sound.wav"_s));
    QDir(dir.path()).mkdir(u"folder.mp3"_s);
    for (const char* name : {"notes.mp3", "sound.wav", "missing.mp3", "folder.mp3"}) {
        const QString target = dir.filePath(QString::fromLatin1(name));
        const QByteArray before = AudioFiles::contents(target);
        QString error;
        EXPECT_FALSE(AudioFileTags::writeLyrics(target, koreanLyrics, &error)) << name;
        EXPECT_FALSE(error.isEmpty()) << name;
        EXPECT_EQ(AudioFiles::contents(target), before) << name;
        EXPECT_EQ(AudioFileTags::readLyrics(target), std::nullopt) << name;
    }
    // The list also proves that the refused write did not create missing.mp3. The folder is absent
    // because only files are listed.
    EXPECT_EQ(allEntries(dir.path()), (QStringList{u"notes.mp3"_s, u"song.mp3"_s, u"sound.wav"_s}));
}

// Covers the choice between fetched bytes and the image: JPEG or PNG bytes are stored unchanged,
// otherwise the image is encoded, as PNG when it has transparency and as JPEG when not.
TEST_F(AudioFileTagsFiles, ACoverIsStoredAsFetchedOrEncodedOnce)
{
    QImage opaque(12, 10, QImage::Format_RGB32);
    opaque.fill(Qt::red);
    QImage translucent(6, 6, QImage::Format_ARGB32);
    translucent.fill(QColor(0, 0, 255, 128));
    const QByteArray jpeg = AudioFiles::jpeg(20, 20, 0x00ff00);
    QByteArray png;
    {
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        ASSERT_TRUE(opaque.save(&buffer, "PNG"));
    }
    QByteArray bmp;
    {
        QBuffer buffer(&bmp);
        buffer.open(QIODevice::WriteOnly);
        ASSERT_TRUE(opaque.save(&buffer, "BMP"));
    }
    // The artwork is an image followed by its fetched bytes, either of which may be absent; stored
    // is what the file must then hold, byte for byte.
    struct Case {
        const char* name;
        ArtworkData artwork;
        QByteArray stored;
        const char* mimeType;
    };
    const Case cases[] = {
        {"JPEG bytes as fetched", {opaque, jpeg}, jpeg, "image/jpeg"},
        {"PNG bytes as fetched", {std::nullopt, png}, png, "image/png"},
        {"an image alone", {opaque, std::nullopt}, AudioFileTags::encodeCover(opaque), "image/jpeg"},
        {"an image with transparency",
         {translucent, std::nullopt},
         AudioFileTags::encodeCover(translucent),
         "image/png"},
        {"bytes of another format", {opaque, bmp}, AudioFileTags::encodeCover(opaque), "image/jpeg"},
    };
    // The cases write to the same file at index 0, so each replaces the cover of the case before.
    for (const Case& c : cases) {
        QString error;
        ASSERT_TRUE(AudioFileTags::writeArtwork(path, 0, c.artwork, &error)) << c.name << error.toStdString();
        const QByteArray stored = AudioFileTags::readPictures(path).value_or(QList<QByteArray>()).value(0);
        EXPECT_EQ(stored, c.stored) << c.name;
        EXPECT_EQ(AudioFileTags::mimeTypeOf(stored), QString::fromLatin1(c.mimeType)) << c.name;
    }
    const QImage decoded = QImage::fromData(AudioFileTags::encodeCover(opaque));
    EXPECT_EQ(decoded.size(), opaque.size());
    QString error;
    // BMP bytes cannot be stored as they are, and without an image there is nothing to encode
    // instead.
    EXPECT_FALSE(AudioFileTags::writeArtwork(path, 0, {std::nullopt, bmp}, &error)) << "bytes nobody can store as is";
    EXPECT_FALSE(error.isEmpty());
    EXPECT_FALSE(AudioFileTags::writeArtwork(path, 0, {}, &error));
}

// Each write makes a new copy of the whole file. If two writes started from the same old copy, the
// second to finish would drop the change of the first.
TEST_F(AudioFileTagsFiles, WritesFromTwoThreadsDoNotLoseEachOther)
{
    // Each flag is written by one thread and read only after join, so they need no lock.
    bool lyricsWritten = false;
    bool pictureWritten = false;
    std::thread lyrics([&] { lyricsWritten = AudioFileTags::writeLyrics(path, koreanLyrics); });
    std::thread picture(
        [&] { pictureWritten = AudioFileTags::writePicture(path, 1, AudioFiles::jpeg(9, 9), u"image/jpeg"_s); });
    lyrics.join();
    picture.join();
    EXPECT_TRUE(lyricsWritten);
    EXPECT_TRUE(pictureWritten);
    EXPECT_EQ(AudioFileTags::readLyrics(path), koreanLyrics);
    // The picture of the fixture and the one appended at index 1.
    EXPECT_EQ(AudioFileTags::readPictures(path)->size(), 2);
}

// The audio behind the ID3v2 tag.
QByteArray audioAfterTag(const QByteArray& file)
{
    // A file without the tag, or too short for its ten-byte header, is returned whole.
    if (!file.startsWith("ID3") || file.size() < 10)
        return file;
    // The size in an ID3v2 header has seven bits per byte. The cast to unsigned char keeps a
    // negative char from being sign-extended.
    const auto byte = [&](int i) { return static_cast<qsizetype>(static_cast<unsigned char>(file[i]) & 0x7f); };
    // The stored size does not count the ten bytes of the header. Size bytes 0, 0, 2, 1 give 2 *
    // 128 + 1 = 257, so the audio starts at 267.
    const qsizetype size = 10 + (byte(6) << 21 | byte(7) << 14 | byte(8) << 7 | byte(9));
    return file.mid(size);
}

// The child reads the variable by a literal of its own, so the two spellings must stay the same.
const QString childFileVariable = u"YOLVI_TEST_TAG_WRITER_FILE"_s;

// Run by the test below as a child process: writes lyrics into the file without end.
TEST(AudioFileTagsCrash, WriterChild)
{
    // Without the variable, as in a normal run of all tests, the child skips; otherwise its
    // endless loop would hang the run.
    const QString path = qEnvironmentVariable("YOLVI_TEST_TAG_WRITER_FILE");
    if (path.isEmpty())
        GTEST_SKIP() << "runs only as the child of AKilledWriterLeavesTheOldOrTheNewFile";
    for (int i = 0;; ++i) {
        // The two texts alternate, starting with B, so that each write changes the file.
        if (AudioFileTags::writeLyrics(path, i % 2 ? u"가사 A"_s : u"가사 B"_s)) {
            std::fputs("written\n", stdout);
            // The output is a pipe and therefore buffered; without the flush the parent would not
            // see the line in time.
            std::fflush(stdout);
        }
    }
}

// Kills a writing child at six different moments and checks the file after each. The next write
// must then also remove what the child left.
TEST(AudioFileTagsCrash, AKilledWriterLeavesTheOldOrTheNewFile)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(u"big.mp3"_s);
    GeneratedAudio generated;
    generated.title = u"큰 파일"_s;
    generated.lyrics = u"처음 가사"_s;
    generated.padTagBytes = 6 << 20; // a large tag, so that a write takes a while
    ASSERT_TRUE(AudioFiles::make(path, generated));
    const QByteArray original = AudioFiles::contents(path);
    const QByteArray audio = audioAfterTag(original);
    ASSERT_GT(audio.size(), 1000);

    // A fixed seed, so the delays are the same sequence in every run.
    std::mt19937 random(12345);
    for (int round = 0; round < 6; ++round) {
        const QByteArray before = AudioFiles::contents(path);
        QProcess child;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(childFileVariable, path);
        child.setProcessEnvironment(environment);
        child.start(QCoreApplication::applicationFilePath(), {u"--gtest_filter=AudioFileTagsCrash.WriterChild"_s});
        ASSERT_TRUE(child.waitForStarted());
        ASSERT_TRUE(PlayerTest::waitFor([&] { return child.waitForReadyRead(50) || child.canReadLine(); }, 60000));
        // Counted from the child's first output, so its start-up is not part of the delay. The
        // spread from 0 to 120 ms lets the kill fall in different stages of a write.
        QThread::msleep(std::uniform_int_distribution<int>(0, 120)(random));
        child.kill(); // SIGKILL: no chance to clean up
        child.waitForFinished();

        const QByteArray now = AudioFiles::contents(path);
        const std::optional<QString> lyrics = AudioFileTags::readLyrics(path);
        // The file is unchanged if no write was completed; otherwise it holds one of the child's
        // two texts in full.
        EXPECT_TRUE(now == before || lyrics == u"가사 A"_s || lyrics == u"가사 B"_s) << round;
        // The tag may have changed its length, so the audio is compared from where the tag ends.
        EXPECT_EQ(audioAfterTag(now), audio) << "the audio is whole, round " << round;
        // Only visible files are checked here, since a killed writer may leave a hidden one. After
        // the next write the stricter allEntries is used.
        EXPECT_EQ(visibleEntries(dir.path()), QStringList{u"big.mp3"_s}) << round;
        // Whatever the killed writer left, the next write neither trips over it nor keeps it.
        ASSERT_TRUE(AudioFileTags::writeLyrics(path, u"처음 가사"_s));
        EXPECT_EQ(allEntries(dir.path()), QStringList{u"big.mp3"_s}) << "no copy is left behind, round " << round;
    }
    EXPECT_TRUE(decodesCleanly(path));
}

} // namespace

namespace {

const QString turnsFileVariable = u"YOLVI_TEST_TAG_TURNS_FILE"_s;
const QString turnsWhatVariable = u"YOLVI_TEST_TAG_TURNS_WHAT"_s;
// Parent and child are the same program, so both count with this value.
constexpr int turns = 5;

// Size and colour both depend on the turn, so no two pictures are equal: turn 0 is 8 by 8 in
// 0x110000, turn 4 is 12 by 8 in 0x550000.
QByteArray turnPicture(int turn)
{
    return AudioFiles::jpeg(8 + turn, 8, 0x110000 * unsigned(turn + 1));
}

QString turnLyrics(int turn)
{
    return u"가사 %1"_s.arg(turn);
}

// Run by the test below as a child process: writes lyrics or the first picture, turn after turn.
TEST(AudioFileTagsProcesses, WriterChild)
{
    const QString path = qEnvironmentVariable("YOLVI_TEST_TAG_TURNS_FILE");
    if (path.isEmpty())
        GTEST_SKIP() << "runs only as the child of TwoProgramsWritingOneFileLoseNothing";
    // Any other value, such as "picture", selects the pictures.
    const bool lyrics = qEnvironmentVariable("YOLVI_TEST_TAG_TURNS_WHAT") == u"lyrics"_s;
    int written = 0;
    for (int turn = 0; turn < turns; ++turn) {
        QString error;
        const bool done = lyrics ? AudioFileTags::writeLyrics(path, turnLyrics(turn), &error)
                                 : AudioFileTags::writePicture(path, 0, turnPicture(turn), u"image/jpeg"_s, &error);
        // A bool adds 0 or 1, so the sum is the number of writes that succeeded.
        written += done;
        if (!done)
            std::printf("failed: %s\n", qPrintable(error));
    }
    // The parent searches the output for this line; with five good turns it reads "RESULT 5".
    std::printf("RESULT %d\n", written);
    std::fflush(stdout);
}

// The same question as with the two threads, but between processes, where a lock inside one
// program would not help.
TEST(AudioFileTagsProcesses, TwoProgramsWritingOneFileLoseNothing)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(u"shared.mp3"_s);
    GeneratedAudio format;
    format.title = u"함께"_s;
    format.withPicture = true;
    format.padTagBytes = 2 << 20; // a large tag, so that the writes overlap
    ASSERT_TRUE(AudioFiles::make(path, format));

    // Both children are started before either is waited for, so that they run side by side.
    QProcess writers[2];
    for (int i = 0; i < 2; ++i) {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(turnsFileVariable, path);
        environment.insert(turnsWhatVariable, i == 0 ? u"lyrics"_s : u"picture"_s);
        writers[i].setProcessEnvironment(environment);
        writers[i].start(QCoreApplication::applicationFilePath(),
                         {u"--gtest_filter=AudioFileTagsProcesses.WriterChild"_s});
    }
    for (QProcess& writer : writers) {
        ASSERT_TRUE(writer.waitForFinished(120000));
        const QByteArray output = writer.readAllStandardOutput();
        EXPECT_TRUE(output.contains("RESULT " + QByteArray::number(turns))) << output.constData();
    }
    // Each program's last write is in the file: neither undid the other.
    EXPECT_EQ(AudioFileTags::readLyrics(path), turnLyrics(turns - 1));
    // The picture writer uses index 0 throughout, so the list still has exactly one entry.
    EXPECT_EQ(AudioFileTags::readPictures(path), QList<QByteArray>{turnPicture(turns - 1)});
    EXPECT_TRUE(decodesCleanly(path));
}

} // namespace
