/*
 * Tests replacing a file by way of a private copy: begin makes the copy, the test appends to it
 * through its descriptor, and commit puts it in place of the original. The tests check contents,
 * inode, owner, mode and folder listing on a real file system. Cases that need another user or a
 * second process start this same test binary again as a child, steered by environment variables
 * and reporting one result line. Refusals must leave the file as it was, give a reason and leave
 * no copy behind.
 */
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>

#include <atomic>
#include <fcntl.h>
#include <grp.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <thread>
#include <unistd.h>

#include "platform/SafeFileReplace.h"
#include "support/ScopedLanguage.h"

using namespace Qt::StringLiterals;

namespace {

// The user and group "nobody" / "nogroup" stand for an ordinary user without rights on our files.
constexpr uid_t otherUser = 65534;
constexpr gid_t otherGroup = 65534;

// A file that cannot be opened reads as empty, so tests that expect a file to be gone ask
// QFile::exists instead.
QByteArray contents(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Truncates and writes in place, so an existing file keeps its inode, owner and mode. The
// assertion leaves only this function, not the test that called it.
void put(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
}

// Follows symbolic links. On failure it records a test failure and returns a zeroed struct.
struct stat statOf(const QString& path)
{
    struct stat info {};
    EXPECT_EQ(::stat(QFile::encodeName(path).constData(), &info), 0) << path.toStdString();
    return info;
}

// Hidden and System bring in dot files, pipes and dangling links, so a copy left behind cannot go
// unnoticed. QDir sorts by name by default, which is why the expected lists are in alphabetical
// order.
QStringList allEntries(const QString& folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
}

// The edit every test makes: the text is added to what the copy holds.
bool append(SafeFileReplace& replace, const QByteArray& text)
{
    // The end is found first and the text written at that offset: for "original" that is offset 8.
    // A short write counts as failure.
    const off_t end = ::lseek(replace.copy(), 0, SEEK_END);
    return end >= 0 && ::pwrite(replace.copy(), text.constData(), size_t(text.size()), end) == text.size();
}

bool appendAndCommit(const QString& path, const QByteArray& text, QString* error = nullptr)
{
    SafeFileReplace replace(path);
    // The chain stops at the first step that fails, so nothing is appended without a copy and
    // nothing is committed after a failed append. The error is read while the object still exists.
    const bool done = replace.begin(text.size()) && append(replace, text) && replace.commit();
    if (error)
        *error = replace.error();
    return done;
}

// The child gets its orders through the environment, because its command line is already used for
// the test filter.
const char* const childFile = "YOLVI_TEST_REPLACE_FILE";
const char* const childUser = "YOLVI_TEST_REPLACE_USER";
const char* const childWaits = "YOLVI_TEST_REPLACE_WAITS";

// Run by the tests below as a child process: becomes the user given (when given), appends
// " by child" to the file and prints the outcome. With YOLVI_TEST_REPLACE_WAITS it prints
// "begun" once it holds the copy and waits for a line on its input before it commits.
TEST(SafeFileReplaceChild, Writer)
{
    const QString path = qEnvironmentVariable(childFile);
    // In an ordinary run of the whole suite the variable is not set, and this test skips itself.
    if (path.isEmpty())
        GTEST_SKIP() << "runs only as the child of the SafeFileReplace tests";
    if (qEnvironmentVariableIsSet(childUser)) {
        const auto id = qEnvironmentVariable(childUser).toUInt();
        // The order matters: extra groups go first, then the group, and the user last, because
        // without root the process may no longer change its groups. Setting the real, effective
        // and saved ids leaves no way back to root.
        ASSERT_EQ(::setgroups(0, nullptr), 0);
        ASSERT_EQ(::setresgid(id, id, id), 0);
        ASSERT_EQ(::setresuid(id, id, id), 0);
    }
    // The tests read the reason in English.
    ScopedLanguage english(u"en"_s);
    SafeFileReplace replace(path);
    // The size given to begin need not match the text: here it is 100 for 9 bytes.
    bool done = replace.begin(100) && append(replace, " by child");
    if (done && qEnvironmentVariableIsSet(childWaits)) {
        std::fputs("begun\n", stdout);
        // Standard output is a pipe here and is buffered, so without the flush the parent would
        // wait for a line that has not left the child.
        std::fflush(stdout);
        char line[8];
        // If the parent closes the pipe without sending a line, fgets returns null and the child
        // ends without committing.
        done = std::fgets(line, sizeof line, stdin) != nullptr;
    }
    done = done && replace.commit();
    // The prefix lets the parent find this line among the output of the test framework.
    std::printf("RESULT %s\n", done ? "written" : qPrintable(u"refused: "_s + replace.error()));
    std::fflush(stdout);
}

void startChild(QProcess& child, const QString& path, std::optional<uid_t> user, bool waits)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QString::fromLatin1(childFile), path);
    if (user)
        environment.insert(QString::fromLatin1(childUser), QString::number(*user));
    // Only the presence of this variable counts, not its value; the user variable, in contrast, is
    // read as a number.
    if (waits)
        environment.insert(QString::fromLatin1(childWaits), u"1"_s);
    child.setProcessEnvironment(environment);
    child.start(QCoreApplication::applicationFilePath(), {u"--gtest_filter=SafeFileReplaceChild.Writer"_s});
}

// The outcome line of a finished child: "written" or "refused: reason".
QString outcomeOf(QProcess& child)
{
    // Output is read once the child has ended or a minute has passed. Without a result line, for
    // example after a crash or a failed assertion, the error output is returned, which matches
    // neither expected outcome and shows up in the failure message.
    child.waitForFinished(60000);
    for (const QByteArray& line : child.readAllStandardOutput().split('\n')) {
        if (line.startsWith("RESULT "))
            return QString::fromUtf8(line.mid(7));
    }
    return u"no outcome: "_s + QString::fromUtf8(child.readAllStandardError());
}

// Gives each test a fresh temporary folder holding song.mp3 with the text "original". A failed
// assertion in SetUp keeps the test body from running.
class SafeFileReplaceTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        put(path, "original");
    }
    QTemporaryDir dir;
    // Initialised from dir, so dir must stay declared above it.
    QString path = dir.filePath(u"song.mp3"_s);
    // The reasons are read in English here; TheReasonIsInTheLanguageInUse reads both.
    ScopedLanguage english{u"en"_s};
};

TEST_F(SafeFileReplaceTest, TheCopyIsInvisibleUntilItReplacesTheFileWhichKeepsModeOwnerAndGroup)
{
    // An unusual mode, which a newly created file would hardly get by default, so finding it
    // afterwards shows that it was carried over.
    ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), 0604), 0);
    // Only root can give a file away; for other users the owner checks below compare their own
    // ids.
    if (::geteuid() == 0) {
        ASSERT_EQ(::chown(QFile::encodeName(path).constData(), otherUser, otherGroup), 0);
    }
    const struct stat before = statOf(path);

    SafeFileReplace replace(path);
    ASSERT_TRUE(replace.begin(10)) << replace.error().toStdString();
    // The copy has no entry in the folder, yet copyPath gives a path through which its bytes can
    // be read.
    EXPECT_EQ(contents(replace.copyPath()), "original");
    ASSERT_TRUE(append(replace, " and more"));
    EXPECT_EQ(allEntries(dir.path()), QStringList{u"song.mp3"_s}) << "the copy has no name";
    EXPECT_EQ(contents(path), "original");
    ASSERT_TRUE(replace.commit()) << replace.error().toStdString();

    EXPECT_EQ(contents(path), "original and more");
    EXPECT_EQ(allEntries(dir.path()), QStringList{u"song.mp3"_s});
    const struct stat after = statOf(path);
    EXPECT_NE(after.st_ino, before.st_ino) << "a new file took the name";
    EXPECT_EQ(after.st_mode, before.st_mode);
    EXPECT_EQ(after.st_uid, before.st_uid);
    EXPECT_EQ(after.st_gid, before.st_gid);
}

TEST_F(SafeFileReplaceTest, ExtendedAttributesAndAccessListsComeAlong)
{
    // An access list that also lets the user "nobody" write: owner rw, nobody rw, group r,
    // mask rw, others r (the kernel's xattr form: version 2, then tag, permissions, id).
    QByteArray acl;
    // Each entry takes 8 bytes, so the list is 4 + 5 * 8 = 44 bytes long.
    const auto add = [&acl](quint16 tag, quint16 permissions, quint32 id) {
        acl.append(reinterpret_cast<const char*>(&tag), 2);
        acl.append(reinterpret_cast<const char*>(&permissions), 2);
        acl.append(reinterpret_cast<const char*>(&id), 4);
    };
    const quint32 version = 2;
    acl.append(reinterpret_cast<const char*>(&version), 4);
    // The id counts only for the entry of a named user; the others carry -1 for undefined. The
    // kernel expects the entries in this order of tags.
    add(0x01, 6, quint32(-1));
    add(0x02, 6, otherUser);
    add(0x04, 4, quint32(-1));
    add(0x10, 6, quint32(-1));
    add(0x20, 4, quint32(-1));
    const QByteArray encoded = QFile::encodeName(path);
    if (::setxattr(encoded.constData(), "user.yolvi.note", "kept", 4, 0) != 0
        || ::setxattr(encoded.constData(), "system.posix_acl_access", acl.constData(), size_t(acl.size()), 0) != 0)
        GTEST_SKIP() << "this file system keeps no extended attributes or access lists";
    // Read after the list is set, because setting it changes the mode: the group bits now show the
    // mask, which makes 0664 here.
    const mode_t mode = statOf(path).st_mode;

    ASSERT_TRUE(appendAndCommit(path, " more"));
    EXPECT_EQ(contents(path), "original more");
    char value[256];
    const ssize_t note = ::getxattr(encoded.constData(), "user.yolvi.note", value, sizeof value);
    // getxattr returns -1 when the attribute is missing. Clamped to 0 this gives an empty array
    // and a plain mismatch; a negative size would make QByteArray look for a terminating zero in a
    // buffer that was never filled.
    EXPECT_EQ(QByteArray(value, int(std::max<ssize_t>(note, 0))), "kept");
    const ssize_t list = ::getxattr(encoded.constData(), "system.posix_acl_access", value, sizeof value);
    EXPECT_EQ(QByteArray(value, int(std::max<ssize_t>(list, 0))), acl) << "who may write the file is unchanged";
    EXPECT_EQ(statOf(path).st_mode, mode);
}

TEST_F(SafeFileReplaceTest, WhatTheUserMayNotWriteIsRefusedAndKeepsItsOwner)
{
    if (::geteuid() != 0) {
        // Without root only one's own read-only file can be tried.
        ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), 0444), 0);
        QString error;
        EXPECT_FALSE(appendAndCommit(path, "x", &error));
        EXPECT_TRUE(error.contains(u"permission denied"_s)) << error.toStdString();
        EXPECT_EQ(contents(path), "original");
        GTEST_SKIP() << "the cases of other owners need root, which gives the files away";
    }
    // A folder of the ordinary user, reachable for them.
    ASSERT_EQ(::chmod(QFile::encodeName(dir.path()).constData(), 0755), 0);
    const QString home = dir.filePath(u"home"_s);
    ASSERT_TRUE(QDir().mkdir(home));
    ASSERT_EQ(::chown(QFile::encodeName(home).constData(), otherUser, otherGroup), 0);

    struct Case {
        const char* name;
        uid_t owner;
        gid_t group;
        mode_t mode;
        const char* refusal; // nullptr: written
    };
    // The folder belongs to the child's user, who could therefore rename over any file in it; the
    // refusals have to come from the file itself. A file with mode 0666 owned by root may be
    // written, but its replacement would belong to the child, which cannot hand it back to root.
    // The same holds for the group in the last row, as the child has dropped its extra groups.
    const Case cases[] = {
        {"own.mp3", otherUser, otherGroup, 0644, nullptr},
        {"own-read-only.mp3", otherUser, otherGroup, 0444, "permission denied"},
        {"root-owned.mp3", 0, 0, 0644, "permission denied"},
        {"root-owned-writable.mp3", 0, 0, 0666, "owner or group"},
        {"root-group.mp3", otherUser, 0, 0664, "owner or group"},
    };
    for (const Case& c : cases) {
        const QString file = home + u'/' + QString::fromLatin1(c.name);
        put(file, "original");
        ASSERT_EQ(::chown(QFile::encodeName(file).constData(), c.owner, c.group), 0);
        ASSERT_EQ(::chmod(QFile::encodeName(file).constData(), c.mode), 0);
        QProcess child;
        startChild(child, file, otherUser, false);
        const QString outcome = outcomeOf(child);
        if (c.refusal) {
            EXPECT_TRUE(outcome.startsWith(u"refused: "_s) && outcome.contains(QString::fromLatin1(c.refusal)))
                << c.name << ": " << outcome.toStdString();
            EXPECT_EQ(contents(file), "original") << c.name;
        } else {
            EXPECT_EQ(outcome, u"written"_s) << c.name;
            EXPECT_EQ(contents(file), "original by child") << c.name;
        }
        // Checked for refused and written files alike: neither outcome may change owner, group or
        // mode.
        const struct stat info = statOf(file);
        EXPECT_EQ(info.st_uid, c.owner) << c.name;
        EXPECT_EQ(info.st_gid, c.group) << c.name;
        // The mask drops the file type bits and keeps the permissions.
        EXPECT_EQ(info.st_mode & 07777, c.mode) << c.name;
    }
    // Five cases must leave exactly five entries.
    EXPECT_EQ(allEntries(home).size(), qsizetype(std::size(cases))) << "no copy is left behind";
}

TEST_F(SafeFileReplaceTest, AChangeByAnotherProgramDuringTheWriteWins)
{
    struct Case {
        const char* name;
        // Runs after our text is in the copy and before commit, the window in which a foreign
        // change must be noticed.
        std::function<void()> otherProgram;
        const char* reason;
        std::optional<QByteArray> left; // none: the file is gone
    };
    const QByteArray encoded = QFile::encodeName(path);
    const Case cases[] = {
        {"removed", [&] { QFile::remove(path); }, "removed", std::nullopt},
        {"written in place",
         [&] {
             QFile file(path);
             ASSERT_TRUE(file.open(QIODevice::Append));
             file.write(" edited");
         },
         "changed", QByteArray("original edited")},
        {"replaced by another file",
         [&] {
             // The rename puts a different inode under the name, unlike the case above, which
             // keeps the inode and changes the size.
             put(path + u".new"_s, "theirs");
             ASSERT_EQ(::rename(QFile::encodeName(path + u".new"_s).constData(), encoded.constData()), 0);
         },
         "changed", QByteArray("theirs")},
        {"touched",
         [&] {
             // Leaves the access time alone and sets the modification time to 1000000 seconds
             // after the epoch. The contents and size stay the same, so a check of those alone
             // would miss this change.
             const timespec times[2] = {{0, UTIME_OMIT}, {1000000, 0}};
             ASSERT_EQ(::utimensat(AT_FDCWD, encoded.constData(), times, 0), 0);
         },
         "changed", QByteArray("original")},
    };
    for (const Case& c : cases) {
        // Also brings the file back after the case that removed it.
        put(path, "original");
        SafeFileReplace replace(path);
        ASSERT_TRUE(replace.begin(10)) << c.name;
        ASSERT_TRUE(append(replace, " ours"));
        c.otherProgram();
        EXPECT_FALSE(replace.commit()) << c.name;
        EXPECT_TRUE(replace.error().contains(QString::fromLatin1(c.reason)))
            << c.name << ": " << replace.error().toStdString();
        if (c.left) {
            EXPECT_EQ(contents(path), *c.left) << c.name;
        } else {
            EXPECT_FALSE(QFile::exists(path)) << c.name << ": a removed file is not brought back";
        }
        // The replace object still exists here, so a failed commit must not leave a visible copy
        // even before destruction.
        EXPECT_EQ(allEntries(dir.path()), c.left ? QStringList{u"song.mp3"_s} : QStringList{}) << c.name;
    }
}

TEST_F(SafeFileReplaceTest, WritersOfThisProgramTakeTurns)
{
    QProcess first;
    startChild(first, path, std::nullopt, true);
    ASSERT_TRUE(first.waitForStarted());
    // The test framework's own lines come first.
    bool holdsCopy = false;
    // One read may bring several lines, so the buffered ones are used up before waiting for more.
    // The wait fails on a timeout or when the child ends, which ends the loop.
    while (!holdsCopy && (first.canReadLine() || first.waitForReadyRead(30000))) {
        while (!holdsCopy && first.canReadLine())
            holdsCopy = first.readLine() == "begun\n";
    }
    ASSERT_TRUE(holdsCopy);

    // The second writer waits for the lock while the first holds its copy...
    std::atomic<bool> begun = false;
    SafeFileReplace second(path);
    // begin blocks until the first writer is done, so it runs on a thread of its own and leaves
    // this one free to release the child.
    std::thread waiting([&] {
        EXPECT_TRUE(second.begin(10)) << second.error().toStdString();
        begun = true;
    });
    QThread::msleep(300);
    // An expectation and not an assertion: returning from the test with the thread still unjoined
    // would terminate the program.
    EXPECT_FALSE(begun) << "the second writer started from the file the first is replacing";
    // ...and starts from what the first one wrote.
    first.write("go\n");
    EXPECT_EQ(outcomeOf(first), u"written"_s);
    // Joined before the next assertion for the same reason, and before this thread uses second
    // again.
    waiting.join();
    ASSERT_TRUE(begun);
    ASSERT_TRUE(append(second, " and then the second"));
    ASSERT_TRUE(second.commit()) << second.error().toStdString();
    EXPECT_EQ(contents(path), "original by child and then the second") << "no write is lost";
}

TEST_F(SafeFileReplaceTest, HardLinksAreNotBrokenSilently)
{
    const QString other = dir.filePath(u"other name.mp3"_s);
    // Putting a new file in place changes what one name points to; the other name would keep the
    // old inode with the old text. The writer refuses instead of parting them.
    ASSERT_EQ(::link(QFile::encodeName(path).constData(), QFile::encodeName(other).constData()), 0);
    QString error;
    EXPECT_FALSE(appendAndCommit(path, " more", &error));
    EXPECT_TRUE(error.contains(u"hard links"_s)) << error.toStdString();
    EXPECT_EQ(contents(path), "original");
    EXPECT_EQ(statOf(path).st_ino, statOf(other).st_ino) << "both names still name one file";
    EXPECT_EQ(allEntries(dir.path()), (QStringList{u"other name.mp3"_s, u"song.mp3"_s}));
}

// A refusal is said in the language in use: Korean as written, English translated, the file named.
TEST_F(SafeFileReplaceTest, TheReasonIsInTheLanguageInUse)
{
    const QString linked = dir.filePath(u"linked.mp3"_s);
    put(linked, "original");
    ASSERT_EQ(
        ::link(QFile::encodeName(linked).constData(), QFile::encodeName(dir.filePath(u"other.mp3"_s)).constData()), 0);
    const QString folder = dir.filePath(u"folder.mp3"_s);
    ASSERT_TRUE(QDir().mkdir(folder));
    const struct {
        const char* what;
        QString path;
        QString korean, english;
    } cases[] = {
        {"a file with hard links", linked,
         u"%1 에는 예전 내용이 남게 될 다른 이름(하드 링크)이 있어 그대로 두었습니다"_s,
         u"%1 has other names (hard links) that would keep the old contents; it is left as it is"_s},
        {"a folder", folder, u"%1 은 일반 파일이 아닙니다"_s, u"%1 is not a regular file"_s},
    };
    for (const auto& c : cases) {
        for (const QString& language : {u"ko"_s, u"en"_s}) {
            ScopedLanguage inUse(language);
            // Without its translation loaded, a language would show the wrong text and the
            // comparison below would mislead.
            ASSERT_TRUE(inUse.installed());
            SafeFileReplace replace(c.path);
            EXPECT_FALSE(replace.begin(10)) << c.what;
            // The message names the resolved path, not the path as it was passed in.
            EXPECT_EQ(replace.error(),
                      (language == u"ko"_s ? c.korean : c.english).arg(SafeFileReplace::resolvedPath(c.path)))
                << c.what << " in " << language.toStdString();
        }
    }
    EXPECT_EQ(contents(linked), "original");
}

TEST_F(SafeFileReplaceTest, EveryNameTheFileSystemAllowsCanBeWritten)
{
    // 255 bytes: the most ext4, tmpfs and most others allow, in ASCII and in Korean (3 bytes each).
    for (const QString& name : {QString(251, u'a') + u".mp3"_s, QString(85, u'가')}) {
        // Both names are at the limit, 251 + 4 and 85 * 3 bytes, so a temporary name made by
        // adding anything to them would be too long to create.
        ASSERT_EQ(QFile::encodeName(name).size(), 255);
        const QString file = dir.filePath(name);
        put(file, "original");
        QString error;
        EXPECT_TRUE(appendAndCommit(file, " more", &error)) << error.toStdString();
        EXPECT_EQ(contents(file), "original more");
        QFile::remove(file);
    }
    EXPECT_EQ(allEntries(dir.path()), QStringList{u"song.mp3"_s});
}

TEST_F(SafeFileReplaceTest, CopiesLeftByAWriterThatIsGoneAreRemovedWhateverTheirAge)
{
    // The abandoned names end in .yolvi- and six letters or digits, with or without a file name in
    // front, and one belongs to another file than the one being written. The names to keep each
    // miss one point: five characters instead of six, an exclamation mark, or no leading dot.
    const QStringList abandoned{u".yolvi-ABC123"_s, u".song.mp3.yolvi-GHIJKL"_s, u".other.flac.yolvi-xyz789"_s};
    const QString inUse = u".yolvi-INUSE1"_s;
    const QStringList notCopies{u".yolvi-notes"_s, u".yolvi-ABC12!"_s, u"yolvi-ABCDEF"_s};
    for (const QString& name : abandoned + notCopies + QStringList{inUse})
        put(dir.filePath(name), "half a copy");
    // A writer that still runs holds the lock on its copy.
    const int held = ::open(QFile::encodeName(dir.filePath(inUse)).constData(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(held, 0);
    // flock belongs to the open file description, so this lock also holds against a second open
    // within the same process.
    ASSERT_EQ(::flock(held, LOCK_EX), 0);

    ASSERT_TRUE(appendAndCommit(path, " more"));
    for (const QString& name : abandoned)
        EXPECT_FALSE(QFile::exists(dir.filePath(name))) << name.toStdString();
    for (const QString& name : notCopies)
        EXPECT_TRUE(QFile::exists(dir.filePath(name))) << name.toStdString() << " is not a copy";
    EXPECT_TRUE(QFile::exists(dir.filePath(inUse))) << "a copy in use is kept";
    ::close(held);
}

TEST_F(SafeFileReplaceTest, WhatIsNoRegularFileIsRefused)
{
    ASSERT_TRUE(QDir(dir.path()).mkdir(u"folder.mp3"_s));
    // Opening a pipe to read normally blocks until a writer appears, so it must be recognised
    // without waiting on it.
    ASSERT_EQ(::mkfifo(QFile::encodeName(dir.filePath(u"pipe.mp3"_s)).constData(), 0644), 0);
    ASSERT_EQ(::symlink("missing.mp3", QFile::encodeName(dir.filePath(u"dangling.mp3"_s)).constData()), 0);
    for (const char* name : {"folder.mp3", "pipe.mp3", "missing.mp3", "dangling.mp3"}) {
        QString error;
        EXPECT_FALSE(appendAndCommit(dir.filePath(QString::fromLatin1(name)), "x", &error)) << name;
        EXPECT_FALSE(error.isEmpty()) << name;
    }
    // missing.mp3 is not in the list: neither the missing name nor the link pointing to it may
    // cause a file to be created.
    EXPECT_EQ(allEntries(dir.path()), (QStringList{u"dangling.mp3"_s, u"folder.mp3"_s, u"pipe.mp3"_s, u"song.mp3"_s}));
}

} // namespace
