#include <gtest/gtest.h>

#include "ui/LyricsLinesModel.h"

using namespace Qt::StringLiterals;

namespace {

QStringList rows(const LyricsLinesModel& source)
{
    QStringList texts;
    for (int row = 0; row < source.rowCount(); ++row)
        texts.append(source.data(source.index(row)).toString());
    return texts;
}

TEST(LyricsLinesModelTest, TextsBecomeRowsAndTheNormalisedText)
{
    struct Case {
        const char* name;
        std::optional<QString> text;
        std::optional<QString> string;
        QStringList rows;
    };
    const Case cases[] = {
        {"no text", std::nullopt, std::nullopt, {u"저장된 가사가 없습니다."_s}},
        {"the empty text", u""_s, u""_s, {u""_s}},
        {"one line", u"하나"_s, u"하나"_s, {u"하나"_s}},
        {"CR LF, lone CR and LF", u"a\r\nb\rc\n"_s, u"a\nb\nc\n"_s, {u"a"_s, u"b"_s, u"c"_s, u""_s}},
        {"empty lines stay", u"a\n\n\nb"_s, u"a\n\n\nb"_s, {u"a"_s, u""_s, u""_s, u"b"_s}},
        {"CR CR LF is two breaks", u"a\r\r\nb"_s, u"a\n\nb"_s, {u"a"_s, u""_s, u"b"_s}},
        {"full-width letters and digits", u"ＡＢＣ１２３　ｌｏｖｅ"_s, u"ABC123 love"_s, {u"ABC123 love"_s}},
        {"composed Hangul from its jamo", u"\u1112\u1161\u11AB"_s, u"한"_s, {u"한"_s}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const LyricsLinesModel source(c.text);
        EXPECT_EQ(source.string(), c.string);
        EXPECT_EQ(rows(source), c.rows);
        EXPECT_EQ(source.lineCount(), c.rows.size());
        // The lines joined give the text back, and neither holds a carriage return.
        if (source.string()) {
            EXPECT_EQ(source.array()->join(u'\n'), *source.string());
            EXPECT_FALSE(source.string()->contains(u'\r'));
        } else {
            EXPECT_FALSE(source.array());
        }
    }
}

TEST(LyricsLinesModelTest, RowsOutsideTheTextAndOtherColumnsAreEmpty)
{
    const LyricsLinesModel source(u"a\nb"_s);
    EXPECT_EQ(source.line(2), QString());
    EXPECT_EQ(source.line(-1), QString());
    EXPECT_FALSE(source.data(source.index(0, 1)).isValid());
    EXPECT_EQ(source.rowCount(source.index(0)), 0);
}

} // namespace
