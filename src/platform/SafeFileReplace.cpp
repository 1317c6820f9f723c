#include "platform/SafeFileReplace.h"

#include <QCoreApplication>
#include <QRandomGenerator>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/statvfs.h>
#include <sys/xattr.h>
#include <memory>
#include <unistd.h>
#include <vector>

#include "platform/FileName.h"

using namespace Qt::StringLiterals;

namespace {

// A named copy is ".yolvi-" and six letters or digits: short, so that a file whose own name
// takes all the bytes the file system allows can still be replaced. Older versions of this
// program named their copies ".<file name>.yolvi-XXXXXX"; both forms end the same way.
constexpr char copyMarker[] = ".yolvi-";
constexpr int markerLength = sizeof(copyMarker) - 1;
constexpr int randomLength = 6;
// Attempts at a fresh name, and at locking a file that keeps being replaced under us.
constexpr int attempts = 100;

bool isCopyName(const char* name)
{
    const size_t length = std::strlen(name);
    if (name[0] != '.' || length < size_t(markerLength + randomLength))
        return false;
    const char* marker = name + length - markerLength - randomLength;
    if (std::strncmp(marker, copyMarker, markerLength) != 0)
        return false;
    for (const char* c = marker + markerLength; *c; ++c) {
        if (!std::isalnum(static_cast<unsigned char>(*c)))
            return false;
    }
    return true;
}

QByteArray randomCopyName()
{
    static constexpr char letters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    QByteArray name(copyMarker);
    for (int i = 0; i < randomLength; ++i)
        name.append(letters[QRandomGenerator::global()->bounded(int(sizeof(letters) - 1))]);
    return name;
}

bool sameTime(const timespec& a, const timespec& b)
{
    return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

bool isNoSpace(int number)
{
    return number == ENOSPC || number == EDQUOT;
}

void closeDescriptor(int& fd)
{
    if (fd >= 0)
        ::close(fd);
    fd = -1;
}

bool writeAll(int fd, const char* data, size_t size)
{
    while (size > 0) {
        const ssize_t put = ::write(fd, data, size);
        if (put < 0 && errno == EINTR)
            continue;
        if (put <= 0)
            return false;
        data += put;
        size -= size_t(put);
    }
    return true;
}

} // namespace

SafeFileReplace::SafeFileReplace(QString path)
    : path_(std::move(path))
{
}

SafeFileReplace::~SafeFileReplace()
{
    closeAll();
}

QString SafeFileReplace::noSpaceReason(const QString& path)
{
    return QCoreApplication::translate("SafeFileReplace", "%1 을 쓸 공간이 장치에 남아 있지 않습니다").arg(path);
}

bool SafeFileReplace::fail(const QString& reason)
{
    error_ = reason;
    closeAll();
    return false;
}

bool SafeFileReplace::failWithErrno(const QString& what, int number)
{
    if (isNoSpace(number))
        return fail(noSpaceReason(target_));
    return fail(u"%1: %2"_s.arg(what, QString::fromLocal8Bit(std::strerror(number))));
}

QString SafeFileReplace::resolvedPath(const QString& path)
{
    const QString absolute = FileName::absolute(path);
    const QByteArray encoded = FileName::encode(absolute);
    struct stat link {};
    if (::lstat(encoded.constData(), &link) != 0 || !S_ISLNK(link.st_mode))
        return absolute;
    std::unique_ptr<char, decltype(&::free)> real(::realpath(encoded.constData(), nullptr), &::free);
    return real ? FileName::decode(QByteArray(real.get())) : QString();
}

QString SafeFileReplace::copyPath() const
{
    return u"/proc/self/fd/%1"_s.arg(copy_);
}

bool SafeFileReplace::lacksRoomFor(qint64 bytes) const
{
    struct statvfs space {};
    const int fd = copy_ >= 0 ? copy_ : folder_;
    if (fd < 0 || ::fstatvfs(fd, &space) != 0)
        return false;
    // Root may also use the blocks the file system keeps in reserve.
    const auto blocks = ::geteuid() == 0 ? space.f_bfree : space.f_bavail;
    return qint64(blocks) * qint64(space.f_frsize) < bytes;
}

bool SafeFileReplace::begin(qint64 growth)
{
    error_.clear();
    target_ = resolvedPath(path_);
    if (target_.isEmpty())
        return fail(QCoreApplication::translate("SafeFileReplace", "링크 %1 이 가리키는 파일이 없습니다").arg(path_));
    const QByteArray target = FileName::encode(target_);
    const qsizetype slash = target.lastIndexOf('/');
    fileName_ = target.mid(slash + 1);
    const QByteArray folder = slash == 0 ? QByteArray("/") : target.left(slash);
    folder_ = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder_ < 0)
        return failWithErrno(QCoreApplication::translate("SafeFileReplace", "%1 의 폴더를 열 수 없습니다").arg(target_),
                             errno);
    if (!openAndLock())
        return false;
    if (identity_.st_nlink > 1)
        return fail(QCoreApplication::translate(
                        "SafeFileReplace", "%1 에는 예전 내용이 남게 될 다른 이름(하드 링크)이 있어 그대로 두었습니다")
                        .arg(target_));
    removeAbandonedCopies();
    if (lacksRoomFor(qint64(identity_.st_size) + growth))
        return fail(noSpaceReason(target_));
    return createCopy() && copyContents();
}

bool SafeFileReplace::openAndLock()
{
    for (int attempt = 0; attempt < attempts; ++attempt) {
        struct stat named {};
        if (::fstatat(folder_, fileName_.constData(), &named, AT_SYMLINK_NOFOLLOW) != 0)
            return failWithErrno(QCoreApplication::translate("SafeFileReplace", "%1 을 읽을 수 없습니다").arg(target_),
                                 errno);
        // Opening a device or a pipe for writing may already do something; only files are opened.
        if (!S_ISREG(named.st_mode))
            return fail(QCoreApplication::translate("SafeFileReplace", "%1 은 일반 파일이 아닙니다").arg(target_));
        // Opening for writing asks the file itself, not only its folder, whether this user may
        // change it.
        const int fd =
            ::openat(folder_, fileName_.constData(), O_RDWR | O_NONBLOCK | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC);
        if (fd < 0) {
            if (errno == EACCES || errno == EPERM)
                return fail(
                    QCoreApplication::translate("SafeFileReplace", "이 사용자는 %1 에 쓸 수 없습니다 (권한 없음)")
                        .arg(target_));
            if (errno == ENOENT || errno == ELOOP)
                continue;
            return failWithErrno(QCoreApplication::translate("SafeFileReplace", "%1 을 열 수 없습니다").arg(target_),
                                 errno);
        }
        int locked;
        while ((locked = ::flock(fd, LOCK_EX)) != 0 && errno == EINTR) {}
        const int lockError = errno;
        // While this writer waited, the one before it may have put a new file in place: the
        // lock counts only if it is on the file the name still gives.
        struct stat held {};
        if (locked == 0 && ::fstat(fd, &held) == 0
            && ::fstatat(folder_, fileName_.constData(), &named, AT_SYMLINK_NOFOLLOW) == 0
            && named.st_dev == held.st_dev && named.st_ino == held.st_ino && S_ISREG(held.st_mode)) {
            original_ = fd;
            identity_ = held;
            return true;
        }
        ::close(fd);
        if (locked != 0)
            return failWithErrno(QCoreApplication::translate("SafeFileReplace", "%1 을 잠글 수 없습니다").arg(target_),
                                 lockError);
    }
    return fail(
        QCoreApplication::translate("SafeFileReplace", "다른 프로그램이 %1 을 계속 바꾸고 있습니다").arg(target_));
}

void SafeFileReplace::removeAbandonedCopies()
{
    DIR* listing = ::fdopendir(::dup(folder_));
    if (!listing)
        return;
    std::vector<QByteArray> abandoned;
    while (const dirent* entry = ::readdir(listing)) {
        if (isCopyName(entry->d_name))
            abandoned.emplace_back(entry->d_name);
    }
    ::closedir(listing);
    for (const QByteArray& name : abandoned) {
        int fd = ::openat(folder_, name.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
        struct stat held {};
        struct stat named {};
        // A writer that still runs holds the lock on its copy; a copy nobody holds is abandoned.
        if (fd >= 0 && ::fstat(fd, &held) == 0 && S_ISREG(held.st_mode) && ::flock(fd, LOCK_EX | LOCK_NB) == 0
            && ::fstatat(folder_, name.constData(), &named, AT_SYMLINK_NOFOLLOW) == 0 && named.st_ino == held.st_ino
            && named.st_dev == held.st_dev)
            ::unlinkat(folder_, name.constData(), 0);
        closeDescriptor(fd);
    }
}

bool SafeFileReplace::createCopy()
{
    copy_ = ::openat(folder_, ".", O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    // Some file systems cannot make a file without a name; there the copy is named from the start.
    for (int attempt = 0; copy_ < 0 && (errno == EOPNOTSUPP || errno == EISDIR || errno == EINVAL || errno == EEXIST)
         && attempt < attempts;
         ++attempt) {
        namedCopy_ = randomCopyName();
        copy_ = ::openat(folder_, namedCopy_.constData(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    }
    if (copy_ < 0) {
        const int number = errno;
        namedCopy_.clear();
        if (number == EACCES || number == EPERM)
            return fail(QCoreApplication::translate("SafeFileReplace",
                                                    "이 사용자는 %1 의 폴더에 파일을 만들 수 없습니다 (권한 없음)")
                            .arg(target_));
        return failWithErrno(
            QCoreApplication::translate("SafeFileReplace", "%1 옆에 임시 파일을 만들 수 없습니다").arg(target_),
            number);
    }
    ::flock(copy_, LOCK_EX);
    struct stat made {};
    if (::fstat(copy_, &made) != 0)
        return failWithErrno(
            QCoreApplication::translate("SafeFileReplace", "%1 의 사본을 읽을 수 없습니다").arg(target_), errno);
    if ((made.st_uid != identity_.st_uid || made.st_gid != identity_.st_gid)
        && ::fchown(copy_, identity_.st_uid, identity_.st_gid) != 0)
        return fail(QCoreApplication::translate(
                        "SafeFileReplace", "%1 의 소유자나 그룹을 이 사용자가 새 파일에 줄 수 없어 그대로 두었습니다")
                        .arg(target_));
    return true;
}

bool SafeFileReplace::copyContents()
{
    std::vector<char> buffer(1 << 20);
    for (off_t offset = 0;;) {
        const ssize_t got = ::pread(original_, buffer.data(), buffer.size(), offset);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return failWithErrno(QCoreApplication::translate("SafeFileReplace", "%1 을 읽을 수 없습니다").arg(target_),
                                 errno);
        if (got == 0)
            break;
        if (!writeAll(copy_, buffer.data(), size_t(got)))
            return failWithErrno(
                QCoreApplication::translate("SafeFileReplace", "%1 을 복사할 수 없습니다").arg(target_), errno);
        offset += got;
    }
    if (::lseek(copy_, 0, SEEK_SET) != 0)
        return failWithErrno(QCoreApplication::translate("SafeFileReplace", "%1 을 복사할 수 없습니다").arg(target_),
                             errno);
    return true;
}

bool SafeFileReplace::commit()
{
    if (copy_ < 0)
        return fail(error_.isEmpty()
                        ? QCoreApplication::translate("SafeFileReplace", "%1 에 쓸 내용이 없습니다").arg(target_)
                        : error_);
    if (::fsync(copy_) != 0)
        return failWithErrno(
            QCoreApplication::translate("SafeFileReplace", "%1 의 사본을 디스크에 기록할 수 없습니다").arg(target_),
            errno);
    if (!copyAttributes())
        return false;
    if (::fchmod(copy_, identity_.st_mode & 07777) != 0)
        return failWithErrno(
            QCoreApplication::translate("SafeFileReplace", "%1 의 사본에 권한을 설정할 수 없습니다").arg(target_),
            errno);
    if (!stillTheFileCopied() || !linkAndRename())
        return false;
    ::fsync(folder_);
    closeAll();
    return true;
}

bool SafeFileReplace::copyAttributes()
{
    std::vector<char> names;
    for (;;) {
        const ssize_t size = ::flistxattr(original_, nullptr, 0);
        if (size < 0 && (errno == ENOTSUP || errno == ENOSYS))
            return true;
        if (size < 0)
            return failWithErrno(
                QCoreApplication::translate("SafeFileReplace", "%1 의 확장 속성을 읽을 수 없습니다").arg(target_),
                errno);
        names.resize(size_t(size));
        const ssize_t got = size == 0 ? 0 : ::flistxattr(original_, names.data(), names.size());
        if (got >= 0) {
            names.resize(size_t(got));
            break;
        }
        if (errno != ERANGE)
            return failWithErrno(
                QCoreApplication::translate("SafeFileReplace", "%1 의 확장 속성을 읽을 수 없습니다").arg(target_),
                errno);
    }
    std::vector<char> value;
    for (size_t at = 0; at < names.size(); at += std::strlen(names.data() + at) + 1) {
        const char* name = names.data() + at;
        // Security labels are the system's to give a new file, not ours to copy.
        if (std::strncmp(name, "security.", 9) == 0)
            continue;
        ssize_t length = ::fgetxattr(original_, name, nullptr, 0);
        if (length >= 0) {
            value.resize(size_t(length));
            length = length == 0 ? 0 : ::fgetxattr(original_, name, value.data(), value.size());
        }
        // An ACL or attribute that does not come along would change who may do what with the file.
        if (length < 0 || ::fsetxattr(copy_, name, value.data(), size_t(length), 0) != 0)
            return fail(
                QCoreApplication::translate("SafeFileReplace", "%2 의 확장 속성 %1 을 유지할 수 없어 그대로 두었습니다")
                    .arg(QString::fromUtf8(name), target_));
    }
    return true;
}

bool SafeFileReplace::stillTheFileCopied()
{
    struct stat named {};
    if (::fstatat(folder_, fileName_.constData(), &named, AT_SYMLINK_NOFOLLOW) != 0) {
        if (errno == ENOENT)
            return fail(
                QCoreApplication::translate("SafeFileReplace", "%1 이 쓰는 도중에 삭제되었습니다. 되살리지 않습니다")
                    .arg(target_));
        return failWithErrno(QCoreApplication::translate("SafeFileReplace", "%1 을 읽을 수 없습니다").arg(target_),
                             errno);
    }
    struct stat held {};
    const bool unchanged = ::fstat(original_, &held) == 0 && named.st_dev == identity_.st_dev
        && named.st_ino == identity_.st_ino && held.st_size == identity_.st_size
        && sameTime(held.st_mtim, identity_.st_mtim) && sameTime(held.st_ctim, identity_.st_ctim);
    if (!unchanged)
        return fail(
            QCoreApplication::translate(
                "SafeFileReplace", "%1 을 쓰는 도중에 다른 프로그램이 바꾸었습니다. 그 프로그램이 남긴 대로 둡니다")
                .arg(target_));
    return true;
}

bool SafeFileReplace::linkAndRename()
{
    if (namedCopy_.isEmpty()) {
        const QByteArray self = QByteArray("/proc/self/fd/") + QByteArray::number(copy_);
        int linked = -1;
        for (int attempt = 0; attempt < attempts; ++attempt) {
            namedCopy_ = randomCopyName();
            linked = ::linkat(AT_FDCWD, self.constData(), folder_, namedCopy_.constData(), AT_SYMLINK_FOLLOW);
            if (linked != 0 && errno == ENOENT)
                linked = ::linkat(copy_, "", folder_, namedCopy_.constData(), AT_EMPTY_PATH);
            if (linked == 0 || errno != EEXIST)
                break;
        }
        if (linked != 0) {
            const int number = errno;
            namedCopy_.clear();
            return failWithErrno(
                QCoreApplication::translate("SafeFileReplace", "%1 의 사본을 제자리에 둘 수 없습니다").arg(target_),
                number);
        }
    }
    switch (exchange()) {
    case Exchange::Done:
        return keepExchange();
    case Exchange::Failed:
        return failWithErrno(QCoreApplication::translate("SafeFileReplace", "%1 을 바꿀 수 없습니다").arg(target_),
                             errno);
    case Exchange::Unsupported:
        break;
    }
    // This file system cannot exchange two names (EINVAL, ENOSYS: FAT, some network and FUSE file
    // systems): the copy is renamed over the original, checked only just before, so a rename by
    // another program in the moment between the check and this one is overwritten.
    if (::renameat(folder_, namedCopy_.constData(), folder_, fileName_.constData()) != 0)
        return failWithErrno(QCoreApplication::translate("SafeFileReplace", "%1 을 바꿀 수 없습니다").arg(target_),
                             errno);
    namedCopy_.clear();
    return true;
}

SafeFileReplace::Exchange SafeFileReplace::exchange()
{
    if (::renameat2(folder_, namedCopy_.constData(), folder_, fileName_.constData(), RENAME_EXCHANGE) == 0)
        return Exchange::Done;
    return errno == EINVAL || errno == ENOSYS ? Exchange::Unsupported : Exchange::Failed;
}

bool SafeFileReplace::isOriginal(const QByteArray& name) const
{
    struct stat named {};
    struct stat held {};
    return ::fstatat(folder_, name.constData(), &named, AT_SYMLINK_NOFOLLOW) == 0 && ::fstat(original_, &held) == 0
        && named.st_dev == identity_.st_dev && named.st_ino == identity_.st_ino && held.st_size == identity_.st_size
        && sameTime(held.st_mtim, identity_.st_mtim);
}

bool SafeFileReplace::isCopy(const QByteArray& name) const
{
    struct stat named {};
    struct stat copy {};
    return ::fstatat(folder_, name.constData(), &named, AT_SYMLINK_NOFOLLOW) == 0 && ::fstat(copy_, &copy) == 0
        && named.st_dev == copy.st_dev && named.st_ino == copy.st_ino;
}

bool SafeFileReplace::keepExchange()
{
    // The copy now has the file's name and what had it has the copy's. That must be the file that
    // was copied, unchanged (the exchange itself changes both files' ctime, so it is not looked at).
    if (isOriginal(namedCopy_)) {
        ::unlinkat(folder_, namedCopy_.constData(), 0);
        namedCopy_.clear();
        return true;
    }
    // Another program put its own file in place (or wrote into the original) meanwhile: its file
    // gets its name back and the copy is dropped.
    const QString reason =
        QCoreApplication::translate("SafeFileReplace",
                                    "%1 을 쓰는 도중에 다른 프로그램이 바꾸었습니다. 그 프로그램이 남긴 대로 둡니다")
            .arg(target_);
    if (::renameat2(folder_, namedCopy_.constData(), folder_, fileName_.constData(), RENAME_EXCHANGE) != 0)
        return failWithErrno(
            QCoreApplication::translate("SafeFileReplace", "%1. 그 파일을 제자리로 되돌리지도 못했습니다").arg(reason),
            errno);
    // A file renamed over the name between the two exchanges was the latest: it goes back in place,
    // and what it replaced is dropped as its rename would have dropped it.
    if (!isCopy(namedCopy_) && isCopy(fileName_))
        ::renameat2(folder_, namedCopy_.constData(), folder_, fileName_.constData(), RENAME_EXCHANGE);
    return fail(reason);
}

void SafeFileReplace::closeAll()
{
    if (!namedCopy_.isEmpty() && folder_ >= 0)
        ::unlinkat(folder_, namedCopy_.constData(), 0);
    namedCopy_.clear();
    closeDescriptor(copy_);
    closeDescriptor(original_);
    closeDescriptor(folder_);
}
