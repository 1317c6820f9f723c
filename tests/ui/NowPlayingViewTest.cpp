#include <QDir>
#include <QFontDatabase>
#include <QFontInfo>
#include <QImage>
#include <gtest/gtest.h>

#include "support/FollowerFixture.h"
#include "ui/NowPlayingView.h"
#include "ui/Trace.h"
#include "ui/FloatingWindow.h"

using namespace Qt::StringLiterals;

// The window following the in-process player: what its labels show.
class NowPlayingViewTest : public FollowerFixture {
protected:
    void start() override
    {
        controller_ = std::make_unique<NowPlayingView>();
        QObject::connect(controller_.get(), &NowPlayingView::infoTextsShown, controller_.get(),
                         [this](const QString& a, const QString& b, const QString& c) { shown_.append({ a, b, c }); });
        controller_->realtimeSync();
    }
    void stopFollowing() override { controller_.reset(); }
    ShownTexts now() const override
    {
        return { controller_->infoText1()->text(), controller_->infoText2()->text(), controller_->infoText3()->text() };
    }
    QList<ShownTexts> shown() const override { return shown_; }

    std::unique_ptr<NowPlayingView> controller_;
    QList<ShownTexts> shown_;
};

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
    NowPlayingView controller;
    FloatingWindow* window = controller.window();
    ASSERT_TRUE(window);
    EXPECT_TRUE(window->windowFlags() & Qt::FramelessWindowHint);
    EXPECT_EQ(window->windowFlags() & Qt::WindowType_Mask, Qt::Tool);
    EXPECT_TRUE(window->testAttribute(Qt::WA_TranslucentBackground));
    EXPECT_FALSE(window->testAttribute(Qt::WA_ShowWithoutActivating));
    EXPECT_TRUE(window->canBecomeKeyWindow());
    EXPECT_EQ(window->height(), FloatingWindow::defaultHeight);
    // Hidden and disabled until a track loads.
    EXPECT_FALSE(controller.panelButton()->isEnabled());
    for (QLabel* label : { controller.infoText1(), controller.infoText2(), controller.infoText3() }) {
        EXPECT_TRUE(label->alignment() & Qt::AlignHCenter);
        if (QFontDatabase::families().contains(u"NanumGothic"_s)) {
            EXPECT_TRUE(QFontInfo(label->font()).family().startsWith(u"Nanum"_s)) << QFontInfo(label->font()).family().toStdString();
        }
    }
}

// Follows a track in-process and writes the window as it looks to a PNG in the temporary
// folder (yolvi-now-playing.png), for a person to look at.
TEST_F(NowPlayingViewTest, TheFollowingWindowShowsKoreanLinesOnItsBlackPanel)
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
    EXPECT_EQ(shot.height(), FloatingWindow::defaultHeight);
    EXPECT_EQ(shot.width(), FloatingWindow::defaultWidth);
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

TEST_F(NowPlayingViewTest, AServiceThatHangsUntilItsTimeOutLeavesTheWindowResponsive)
{
    FakeHttpAnswer slow;
    slow.delayMs = 60000;
    setAlsongFault(slow);
    player_->setTrack(trackInfo(u"slow"_s, makeAudioFile(u"slow.mp3"_s)));
    start();
    ASSERT_TRUE(waitForShown({ u""_s, u""_s, NowPlayingFollower::loadingText() }));

    // While the loop waits for the service, the main thread goes on painting and posting.
    bool ran = false;
    QMetaObject::invokeMethod(qApp, [&ran] { ran = true; }, Qt::QueuedConnection);
    EXPECT_TRUE(waitUntil([&] { return ran; }, 2000));
    EXPECT_FALSE(controller_->window()->grab().isNull());

    EXPECT_TRUE(waitForShown({ u"가수 slow"_s, u"노래 slow"_s, NowPlayingFollower::notFoundText() }, 60000));
}
