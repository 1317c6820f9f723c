// Time and bytes read of the audio fingerprint, beside a plain MD5 of the same stretch.
//
// Files: a 10 MB MP3 made with ffmpeg, and a 1 GB MP3-shaped file that is sparse (an ID3-like
// head of a few KB, the first frame mark, then a hole), so it costs no disk. The fingerprint must
// cost about what hashing its stretch costs, whatever the size of the file.
//
// Usage: bench_fingerprint [runs]   (default 200 runs per measurement; medians are reported)

#include <QByteArray>
#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QUrl>
#include <openssl/evp.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fcntl.h>
#include <functional>
#include <unistd.h>
#include <vector>

#include "core/Song.h"

#include "core/Fingerprint.h"

using namespace Qt::StringLiterals;

namespace {

// Bytes this process has read so far (read(2) and pread(2) alike).
long long readBytes()
{
    QFile io(u"/proc/self/io"_s);
    if (!io.open(QIODevice::ReadOnly | QIODevice::Unbuffered))
        return -1;
    const QByteArray text = io.read(4096);
    const qsizetype at = text.indexOf("rchar: ");
    return at < 0 ? -1 : text.mid(at + 7, text.indexOf('\n', at) - at - 7).toLongLong();
}

struct Measurement {
    double microseconds;
    long long bytes;
};

Measurement measure(int runs, const std::function<void()>& work)
{
    // What reading the counter itself costs in bytes.
    const long long a = readBytes();
    const long long overhead = readBytes() - a;
    std::vector<double> times;
    std::vector<long long> bytes;
    for (int i = 0; i < runs; ++i) {
        const long long before = readBytes();
        const auto start = std::chrono::steady_clock::now();
        work();
        const auto end = std::chrono::steady_clock::now();
        bytes.push_back(readBytes() - before - overhead);
        times.push_back(std::chrono::duration<double, std::micro>(end - start).count());
    }
    std::sort(times.begin(), times.end());
    std::sort(bytes.begin(), bytes.end());
    return {times[times.size() / 2], bytes[bytes.size() / 2]};
}

// The plain reference: open, read the stretch at a known offset, MD5 it.
QString plainMd5(const QString& path, qint64 offset, int length)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    std::vector<unsigned char> buffer(size_t(length), 0);
    qint64 done = 0;
    while (fd >= 0 && done < length) {
        const ssize_t got = ::pread(fd, buffer.data() + done, size_t(length - done), offset + done);
        if (got <= 0)
            break;
        done += got;
    }
    if (fd >= 0)
        ::close(fd);
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int digestLength = 0;
    EVP_Digest(buffer.data(), size_t(done), digest, &digestLength, EVP_md5(), nullptr);
    return QString::fromLatin1(QByteArray(reinterpret_cast<const char*>(digest), int(digestLength)).toHex());
}

// Where the stretch starts, by a plain search of the first megabyte.
qint64 frameMarkStart(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return -1;
    const qsizetype at = file.read(1 << 20).indexOf(QByteArray("\x00\x00\xFF\xFB", 4), 2);
    return at < 0 ? -1 : at + 2;
}

bool makeMp3(const QString& path)
{
    // About 655 s at 128 kbit/s: 10 MB.
    QProcess ffmpeg;
    ffmpeg.start(u"ffmpeg"_s,
                 {u"-hide_banner"_s, u"-loglevel"_s, u"error"_s, u"-y"_s, u"-f"_s, u"lavfi"_s, u"-i"_s,
                  u"sine=frequency=440:duration=655"_s, u"-b:a"_s, u"128k"_s, u"-metadata"_s, u"title=bench"_s, path});
    return ffmpeg.waitForFinished(300000) && ffmpeg.exitCode() == 0;
}

bool makeSparseMp3(const QString& path, qint64 size, qint64 markAt)
{
    QByteArray head(markAt + 4, Qt::Uninitialized);
    for (qsizetype i = 0; i < head.size(); ++i)
        head[i] = char((i * 7 + 13) % 251 + 1);
    head.replace(0, 3, "ID3");
    head.replace(markAt, 4, QByteArray("\x00\x00\xFF\xFB", 4));
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(head) == head.size() && file.resize(size);
}

void report(const char* what, const QString& path, int n, int runs)
{
    const qint64 start = frameMarkStart(path);
    const QUrl url = QUrl::fromLocalFile(path);
    const std::optional<QString> digest = Fingerprint::md5OfFile(url, n);
    if (start < 0 || !digest || *digest != plainMd5(path, start, n)) {
        std::printf("%-26s  fingerprint differs from the plain MD5\n", what);
        return;
    }
    const Measurement fingerprint = measure(runs, [&] { Fingerprint::md5OfFile(url, n); });
    const Measurement plain = measure(runs, [&] { plainMd5(path, start, n); });
    std::printf("%-26s %7d %9.1f %9.1f %6.2f %10lld %10lld %6.2f\n", what, n, fingerprint.microseconds,
                plain.microseconds, fingerprint.microseconds / plain.microseconds, fingerprint.bytes, plain.bytes,
                double(fingerprint.bytes) / double(plain.bytes));
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const int runs = argc > 1 ? std::max(1, atoi(argv[1])) : 200;
    QTemporaryDir dir;
    const QString mp3 = dir.filePath(u"ten-megabytes.mp3"_s);
    const QString sparse = dir.filePath(u"one-gigabyte.mp3"_s);
    if (!dir.isValid() || !makeMp3(mp3) || !makeSparseMp3(sparse, qint64(1) << 30, 6000)) {
        std::fprintf(stderr, "cannot make the files (is ffmpeg installed?)\n");
        return 1;
    }
    std::printf("file sizes: %lld and %lld bytes; medians of %d runs, warm page cache\n",
                static_cast<long long>(QFile(mp3).size()), static_cast<long long>(QFile(sparse).size()), runs);
    std::printf("%-26s %7s %9s %9s %6s %10s %10s %6s\n", "file", "N", "fp us", "plain us", "ratio", "fp bytes",
                "plain bytes", "ratio");
    for (const int n : {163840, 102400}) {
        report("10 MB mp3 (ffmpeg)", mp3, n, runs);
        report("1 GB sparse mp3", sparse, n, runs);
    }
    return 0;
}
