#pragma once

#include <QDir>
#include <QFile>
#include <QList>
#include <QString>
#include <QTemporaryDir>

#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

// A settings path that is no file this user may keep, the type of what is there (which must stay
// as it is; 0 for nothing) and the reason the programs give for refusing it.
struct RefusedSettingsPath {
    QString path;
    mode_t type;
    QString reason;
};

// The type of what is at the path (S_IFIFO, S_IFDIR, ...), without following a link; 0 for nothing.
inline mode_t fileTypeAt(const QString& path)
{
    struct stat info {};
    return ::lstat(QFile::encodeName(path).constData(), &info) == 0 ? (info.st_mode & S_IFMT) : 0;
}

// A folder where the settings file would be, made in `dir`; empty when it could not be made.
inline QString settingsFolderIn(const QTemporaryDir& dir)
{
    const QString folder = dir.filePath(QStringLiteral("folder.conf"));
    return QDir().mkdir(folder) ? folder : QString();
}

// What a program (its name as it begins its messages) says on standard error of a settings path
// that is a folder, in each language.
struct FolderRefusal {
    const char* language;
    QString expected;
};
inline QList<FolderRefusal> folderRefusals(const QString& program, const QString& folder)
{
    return {
        {"en",
         QStringLiteral("%1: the settings file %2 is not a regular file; it is neither read nor replaced\n")
             .arg(program, folder)},
        {"ko",
         QStringLiteral("%1: 설정 파일 %2 은 일반 파일이 아니어서 읽지도 바꾸지도 않습니다\n").arg(program, folder)},
    };
}

// The refused paths, made in `dir`: a pipe and a folder and, when the test runs as root, a device
// of its own (the zero device) and a missing file in another user's folder. Empty when one of them
// could not be made.
inline QList<RefusedSettingsPath> refusedSettingsPaths(const QTemporaryDir& dir)
{
    const QString notAFile = QStringLiteral("은 일반 파일이 아니어서");
    const QString pipe = dir.filePath(QStringLiteral("pipe.conf"));
    const QString folder = settingsFolderIn(dir);
    if (::mkfifo(QFile::encodeName(pipe).constData(), 0644) != 0 || folder.isEmpty())
        return {};
    QList<RefusedSettingsPath> paths = {{pipe, S_IFIFO, notAFile}, {folder, S_IFDIR, notAFile}};
    if (::geteuid() == 0) {
        const QString device = dir.filePath(QStringLiteral("zero.conf"));
        const QString others = dir.filePath(QStringLiteral("others"));
        if (::mknod(QFile::encodeName(device).constData(), S_IFCHR | 0666, makedev(1, 5)) != 0 || !QDir().mkdir(others)
            || ::chown(QFile::encodeName(others).constData(), 65534, 65534) != 0)
            return {};
        paths.append({device, S_IFCHR, notAFile});
        paths.append({others + QStringLiteral("/yolvi.conf"), 0, QStringLiteral("은 다른 사용자의 것이어서")});
    }
    return paths;
}
