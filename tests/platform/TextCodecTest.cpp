/*
 * Checks conversion between bytes and text in four encodings, and NFKC normalisation. Both
 * decode() and encode() are strict: input that doesn't fit the encoding gives no result at all,
 * rather than one with replacement characters. Most checks are tables of cases, run in a loop that
 * names the failing entry.
 */
#include "platform/TextCodec.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using Encoding = TextCodec::Encoding;

namespace {

struct DecodeCase {
    const char* label;
    Encoding encoding;
    // Built from a plain string literal, which ends at the first zero byte, so a case with a zero
    // byte would need an explicit length.
    QByteArray bytes;
    // No value means that the bytes must be refused; an empty text is a valid result, as for empty
    // input.
    std::optional<QString> expected;
};

} // namespace

TEST(TextCodec, DecodesStrictlyInEachEncoding)
{
    // The refused UTF-8 cases are well-known traps: C0 AF would spell "/" (2F) in two bytes where
    // one is enough, and ED A0 80 would give the surrogate D800. The Shift_JIS cases expect the
    // Windows variant, where 81 60 is the fullwidth tilde and 5C stays a backslash.
    const DecodeCase cases[] = {
        {"utf8 hangul", Encoding::Utf8, "\xEA\xB0\x80\xEB\x98\xA0", u"가똠"_s},
        {"utf8 empty", Encoding::Utf8, "", u""_s},
        {"utf8 astral", Encoding::Utf8, "\xF0\x9F\x8E\xB5", QString::fromUcs4(U"\U0001F3B5")},
        {"utf8 invalid continuation", Encoding::Utf8, "a\xC3\x28", std::nullopt},
        {"utf8 overlong slash", Encoding::Utf8, "\xC0\xAF", std::nullopt},
        {"utf8 encoded surrogate", Encoding::Utf8, "\xED\xA0\x80", std::nullopt},
        {"utf8 truncated at end", Encoding::Utf8, "ok\xE0\xA4", std::nullopt},
        {"cp949 euc-kr range", Encoding::Cp949, "\xB0\xA1", u"가"_s},
        {"cp949 extended hangul", Encoding::Cp949, "\x8C\x63", u"똠"_s},
        {"cp949 backslash stays", Encoding::Cp949, "a\\b", u"a\\b"_s},
        {"cp949 invalid trail", Encoding::Cp949, "\xB0\x20", std::nullopt},
        {"cp949 truncated", Encoding::Cp949, "\xB0", std::nullopt},
        {"sjis kanji", Encoding::ShiftJis, "\x93\xFA\x96\x7B", u"日本"_s},
        {"sjis nec circled one", Encoding::ShiftJis, "\x87\x40", u"①"_s},
        {"sjis windows wave dash", Encoding::ShiftJis, "\x81\x60", u"～"_s},
        {"sjis backslash stays", Encoding::ShiftJis, "\\", u"\\"_s},
        {"sjis half-width katakana", Encoding::ShiftJis, "\xB1", u"ｱ"_s},
        {"sjis truncated", Encoding::ShiftJis, "\x93", std::nullopt},
        {"eucjp kanji", Encoding::EucJp, "\xC6\xFC\xCB\xDC", u"日本"_s},
        {"eucjp truncated", Encoding::EucJp, "\xC6", std::nullopt},
    };
    for (const DecodeCase& c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(TextCodec::decode(c.bytes, c.encoding), c.expected);
    }
}

TEST(TextCodec, EncodesStrictlyAndRoundTrips)
{
    struct Case {
        const char* label;
        Encoding encoding;
        QString text;
        // No value means that the text holds a character the encoding can't express, and then the
        // whole text is refused.
        std::optional<QByteArray> expected;
    };
    const Case cases[] = {
        {"utf8 hangul", Encoding::Utf8, u"가"_s, QByteArray("\xEA\xB0\x80")},
        {"cp949 extended hangul", Encoding::Cp949, u"똠"_s, QByteArray("\x8C\x63")},
        {"cp949 ascii", Encoding::Cp949, u"abc 1"_s, QByteArray("abc 1")},
        {"sjis kanji", Encoding::ShiftJis, u"日本"_s, QByteArray("\x93\xFA\x96\x7B")},
        {"eucjp kanji", Encoding::EucJp, u"日本"_s, QByteArray("\xC6\xFC\xCB\xDC")},
        {"hangul has no shift_jis form", Encoding::ShiftJis, u"가"_s, std::nullopt},
        {"emoji has no cp949 form", Encoding::Cp949, QString::fromUcs4(U"\U0001F3B5"), std::nullopt},
        {"unpaired surrogate", Encoding::Utf8, u"a"_s + QChar(0xD800) + u"b"_s, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const std::optional<QByteArray> bytes = TextCodec::encode(c.text, c.encoding);
        EXPECT_EQ(bytes, c.expected);
        // Only an encoded text can be decoded again, and it must give back exactly the text it
        // came from.
        if (bytes) {
            EXPECT_EQ(TextCodec::decode(*bytes, c.encoding), c.text);
        }
    }
}

TEST(TextCodec, DecodesLargeInput)
{
    // Three bytes for each letter make 600000 bytes, but each letter is one UTF-16 unit, hence the
    // size of 200000.
    const QByteArray bytes = QByteArray("\xEB\x98\xA0").repeated(200000);
    const std::optional<QString> text = TextCodec::decode(bytes, Encoding::Utf8);
    ASSERT_TRUE(text);
    EXPECT_EQ(text->size(), 200000);
}

TEST(TextCodec, NormalisesToNfkc)
{
    // The result can be longer or shorter than the input: the single sign ㈜ becomes the three
    // characters (주), while the two jamo U+1100 and U+1161 join into one syllable.
    const std::pair<QString, QString> cases[] = {
        {u"ｱｲｳ"_s, u"アイウ"_s},   {u"Ｈｅｌｌｏ　１２３"_s, u"Hello 123"_s},
        {u"①ﬁ㈜"_s, u"1fi(주)"_s}, {QString::fromUtf16(u"\u1100\u1161"), u"가"_s},
        {u"plain"_s, u"plain"_s},  {u""_s, u""_s},
    };
    for (const auto& [input, expected] : cases)
        EXPECT_EQ(TextCodec::nfkc(input), expected) << input.toStdString();
}

TEST(TextCodec, NfkcKeepsUnpairedSurrogatesAndCopesWithLongText)
{
    // A low surrogate with no high one before it, and a high one at the very end, so neither forms
    // a pair. Both must stay in place while the fullwidth letter between them is still normalised.
    const QString lone = u"a"_s + QChar(0xDC00) + u"ｂ"_s + QChar(0xD800);
    EXPECT_EQ(TextCodec::nfkc(lone), u"a"_s + QChar(0xDC00) + u"b"_s + QChar(0xD800));

    // Changed and unchanged letters alternate over 100000 units, so a mistake at any inner
    // boundary in a long text would show.
    const QString longText = u"Ａ가"_s.repeated(50000);
    EXPECT_EQ(TextCodec::nfkc(longText), u"A가"_s.repeated(50000));
}
