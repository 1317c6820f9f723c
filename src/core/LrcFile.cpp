#include "core/LrcFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "core/LrcParser.h"
#include "platform/FileName.h"

using namespace Qt::StringLiterals;

namespace {

QString lrcTime(float seconds)
{
    const long hundredths = std::lround(std::max(0.0, double(seconds)) * 100.0);
    const auto field = [](long value) { return QString::number(value).rightJustified(2, u'0'); };
    return u"["_s + field(hundredths / 6000) + u':' + field((hundredths / 100) % 60) + u'.'
        + field(hundredths % 100) + u']';
}

// A field on one line: a line break would start a line of its own.
QString oneLine(QString text)
{
    text.replace(u"\r\n"_s, u" "_s).replace(u'\n', u' ').replace(u'\r', u' ');
    return text;
}

QString systemError()
{
    return QString::fromLocal8Bit(std::strerror(errno));
}

// Anything at the path counts, a dangling link too: it is not to be replaced.
bool exists(const QByteArray& path)
{
    struct stat info {};
    return ::lstat(path.constData(), &info) == 0;
}

bool writeAll(int fd, const QByteArray& bytes)
{
    qsizetype done = 0;
    while (done < bytes.size()) {
        const ssize_t wrote = ::write(fd, bytes.constData() + done, size_t(bytes.size() - done));
        if (wrote < 0 && errno == EINTR)
            continue;
        if (wrote <= 0)
            return false;
        done += wrote;
    }
    return true;
}

// Moves the temporary file into place without replacing anything: the kernel's no-replace
// rename, else a hard link (both fail when the target exists); a file system with neither (FAT
// on a memory stick) gets a check just before a plain rename.
bool placeWithoutReplacing(const QByteArray& from, const QByteArray& to)
{
    if (::renameat2(AT_FDCWD, from.constData(), AT_FDCWD, to.constData(), RENAME_NOREPLACE) == 0)
        return true;
    if (errno == EEXIST)
        return false;
    if (::link(from.constData(), to.constData()) == 0) {
        ::unlink(from.constData());
        return true;
    }
    if (errno == EEXIST)
        return false;
    if (exists(to)) {
        errno = EEXIST;
        return false;
    }
    return ::rename(from.constData(), to.constData()) == 0;
}

}  // namespace

QString LrcFile::format(const Candidate& record)
{
    QString text;
    if (record.name)
        text += u"[ti:%1]\n"_s.arg(oneLine(*record.name));
    if (record.artist)
        text += u"[ar:%1]\n"_s.arg(oneLine(*record.artist));
    if (record.album)
        text += u"[al:%1]\n"_s.arg(oneLine(*record.album));
    const QList<float> sync = record.sync.value_or(QList<float>());
    const QStringList lines = record.lyricsArray.value_or(QStringList());
    const qsizetype n = std::min(sync.size(), lines.size());
    for (qsizetype i = 2; i + 2 < n; ++i)
        text += lrcTime(sync.at(i)) + oneLine(lines.at(i)) + u'\n';
    return text;
}

LrcFile::Saved LrcFile::saveSidecar(const QString& audioPath, const QString& text, bool overwrite, QString& target,
                                    QString& error)
{
    const QFileInfo audio(audioPath);
    target = LrcParser::sidecarFor(audioPath).value_or(audio.dir().filePath(audio.completeBaseName() + u".lrc"_s));
    const QByteArray to = FileName::encode(target);
    if (!overwrite && exists(to))
        return Saved::AlreadyThere;

    const QByteArray temporary = FileName::encode(
        audio.dir().filePath(u".%1.%2.tmp"_s.arg(audio.completeBaseName()).arg(QRandomGenerator::global()->generate(), 8, 16, QChar(u'0'))));
    const int fd = ::open(temporary.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0) {
        error = systemError();
        return Saved::Failed;
    }
    const bool written = writeAll(fd, text.toUtf8()) && ::fsync(fd) == 0;
    if (!written)
        error = systemError();
    ::close(fd);
    if (!written) {
        ::unlink(temporary.constData());
        return Saved::Failed;
    }
    const bool placed = overwrite ? ::rename(temporary.constData(), to.constData()) == 0
                                  : placeWithoutReplacing(temporary, to);
    if (!placed) {
        const bool existed = errno == EEXIST;
        error = systemError();
        ::unlink(temporary.constData());
        return existed ? Saved::AlreadyThere : Saved::Failed;
    }
    return Saved::Written;
}
