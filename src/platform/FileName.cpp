/*
 * Converts Linux path bytes to QString and back, and makes the file system calls with the
 * converted bytes. Decoding walks the input one UTF-8 sequence at a time and escapes a single byte
 * wherever none starts; encoding looks for those escapes and copies the text between them as
 * UTF-8. The functions that touch the disk encode their path first, and the working folder is
 * decoded before a path is joined to it, so escaped bytes reach the system unchanged.
 */
#include "platform/FileName.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <memory>

namespace {

constexpr char16_t escapeBase = 0xDC00;

// Length of the valid UTF-8 sequence at the start of the bytes (shortest form, no surrogates,
// at most U+10FFFF), or 0 when there is none.
qsizetype validSequence(const unsigned char* p, qsizetype left)
{
    const unsigned char b = p[0];
    if (b < 0x80)
        return 1;
    qsizetype length = 0;
    // Bounds of the second byte, narrowed below for four lead bytes. ED A0 80 would be the
    // surrogate U+D800, so it is rejected and decode escapes its three bytes one by one.
    unsigned char low = 0x80, high = 0xBF;
    if (b >= 0xC2 && b <= 0xDF) {
        length = 2;
    } else if (b >= 0xE0 && b <= 0xEF) {
        length = 3;
        if (b == 0xE0)
            low = 0xA0;
        else if (b == 0xED)
            high = 0x9F;
    } else if (b >= 0xF0 && b <= 0xF4) {
        length = 4;
        if (b == 0xF0)
            low = 0x90;
        else if (b == 0xF4)
            high = 0x8F;
    } else {
        return 0;
    }
    // The length is tested first, so a sequence cut off at the end is never read past it.
    if (left < length || p[1] < low || p[1] > high)
        return 0;
    for (qsizetype i = 2; i < length; ++i) {
        if (p[i] < 0x80 || p[i] > 0xBF)
            return 0;
    }
    return length;
}

} // namespace

QString FileName::decode(const QByteArray& bytes)
{
    QString name;
    name.reserve(bytes.size());
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.constData());
    const qsizetype size = bytes.size();
    qsizetype i = 0;
    while (i < size) {
        const qsizetype length = validSequence(p + i, size - i);
        if (length == 0) {
            // Byte FF becomes U+DCFF.
            name.append(QChar(char16_t(escapeBase + p[i])));
            ++i;
            continue;
        }
        name.append(QString::fromUtf8(reinterpret_cast<const char*>(p + i), length));
        i += length;
    }
    return name;
}

QByteArray FileName::encode(const QString& name)
{
    QByteArray bytes;
    bytes.reserve(name.size());
    qsizetype plain = 0;
    const auto flush = [&](qsizetype upTo) {
        if (upTo > plain)
            bytes.append(QStringView(name).mid(plain, upTo - plain).toUtf8());
    };
    for (qsizetype i = 0; i < name.size(); ++i) {
        const char16_t c = name.at(i).unicode();
        // A low surrogate after a high one belongs to a real character: U+1F480 is D83D DC80, and
        // its second half must not become byte 80.
        if (c >= escapeBase + 0x80 && c <= escapeBase + 0xFF && (i == 0 || !name.at(i - 1).isHighSurrogate())) {
            flush(i);
            bytes.append(char(c - escapeBase));
            plain = i + 1;
        }
    }
    flush(name.size());
    return bytes;
}

QString FileName::absolute(const QString& path)
{
    if (path.startsWith(u'/'))
        return path;
    std::unique_ptr<char, decltype(&::free)> cwd(::getcwd(nullptr, 0), &::free);
    if (!cwd)
        return path;
    QString folder = decode(QByteArray(cwd.get()));
    // In the root folder the name already ends with a slash.
    if (!folder.endsWith(u'/'))
        folder.append(u'/');
    return folder + path;
}

bool FileName::isFile(const QString& path)
{
    struct stat info {};
    return ::stat(encode(path).constData(), &info) == 0 && S_ISREG(info.st_mode);
}

bool FileName::open(QFile& file, const QString& path, QIODevice::OpenMode mode)
{
    int flags = O_CLOEXEC;
    if (mode.testFlag(QIODevice::WriteOnly))
        flags |= (mode.testFlag(QIODevice::ReadOnly) ? O_RDWR : O_WRONLY) | O_CREAT | O_TRUNC;
    else
        flags |= O_RDONLY;
    const int fd = ::open(encode(path).constData(), flags, 0666);
    if (fd < 0)
        return false;
    // The file owns the descriptor only once this succeeds; until then it must be closed here.
    if (!file.open(fd, mode, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return false;
    }
    return true;
}
