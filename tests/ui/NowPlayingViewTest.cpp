#include <QDir>
#include <QFontDatabase>
#include <QFontInfo>
#include <QImage>
#include <gtest/gtest.h>

#include "SyncLoopFixture.h"
#include "ui/Trace.h"
#include "ui/YVPanel.h"

using namespace Qt::StringLiterals;

namespace {

// The time list and lines as the services prepare them: two lead-ins, the lines, two sentinels.
const QList<float> padded = { -1, -1, 5, 9, 9, 12, 6039.99f, 6039.99f };
const QStringList paddedLines = { u" "_s, u" "_s, u"A"_s, u"B1"_s, u"B2"_s, u"C"_s, u" "_s, u" "_s };

QStringList shownAt(const QList<float>& sync, const QStringList& lines, float position)
{
    const int i = MainViewController::displayIndex(sync, position);
    return { MainViewController::lineAt(lines, i), MainViewController::lineAt(lines, i + 1),
             MainViewController::lineAt(lines, i + 2) };
}

} // namespace

TEST(NowPlayingLines, ThreeLinesForEveryPositionStayInsideTheList)
{
    const struct {
        float position;
        QStringList expected;
    } cases[] = {
        { 0, { u" "_s, u" "_s, u"A"_s } },
        { 5, { u" "_s, u"A"_s, u"B1"_s } },
        // A line and its translation share a start time: both, from the top.
        { 9.5f, { u"B1"_s, u"B2"_s, u"C"_s } },
        { 12, { u"B2"_s, u"C"_s, u" "_s } },
        // At and past the sentinel the display stays as after the last line.
        { 6039.99f, { u"B2"_s, u"C"_s, u" "_s } },
        { 1e9f, { u"B2"_s, u"C"_s, u" "_s } },
    };
    for (const auto& c : cases)
        EXPECT_EQ(shownAt(padded, paddedLines, c.position), c.expected) << "at " << c.position;
}

TEST(NowPlayingLines, ListsOfAnyShapeNeverReadOutsideTheLines)
{
    const struct {
        QList<float> sync;
        QStringList lines;
    } cases[] = {
        { {}, {} },
        { { 1 }, { u"only"_s } },
        { { 1, 2 }, { u"a"_s } },       // fewer lines than times
        { { 3, 4, 5, 6, 7 }, {} },      // times without lines
        { { -1, -1, 6039.99f, 6039.99f }, { u" "_s, u" "_s, u" "_s, u" "_s } },
    };
    for (const auto& c : cases) {
        for (const float position : { -5.0f, 0.0f, 1.0f, 4.5f, 100.0f, 7000.0f }) {
            const QStringList shown = shownAt(c.sync, c.lines, position);
            EXPECT_EQ(shown.size(), 3);
        }
    }
    EXPECT_EQ(MainViewController::lineAt({ u"x"_s }, -1), QString());
    EXPECT_EQ(MainViewController::lineAt({ u"x"_s }, 1), QString());
}

TEST(NowPlayingTrace, OneLinePerChangeWithTheClockAndTheLabel)
{
    EXPECT_EQ(Trace::line(12.5, 2, u"둘째 줄"_s), QByteArray("yolvi-trace 12.500000 infoText2 ") + "둘째 줄");
    // A line break in a text cannot split the trace line.
    EXPECT_EQ(Trace::line(1, 3, u"a\nb\\c"_s), QByteArray("yolvi-trace 1.000000 infoText3 a\\nb\\\\c"));
    const double before = Trace::monotonicSeconds();
    EXPECT_GE(Trace::monotonicSeconds(), before);
}

TEST(NowPlayingWindow, IsAFramelessTranslucentPanelThatCanBeActive)
{
    MainViewController controller;
    YVPanel* window = controller.window();
    ASSERT_TRUE(window);
    EXPECT_TRUE(window->windowFlags() & Qt::FramelessWindowHint);
    EXPECT_EQ(window->windowFlags() & Qt::WindowType_Mask, Qt::Tool);
    EXPECT_TRUE(window->testAttribute(Qt::WA_TranslucentBackground));
    EXPECT_FALSE(window->testAttribute(Qt::WA_ShowWithoutActivating));
    EXPECT_TRUE(window->canBecomeKeyWindow());
    EXPECT_EQ(window->height(), YVPanel::defaultHeight);
    // Hidden and disabled until a track loads.
    EXPECT_FALSE(controller.subButton()->isEnabled());
    for (QLabel* label : { controller.infoText1(), controller.infoText2(), controller.infoText3() }) {
        EXPECT_TRUE(label->alignment() & Qt::AlignHCenter);
        if (QFontDatabase::families().contains(u"NanumGothic"_s)) {
            EXPECT_TRUE(QFontInfo(label->font()).family().startsWith(u"Nanum"_s)) << QFontInfo(label->font()).family().toStdString();
        }
    }
}

// Follows a track in-process and writes the window as it looks to a PNG in the temporary
// folder (yolvi-now-playing.png), for a person to look at.
TEST_F(SyncLoopTest, TheFollowingWindowShowsKoreanLinesOnItsBlackPanel)
{
    const QUrl file = makeAudioFile(u"shot.mp3"_s);
    alsongKnows(file, alsongBody("봄날", "방탄소년단", "YOU NEVER WALK ALONE",
                                 { "[00:01.00]보고 싶다 이렇게 말하니까", "[00:03.00]더 보고 싶다", "[00:05.00]너희 사진을 보고 있어도" }));
    player_->setState(PlaybackState::Paused);
    player_->setPosition(3.5);
    player_->setTrack(trackInfo(u"shot"_s, file));
    start();
    controller_->window()->show();
    const ShownTexts lines { u"보고 싶다 이렇게 말하니까"_s, u"더 보고 싶다"_s, u"너희 사진을 보고 있어도"_s };
    ASSERT_TRUE(waitForShown(lines));

    const QImage shot = controller_->window()->grab().toImage();
    EXPECT_EQ(shot.height(), YVPanel::defaultHeight);
    EXPECT_EQ(shot.width(), YVPanel::defaultWidth);
    EXPECT_TRUE(shot.save(QDir::temp().filePath(u"yolvi-now-playing.png"_s), "PNG"));

    // The corners are rounded off; the panel is black at 0.8; the middle line has white text.
    EXPECT_EQ(qAlpha(shot.pixel(0, 0)), 0);
    const QRgb background = shot.pixel(shot.width() / 2, 3);
    EXPECT_NEAR(qAlpha(background), 204, 3);
    EXPECT_LT(qRed(background), 10);
    int white = 0;
    const int middle = controller_->infoText2()->geometry().center().y() + controller_->infoText2()->parentWidget()->y();
    for (int x = 0; x < shot.width(); ++x) {
        for (int y = middle - 6; y <= middle + 6; ++y) {
            if (qRed(shot.pixel(x, y)) > 200)
                ++white;
        }
    }
    EXPECT_GT(white, 30);
}
