#pragma once

// Shared pieces of the artwork provider tests: JPEG bytes (good, cut off, lying about their
// size), reading the recorded requests, and the bad covers every provider must refuse.

#include <QBuffer>
#include <QByteArray>
#include <QImage>
#include <QList>
#include <QPair>
#include <QString>
#include <QUrl>
#include <optional>

#include "ProviderTestSupport.h"

namespace artworktest {

inline QByteArray jpeg(int width, int height, unsigned rgb = 0x3366cc)
{
    QImage image(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            image.setPixel(x, y, rgb ^ static_cast<unsigned>((x * 7 + y * 13) & 0x3f));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPEG", 90);
    return bytes;
}

// A small JPEG whose frame header claims the given size.
inline QByteArray jpegClaiming(int width, int height)
{
    QByteArray bytes = jpeg(16, 16);
    const qsizetype sof = bytes.indexOf(QByteArray("\xff\xc0", 2));
    if (sof < 0)
        return {};
    bytes[sof + 5] = char(height >> 8);
    bytes[sof + 6] = char(height & 0xff);
    bytes[sof + 7] = char(width >> 8);
    bytes[sof + 8] = char(width & 0xff);
    return bytes;
}

inline QByteArray truncatedJpeg()
{
    const QByteArray bytes = jpeg(120, 90);
    return bytes.left(bytes.size() * 2 / 3);
}

// The value of a key in a recorded query, percent-decoded but with "+" left as it is (the
// providers join words with "+"); none when the key is absent.
inline std::optional<QString> queryValue(const FakeHttpRequest& request, const QByteArray& key)
{
    for (const QByteArray& pair : request.query.split('&')) {
        const qsizetype eq = pair.indexOf('=');
        if (eq >= 0 && pair.left(eq) == key)
            return QUrl::fromPercentEncoding(pair.mid(eq + 1));
        if (eq < 0 && pair == key)
            return QString();
    }
    return std::nullopt;
}

inline QList<QByteArray> queryKeys(const FakeHttpRequest& request)
{
    QList<QByteArray> keys;
    for (const QByteArray& pair : request.query.split('&'))
        keys.append(pair.left(pair.indexOf('=')));
    return keys;
}

inline QList<FakeHttpRequest> requestsTo(const FakeHttpServer& server, const QByteArray& path)
{
    QList<FakeHttpRequest> found;
    for (const FakeHttpRequest& request : server.requests())
        if (request.path == path)
            found.append(request);
    return found;
}

// Answers that must all end in nothing when they come back for a cover.
struct BadCover {
    const char* what;
    FakeHttpAnswer answer;
};

inline QList<BadCover> badCovers()
{
    using providertest::reply;
    FakeHttpAnswer html = reply(200, "<html><body>Not found</body></html>", "text/html");
    FakeHttpAnswer cut = reply(200, truncatedJpeg(), "image/jpeg");
    FakeHttpAnswer bomb = reply(200, jpegClaiming(60000, 60000), "image/jpeg");
    FakeHttpAnswer zeroWidth = reply(200, jpegClaiming(0, 16), "image/jpeg");
    FakeHttpAnswer huge = reply(200, jpeg(40, 40) + QByteArray(16 * 1024 * 1024, 0), "image/jpeg");
    FakeHttpAnswer serverError = reply(500, jpeg(40, 40), "image/jpeg");
    FakeHttpAnswer hang = reply(200, jpeg(40, 40), "image/jpeg");
    hang.delayMs = 3000;
    FakeHttpAnswer reset = reply(200, jpeg(200, 200), "image/jpeg");
    reset.resetMidBody = true;
    FakeHttpAnswer hangUp = reply(200, {}, "image/jpeg");
    hangUp.hangUp = true;
    return {{"html", html},       {"truncated", cut}, {"bomb", bomb},   {"zero width", zeroWidth}, {"16 MiB", huge},
            {"500", serverError}, {"hang", hang},     {"reset", reset}, {"hang up", hangUp}};
}

// Short time-out for the hang cases: well below the fake's delay, well above a normal answer.
constexpr int testTimeoutMs = 1000;

} // namespace artworktest
