/*
 * Turns an image address into a finished candidate. The response must be a success, its bytes must
 * walk through as a complete JPEG, and only then are they decoded; the record gets both the
 * picture and the untouched bytes.
 */
#include "providers/artwork/ArtworkFetch.h"

#include "platform/ImageDecode.h"
#include "platform/WorkQueue.h"
#include "providers/ProviderRequests.h"
#include "providers/RequestMemo.h"

std::optional<Candidate> ArtworkFetch::withCover(RequestMemo& requests, Candidate record, const QByteArray& url)
{
    if (WorkQueue::isCancelled())
        return std::nullopt;
    const HttpResponse answer = requests.get(url);
    if (!ProviderRequests::isSuccess(answer))
        return std::nullopt;
    std::optional<QImage> cover = decodeCover(answer.body);
    if (!cover)
        return std::nullopt;
    record.artwork = std::move(cover);
    record.artworkBytes = answer.body;
    return record;
}

std::optional<QImage> ArtworkFetch::decodeCover(const QByteArray& bytes)
{
    if (!isCompleteJpeg(bytes))
        return std::nullopt;
    std::optional<QImage> image = ImageDecode::decode(bytes, "jpeg");
    if (!image || image->isNull() || image->width() == 0)
        return std::nullopt;
    return image;
}

// Walks the marker structure without decoding any picture data. Bytes after the end marker are
// ignored, and running out of data before it gives false.
bool ArtworkFetch::isCompleteJpeg(const QByteArray& bytes)
{
    const qsizetype size = bytes.size();
    // A plain char may be signed, and 0xff would then read as -1 and never match the markers.
    const auto at = [&bytes](qsizetype i) { return static_cast<unsigned char>(bytes[i]); };
    if (size < 4 || at(0) != 0xff || at(1) != 0xd8)
        return false;
    qsizetype pos = 2;
    while (pos < size) {
        if (at(pos) != 0xff)
            return false;
        while (pos < size && at(pos) == 0xff)
            ++pos;
        if (pos >= size)
            return false;
        const unsigned char marker = at(pos++);
        if (marker == 0xd9)
            return true;
        // These markers stand alone, with no length field after them.
        if (marker == 0x01 || (marker >= 0xd0 && marker <= 0xd7))
            continue;
        if (marker == 0x00 || marker == 0xd8 || pos + 2 > size)
            return false;
        const int length = (at(pos) << 8) | at(pos + 1);
        if (length < 2)
            return false;
        // The length counts its own two bytes, so 0x00 0x10 moves 16 on from the length field, to
        // the next marker. A length reaching past the end finishes the loop and gives false.
        pos += length;
        if (marker != 0xda)
            continue;
        // Entropy-coded data runs to the next marker; 0xff 0x00 is a stuffed byte, 0xff 0xd0-0xd7
        // a restart marker, and further 0xff bytes are fill.
        while (pos < size) {
            if (at(pos) != 0xff) {
                ++pos;
                continue;
            }
            if (pos + 1 >= size)
                return false;
            const unsigned char next = at(pos + 1);
            if (next == 0x00 || (next >= 0xd0 && next <= 0xd7))
                pos += 2;
            else if (next == 0xff)
                ++pos;
            else
                break;
        }
    }
    return false;
}
