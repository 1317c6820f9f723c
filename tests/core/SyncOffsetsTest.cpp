/*
 * Checks sync offsets in milliseconds, kept per local file in the settings: they survive a reload,
 * do not affect each other and leave no key behind at zero.
 */
#include <gtest/gtest.h>

#include "core/SyncOffsets.h"
#include "platform/Settings.h"

using namespace Qt::StringLiterals;

namespace {

TEST(SyncOffsetsTest, RememberedPerFileAcrossAReloadAndGoneAtZero)
{
    const QUrl one = QUrl::fromLocalFile(u"/music/a folder/one.mp3"_s);
    const QUrl two = QUrl::fromLocalFile(u"/music/a folder/two.mp3"_s);
    EXPECT_EQ(SyncOffsets::offsetMs(one), 0);
    EXPECT_EQ(SyncOffsets::setOffsetMs(one, 600), 600);
    EXPECT_EQ(SyncOffsets::setOffsetMs(two, -100), -100);

    // A restart reads the settings file afresh.
    Settings::reload();
    EXPECT_EQ(SyncOffsets::offsetMs(one), 600);
    EXPECT_EQ(SyncOffsets::offsetMs(two), -100);

    EXPECT_EQ(SyncOffsets::setOffsetMs(one, 0), 0);
    EXPECT_FALSE(Settings::contains(SyncOffsets::settingsKey(one)));
    EXPECT_EQ(SyncOffsets::offsetMs(two), -100);

    // The return value is the offset in effect, not the one asked for: 6000000 ms comes back as
    // limitMs, and 500 for a URL that is no local file as 0.
    EXPECT_EQ(SyncOffsets::setOffsetMs(two, 100 * 60 * 1000), SyncOffsets::limitMs);
    EXPECT_EQ(SyncOffsets::offsetMs(QUrl(u"https://example.org/stream"_s)), 0);
    EXPECT_EQ(SyncOffsets::setOffsetMs(QUrl(u"https://example.org/stream"_s), 500), 0);
}

TEST(SyncOffsetsTest, TheLabelShowsTheSignAndTenthsOfASecond)
{
    EXPECT_EQ(SyncOffsets::label(500), u"싱크 +0.5초"_s);
    EXPECT_EQ(SyncOffsets::label(-1200), u"싱크 -1.2초"_s);
    // Zero carries no sign.
    EXPECT_EQ(SyncOffsets::label(0), u"싱크 0.0초"_s);
}

} // namespace
