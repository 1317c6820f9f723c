/*
 * Checks the model that turns a lyrics text into list rows. The model normalises the text once for
 * display, and its string, array, rows and excerpts must all agree on that normalised form. A
 * candidate record given along with the text feeds timedLines and leaves the rows alone. Most
 * tests are tables of cases, each building a fresh model.
 */
#include <gtest/gtest.h>

#include "core/TimedLyrics.h"
#include "ui/LyricsLinesModel.h"

using namespace Qt::StringLiterals;

namespace {

// Reads the rows as a view would, through index and data, so the placeholder row is included.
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
    // The model without a text still has one row, the notice, while string and array stay unset;
    // the empty text also has one row, but a real one. In the CR CR LF case the first CR is a
    // break of its own and the CR LF after it another, which leaves an empty row between a and b.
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
    // The list has one column, so column 1 gives an invalid index, and rows have no children.
    EXPECT_FALSE(source.data(source.index(0, 1)).isValid());
    EXPECT_EQ(source.rowCount(source.index(0)), 0);
}

// "save as LRC" is offered only for a candidate whose lines have times and some text.
TEST(LyricsLinesModelTest, TimedLinesComeFromACandidateWithTimesAndText)
{
    Candidate plain;
    plain.lyricsString = u"하나\n둘"_s;
    struct Case {
        const char* name;
        std::optional<Candidate> record;
        std::optional<QList<LyricLine>> lines;
    };
    // Times such as 2.5 are exact in both float and double, so the lines can be compared without a
    // tolerance. A single line with visible text is enough to keep the blank ones with their
    // times.
    const Case cases[] = {
        {"no candidate (the track's own or edited text)", std::nullopt, std::nullopt},
        {"a candidate without times", plain, std::nullopt},
        {"times over blank lines only", TimedLyrics::record({1.0F, 2.5F}, {u" "_s, u""_s}), std::nullopt},
        {"times and text", TimedLyrics::record({1.0F, 2.5F}, {u"하나"_s, u"둘"_s}),
         QList<LyricLine>{{1.0, u"하나"_s}, {2.5, u"둘"_s}}},
        {"a blank line between timed ones", TimedLyrics::record({1.0F, 2.0F, 3.0F}, {u"하나"_s, u""_s, u"셋"_s}),
         QList<LyricLine>{{1.0, u"하나"_s}, {2.0, u""_s}, {3.0, u"셋"_s}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const LyricsLinesModel source(u"shown"_s, c.record);
        EXPECT_EQ(source.timedLines(), c.lines);
        EXPECT_EQ(source.string(), u"shown"_s) << "the list shows the text given, whatever the record";
    }
    EXPECT_FALSE(LyricsLinesModel(u"x"_s).timedLines());
}

// What a share quotes from the selected rows.
TEST(LyricsLinesModelTest, AnExcerptTakesTheSelectedLinesInTheirOrder)
{
    struct Case {
        const char* name;
        std::optional<QString> text;
        QList<int> rows;
        std::optional<QString> excerpt;
    };
    // The excerpt sorts the rows, drops those outside the text and joins the rest with line feeds:
    // rows 3, 0, 2 of a, b, c, d give a, c, d. When nothing remains the result is unset rather
    // than empty, which tells it apart from a selected empty line.
    const Case cases[] = {
        {"rows as selected, out of order", u"a\nb\nc\nd"_s, {3, 0, 2}, u"a\nc\nd"_s},
        {"one row", u"a\nb"_s, {1}, u"b"_s},
        {"an empty line is a line", u"a\n\nc"_s, {1, 2}, u"\nc"_s},
        {"rows outside the text are skipped", u"a\nb"_s, {-1, 1, 2}, u"b"_s},
        {"only rows outside the text", u"a\nb"_s, {5}, std::nullopt},
        {"no row", u"a\nb"_s, {}, std::nullopt},
        {"the no-lyrics row stands for no line", std::nullopt, {0}, std::nullopt},
        {"normalised as the list shows it", u"ａ\r\nｂ"_s, {0, 1}, u"a\nb"_s},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(LyricsLinesModel(c.text).excerpt(c.rows), c.excerpt);
    }
}

} // namespace
