#pragma once

// Shared pieces of the artwork provider tests: JPEG bytes (good, cut off, lying about their
// size), song records, reading the recorded requests, and a short request time-out.

#include <QBuffer>
#include <QByteArray>
#include <QImage>
#include <QList>
#include <QPair>
#include <QFile>
#include <QString>
#include <QTemporaryDir>
#include <QUrl>
#include <memory>
#include <optional>

#include "core/YVSong.h"
#include "platform/Settings.h"
#include "support/FakeHttpServer.h"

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

inline std::shared_ptr<YVSong> song(const QString& name, const QString& artist, const std::optional<QString>& album,
                                    const std::optional<QString>& albumArtist = std::nullopt)
{
    auto record = std::make_shared<YVSong>();
    record->setName(name);
    record->setArtist(artist);
    record->setAlbum(album);
    record->setAlbumArtist(albumArtist);
    return record;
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

inline FakeHttpAnswer reply(int status, const QByteArray& body, const QByteArray& contentType = "text/html")
{
    FakeHttpAnswer answer;
    answer.status = status;
    answer.body = body;
    answer.contentType = contentType;
    return answer;
}

// The settings of the test in a file of its own: test programs run side by side, and each
// points the services at its own fakes. Constructed before any ScopedService of the test.
class ScopedConfig {
public:
    ScopedConfig()
        : previous_(qgetenv("YOLVI_CONFIG"))
    {
        qputenv("YOLVI_CONFIG", QFile::encodeName(dir_.filePath(QStringLiteral("yolvi.conf"))));
        Settings::reload();
    }
    ~ScopedConfig()
    {
        qputenv("YOLVI_CONFIG", previous_);
        Settings::reload();
    }

private:
    QTemporaryDir dir_;
    QByteArray previous_;
};

// Shortens the providers' request time-out for the life of the object.
class ScopedTimeout {
public:
    explicit ScopedTimeout(int milliseconds) { Settings::setValue(key(), milliseconds); }
    ~ScopedTimeout() { Settings::remove(key()); }

private:
    static QString key() { return QStringLiteral("services/timeoutMs"); }
};

// Answers that must all end in nothing when they come back for a cover.
struct BadCover {
    const char* what;
    FakeHttpAnswer answer;
};

inline QList<BadCover> badCovers()
{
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
    return {{"html", html},       {"truncated", cut},      {"bomb", bomb},   {"zero width", zeroWidth},
            {"16 MiB", huge},     {"500", serverError},   {"hang", hang},   {"reset", reset},
            {"hang up", hangUp}};
}

// Short time-out for the hang cases: well below the fake's delay, well above a normal answer.
constexpr int testTimeoutMs = 1000;

}
