/*
 * Pins down how text becomes percent-encoded bytes, for whole addresses, single components, query
 * values and address pieces with extra characters to escape. Most tests are tables or lists of
 * input and exact output. The text is first turned into bytes of the chosen encoding and then
 * escaped byte by byte, so the same character gives different escapes under UTF-8, CP949 or
 * Shift-JIS.
 */
#include <gtest/gtest.h>

#include "platform/PercentEncoding.h"

using namespace Qt::StringLiterals;

TEST(PercentEncodingTest, EncodesWholeAddresses)
{
    using Encoding = TextCodec::Encoding;
    struct Case {
        QString text;
        Encoding encoding;
        QByteArray expected;
    };
    // Escaping looks at bytes, not characters: in CP949 the second byte of 똠 is 0x63, a plain c,
    // and stays, while in Shift-JIS the last byte of 日本 is 0x7B, a brace, and becomes %7B. A
    // percent sign is escaped too, so an address that is already encoded would be encoded twice. A
    // character the encoding lacks empties the whole result.
    const Case cases[] = {
        {u"http://h/a?q=가"_s, Encoding::Utf8, "http://h/a?q=%EA%B0%80"},
        {u"http://h/a?q=가"_s, Encoding::Cp949, "http://h/a?q=%B0%A1"},
        {u"http://h/a?q=똠"_s, Encoding::Cp949, "http://h/a?q=%8Cc"},
        {u"http://h/s?q=日本"_s, Encoding::ShiftJis, "http://h/s?q=%93%FA%96%7B"},
        {u"http://h/s?q=日本"_s, Encoding::EucJp, "http://h/s?q=%C6%FC%CB%DC"},
        {u"http://h/a b?c d"_s, Encoding::Utf8, "http://h/a%20b?c%20d"},
        {u"http://h:8080/p?a=1+2&b=3;c=/d:e"_s, Encoding::Utf8, "http://h:8080/p?a=1+2&b=3;c=/d:e"},
        {u"-._~[]@!$'()*,"_s, Encoding::Utf8, "-._~[]@!$'()*,"},
        {u"\"<>\\^`{|}%#"_s, Encoding::Utf8, "%22%3C%3E%5C%5E%60%7B%7C%7D%25%23"},
        {u"a\tb\nc\u007F"_s, Encoding::Utf8, "a%09b%0Ac%7F"},
        {u"http://h/?q=가"_s, Encoding::ShiftJis, ""},
        {u""_s, Encoding::Utf8, ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(PercentEncoding::encodeUrl(c.text, c.encoding), c.expected) << c.text.toStdString();
}

TEST(PercentEncodingTest, EncodesComponentsSoTheyCannotShapeTheAddress)
{
    EXPECT_EQ(PercentEncoding::encodeComponent(u"AZaz09-._~"_s), "AZaz09-._~");
    // Unlike in a whole address, the separators are escaped here, so a value cannot start a new
    // parameter, path step or fragment.
    EXPECT_EQ(PercentEncoding::encodeComponent(u"a b&c=d/e?f#g+h%i"_s), "a%20b%26c%3Dd%2Fe%3Ff%23g%2Bh%25i");
    EXPECT_EQ(PercentEncoding::encodeComponent(u"가"_s), "%EA%B0%80");
    EXPECT_EQ(PercentEncoding::encodeComponent(u"가"_s, TextCodec::Encoding::Cp949), "%B0%A1");
    EXPECT_EQ(PercentEncoding::encodeComponent(u"가"_s, TextCodec::Encoding::ShiftJis), "");
}

TEST(PercentEncodingTest, ComponentsWithAndWithoutDots)
{
    struct Case {
        QString text, andDots, component;
    };
    // The two results differ only where the text has a dot, as in the first row: %2E against a
    // plain dot.
    const Case cases[] = {
        {u"a b.c~-_"_s, u"a%20b%2Ec~-_"_s, u"a%20b.c~-_"_s},
        {u"가"_s, u"%EA%B0%80"_s, u"%EA%B0%80"_s},
        {u"%"_s, u"%25"_s, u"%25"_s},
        {u"+"_s, u"%2B"_s, u"%2B"_s},
        {u"a b&c"_s, u"a%20b%26c"_s, u"a%20b%26c"_s},
        {u"':/?#[]@!$&’()*+,;="_s, u"%27%3A%2F%3F%23%5B%5D%40%21%24%26%E2%80%99%28%29%2A%2B%2C%3B%3D"_s,
         u"%27%3A%2F%3F%23%5B%5D%40%21%24%26%E2%80%99%28%29%2A%2B%2C%3B%3D"_s},
        {u"\"<>{}\n"_s, u"%22%3C%3E%7B%7D%0A"_s, u"%22%3C%3E%7B%7D%0A"_s},
        {u"AZaz09"_s, u"AZaz09"_s, u"AZaz09"_s},
        {u"😀"_s, u"%F0%9F%98%80"_s, u"%F0%9F%98%80"_s},
        {QString(), QString(), QString()},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(PercentEncoding::encodeComponentAndDots(c.text), c.andDots) << c.text.toStdString();
        // The component is pure ASCII once encoded, so reading it as Latin-1 loses nothing.
        EXPECT_EQ(QString::fromLatin1(PercentEncoding::encodeComponent(c.text)), c.component) << c.text.toStdString();
    }
}

TEST(PercentEncodingTest, QueryValuesKeepTheirWordSeparator)
{
    // The plus sign stays because it separates words in a query, while a real space becomes %20;
    // encodeComponent would turn the plus into %2B.
    EXPECT_EQ(PercentEncoding::queryValue(u"Tom & Jerry+a=b#c"_s), "Tom%20%26%20Jerry+a%3Db%23c");
    EXPECT_EQ(PercentEncoding::queryValue(u"가+나"_s), "%EA%B0%80+%EB%82%98");
    EXPECT_EQ(PercentEncoding::queryValue(QString()), "");
}

TEST(PercentEncodingTest, EscapesTheNamedCharactersOfAnAddressPiece)
{
    using Encoding = TextCodec::Encoding;
    // encodeUrl alone would leave & and = as they are; the second argument names the characters to
    // escape in addition.
    EXPECT_EQ(PercentEncoding::encodeUrlEscaping(u"a&b=c d"_s, u"&="), QByteArray("a%26b%3Dc%20d"));
    EXPECT_EQ(PercentEncoding::encodeUrlEscaping(u"what?"_s, u"?"), QByteArray("what%3F"));
    EXPECT_EQ(PercentEncoding::encodeUrlEscaping(u"&&"_s, u"&"), QByteArray("%26%26"));
    EXPECT_EQ(PercentEncoding::encodeUrlEscaping(u"가&"_s, u"&", Encoding::Cp949), QByteArray("%B0%A1%26"));
    // Text the encoding cannot hold gives nullopt, and empty text gives an empty result, so a
    // caller can tell the two apart. encodeUrl returns empty bytes for both.
    EXPECT_EQ(PercentEncoding::encodeUrlEscaping(u"가"_s, u"&", Encoding::ShiftJis), std::nullopt);
    EXPECT_EQ(PercentEncoding::encodeUrlEscaping(QString(), u"&"), QByteArray());
}
