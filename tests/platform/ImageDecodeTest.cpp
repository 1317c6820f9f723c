/*
 * Exercises the picture decoder on JPEG and PNG bytes built in memory, so no sample files are
 * needed. The helpers paint a QImage and save it to bytes, and one of them then patches the size
 * stored in the JPEG header. The tests pass such bytes to the decoder with or without a format
 * name and look only at the optional image that comes back. They cover real pictures, bytes that
 * are no picture, sizes above the limit and pictures cut short.
 */
#include "platform/ImageDecode.h"

#include <QBuffer>
#include <QColor>
#include <gtest/gtest.h>

namespace {

QByteArray encoded(const QImage& image, const char* format)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes;
}

QByteArray jpeg(int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(QColor(200, 40, 90));
    return encoded(image, "JPEG");
}

// Rewrites the frame header of a JPEG so that it claims another size; the scan data stays small.
QByteArray withClaimedSize(QByteArray jpegBytes, int width, int height)
{
    // FF C0 marks the frame header of a baseline JPEG. After the marker come two length bytes and
    // one precision byte, so the height starts at offset 5 and the width at offset 7, both with
    // the high byte first. A claim of 60000 is 0xEA60 and is stored as EA 60.
    const qsizetype frame = jpegBytes.indexOf(QByteArray("\xFF\xC0", 2));
    // An empty result tells the caller that no header was patched; the test asserts against it,
    // since a refusal of empty bytes would prove nothing about the size.
    if (frame < 0)
        return {};
    jpegBytes[frame + 5] = static_cast<char>(height >> 8);
    jpegBytes[frame + 6] = static_cast<char>(height & 0xFF);
    jpegBytes[frame + 7] = static_cast<char>(width >> 8);
    jpegBytes[frame + 8] = static_cast<char>(width & 0xFF);
    return jpegBytes;
}

} // namespace

TEST(ImageDecode, DecodesRealPictures)
{
    const QByteArray bytes = jpeg(120, 80);
    for (const char* format : {static_cast<const char*>(nullptr), "jpeg", "jpg"}) {
        const std::optional<QImage> image = ImageDecode::decode(bytes, format);
        ASSERT_TRUE(image) << (format ? format : "guessed");
        EXPECT_EQ(image->size(), QSize(120, 80));
        const QColor centre = image->pixelColor(60, 40);
        // JPEG is lossy, so the colour is compared within 8 steps and not exactly.
        EXPECT_NEAR(centre.red(), 200, 8);
        EXPECT_NEAR(centre.green(), 40, 8);
    }
    QImage png(16, 16, QImage::Format_ARGB32);
    png.fill(Qt::transparent);
    EXPECT_TRUE(ImageDecode::decode(encoded(png, "PNG")));
    // A side of exactly maxSide is still accepted; the test of huge claims refuses maxSide + 1,
    // and together they pin the limit.
    EXPECT_TRUE(ImageDecode::decode(jpeg(ImageDecode::maxSide, 1)));
}

TEST(ImageDecode, RefusesWhatIsNoPicture)
{
    const QByteArray notPictures[] = {
        QByteArray(),
        QByteArray("<html><body>404 Not Found</body></html>"),
        QByteArray("\xFF\xD8\xFF", 3),
        QByteArray(4096, '\0'),
    };
    for (const QByteArray& bytes : notPictures)
        EXPECT_FALSE(ImageDecode::decode(bytes)) << bytes.left(20).toHex().toStdString();
    // A wrong format name is not corrected by guessing: good JPEG bytes named as PNG are refused.
    EXPECT_FALSE(ImageDecode::decode(jpeg(10, 10), "png"));
}

TEST(ImageDecode, RefusesHugeClaimsBeforeDecoding)
{
    const QByteArray small = jpeg(16, 16);
    // At four bytes a pixel the first claim would take 14.4 GB. The next two exceed the limit on
    // one side each, and the last has no width.
    const QSize claims[] = {{60000, 60000}, {ImageDecode::maxSide + 1, 16}, {16, ImageDecode::maxSide + 1}, {0, 16}};
    for (const QSize& claim : claims) {
        const QByteArray bomb = withClaimedSize(small, claim.width(), claim.height());
        ASSERT_FALSE(bomb.isEmpty());
        EXPECT_FALSE(ImageDecode::decode(bomb, "jpeg")) << claim.width() << "x" << claim.height();
        EXPECT_FALSE(ImageDecode::decode(bomb)) << claim.width() << "x" << claim.height();
    }
}

TEST(ImageDecode, TruncatedPictureDecodesPartlyOrNotAtAll)
{
    // A picture cut inside its scan data decodes partly: libjpeg fills the missing rows with
    // grey and the reader hands that picture back at its full size. Cut before the scan starts,
    // there is no picture at all. Neither case may crash.
    QImage noisy(64, 48, QImage::Format_RGB32);
    for (int y = 0; y < noisy.height(); ++y) {
        for (int x = 0; x < noisy.width(); ++x)
            noisy.setPixel(x, y, qRgb((x * 37 + y * 91) % 256, (x * x + y) % 256, (y * y * 7 + x) % 256));
    }
    const QByteArray full = encoded(noisy, "JPEG");
    // FF DA starts the scan, so everything before this offset is headers.
    const qsizetype scan = full.indexOf(QByteArray("\xFF\xDA", 2));
    ASSERT_GT(scan, 0);

    const std::optional<QImage> partial = ImageDecode::decode(full.left(scan + (full.size() - scan) / 2), "jpeg");
    ASSERT_TRUE(partial);
    EXPECT_EQ(partial->size(), QSize(64, 48));

    // Keeping exactly scan bytes leaves the headers whole but drops the scan marker; keeping 2
    // leaves only the start marker of the file.
    for (qsizetype keep : {scan, scan / 2, qsizetype(20), qsizetype(2)})
        EXPECT_FALSE(ImageDecode::decode(full.left(keep), "jpeg")) << keep;
}
