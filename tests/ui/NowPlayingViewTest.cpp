#include <QDir>
#include <QFontDatabase>
#include <QFontInfo>
#include <QFontMetricsF>
#include <QImage>
#include <QTest>
#include <functional>
#include <gtest/gtest.h>

#include "support/FollowerFixture.h"
#include "platform/Settings.h"
#include "ui/NowPlayingView.h"
#include "ui/ShadowedLabel.h"
#include "ui/WindowLook.h"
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
                         [this](const QString& a, const QString& b, const QString& c) {
                             shown_.append({a, b, c});
                         });
        controller_->realtimeSync();
    }
    void stopFollowing() override { controller_.reset(); }
    ShownTexts now() const override
    {
        return {controller_->infoText1()->text(), controller_->infoText2()->text(), controller_->infoText3()->text()};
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
    for (QLabel* label : {controller.infoText1(), controller.infoText2(), controller.infoText3()}) {
        EXPECT_TRUE(label->alignment() & Qt::AlignHCenter);
        if (QFontDatabase::families().contains(u"NanumGothic"_s)) {
            EXPECT_TRUE(QFontInfo(label->font()).family().startsWith(u"Nanum"_s))
                << QFontInfo(label->font()).family().toStdString();
        }
    }
}

// Follows a track in-process and writes the window as it looks to a PNG in the temporary
// folder (yolvi-now-playing.png), for a person to look at.
TEST_F(NowPlayingViewTest, TheFollowingWindowShowsKoreanLinesOnItsBlackPanel)
{
    const QUrl file = makeAudioFile(u"shot.mp3"_s);
    alsongKnows(file,
                alsongBody("봄날", "방탄소년단", "YOU NEVER WALK ALONE",
                           {"[00:01.00]보고 싶다 이렇게 말하니까", "[00:03.00]더 보고 싶다",
                            "[00:05.00]너희 사진을 보고 있어도"}));
    player_->setState(PlaybackState::Paused);
    player_->setPosition(3.5);
    player_->setTrack(trackInfo(u"shot"_s, file));
    start();
    controller_->window()->show();
    const ShownTexts lines{u"보고 싶다 이렇게 말하니까"_s, u"더 보고 싶다"_s, u"너희 사진을 보고 있어도"_s};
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
    const int middle =
        controller_->infoText2()->geometry().center().y() + controller_->infoText2()->parentWidget()->y();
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
    ASSERT_TRUE(waitForShown({u""_s, u""_s, NowPlayingFollower::loadingText()}));

    // While the loop waits for the service, the main thread goes on painting and posting.
    bool ran = false;
    QMetaObject::invokeMethod(
        qApp, [&ran] { ran = true; }, Qt::QueuedConnection);
    EXPECT_TRUE(waitUntil([&] { return ran; }, 2000));
    EXPECT_FALSE(controller_->window()->grab().isNull());

    EXPECT_TRUE(waitForShown({u"가수 slow"_s, u"노래 slow"_s, NowPlayingFollower::notFoundText()}, 60000));
}

// The colour of the sung part in a column of the middle label's picture: how many of its pixels
// are near it.
static int sungPixelsIn(const QImage& image, int x, const QColor& sung)
{
    int count = 0;
    for (int y = 0; y < image.height(); ++y) {
        const QColor pixel = image.pixelColor(x, y);
        if (std::abs(pixel.red() - sung.red()) < 40 && std::abs(pixel.green() - sung.green()) < 40
            && std::abs(pixel.blue() - sung.blue()) < 40)
            ++count;
    }
    return count;
}

// A line with word times, its translation at the same time and a Hangul text: the line half way
// through its first word, the translation and the reading under it. With YOLVI_SCREENSHOT_DIR
// set, the window as it looks in each state is written there.
TEST_F(NowPlayingViewTest, TheLineBeingSungFillsWordByWordWithItsTranslationAndReadingUnderIt)
{
    Settings::setValue(u"textOutline"_s, true);
    Settings::setValue(u"showRomanization"_s, true);
    const QUrl file = makeAudioFile(u"words.mp3"_s);
    alsongKnows(file,
                alsongBody("달빛", "가수", "앨범",
                           {"[00:01.00]<00:01.00>달빛이 <00:02.00>같이 <00:03.00>걸어요<00:04.00>",
                            "[00:01.00]Moonlight walks with us", "[00:06.00]다음 줄"}));
    player_->setState(PlaybackState::Paused);
    player_->setPosition(1.5);
    player_->setTrack(trackInfo(u"words"_s, file));
    start();
    controller_->window()->show();
    ASSERT_TRUE(waitForShown({u" "_s, u"달빛이 같이 걸어요"_s, u"다음 줄"_s}));
    ASSERT_TRUE(waitUntil([&] { return controller_->readingLabel()->isVisible(); }, 10000));
    EXPECT_EQ(controller_->translationLabel()->text(), u"Moonlight walks with us"_s);
    EXPECT_TRUE(controller_->translationLabel()->isVisible());
    EXPECT_EQ(controller_->readingLabel()->text(), u"dalbichi gachi georeoyo"_s);

    auto* line = qobject_cast<ShadowedLabel*>(controller_->infoText2());
    ASSERT_TRUE(line);
    const std::optional<qreal> edge = line->sungEdge();
    ASSERT_TRUE(edge) << "the first word is being sung";
    const QFontMetricsF metrics(line->font());
    const qreal start =
        (line->contentsRect().width() - metrics.horizontalAdvance(line->text())) / 2 + line->contentsRect().left();
    const qreal firstWord = metrics.horizontalAdvance(u"달빛이 "_s);
    EXPECT_NEAR(*edge, start + firstWord / 2, 2.0) << "half way through the first word, as the clock is";
    EXPECT_FALSE(controller_->isFilling()) << "a paused player: nothing moves, nothing wakes";

    const QImage picture = line->grab().toImage();
    const QColor sung = controller_->lyricsLook().sungColor;
    int sungLeft = 0, sungRight = 0;
    for (int x = int(start); x < int(*edge) - 1; ++x)
        sungLeft += sungPixelsIn(picture, x, sung);
    for (int x = int(*edge) + 2; x < int(start + metrics.horizontalAdvance(line->text())); ++x)
        sungRight += sungPixelsIn(picture, x, sung);
    EXPECT_GT(sungLeft, 20) << "the sung part in the sung colour";
    EXPECT_EQ(sungRight, 0) << "the rest in the text colour";

    const auto screenshot = [&](const QString& state) {
        const QString dir = qEnvironmentVariable("YOLVI_SCREENSHOT_DIR");
        if (dir.isEmpty())
            return;
        QDir().mkpath(dir);
        QTest::qWait(100);
        EXPECT_TRUE(controller_->window()->grab().save(QDir(dir).filePath(u"lyrics-"_s + state + u".png"_s), "PNG"));
    };
    screenshot(u"word-fill-translation-reading"_s);

    // Each part can be switched off, and the reading can take the translation's place.
    struct Case {
        const char* what;
        std::function<void(WindowLook::LyricsLook&)> change;
        bool translation, reading, filled;
        QString shot;
    };
    const QList<Case> cases = {
        {"the reading instead of the translation", [](auto& look) { look.romanizationInstead = true; }, false, true,
         true, u"reading-instead"_s},
        {"no reading: the translation again", [](auto& look) { look.romanization = false; }, true, false, true,
         u"translation-only"_s},
        {"no translation either", [](auto& look) { look.translation = false; }, false, false, true, QString()},
        {"no word fill", [](auto& look) { look.wordFill = false; }, false, false, false, QString()},
    };
    WindowLook::LyricsLook look = controller_->lyricsLook();
    for (const Case& c : cases) {
        c.change(look);
        controller_->applyLyricsLook(look);
        EXPECT_EQ(controller_->translationLabel()->isVisible(), c.translation) << c.what;
        EXPECT_EQ(controller_->readingLabel()->isVisible(), c.reading) << c.what;
        EXPECT_EQ(line->sungEdge().has_value(), c.filled) << c.what;
        if (!c.shot.isEmpty())
            screenshot(c.shot);
    }
    // On a white background the outline keeps white letters legible.
    look = WindowLook::LyricsLook();
    look.outline = true;
    look.backgroundColor = Qt::white;
    controller_->applyLyricsLook(look);
    controller_->window()->setBackgroundAlpha(1.0);
    EXPECT_EQ(controller_->window()->backgroundColor(), QColor(Qt::white));
    const QImage outlined =
        controller_->window()->grab(QRect(line->mapTo(controller_->window(), QPoint(0, 0)), line->size())).toImage();
    int dark = 0;
    for (int y = 0; y < outlined.height(); ++y) {
        for (int x = 0; x < outlined.width(); ++x)
            dark += qGray(outlined.pixel(x, y)) < 60 ? 1 : 0;
    }
    EXPECT_GT(dark, 50) << "the outline around the letters";
    // The edge as heavy as the letters: thinner around the smaller translation than the line.
    auto* translation = qobject_cast<ShadowedLabel*>(controller_->translationLabel());
    ASSERT_TRUE(translation);
    EXPECT_LT(translation->outlineWidth(), line->outlineWidth());
    EXPECT_GT(translation->outlineWidth(), 0);
    // The white note (dimmed while nothing is looked up) and the search button's arrow keep a
    // dark edge on the white background.
    for (QWidget* icon :
         {static_cast<QWidget*>(controller_->imageView()), static_cast<QWidget*>(controller_->panelButton())}) {
        const QImage shown = controller_->window()
                                 ->grab(QRect(icon->mapTo(controller_->window(), QPoint(0, 0)), icon->size()))
                                 .toImage();
        int darker = 0;
        for (int y = 0; y < shown.height(); ++y) {
            for (int x = 0; x < shown.width(); ++x)
                darker += qGray(shown.pixel(x, y)) < 230 ? 1 : 0;
        }
        EXPECT_GT(darker, 5) << icon->metaObject()->className() << ": visible on white";
    }
    screenshot(u"outline-on-white"_s);

    // Locked, on the usual look: a padlock where the search button was.
    controller_->applyLyricsLook(WindowLook::LyricsLook());
    controller_->window()->setBackgroundAlpha(0.8);
    controller_->setLocked(true);
    EXPECT_TRUE(controller_->window()->isLocked());
    EXPECT_TRUE(controller_->lockSign()->isVisible());
    EXPECT_FALSE(controller_->panelButton()->isVisible());
    screenshot(u"locked"_s);
    controller_->setLocked(false);
    EXPECT_FALSE(controller_->lockSign()->isVisible());
    EXPECT_TRUE(controller_->panelButton()->isVisible());
    Settings::remove(u"textOutline"_s);
    Settings::remove(u"showRomanization"_s);
}

// While the player plays, the line fills as it is sung and the fill's timer runs; once the
// player pauses it stops, and a line without word times never starts it.
TEST_F(NowPlayingViewTest, TheFillRunsOnlyWhileALineFills)
{
    const QUrl file = makeAudioFile(u"fill.mp3"_s);
    alsongKnows(file,
                alsongBody("채움", "가수", "앨범",
                           {"[00:01.00]<00:01.00>하나 <00:03.00>둘 <00:05.00>셋<00:07.00>", "[00:09.00]plain line"}));
    player_->setState(PlaybackState::Playing);
    player_->setPosition(1.2);
    player_->setTrack(trackInfo(u"fill"_s, file));
    start();
    controller_->window()->show();
    ASSERT_TRUE(waitUntil([&] { return controller_->infoText2()->text() == u"하나 둘 셋"_s; }, 15000));
    auto* line = qobject_cast<ShadowedLabel*>(controller_->infoText2());
    ASSERT_TRUE(waitUntil([&] { return line->sungEdge().has_value(); }, 5000));
    const qreal first = *line->sungEdge();
    const int ticks = controller_->fillTicks();
    ASSERT_TRUE(waitUntil([&] { return line->sungEdge().value_or(0) > first + 1; }, 5000)) << "the fill moves";
    EXPECT_GT(controller_->fillTicks(), ticks);
    EXPECT_TRUE(controller_->isFilling());

    player_->setState(PlaybackState::Paused);
    EXPECT_TRUE(waitUntil([&] { return !controller_->isFilling(); }, 5000)) << "a pause stops the fill's timer";
    const qreal paused = line->sungEdge().value_or(0);
    QTest::qWait(300);
    EXPECT_EQ(line->sungEdge().value_or(0), paused);

    player_->setPosition(9.5);
    player_->setState(PlaybackState::Playing);
    ASSERT_TRUE(waitUntil([&] { return controller_->infoText2()->text() == u"plain line"_s; }, 5000));
    EXPECT_TRUE(waitUntil([&] { return !controller_->isFilling(); }, 2000));
    EXPECT_FALSE(line->sungEdge()) << "a line without word times shows as it always did";
}
