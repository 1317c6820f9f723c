#pragma once

#include <QString>
#include <sys/stat.h>

// Replaces the contents of an existing file with an edited copy, so that whoever reads the file
// sees either all of the old contents or all of the new, even if this program is killed midway.
//
//   SafeFileReplace replace(path);
//   if (!replace.begin(growth)) ... replace.error()
//   edit the copy through replace.copy() (a descriptor) or replace.copyPath()
//   if (!replace.commit()) ... replace.error()
//
// begin() opens the file for writing (so a file this user may not write is refused, whatever
// the folder allows), takes an advisory lock on it that every writer of this program waits for,
// and copies it into a temporary file in the same folder that has no name yet (O_TMPFILE), owned
// like the original. A file with other names (hard links) is refused: replacing it would leave
// the other names with the old contents. commit() flushes the copy, gives it the original's
// extended attributes (ACLs among them; security labels are left to the system) and mode, checks
// that the path still names the file that was copied and that nobody changed it meanwhile
// (device, inode, size, times), then gives the copy a short hidden name and exchanges it with the
// original in one step. If what was exchanged out is not the file copied, unchanged (another
// program renamed its own file over it or wrote into it in the moment between), the exchange is
// undone and the write refused. A file system that cannot exchange names gets a plain rename over
// the original instead. Every name the file system allows can be written. A copy left behind by a
// writer that was killed between those steps is removed by the next write in that folder once its
// writer is gone (the writer holds a lock on it while it lives).
// A replace that does not commit, fails or is destroyed first leaves the original as it was and
// no copy behind. A symbolic link is written through to its target. Nothing throws; every
// failure answers false and leaves a reason for a person in error().
class SafeFileReplace {
public:
    explicit SafeFileReplace(QString path);
    ~SafeFileReplace();
    SafeFileReplace(const SafeFileReplace&) = delete;
    SafeFileReplace& operator=(const SafeFileReplace&) = delete;

    // growth: how many bytes the edit may add; the write is refused up front when the file
    // system has no room for the copy and that much more.
    bool begin(qint64 growth);
    bool commit();

    // The file a path names, absolute, a symbolic link followed to its target; empty when a link
    // points nowhere. Done on the raw bytes (FileName), so that any file name works.
    static QString resolvedPath(const QString& path);
    // The file that is written (the target of a link).
    QString target() const { return target_; }
    // The copy, open for reading and writing; -1 before begin() succeeds.
    int copy() const { return copy_; }
    // A path that opens the copy, for code that wants a name.
    QString copyPath() const;
    // True when the file system holding the copy has fewer than bytes free: an edit that failed
    // there most likely failed for lack of space.
    bool lacksRoomFor(qint64 bytes) const;
    // The reason of the last failure, for a person; empty while nothing failed.
    QString error() const { return error_; }
    // The reason given when the disk is full, so that callers name it the same way.
    static QString noSpaceReason(const QString& path);

private:
    bool fail(const QString& reason);
    bool failWithErrno(const QString& what, int number);
    bool openAndLock();
    bool createCopy();
    bool copyContents();
    bool copyAttributes();
    bool stillTheFileCopied();
    bool linkAndRename();
    // Exchanges the names of the copy and the file in one step (errno tells why it failed).
    enum class Exchange { Done, Unsupported, Failed };
    Exchange exchange();
    bool keepExchange();
    bool isOriginal(const QByteArray& name) const;
    bool isCopy(const QByteArray& name) const;
    void removeAbandonedCopies();
    void closeAll();

    QString path_;
    QString target_;
    QByteArray fileName_;
    int original_ = -1;
    int folder_ = -1;
    int copy_ = -1;
    // The name a copy made without O_TMPFILE has from the start; empty for an unnamed copy.
    QByteArray namedCopy_;
    struct stat identity_ {};
    QString error_;
};
