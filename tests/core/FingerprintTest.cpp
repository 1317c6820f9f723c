/*
 * Checks Fingerprint::md5OfFile against a reference that shares no code with it: expectedStart()
 * reads the whole file and finds where the hashed stretch begins, and md5sumOf() hashes that
 * stretch with shell tools. The first test runs a table of synthetic files built from filler() and
 * withMarkAt(), the last one does the same with generated audio. The others cover addresses that
 * cannot be read and the part the file extension plays.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QUrl>
#include <functional>
#include <unistd.h>

#include "core/Fingerprint.h"
#include "core/Song.h"
#include "support/AudioFiles.h"

using namespace Qt::StringLiterals;

namespace {

// The length is given because the literal begins with zero bytes; without it QByteArray would stop
// at the first one and be empty.
const QByteArray kMark("\x00\x00\xFF\xFB", 4);

// Bytes that never form the frame mark by themselves (no 00 and no FF).
QByteArray filler(qsizetype size)
{
    QByteArray bytes(size, Qt::Uninitialized);
    // The remainder lies in 0 to 250, so adding 1 gives bytes 0x01 to 0xFB. The sequence begins
    // 14, 21, 28.
    for (qsizetype i = 0; i < size; ++i)
        bytes[i] = char((i * 7 + 13) % 251 + 1);
    return bytes;
}

QByteArray withMarkAt(qsizetype size, std::initializer_list<qsizetype> offsets)
{
    // Each mark overwrites four filler bytes in place, so the size, and with it the middle of the
    // file, stays as asked.
    QByteArray bytes = filler(size);
    for (qsizetype offset : offsets)
        bytes.replace(offset, kMark.size(), kMark);
    return bytes;
}

QString writeFile(const QTemporaryDir& dir, const QString& name, const QByteArray& bytes)
{
    const QString path = dir.filePath(name);
    QFile file(path);
    // EXPECT and not ASSERT, since ASSERT needs a function that returns void.
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
    // Leaving the function destroys the QFile, which flushes and closes it, so the bytes are on
    // disk before anyone reads the path.
    return path;
}

// The digest computed by the system's own tools, independently of the code under test.
QString md5sumOf(const QString& path, qint64 offset, qint64 length)
{
    QProcess shell;
    // The offset, path and length go in as positional parameters, quoted in the script, so a path
    // with a space stays one argument; the second "sh" only fills $0. tail counts bytes from 1,
    // hence offset + 1: a stretch at 4002 is asked for as +4003.
    shell.start(u"sh"_s,
                {u"-c"_s, u"tail -c +\"$1\" \"$2\" | head -c \"$3\" | md5sum"_s, u"sh"_s, QString::number(offset + 1),
                 path, QString::number(length)});
    EXPECT_TRUE(shell.waitForFinished(60000));
    // md5sum prints the 32 hex digits first and a file name after them.
    return QString::fromLatin1(shell.readAllStandardOutput().left(32));
}

// Where the hashed stretch starts by the rule, found by a plain search; -1 for none.
qint64 expectedStart(const QString& path, qint64 n)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray bytes = file.readAll();
    const qint64 size = bytes.size();
    const bool mp3 = path.endsWith(u".mp3"_s, Qt::CaseInsensitive);
    // A file that opens with a frame header may be hashed up to its very end, not just within its
    // first half: 200000 bytes are enough for 163840, while 1002 bytes are not.
    if (mp3 && bytes.startsWith("\xFF\xFB"))
        return n <= size ? 0 : -1;
    const qint64 half = size / 2;
    // Other types hash from offset 0, but the stretch must fit the first half: 400000 bytes have a
    // half of 200000 and pass for 163840, 300000 have 150000 and do not.
    if (!mp3)
        return n <= half ? 0 : -1;
    // Seven is the smallest half that leaves the loop below one position to look at, i = 2.
    if (half < 7)
        return -1;
    const QByteArray firstHalf = bytes.left(half);
    // The search runs from 2 to half - 5. For 2000 bytes the last position is 995, which gives a
    // start of 997 and leaves exactly 3 bytes up to the middle.
    for (qint64 i = 2; i < half - 4; ++i) {
        // The first mark decides. The stretch begins 2 bytes into it, at FF FB, and must end by
        // the middle: a mark at 100000 in 300000 bytes would need 100002 + 102400 = 202402, past
        // 150000, so there is none.
        if (firstHalf.mid(i, 4) == kMark)
            return i + 2 + n <= half ? i + 2 : -1;
    }
    return -1;
}

struct FileCase {
    const char* what;
    QString name;
    // A function and not the bytes themselves, so each file's content is built only when its case
    // runs.
    std::function<QByteArray()> bytes;
    int n;
    qint64 start; // -1: no fingerprint
};

TEST(FingerprintTest, HashesTheStretchTheRuleNames)
{
    // 160 KiB and 100 KiB. A file needs at least twice the length when the stretch must fit its
    // first half, which is why the file sizes below lie on either side of 327680 and 204800.
    const int alsong = 163840;
    const int gom = 102400;
    // Places marks around block edges. A block counted from offset 2 covers 2 to 65537, so a mark
    // at 65536 has two bytes in it and two in the next; a search that treats blocks separately
    // would miss it.
    const qint64 block = 64 * 1024;
    const FileCase cases[] = {
        {"mp3 opening with a frame header", u"a.mp3"_s, [] { return QByteArray("\xFF\xFB") + filler(399998); }, alsong,
         0},
        {"frame header opening a file shorter than 2N", u"a.mp3"_s,
         [] { return QByteArray("\xFF\xFB") + filler(199998); }, alsong, 0},
        {"frame header opening a file shorter than N", u"a.mp3"_s, [] { return QByteArray("\xFF\xFB") + filler(1000); },
         alsong, -1},
        {"mp3 with a tag", u"a.mp3"_s, [] { return withMarkAt(500000, {4000}); }, alsong, 4002},
        {"mp3 with a tag, Gom length", u"b.MP3"_s, [] { return withMarkAt(500000, {4000}); }, gom, 4002},
        {"a mark at offset 0 or 1 is not looked at", u"a.mp3"_s,
         [] {
             // The search begins at offset 2, so the mark at 0 is passed over and the one at 9000
             // gives 9002. The file opens with 00 00, so it does not count as opening with a frame
             // header either.
             return withMarkAt(500000, {0, 9000});
         },
         gom, 9002},
        {"mark at offset 1 is not looked at", u"a.mp3"_s,
         [] {
             return withMarkAt(500000, {1, 9001});
         },
         gom, 9003},
        {"first of two marks", u"a.mp3"_s,
         [] {
             // The marks are listed out of order on purpose: the lower offset wins, not the one
             // written first.
             return withMarkAt(600000, {70000, 20000});
         },
         gom, 20002},
        {"mark across the first block boundary", u"a.mp3"_s, [=] { return withMarkAt(800000, {2 + block - 2}); },
         alsong, 2 + block},
        {"mark after several blocks", u"a.mp3"_s, [=] { return withMarkAt(2000000, {5 * block + 17}); }, alsong,
         5 * block + 19},
        {"mark only in the second half", u"a.mp3"_s, [] { return withMarkAt(400000, {250000}); }, gom, -1},
        {"no mark at all", u"a.mp3"_s, [] { return filler(400000); }, gom, -1},
        {"stretch would run past the first half", u"a.mp3"_s, [] { return withMarkAt(300000, {100000}); }, gom, -1},
        {"last place the search looks at (i = h-5)", u"a.mp3"_s, [] { return withMarkAt(2000, {1000 - 5}); }, 3,
         1000 - 3},
        {"one place further is outside the search", u"a.mp3"_s, [] { return withMarkAt(2000, {1000 - 4}); }, 3, -1},
        {"first half of 7 bytes", u"a.mp3"_s, [] { return withMarkAt(14, {2}); }, 3, 4},
        {"first half below 7 bytes", u"a.mp3"_s, [] { return withMarkAt(13, {2}); }, 1, -1},
        {"empty mp3", u"a.mp3"_s, [] { return QByteArray(); }, gom, -1},
        {"m4a in capitals from offset 0", u"a.M4A"_s, [] { return withMarkAt(400000, {3000}); }, alsong, 0},
        {"flac from offset 0", u"a.flac"_s, [] { return filler(400000); }, alsong, 0},
        {"other type shorter than 2N", u"a.flac"_s, [] { return filler(300000); }, alsong, -1},
        {"empty flac", u"a.flac"_s, [] { return QByteArray(); }, alsong, -1},
        {"no bytes asked", u"a.flac"_s, [] { return filler(1000); }, 0, -1},
        {"negative length", u"a.flac"_s, [] { return filler(1000); }, -5, -1},
    };
    for (const FileCase& c : cases) {
        // A new folder for each case, since nearly all of them use the same file name.
        QTemporaryDir dir;
        ASSERT_TRUE(dir.isValid());
        const QString path = writeFile(dir, c.name, c.bytes());
        const std::optional<QString> digest = Fingerprint::md5OfFile(QUrl::fromLocalFile(path), c.n);
        if (c.start < 0) {
            EXPECT_FALSE(digest) << c.what;
            // For a length of 0 or less the reference would answer 0, because such a length fits
            // any half, while md5OfFile must give none. The two are compared only for real
            // lengths.
            if (c.n > 0) {
                EXPECT_EQ(expectedStart(path, c.n), -1) << c.what;
            }
            continue;
        }
        // The table is checked against the reference first, so a wrong number in a case stops here
        // and is not taken for a wrong digest.
        ASSERT_EQ(expectedStart(path, c.n), c.start) << c.what;
        ASSERT_TRUE(digest) << c.what;
        EXPECT_EQ(*digest, md5sumOf(path, c.start, c.n)) << c.what;
        EXPECT_EQ(digest->size(), 32) << c.what;
        EXPECT_EQ(*digest, digest->toLower()) << c.what;
    }
}

TEST(FingerprintTest, GivesNoneForWhatCannotBeRead)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString folder = dir.filePath(u"folder.mp3"_s);
    // The folder carries the .mp3 extension, so its name alone gives no reason to refuse it.
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString fifo = dir.filePath(u"pipe.mp3"_s);
    // Mode 0600 lets the owner read the pipe, so a refusal comes from what it is and not from its
    // permissions.
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    const QUrl urls[] = {
        QUrl::fromLocalFile(dir.filePath(u"missing.mp3"_s)),
        QUrl::fromLocalFile(folder),
        // A named pipe must not hold the caller waiting for a writer.
        QUrl::fromLocalFile(fifo),
        QUrl(u"http://127.0.0.1:1/a.mp3"_s),
        QUrl(),
    };
    // Opening a pipe for reading normally waits for a writer, and none ever comes here, so a
    // blocking open would hang the test at this line.
    for (const QUrl& url : urls)
        EXPECT_FALSE(Fingerprint::md5OfFile(url, 102400)) << url.toString().toStdString();
}

TEST(FingerprintTest, ExtensionIsTakenFromTheAddressNotTheContent)
{
    // The same bytes hash from the mark as .mp3 and from offset 0 as .m4a.
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // The mark at 5000 gives 5002 + 102400 = 107402, below the middle at 200000, so the same bytes
    // have a valid stretch under both extensions and the start is what tells the digests apart.
    const QByteArray bytes = withMarkAt(400000, {5000});
    const QString mp3 = writeFile(dir, u"x.mp3"_s, bytes);
    // The space in the name must survive both the URL and the shell command of the reference.
    const QString m4a = writeFile(dir, u"x y.m4a"_s, bytes);
    EXPECT_EQ(Fingerprint::md5OfFile(QUrl::fromLocalFile(mp3), 102400), md5sumOf(mp3, 5002, 102400));
    EXPECT_EQ(Fingerprint::md5OfFile(QUrl::fromLocalFile(m4a), 102400), md5sumOf(m4a, 0, 102400));
}

// The same ID3v2-less file: the tag's size is written syncsafe in bytes 6 to 9 of its header.
QByteArray withoutId3v2(const QByteArray& bytes)
{
    if (!bytes.startsWith("ID3") || bytes.size() < 10)
        return bytes;
    // Seven bits from each byte, highest first: 00 00 02 01 is 2 * 128 + 1 = 257. The size leaves
    // out the ten bytes of the header itself, so in that case 267 bytes are cut below.
    const qsizetype size = (qsizetype(bytes[6] & 0x7F) << 21) | (qsizetype(bytes[7] & 0x7F) << 14)
        | (qsizetype(bytes[8] & 0x7F) << 7) | qsizetype(bytes[9] & 0x7F);
    return bytes.mid(10 + size);
}

TEST(FingerprintTest, GeneratedAudioFilesMatchAnIndependentDigest)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    GeneratedAudio tagged;
    // Long enough that the stretch after the tag still lies in the first half.
    tagged.seconds = 120;
    tagged.title = u"제목"_s;
    tagged.artist = u"가수"_s;
    // With a start past 200000 and 163840 bytes to hash, the middle must lie beyond 363840, so the
    // file has to be larger than about 728000 bytes.
    tagged.padTagBytes = 200000;
    GeneratedAudio plain;
    plain.seconds = 60;
    GeneratedAudio m4a = plain;
    m4a.format = u"m4a"_s;
    GeneratedAudio flac = plain;
    flac.format = u"flac"_s;

    const QString taggedPath = dir.filePath(u"tagged.mp3"_s);
    const QString sourcePath = dir.filePath(u"source.mp3"_s);
    const QString m4aPath = dir.filePath(u"song.M4A"_s);
    const QString flacPath = dir.filePath(u"song.flac"_s);
    ASSERT_TRUE(AudioFiles::make(taggedPath, tagged));
    ASSERT_TRUE(AudioFiles::make(sourcePath, plain));
    ASSERT_TRUE(AudioFiles::make(m4aPath, m4a));
    ASSERT_TRUE(AudioFiles::make(flacPath, flac));
    QFile source(sourcePath);
    ASSERT_TRUE(source.open(QIODevice::ReadOnly));
    // Cutting the tag off leaves the frame header as the first bytes, which is the case hashed
    // from offset 0 in an .mp3.
    const QString untaggedPath = writeFile(dir, u"untagged.mp3"_s, withoutId3v2(source.readAll()));

    struct Generated {
        QString path;
        bool fromStart;
    };
    const Generated files[] = {{untaggedPath, true}, {taggedPath, false}, {m4aPath, true}, {flacPath, true}};
    for (const Generated& file : files) {
        for (const int n : {163840, 102400}) {
            const qint64 start = expectedStart(file.path, n);
            // A generated file too short for the stretch stops the test here, before a digest is
            // asked for at a negative offset.
            ASSERT_GE(start, 0) << file.path.toStdString();
            if (file.fromStart) {
                EXPECT_EQ(start, 0) << file.path.toStdString();
            } else {
                EXPECT_GT(start, 200000) << "the stretch starts after the large tag";
            }
            // The optional is compared as a whole, so a missing digest counts as a mismatch and is
            // never dereferenced.
            EXPECT_EQ(Fingerprint::md5OfFile(QUrl::fromLocalFile(file.path), n), md5sumOf(file.path, start, n))
                << file.path.toStdString() << " " << n;
        }
    }
}

} // namespace
