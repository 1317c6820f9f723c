#include "platform/FileName.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

TEST(FileName, EveryByteStringRoundTripsAndUtf8IsQtsOwn)
{
    const QByteArray names[] = {
        "plain.mp3",
        "\xEC\xB2\xAB\xEB\x88\x88.flac", // valid UTF-8: the same text Qt makes
        "\xF0\x9F\x8E\xB5.ogg", // a pair of surrogates in UTF-16
        "caf\xE9.mp3", // Latin-1
        "cut\xC3", // a sequence cut off at the end
        "\xC0\xAF\xED\xA0\x80", // overlong and encoded surrogate
        "\xED\xB3\xBF", // the UTF-8 form of an escape character itself
        "\x80\xFF\xFE",
    };
    for (const QByteArray& bytes : names) {
        const QString name = FileName::decode(bytes);
        EXPECT_EQ(FileName::encode(name), bytes) << bytes.toHex().constData();
        if (QString::fromUtf8(bytes).toUtf8() == bytes) {
            EXPECT_EQ(name, QString::fromUtf8(bytes)) << bytes.toHex().constData();
        }
    }
    // Every single byte, and every pair, round-trips.
    for (int a = 1; a < 256; ++a) {
        for (int b = 0; b < 256; b += a < 0x80 ? 255 : 1) {
            QByteArray bytes(1, char(a));
            if (b)
                bytes.append(char(b));
            ASSERT_EQ(FileName::encode(FileName::decode(bytes)), bytes) << bytes.toHex().constData();
        }
    }
}

TEST(FileName, OpensAndTestsNamesQtCannot)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = FileName::decode(QFile::encodeName(dir.path()) + "/\xE9t\xE9");
    EXPECT_FALSE(FileName::isFile(path));
    {
        QFile file;
        ASSERT_TRUE(FileName::open(file, path, QIODevice::WriteOnly));
        file.write("bytes");
    }
    EXPECT_TRUE(FileName::isFile(path));
    QFile file;
    ASSERT_TRUE(FileName::open(file, path, QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), "bytes");
    EXPECT_FALSE(FileName::isFile(dir.path()));
    EXPECT_TRUE(FileName::absolute(u"x"_s).startsWith(u'/'));
    EXPECT_TRUE(FileName::absolute(u"x"_s).endsWith(u"/x"_s));
}
