/*
 * Runs LyricsTiming through sequences of stamps, take-backs and nudges, and checks which lines end
 * up timed and which line comes next. A parametrised fixture plays each table row against a fresh
 * object. Separate tests follow the stamped times into a record, out as LRC text and back through
 * the parser, and check the bounds of the allowance and text with nothing to time.
 */
#include <gtest/gtest.h>

#include "core/LrcFile.h"
#include "core/LrcParser.h"
#include "core/LyricsTiming.h"

using namespace Qt::StringLiterals;

namespace {

// One step of a timing pass and what it must leave.
struct Step {
    // A take-back uses neither of the fields below, a stamp only the value, a nudge both. A stamp
    // carries no index because the timing itself decides which line gets it.
    enum Kind { Stamp, TakeBack, Nudge } kind;
    double value = 0; // the position of a stamp, the delta of a nudge
    int index = -1; // the line nudged
};

struct TimingCase {
    const char* name;
    QString text;
    // Seconds subtracted from each stamped position; nudges are not reduced by it.
    double allowance;
    QList<Step> steps;
    // The time of every line after the steps (-1: untimed), and the line stamped next.
    QList<double> times;
    // Index of the line the next stamp will time, or -1 once no line is left to stamp.
    int current;
};

class LyricsTimingTest : public ::testing::TestWithParam<TimingCase> {};

TEST_P(LyricsTimingTest, StampsTakeBacksAndNudges)
{
    const TimingCase& c = GetParam();
    LyricsTiming timing(c.text, c.allowance);
    for (const Step& step : c.steps) {
        if (step.kind == Step::Stamp)
            timing.stamp(step.value);
        else if (step.kind == Step::TakeBack)
            timing.takeBack();
        else
            timing.nudge(step.index, step.value);
    }
    // Fatal on a mismatch, because the loop below indexes both lists with the same counter.
    ASSERT_EQ(timing.lines().size(), c.times.size());
    for (int i = 0; i < c.times.size(); ++i) {
        // An expected line that was left untimed reads as -100 here, so the check fails instead of
        // reading an empty optional.
        if (c.times[i] < 0)
            EXPECT_FALSE(timing.lines()[i].seconds) << "line " << i;
        else
            EXPECT_NEAR(timing.lines()[i].seconds.value_or(-100), c.times[i], 1e-9) << "line " << i;
    }
    EXPECT_EQ(timing.current(), c.current);
}

// With an allowance of 0.15, stamps at 1.0 and 2.5 give 0.85 and 2.35, and one at 0.05 would give
// -0.10 and is held at 0. Blank lines keep their index but are passed over: the second stamp lands
// on index 3. A take-back with no stamps left, a nudge of an untimed line and a nudge of index 7
// in a two-line text change nothing. Tags already in the text are dropped, so those lines start
// untimed.
INSTANTIATE_TEST_SUITE_P(
    Cases, LyricsTimingTest,
    ::testing::Values(
        TimingCase{"AllowanceTakenOffEveryStamp",
                   u"one\ntwo\nthree"_s,
                   0.15,
                   {{Step::Stamp, 1.0}, {Step::Stamp, 2.5}},
                   {0.85, 2.35, -1},
                   2},
        TimingCase{"BlankLinesStayGaps",
                   u"one\n\n  \ntwo"_s,
                   0.0,
                   {{Step::Stamp, 1.0}, {Step::Stamp, 3.0}},
                   {1.0, -1, -1, 3.0},
                   -1},
        TimingCase{"NoStampBelowZero", u"one"_s, 0.15, {{Step::Stamp, 0.05}}, {0.0}, -1},
        TimingCase{"TakeBackMakesTheLineCurrentAgain",
                   u"one\ntwo\nthree"_s,
                   0.0,
                   {{Step::Stamp, 1.0}, {Step::Stamp, 2.0}, {Step::TakeBack}},
                   {1.0, -1, -1},
                   1},
        TimingCase{"TakeBackThenStampAgain",
                   u"one\ntwo"_s,
                   0.0,
                   {{Step::Stamp, 1.0}, {Step::Stamp, 2.0}, {Step::TakeBack}, {Step::Stamp, 2.4}},
                   {1.0, 2.4},
                   -1},
        TimingCase{"TakeBacksInOrderOfStamping",
                   u"one\ntwo\nthree"_s,
                   0.0,
                   {{Step::Stamp, 1.0}, {Step::Stamp, 2.0}, {Step::TakeBack}, {Step::TakeBack}, {Step::TakeBack}},
                   {-1, -1, -1},
                   0},
        TimingCase{"NudgeEarlierAndLater",
                   u"one\ntwo"_s,
                   0.0,
                   {{Step::Stamp, 1.0},
                    {Step::Stamp, 2.0},
                    {Step::Nudge, -0.1, 0},
                    {Step::Nudge, -0.1, 0},
                    {Step::Nudge, 0.1, 1}},
                   {0.8, 2.1},
                   -1},
        TimingCase{"NudgeOfAnUntimedLineDoesNothing",
                   u"one\ntwo"_s,
                   0.0,
                   {{Step::Stamp, 1.0}, {Step::Nudge, 0.1, 1}, {Step::Nudge, 0.1, 7}},
                   {1.0, -1},
                   1},
        TimingCase{"TimeTagsWordTimesAndHeadersGo",
                   u"[ti:Song]\n[00:01.00]<00:01.00>one <00:01.50>more\n[00:02.00]two\n"_s,
                   0.0,
                   {},
                   {-1, -1},
                   0}));

TEST(LyricsTiming, TextsAreKeptWithoutTagsAndTheRecordFollowsTimeOrder)
{
    // The header line vanishes while the blank line stays, which leaves four lines. CRLF must
    // split like LF, or "two" would keep a carriage return and fail the comparison below.
    LyricsTiming timing(u"[ar:Someone]\n[00:01.00]<00:01.00>one <00:01.50>more\n\ntwo\r\nthree"_s, 0.0);
    ASSERT_EQ(timing.lines().size(), 4);
    EXPECT_EQ(timing.lines()[0].text, u"one more"_s);
    EXPECT_EQ(timing.lines()[1].text, QString());
    // There is no record until something has been stamped.
    EXPECT_FALSE(timing.record());
    // The stamps fall on indexes 0, 2 and 3, since the blank line at 1 is skipped.
    timing.stamp(1.0);
    timing.stamp(2.0);
    timing.stamp(3.0);
    // Nudged past the next line, the record still runs in time order.
    for (int i = 0; i < 12; ++i)
        timing.nudge(0, LyricsTiming::nudgeStepSeconds);
    const std::optional<Candidate> record = timing.record();
    ASSERT_TRUE(record);
    // The sung lines start at index 2 of the record. Twelve nudges moved "one more" from 1.0 to
    // 2.2, so it now follows "two" at 2.0. The same index in sync holds the time of each text.
    EXPECT_EQ(record->lyricsArray->mid(2, 3), (QStringList{u"two"_s, u"one more"_s, u"three"_s}));
    EXPECT_FLOAT_EQ(record->sync->at(2), 2.0f);
    EXPECT_FLOAT_EQ(record->sync->at(3), 2.2f);

    // Written as LRC, read back by the parser: the same lines at the same times, no word times.
    const QString lrc = LrcFile::format(timing.timedLines(), {u"Song"_s, u"Someone"_s, u"Album"_s, 200.0});
    EXPECT_FALSE(LrcParser::hasWordTimes(lrc));
    const std::optional<Candidate> read = LrcParser::parse(lrc);
    ASSERT_TRUE(read);
    EXPECT_EQ(read->lyricsArray, record->lyricsArray);
    EXPECT_EQ(read->name, u"Song"_s);
    // 200 seconds is 3 minutes and 20 seconds.
    EXPECT_TRUE(lrc.contains(u"[length:03:20]"_s)) << lrc.toStdString();
}

TEST(LyricsTiming, TheAllowanceIsBounded)
{
    // An allowance below zero becomes 0 and one above the limit becomes the limit.
    EXPECT_DOUBLE_EQ(LyricsTiming(u"a"_s, -1).allowanceSeconds(), 0.0);
    EXPECT_DOUBLE_EQ(LyricsTiming(u"a"_s, 9).allowanceSeconds(), LyricsTiming::maxAllowanceSeconds);
    // Text of blank lines alone has nothing to stamp, so it counts as finished from the start.
    EXPECT_FALSE(LyricsTiming(u"\n \n"_s).hasText());
    EXPECT_TRUE(LyricsTiming(u"\n \n"_s).finished());
}

} // namespace
