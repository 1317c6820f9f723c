/*
 * Checks how a line's word start times and a player position become the word being sung, its span
 * in the text and the fraction of it sung. Both tests build the same three-word line, then set a
 * position and the moment it was read. The table test evaluates at that same moment, so no time is
 * added; the clock test evaluates later and lets the rate carry the position on.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <optional>

#include "follow/LineProgress.h"

using namespace Qt::StringLiterals;

namespace {

// "달빛이 같이 걸어요" at 10 s: three words at 0, 0.6 and 1.2 s after the line's start.
NowPlayingListener::CurrentLine line(bool endMark, std::optional<float> next)
{
    NowPlayingListener::CurrentLine current;
    current.text = u"달빛이 같이 걸어요"_s;
    current.start = 10;
    current.next = next;
    current.words = {{0, u"달빛이 "_s}, {0.6f, u"같이 "_s}, {1.2f, u"걸어요"_s}};
    // The empty word is an entry of its own: past 2.0 s it becomes word 3, with length 0.
    if (endMark)
        current.words.append({2.0f, QString()});
    current.rate = 1;
    return current;
}

TEST(LineProgressTest, TheWordBeingSungAndHowMuchOfIt)
{
    struct Case {
        const char* name;
        bool endMark;
        std::optional<float> next;
        double position;
        // Offsets count the trailing spaces: the words start at 0, 4 and 7, and the text ends at
        // 10.
        qsizetype word, from, length;
        // The end counts from the line's start: with the next line at 11.4 it is 1.4, and at 11.3
        // the last word is (1.3 - 1.2) / 0.2 = 0.5 sung.
        double end, fraction;
        bool last;
    };
    // Without an end mark the last word takes as long as the others took on average (0.6 s).
    const Case cases[] = {
        {"before the first word", false, 20.0f, 9.5, -1, 0, 0, 0.0, 0.0, false},
        {"the first word half way", false, 20.0f, 10.3, 0, 0, 4, 0.6, 0.5, false},
        {"a word ends where the next begins", false, 20.0f, 10.9, 1, 4, 3, 1.2, 0.5, false},
        {"the last word on the average length", false, 20.0f, 11.5, 2, 7, 3, 1.8, 0.5, true},
        {"the last word sung whole", false, 20.0f, 13.0, 2, 7, 3, 1.8, 1.0, true},
        {"the last word ends at the next line", false, 11.4f, 11.3, 2, 7, 3, 1.4, 0.5, true},
        {"the end mark ends the last word", true, 20.0f, 11.6, 2, 7, 3, 2.0, 0.5, true},
        {"past the end mark the line is sung", true, 20.0f, 13.0, 3, 10, 0, 2.0 + 2.0 / 3, 1.0, true},
    };
    for (const Case& c : cases) {
        NowPlayingListener::CurrentLine current = line(c.endMark, c.next);
        const auto now = std::chrono::steady_clock::now();
        current.position = c.position;
        current.at = now;
        const LineProgress progress = LineProgress::at(current, now);
        EXPECT_EQ(progress.word, c.word) << c.name;
        EXPECT_EQ(progress.from, c.from) << c.name;
        EXPECT_EQ(progress.length, c.length) << c.name;
        if (c.word >= 0) {
            EXPECT_NEAR(progress.end, c.end, 1e-5) << c.name;
        }
        EXPECT_NEAR(progress.fraction, c.fraction, 1e-5) << c.name;
        EXPECT_EQ(progress.last, c.last) << c.name;
        // Not clamped: at 9.5 it is -0.5.
        EXPECT_NEAR(progress.sung, c.position - 10, 1e-9) << c.name;
    }
}

TEST(LineProgressTest, TheClockMovesTheProgressWhilePlayingOnly)
{
    NowPlayingListener::CurrentLine current = line(false, 20.0f);
    const auto now = std::chrono::steady_clock::now();
    current.position = 10.0;
    current.at = now;
    // 0.7 s into the line is past the second word's start at 0.6.
    EXPECT_EQ(LineProgress::at(current, now + std::chrono::milliseconds(700)).word, 1);
    // At rate 0 the same 700 ms add nothing, so the first word stays.
    current.rate = 0;
    EXPECT_EQ(LineProgress::at(current, now + std::chrono::milliseconds(700)).word, 0);
    current.words.clear();
    EXPECT_EQ(LineProgress::at(current, now).word, -1);
}

} // namespace
