// Timing lyrics by hand with the real mpv (and its MPRIS plug-in) playing: the search panel and
// the window in this process, mpv on a bus of the test's own, a fake Alsong for the panel's
// candidate. The stamps are where mpv was at the key presses, a take-back and a nudge move mpv,
// and the window follows the lines as stamped.

#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

#include "core/CurrentSong.h"
#include "core/MprisPlayer.h"
#include "core/PlayerTestSupport.h"
#include "platform/Settings.h"
#include "support/AudioFiles.h"
#include "support/FakeAlsong.h"
#include "support/FakeHttpServer.h"
#include "support/MpvProcess.h"
#include "support/PrivateBus.h"
#include "ui/FloatingWindow.h"
#include "ui/LyricsTimingView.h"
#include "ui/NowPlayingView.h"
#include "ui/SearchPanel.h"

using namespace Qt::StringLiterals;
using PlayerTest::waitFor;

namespace {

TEST(LyricsTimingWithMpv, StampsAreWhereMpvWasAndTheWindowFollowsThem)
{
    MpvProcess mpv;
    if (const QString missing = mpv.missing(); !missing.isEmpty())
        GTEST_SKIP() << missing.toStdString();
    PlayerTest::ScopedSettings settings;
    PrivateBus bus;
    ASSERT_TRUE(bus.isConnected());
    QTemporaryDir dir;
    const QString path = dir.filePath(u"timing.mp3"_s);
    GeneratedAudio generated;
    generated.seconds = 60;
    generated.title = u"Afterglow"_s;
    generated.artist = u"The Marlows"_s;
    generated.album = u"Hush!"_s;
    ASSERT_TRUE(AudioFiles::make(path, generated));

    FakeAlsong alsong;
    ASSERT_TRUE(alsong.know(QUrl::fromLocalFile(path),
                            FakeAlsong::lyricsBody("Afterglow", "The Marlows", "Hush!", {"[00:01.00]alsong one"})));
    FakeHttpServer nothing;
    ScopedService alsongService{u"alsong"_s, alsong.server.baseUrl()};
    ScopedService gomService{u"gom"_s, nothing.baseUrl()};
    ScopedService lrclibService{u"lrclib"_s, nothing.baseUrl()};
    ScopedService bugsSearch{u"bugsSearch"_s, nothing.baseUrl()};
    ScopedService coverholic{u"coverholic"_s, nothing.baseUrl()};
    Settings::setValue(u"player"_s, u"mpv"_s);
    Player::setShared(std::make_shared<MprisPlayer>(u"mpv"_s, bus.connectionName()));
    const std::shared_ptr<Player> player = Player::shared();

    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(u"DBUS_SESSION_BUS_ADDRESS"_s, bus.address());
    ASSERT_TRUE(mpv.start({path}, {u"--idle=no"_s}, environment));
    ASSERT_TRUE(waitFor([&] { return player->currentTrack()->name() == u"Afterglow"_s; }, 60000));

    {
        NowPlayingView main;
        SearchPanel panel(&main);
        main.setSearchPanel(&panel);
        main.follower().setSearchPanel({[&] { return panel.loaded(); }, [&] { panel.search(); }});
        main.window()->move(100, main.window()->screen()->availableGeometry().top() + SearchPanel::edgeMove + 20);
        main.window()->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(main.window()));
        main.realtimeSync();
        ASSERT_TRUE(waitFor([&] { return main.panelButton()->isEnabled(); }));

        QTest::mouseClick(main.panelButton(), Qt::LeftButton);
        ASSERT_TRUE(waitFor([&] { return panel.lyricsSide().candidates() && panel.lyricsButton()->isEnabled(); }));
        QTest::mouseClick(panel.lyricsButton()->segment(0), Qt::LeftButton);
        auto* editor = panel.overlay() ? panel.overlay()->findChild<QPlainTextEdit*>() : nullptr;
        ASSERT_TRUE(editor);
        editor->setPlainText(u"하나\n둘\n셋"_s);
        QTest::mouseClick(panel.overlay()->findChild<QPushButton*>(u"timingButton"_s), Qt::LeftButton);
        LyricsTimingView* view = panel.timingView();
        ASSERT_TRUE(view);
        const LyricsTiming& timing = view->timing();
        const double allowance = timing.allowanceSeconds();

        // Stamps at the key presses: each within 50 ms of where mpv was.
        const auto stampAt = [&](double at, int line) {
            ASSERT_TRUE(waitFor([&] { return player->playerPosition() >= at; }, 30000));
            const double before = player->playerPosition();
            QTest::keyClick(view, Qt::Key_Space);
            const double after = player->playerPosition();
            const double pressed = timing.lines()[line].seconds.value_or(-100) + allowance;
            EXPECT_GE(pressed, before - 0.05) << line;
            EXPECT_LE(pressed, after + 0.05) << line;
        };
        stampAt(3.0, 0);
        stampAt(5.0, 1);
        const double second = *timing.lines()[1].seconds;

        // The window shows the line stamped as mpv plays on.
        EXPECT_TRUE(
            waitFor([&] { return main.infoText1()->text() == u"둘"_s || main.infoText2()->text() == u"둘"_s; }, 10000));

        // Backspace: the stamp is gone and mpv plays again from a little before it.
        QTest::keyClick(view, Qt::Key_Backspace);
        EXPECT_FALSE(timing.lines()[1].seconds);
        EXPECT_EQ(timing.current(), 1);
        EXPECT_TRUE(waitFor(
            [&] {
                const double now = player->playerPosition();
                return now < second - 1.0 && now > second - LyricsTimingView::replayLeadSeconds - 0.5;
            },
            5000))
            << player->playerPosition();
        stampAt(second - 0.5, 1);

        // A nudge later by 0.1 s, replayed from before it.
        const double stamped = *timing.lines()[1].seconds;
        ASSERT_TRUE(waitFor([&] { return player->playerPosition() > stamped + 0.5; }, 10000));
        QTest::keyClick(view, Qt::Key_Right);
        EXPECT_NEAR(*timing.lines()[1].seconds, stamped + 0.1, 1e-3);
        EXPECT_TRUE(waitFor([&] { return player->playerPosition() < stamped; }, 5000)) << player->playerPosition();

        main.stop();
        main.waitUntilStopped(10000);
    }
    CurrentSong::instance().setSong(nullptr);
    Player::setShared(nullptr);
}

} // namespace
