#include "core/Fingerprint.h"

#include "platform/FileName.h"

#include <QFile>
#include <QFileInfo>
#include <openssl/evp.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

// Reads exactly length bytes at offset; false on an error or when the file ends early.
bool readFully(int fd, unsigned char* into, qint64 length, qint64 offset)
{
    while (length > 0) {
        const ssize_t got = ::pread(fd, into, static_cast<size_t>(std::min<qint64>(length, 1 << 20)), offset);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            return false;
        into += got;
        length -= got;
        offset += got;
    }
    return true;
}

struct FdCloser {
    int fd;
    ~FdCloser() { ::close(fd); }
};

struct MdContextFree {
    void operator()(EVP_MD_CTX* context) const { EVP_MD_CTX_free(context); }
};

// MD5 fed piecewise: bytes already in memory first, then the rest straight from the file.
class Md5 {
public:
    Md5()
        : context_(EVP_MD_CTX_new())
    {
        ok_ = context_ && EVP_DigestInit_ex(context_.get(), EVP_md5(), nullptr) == 1;
    }
    void update(const unsigned char* data, size_t length)
    {
        ok_ = ok_ && EVP_DigestUpdate(context_.get(), data, length) == 1;
    }
    // Hashes length bytes of the file from offset, in bounded chunks.
    bool updateFromFile(int fd, qint64 offset, qint64 length)
    {
        std::vector<unsigned char> chunk(static_cast<size_t>(std::min<qint64>(length, 64 * 1024)));
        while (ok_ && length > 0) {
            const qint64 part = std::min<qint64>(length, static_cast<qint64>(chunk.size()));
            if (!readFully(fd, chunk.data(), part, offset))
                return false;
            update(chunk.data(), static_cast<size_t>(part));
            offset += part;
            length -= part;
        }
        return ok_;
    }
    std::optional<QString> hex()
    {
        unsigned char digest[EVP_MAX_MD_SIZE];
        unsigned int length = 0;
        if (!ok_ || EVP_DigestFinal_ex(context_.get(), digest, &length) != 1)
            return std::nullopt;
        return QString::fromLatin1(QByteArray(reinterpret_cast<const char*>(digest), int(length)).toHex());
    }

private:
    std::unique_ptr<EVP_MD_CTX, MdContextFree> context_;
    bool ok_ = false;
};

constexpr unsigned char kFrameMark[4] = {0x00, 0x00, 0xFF, 0xFB};
constexpr qint64 kSearchBlock = 64 * 1024;

// The fingerprint of an MP3 that does not start with a frame header: the N bytes from the FF of
// the first 00 00 FF FB whose first zero lies at offset 2 or later and that ends before the last
// byte of the first half. The search reads forward in blocks and stops at the first hit; the bytes
// of the block after the hit are hashed from memory, so nothing is read twice.
std::optional<QString> taggedMp3Fingerprint(int fd, qint64 size, qint64 n)
{
    const qint64 half = size / 2;
    if (half < 7)
        return std::nullopt;
    // Candidate offsets i = 2 .. half-5, so the four bytes lie in [2, half-1).
    const qint64 searchEnd = half - 1;
    std::vector<unsigned char> block(static_cast<size_t>(kSearchBlock + 3));
    qint64 blockStart = 2; // file offset of block[0]
    qint64 kept = 0; // bytes carried over from the previous block
    qint64 nextRead = 2;
    while (nextRead < searchEnd) {
        const qint64 want = std::min(kSearchBlock, searchEnd - nextRead);
        if (!readFully(fd, block.data() + kept, want, nextRead))
            return std::nullopt;
        const qint64 length = kept + want;
        const unsigned char* end = block.data() + length;
        const unsigned char* hit = std::search(static_cast<const unsigned char*>(block.data()), end,
                                               std::begin(kFrameMark), std::end(kFrameMark));
        if (hit != end) {
            const qint64 inBlock = (hit - block.data()) + 2;
            const qint64 start = blockStart + inBlock;
            // What was read is the first half: a stretch running past it is not hashed.
            if (n > half - start)
                return std::nullopt;
            Md5 md5;
            const qint64 fromMemory = std::min(n, length - inBlock);
            md5.update(block.data() + inBlock, static_cast<size_t>(fromMemory));
            if (!md5.updateFromFile(fd, start + fromMemory, n - fromMemory))
                return std::nullopt;
            return md5.hex();
        }
        kept = std::min<qint64>(3, length);
        std::memmove(block.data(), block.data() + length - kept, static_cast<size_t>(kept));
        blockStart += length - kept;
        nextRead += want;
    }
    return std::nullopt;
}

std::optional<QString> fingerprintFrom(int fd, qint64 start, qint64 n)
{
    Md5 md5;
    if (!md5.updateFromFile(fd, start, n))
        return std::nullopt;
    return md5.hex();
}

} // namespace

std::optional<QString> Fingerprint::md5OfFile(const QUrl& location, int bytesLength)
{
    if (bytesLength <= 0 || !location.isLocalFile())
        return std::nullopt;
    const QByteArray path = FileName::encode(location.toLocalFile());
    // Non-blocking open so that a FIFO cannot hold the caller; only regular files are read.
    const int fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return std::nullopt;
    const FdCloser closer{fd};
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode))
        return std::nullopt;
    const qint64 size = info.st_size;
    const qint64 n = bytesLength;

    const QString extension = QFileInfo(location.path()).suffix();
    if (extension.compare(u"mp3", Qt::CaseInsensitive) != 0) {
        // The stretch must lie in the first half, which is all this rule reads.
        const qint64 half = std::min<qint64>(size / 2, INT_MAX);
        if (n > half)
            return std::nullopt;
        return fingerprintFrom(fd, 0, n);
    }

    unsigned char head[2] = {0, 0};
    if (size >= 2 && readFully(fd, head, 2, 0) && head[0] == 0xFF && head[1] == 0xFB) {
        // A file that opens with a frame header is hashed from its first byte, straight from the
        // file: the stretch must lie in the file.
        if (n > size)
            return std::nullopt;
        return fingerprintFrom(fd, 0, n);
    }
    return taggedMp3Fingerprint(fd, size, n);
}
