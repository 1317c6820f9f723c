/*
 * Checks the two calculations behind timed lines: turning a timecode into seconds, and finding the
 * list index to display from at a playback position. That index i opens a window of three entries,
 * so i+2 must lie in the list too. One table pins exact answers, and a sweep over positions checks
 * the bounds alone.
 */
#include <gtest/gtest.h>

#include "core/Song.h"

#include "core/SongTiming.h"

using namespace Qt::StringLiterals;

namespace {

struct TimecodeCase {
    QString text;
    float seconds;
};

TEST(SyncTimingTest, TimecodeToSecondsReadsFixedFieldsLeniently)
{
    // Each field is two characters at a fixed place. In "01:02.5" the last field is "5", read as
    // 5/100, which gives 62.05. In " 1:-2.5x" the fields are " 1", "-2" and "5x": 60 - 2 + 0.05 =
    // 58.05.
    const TimecodeCase cases[] = {
        {u"01:02.50"_s, 62.5f},
        {u"99:99.99"_s, 6039.99f},
        {u"00:75.00"_s, 75.0f},
        {u"00:00.00"_s, 0.0f},
        {u"10:00.01"_s, 600.01f},
        // The separators are not looked at.
        {u"01x02y50"_s, 62.5f},
        // Leading space and sign; reading stops at a non-digit; no digits is 0.
        {u" 1:-2.5x"_s, 58.05f},
        {u"ab:cd.ef"_s, 0.0f},
        {u"01:02"_s, 62.0f},
        {u"01:02.5"_s, 62.05f},
        {QString(), 0.0f},
    };
    for (const TimecodeCase& c : cases)
        EXPECT_FLOAT_EQ(SongTiming::timecodeToSeconds(c.text), c.seconds) << c.text.toStdString();
    EXPECT_LT(SongTiming::timecodeToSeconds(u"00:10.99"_s), SongTiming::timecodeToSeconds(u"00:11.00"_s));
    // The sentinel is computed in single precision, exactly as the lists carry it.
    EXPECT_EQ(SongTiming::timecodeToSeconds(u"99:99.99"_s), 99.0f * 60.0f + 99.0f + 99.0f / 100.0f);
}

struct SyncIndexCase {
    const char* what;
    QList<float> sync;
    float position;
    int index;
};

const float kSentinel = SongTiming::timecodeToSeconds(u"99:99.99"_s);

TEST(SyncTimingTest, DisplayIndexFollowsThePositionAndStaysInTheList)
{
    // At 7 the last time reached is 5, at index 2, and starting from 1 puts it in the middle. At
    // 9.5 the two 9s at 3 and 4 form a group, shown from its first entry. With eight entries the
    // highest result is 5, since 5+2 is the last index.
    const QList<float> song{-1, -1, 5, 9, 9, 12, kSentinel, kSentinel};
    const SyncIndexCase cases[] = {
        {"before the first line", song, 0, 0},
        {"first line: the lead-in on top", song, 5, 1},
        {"between lines", song, 7, 1},
        {"a group of two lines at 9 fills top and middle", song, 9.5f, 3},
        {"last line", song, 12, 4},
        {"just below the sentinel", song, 6039.0f, 4},
        // The algorithm gives 6 here; clamped so that i+2 stays in the list.
        {"at the sentinel", song, kSentinel, 5},
        {"past the sentinel", song, 7000, 5},
        {"a zero time from index 6 on is never the anchor", {-1, -1, 1, 2, 3, 4, 0, 8}, 5, 4},
        {"zero times of the first lines stay usable", {-1, -1, 0, 0, 3, kSentinel, kSentinel}, 1, 2},
        {"five equal times: the group starts at most four back", {-1, 7, 7, 7, 7, 7, 7, kSentinel, kSentinel}, 7.5f, 2},
        {"no entry at or before the position", {3, 4, 5, 6}, 1, 0},
        {"an anchor at index 0 would give -1", {3, 4, 5, 6}, 3.5f, 0},
        {"empty list", {}, 10, 0},
        {"one entry", {1}, 10, 0},
        {"two entries", {1, 2}, 10, 0},
        {"three entries", {1, 2, 3}, 10, 0},
        {"NaN position has no anchor", song, std::numeric_limits<float>::quiet_NaN(), 0},
    };
    for (const SyncIndexCase& c : cases) {
        const int index = SongTiming::findSyncIndex(c.sync, c.position);
        EXPECT_EQ(index, c.index) << c.what;
        EXPECT_GE(index, 0) << c.what;
        // A shorter list cannot hold three entries; its answer is simply 0.
        if (c.sync.size() >= 3) {
            EXPECT_LT(index + 2, c.sync.size()) << c.what;
        }
    }
}

TEST(SyncTimingTest, DisplayIndexNeverLeavesTheListForAnyPosition)
{
    // Equal and falling times are included: the bounds must hold even for a list that is not in
    // order.
    const QList<float> lists[] = {
        {-1, -1, 5, 9, 9, 12, kSentinel, kSentinel},
        {0, 0, 0, 0, 0, 0, 0, 0, 0},
        {9, 8, 7, 6, 5, 4, 3},
        {-1, -1, kSentinel, kSentinel},
    };
    for (const QList<float>& list : lists) {
        // Runs from below the first entries to past the sentinel. Steps of 0.75 are exact in
        // binary, so the float counter gathers no rounding error.
        for (float t = -2; t < 7000; t += 0.75f) {
            const int index = SongTiming::findSyncIndex(list, t);
            ASSERT_GE(index, 0);
            ASSERT_LT(index + 2, list.size());
        }
    }
}

} // namespace
