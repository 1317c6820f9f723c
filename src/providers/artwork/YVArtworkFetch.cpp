/*
 * Fetches web pages and cover pictures over HTTP and supplies the small text helpers that go with
 * them. A request uses the time-out from the settings and counts only when it ends with a 2xx
 * status. A page body is then decoded as UTF-8, while a cover body has its JPEG markers walked
 * from start to end before the decoder gets it. Calls share no state, and a failure comes back as
 * an empty optional.
 */
#include "providers/artwork/YVArtworkFetch.h"

#include <algorithm>

#include "platform/Http.h"
#include "platform/ImageDecode.h"
#include "platform/Settings.h"
#include "platform/TextCodec.h"

using namespace Qt::StringLiterals;

namespace {
constexpr int defaultTimeoutMs = 20000;

bool isUnreserved(QChar c)
{
    const char16_t u = c.unicode();
    return (u >= u'A' && u <= u'Z') || (u >= u'a' && u <= u'z') || (u >= u'0' && u <= u'9')
        || u == u'-' || u == u'.' || u == u'_' || u == u'~';
}

bool isSuccess(const HttpResponse& answer)
{
    return answer.ok && answer.status >= 200 && answer.status < 300;
}
}

// Pieces count from 0, as if the text were split at the marker: in "a|b|c" with marker "|", piece
// 1 starts at 2, ends at 3 and is "b". A k beyond the last marker gives none; with an empty marker
// only piece 0 exists, the whole text.
std::optional<QString> YVArtworkFetch::piece(const QString& text, const QString& marker, int k)
{
    if (k < 0 || marker.isEmpty())
        return k == 0 ? std::optional<QString>(text) : std::nullopt;
    qsizetype start = 0;
    for (int i = 0; i < k; ++i) {
        const qsizetype found = text.indexOf(marker, start);
        if (found < 0)
            return std::nullopt;
        start = found + marker.size();
    }
    const qsizetype end = text.indexOf(marker, start);
    return text.mid(start, end < 0 ? -1 : end - start);
}

QString YVArtworkFetch::replaceEntities(QString text)
{
    // The added spaces also keep "&amp;quot;" from being replaced twice: it becomes " & quot;",
    // which the next line does not match.
    text.replace(u"&amp;"_s, u" & "_s);
    text.replace(u"&quot;"_s, u" \" "_s);
    text.replace(u"&apos;"_s, u"'"_s);
    return text;
}

QByteArray YVArtworkFetch::queryValue(const QString& value)
{
    // The plus signs separate words and must stay literal, so the text is split there and only the
    // words are encoded.
    QByteArrayList words;
    for (const QString& word : value.split(u'+'))
        words.append(Http::encodeComponent(word));
    return words.join('+');
}

bool YVArtworkFetch::isPathSafeId(const QString& id)
{
    // Both pass the character test below, yet in a path they mean the current and the parent
    // folder.
    if (id.isEmpty() || id == u"."_s || id == u".."_s)
        return false;
    return std::all_of(id.cbegin(), id.cend(), isUnreserved);
}

std::optional<QString> YVArtworkFetch::getText(const QByteArray& url)
{
    const HttpResponse answer = Http::get(url, timeoutMs());
    if (!isSuccess(answer))
        return std::nullopt;
    return TextCodec::decode(answer.body, TextCodec::Encoding::Utf8);
}

std::optional<QImage> YVArtworkFetch::getCover(const QByteArray& url)
{
    const HttpResponse answer = Http::get(url, timeoutMs());
    if (!isSuccess(answer))
        return std::nullopt;
    return decodeCover(answer.body);
}

std::optional<QImage> YVArtworkFetch::decodeCover(const QByteArray& bytes)
{
    if (!isCompleteJpeg(bytes))
        return std::nullopt;
    std::optional<QImage> image = ImageDecode::decode(bytes, "jpeg");
    if (!image || image->isNull() || image->width() == 0)
        return std::nullopt;
    return image;
}

bool YVArtworkFetch::isCompleteJpeg(const QByteArray& bytes)
{
    const qsizetype size = bytes.size();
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
        // These markers stand alone; reading a length after them would misplace every later step.
        if (marker == 0x01 || (marker >= 0xd0 && marker <= 0xd7))
            continue;
        if (marker == 0x00 || marker == 0xd8 || pos + 2 > size)
            return false;
        // The big-endian length includes its own two bytes: 0x00 0x10 is 16, and 16 added to pos,
        // still on the length, lands just behind the segment.
        const int length = (at(pos) << 8) | at(pos + 1);
        if (length < 2)
            return false;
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
            // Any other value leaves pos on the 0xff, so the outer loop reads the marker itself;
            // that is how pictures with several scans pass.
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

int YVArtworkFetch::timeoutMs()
{
    const int configured = Settings::value(u"services/timeoutMs"_s, defaultTimeoutMs).toInt();
    // Zero, a negative number or a setting that is not a number (toInt gives 0) falls back to the
    // default.
    return configured > 0 ? configured : defaultTimeoutMs;
}
