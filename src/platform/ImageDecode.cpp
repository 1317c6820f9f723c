#include "platform/ImageDecode.h"

#include <QBuffer>
#include <QImageReader>

#include <mutex>

namespace {

// Qt's limit applies to every reader in the program; a picture that would need more is
// refused by the reader instead of exhausting memory.
constexpr int allocationLimitMb = 256;

} // namespace

std::optional<QImage> ImageDecode::decode(const QByteArray& bytes, const char* format)
{
    static std::once_flag limitSet;
    std::call_once(limitSet, [] { QImageReader::setAllocationLimit(allocationLimitMb); });

    if (bytes.isEmpty())
        return std::nullopt;
    QByteArray data = bytes;
    QBuffer buffer(&data);
    if (!buffer.open(QIODevice::ReadOnly))
        return std::nullopt;
    QImageReader reader(&buffer, format ? QByteArray(format) : QByteArray());

    // The size comes from the header alone; a format that cannot tell it is not trusted either.
    const QSize size = reader.size();
    if (!size.isValid() || size.width() <= 0 || size.height() <= 0 || size.width() > maxSide || size.height() > maxSide)
        return std::nullopt;

    QImage image = reader.read();
    if (image.isNull() || image.width() > maxSide || image.height() > maxSide)
        return std::nullopt;
    return image;
}
