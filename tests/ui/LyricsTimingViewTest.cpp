// Timing lyrics by hand from the search panel's editor, as a user does it: the real panel and
// window (offscreen), keys and clicks with QTest, the real player bridge against a fake MPRIS
// player that a test can hold at any position, a real MP3 file, a fake Alsong that knows it and
// a fake LRCLIB that checks the proof of work.

#include <QCheckBox>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QProgressDialog>
#include <QPushButton>
#include <QScreen>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

#include "core/AudioFileTags.h"
#include "core/CurrentSong.h"
#include "core/LrcParser.h"
#include "core/MprisPlayer.h"
#include "core/PlayerTestSupport.h"
#include "core/Song.h"
#include "platform/Settings.h"
#include "support/AlertButtons.h"
#include "support/AudioFiles.h"
#include "support/FakeAlsong.h"
#include "support/FakeHttpServer.h"
#include "support/FakeLrclib.h"
#include "support/FakeMprisPlayer.h"
#include "ui/FloatingWindow.h"
#include "ui/LyricsTimingView.h"
#include "ui/NowPlayingView.h"
#include "ui/SearchPanel.h"
#include "ui/TimedLyricsSaver.h"

using namespace Qt::StringLiterals;
using PlayerTest::waitFor;

namespace {

const QString title = u"Afterglow"_s;
const QString artist = u"The Marlows"_s;

// Each test gets its own temporary directory, player name and fake servers, while the generated
// audio file is shared by the suite. The members depend on their order of declaration: path needs
// dir, player needs name, and the scoped services need the servers whose addresses they take. The
// panel is declared after the main view it is built on, so it also goes first on destruction.
class LyricsTimingViewTest : public ::testing::Test {
protected:
    // Generates the MP3 once for the suite. Tests work on a copy, since one of them writes a
    // lyrics tag into its file.
    static void SetUpTestSuite()
    {
        templates_ = new QTemporaryDir;
        GeneratedAudio generated;
        generated.seconds = 60; // long enough for Alsong's fingerprint
        generated.title = title;
        generated.artist = artist;
        generated.album = u"Hush!"_s;
        ASSERT_TRUE(AudioFiles::make(templates_->filePath(u"a.mp3"_s), generated));
    }
    static void TearDownTestSuite()
    {
        delete templates_;
        templates_ = nullptr;
    }

    // Order matters here: the file and the fake player's track exist before the shared player is
    // made, and the panel is joined to the main view before the first sync. The last wait ends
    // when the panel button is enabled, the state the tests' first click needs.
    void SetUp() override
    {
        ASSERT_TRUE(QFile::copy(templates_->filePath(u"a.mp3"_s), path));
        FakeMprisTrack track;
        track.trackId = u"/org/yolvi/slot/0"_s;
        track.url = QUrl::fromLocalFile(path).toString();
        track.title = title;
        track.artist = artist;
        track.album = u"Hush!"_s;
        // MPRIS lengths are in microseconds, so this is 60 seconds, the same as the generated
        // file. Later checks meet it again as [length:01:00], 1:00 and a duration of 60.
        track.lengthUs = 60'000'000;
        player.setTrack(track);
        player.setPlaybackStatus(u"Playing"_s);
        Player::setShared(std::make_shared<MprisPlayer>(name));
        ASSERT_TRUE(alsong.know(QUrl::fromLocalFile(path),
                                FakeAlsong::lyricsBody("Afterglow", "The Marlows", "Hush!",
                                                       {"[00:01.00]alsong one", "[00:02.00]alsong two"})));

        main = std::make_unique<NowPlayingView>();
        panel = std::make_unique<SearchPanel>(main.get());
        main->setSearchPanel(panel.get());
        main->follower().setSearchPanel({[this] { return panel->loaded(); }, [this] { panel->search(); }});
        // Leaves the panel's edge distance and 20 pixels more between the window and the top of
        // the usable screen.
        window()->move(100, window()->screen()->availableGeometry().top() + SearchPanel::edgeMove + 20);
        window()->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window()));
        connect();
        main->realtimeSync();
        ASSERT_TRUE(waitFor([&] { return main->panelButton()->isEnabled(); }));
    }

    // Open alerts go first; a box already deleted has left a null pointer, which delete accepts.
    // Then searches and a running publish get time to end while the panel they report to still
    // exists. The panel is destroyed before the main view it was built on, and the shared song and
    // player are cleared last so the next test starts without them.
    void TearDown() override
    {
        for (const QPointer<QMessageBox>& box : alerts)
            delete box.data();
        waitFor([&] { return panel->searchesRunning() == 0 && !saver()->publishProgress(); });
        main->stop();
        main->waitUntilStopped(10000);
        panel.reset();
        main.reset();
        CurrentSong::instance().setSong(nullptr);
        Player::setShared(nullptr);
    }

    // Entries are only ever added to the list, so an alert's place in it is its number since the
    // test began, even after the box is gone. Using the panel as context ends the connection
    // together with the panel.
    void connect()
    {
        QObject::connect(panel.get(), &SearchPanel::alertShown, panel.get(),
                         [this](QMessageBox* box) { alerts.append(box); });
    }

    FloatingWindow* window() const { return main->window(); }
    TimedLyricsSaver* saver() const { return panel->timedLyricsSaver(); }

    // The panel open with Alsong's candidate shown, and its editor.
    QPlainTextEdit* openEditor()
    {
        // Waits for both the candidates look and an enabled button, since the search runs on after
        // the click. Gives null when either fails to come or no overlay opens, so callers assert
        // on the result.
        QTest::mouseClick(main->panelButton(), Qt::LeftButton);
        if (!waitFor([&] { return panel->lyricsSide().candidates() && panel->lyricsButton()->isEnabled(); }))
            return nullptr;
        QTest::mouseClick(panel->lyricsButton()->segment(0), Qt::LeftButton);
        return panel->overlay() ? panel->overlay()->findChild<QPlainTextEdit*>() : nullptr;
    }

    // The timing mode on the text, the player then held still at 0.
    LyricsTimingView* startTiming(const QString& text)
    {
        QPlainTextEdit* editor = openEditor();
        if (!editor)
            return nullptr;
        editor->setPlainText(text);
        QTest::mouseClick(panel->overlay()->findChild<QPushButton*>(u"timingButton"_s), Qt::LeftButton);
        LyricsTimingView* view = panel->timingView();
        // The first Play call shows that the timing has started the track. Only then is the player
        // paused, so that from here on the position changes when a test or the view moves it and
        // not with the clock.
        if (!view || !waitFor([&] { return player.methodCalls(u"Play"_s) > 0; }))
            return nullptr;
        player.setPlaybackStatus(u"Paused"_s);
        return view;
    }

    // The alert shown last, once it is up.
    QMessageBox* lastAlert(qsizetype count)
    {
        // The count is one-based and covers all alerts since the test began, not just those still
        // open. After ten seconds without that alert, or with its box already deleted, the result
        // is null.
        waitFor([&] { return alerts.size() >= count && alerts.at(count - 1); }, 10000);
        return alerts.size() >= count ? alerts.at(count - 1).data() : nullptr;
    }

    // Accepts the text in any of the window's three labels, since the line may stand in a
    // different one depending on how many are shown. It polls because the window follows the
    // player with a delay.
    bool windowShows(const QString& text)
    {
        return waitFor(
            [&] {
                return main->infoText1()->text() == text || main->infoText2()->text() == text
                    || main->infoText3()->text() == text;
            },
            10000);
    }

    static inline QTemporaryDir* templates_ = nullptr;
    QTemporaryDir dir;
    QString path = dir.filePath(u"a.mp3"_s);
    QString lrcPath = dir.filePath(u"a.lrc"_s);
    QString name = PlayerTest::uniqueName("yolvitiming");
    FakeMprisPlayer player{name};
    FakeAlsong alsong;
    // One local server stands in for three services these tests expect nothing from, which keeps
    // their requests off the network.
    FakeHttpServer nothing;
    FakeLrclib lrclib;
    ScopedService alsongService{u"alsong"_s, alsong.server.baseUrl()};
    ScopedService gomService{u"gom"_s, nothing.baseUrl()};
    ScopedService lrclibService{u"lrclib"_s, lrclib.server.baseUrl()};
    ScopedService bugsSearch{u"bugsSearch"_s, nothing.baseUrl()};
    ScopedService coverholic{u"coverholic"_s, nothing.baseUrl()};
    std::unique_ptr<NowPlayingView> main;
    std::unique_ptr<SearchPanel> panel;
    QList<QPointer<QMessageBox>> alerts;
};

// Walks a single timing session from the first stamp to the last. Each step builds on the times
// left by the one before, so the presses can't be reordered or run alone.
TEST_F(LyricsTimingViewTest, StampsTakeBacksAndNudgesDriveThePlayerAndTheWindowFollows)
{
    LyricsTimingView* view = startTiming(u"하나\n\n둘\n셋"_s);
    ASSERT_TRUE(view);
    EXPECT_LT(player.positionSeconds(), 0.5) << "the timing plays the track from its start";
    // A reference, so that every later read sees the view's current state.
    const LyricsTiming& timing = view->timing();
    ASSERT_EQ(timing.lines().size(), 4);
    EXPECT_EQ(timing.current(), 0);
    EXPECT_DOUBLE_EQ(timing.allowanceSeconds(), 0.15);

    struct Press {
        const char* what;
        double position; // where the player is held before the key (-1: left where it is)
        int key;
        // Afterwards: the time of each line (-1 untimed), where the player is (-1: not checked).
        QList<double> times;
        double playerAt;
    };
    // The numbers follow three rules. A stamp is the position less 0.15: 12.5 gives 12.35. An
    // arrow key moves the last stamp by 0.1: 12.85 becomes 12.95. Taking back or nudging sends the
    // player to two seconds before the line: 12.35 replays from 10.35, and 12.95 from 10.95.
    const QList<Press> presses = {
        {"space stamps the first line, less the allowance", 10.0, Qt::Key_Space, {9.85, -1, -1, -1}, -1},
        {"the blank line is a gap: the next stamp goes to 둘", 12.5, Qt::Key_Space, {9.85, -1, 12.35, -1}, -1},
        {"backspace takes 둘 back and replays from before it", 14.0, Qt::Key_Backspace, {9.85, -1, -1, -1}, 10.35},
        {"stamped again", 13.0, Qt::Key_Space, {9.85, -1, 12.85, -1}, -1},
        {"→ moves the last stamp later and replays it", 20.0, Qt::Key_Right, {9.85, -1, 12.95, -1}, 10.95},
        {"← earlier", -1, Qt::Key_Left, {9.85, -1, 12.85, -1}, 10.85},
    };
    for (const Press& press : presses) {
        SCOPED_TRACE(press.what);
        if (press.position >= 0)
            player.setPositionSeconds(press.position);
        QTest::keyClick(view, Qt::Key(press.key));
        // Checks all the lines after each key, so a press that also touched another line would
        // show. The fallback of -100 keeps an untimed line from passing as a near match.
        for (int i = 0; i < press.times.size(); ++i) {
            if (press.times[i] < 0)
                EXPECT_FALSE(timing.lines()[i].seconds) << "line " << i;
            else
                EXPECT_NEAR(timing.lines()[i].seconds.value_or(-100), press.times[i], 1e-6) << "line " << i;
        }
        // The time is set at once, but the move has to reach the player over D-Bus, so only the
        // position is polled.
        if (press.playerAt >= 0) {
            EXPECT_TRUE(waitFor([&] { return std::abs(player.positionSeconds() - press.playerAt) < 1e-3; }, 5000))
                << player.positionSeconds();
        }
    }

    // A nudge of a line chosen in the list; the highlighted line is the one to be stamped.
    QTest::mouseClick(view->list()->viewport(), Qt::LeftButton, {},
                      view->list()->visualItemRect(view->list()->item(0)).center());
    QTest::mouseClick(view->laterButton(), Qt::LeftButton);
    EXPECT_NEAR(*timing.lines()[0].seconds, 9.95, 1e-6);
    EXPECT_TRUE(waitFor([&] { return std::abs(player.positionSeconds() - 7.95) < 1e-3; }, 5000));
    EXPECT_TRUE(view->list()->item(3)->font().bold());
    EXPECT_FALSE(view->list()->item(2)->font().bold());
    EXPECT_TRUE(view->list()->item(2)->text().startsWith(u"[00:12.85]"_s))
        << view->list()->item(2)->text().toStdString();

    // The window follows the lines as stamped, at the player's position.
    player.setPositionSeconds(12.9);
    // 12.9 is just past the stamp at 12.85, so the third line shows; 10.2 lies between 9.95 and
    // 12.85, so the first does. The blank line between them has no time and never gets a turn.
    EXPECT_TRUE(windowShows(u"둘"_s));
    player.setPositionSeconds(10.2);
    EXPECT_TRUE(windowShows(u"하나"_s));

    // A click on the stamp button stamps too, then every line has its time.
    player.setPositionSeconds(15.0);
    // 15.0 less 0.15 gives 14.85. With no line left to stamp the button is disabled, although the
    // blank line is still untimed.
    QTest::mouseClick(view->stampButton(), Qt::LeftButton);
    EXPECT_NEAR(timing.lines()[3].seconds.value_or(-1), 14.85, 1e-6);
    EXPECT_TRUE(timing.finished());
    EXPECT_FALSE(view->stampButton()->isEnabled());

    // P pauses and plays the player; R goes back five seconds.
    QTest::keyClick(view, Qt::Key_P);
    // The first Play call came from the start of the timing, so the second is the answer to P on a
    // paused player.
    EXPECT_TRUE(waitFor([&] { return player.methodCalls(u"Play"_s) >= 2; }));
    QTest::keyClick(view, Qt::Key_R);
    // Five seconds back from 15 is about 10; the bound of 11 leaves room for the playback that P
    // has just resumed.
    EXPECT_TRUE(waitFor([&] { return player.positionSeconds() < 11.0; }));
}

// The case timing is for: no source knows the track. The editor is still in reach, opens empty,
// takes typed lines, and the window follows them as stamped.
TEST_F(LyricsTimingViewTest, ATrackNoSourceKnowsIsTypedAndTimedFromAnEmptyEditor)
{
    // An answer that arrives in good order but reports no lyrics, as opposed to a failed request.
    // It takes the place of the lyrics the fake was given in SetUp.
    FakeHttpAnswer notFound;
    notFound.contentType = "application/soap+xml; charset=utf-8";
    notFound.body = "<GetLyric5Result><strStatusID>0</strStatusID></GetLyric5Result>";
    alsong.setFault(notFound);
    QTest::mouseClick(main->panelButton(), Qt::LeftButton);
    // Finding nothing is final only when no search is running any more, so both are awaited.
    ASSERT_TRUE(waitFor([&] { return panel->lyricsSide().foundNothing() && panel->searchesRunning() == 0; }, 20000));
    EXPECT_FALSE(panel->lyricsSide().candidates());
    EXPECT_TRUE(panel->lyricsButton()->isVisible());
    EXPECT_TRUE(panel->lyricsButton()->isEnabled());
    EXPECT_FALSE(panel->lyricsPopUpButton()->isVisible()) << "no entry to pick";
    EXPECT_FALSE(panel->albumButton()->isVisible());
    // The list gives the control its room, as with candidates.
    EXPECT_EQ(panel->lyricsView()->geometry().bottom(), panel->lyricsButton()->geometry().top() - 3);

    QTest::mouseClick(panel->lyricsButton()->segment(0), Qt::LeftButton);
    auto* editor = panel->overlay() ? panel->overlay()->findChild<QPlainTextEdit*>() : nullptr;
    ASSERT_TRUE(editor);
    EXPECT_TRUE(editor->toPlainText().isEmpty());
    QTest::keyClicks(editor, u"typed one"_s);
    QTest::keyClick(editor, Qt::Key_Return);
    QTest::keyClicks(editor, u"typed two"_s);
    EXPECT_EQ(editor->toPlainText(), u"typed one\ntyped two"_s);

    QTest::mouseClick(panel->overlay()->findChild<QPushButton*>(u"timingButton"_s), Qt::LeftButton);
    LyricsTimingView* view = panel->timingView();
    ASSERT_TRUE(view);
    ASSERT_TRUE(waitFor([&] { return player.methodCalls(u"Play"_s) > 0; }));
    player.setPlaybackStatus(u"Paused"_s);
    // The two typed lines become two lines to time. Stamps at 5.0 and 9.0 are stored as 4.85 and
    // 8.85, so position 6.0 shows the first line and 9.5 the second.
    ASSERT_EQ(view->timing().lines().size(), 2);
    player.setPositionSeconds(5.0);
    QTest::keyClick(view, Qt::Key_Space);
    player.setPositionSeconds(9.0);
    QTest::keyClick(view, Qt::Key_Space);
    EXPECT_NEAR(view->timing().lines()[0].seconds.value_or(-1), 4.85, 1e-6);
    EXPECT_NEAR(view->timing().lines()[1].seconds.value_or(-1), 8.85, 1e-6);
    EXPECT_TRUE(view->timing().finished());

    player.setPositionSeconds(6.0);
    EXPECT_TRUE(windowShows(u"typed one"_s));
    player.setPositionSeconds(9.5);
    EXPECT_TRUE(windowShows(u"typed two"_s));
}

// The player really runs here, so the exact position at the key press can't be known. It is read
// just before and just after, and the stamp must fall between the two.
TEST_F(LyricsTimingViewTest, TheStampIsThePositionAtTheKeyPressWhilePlaying)
{
    // Has to be set before the timing starts, as the check below expects the new allowance from
    // the beginning. It is removed again at the end, since other tests count on the default of
    // 0.15.
    Settings::setValue(u"timingAllowance"_s, u"0.30"_s);
    LyricsTimingView* view = startTiming(u"one\ntwo\nthree"_s);
    ASSERT_TRUE(view);
    EXPECT_DOUBLE_EQ(view->timing().allowanceSeconds(), 0.3);
    player.setPlaybackStatus(u"Playing"_s);
    for (int line = 0; line < 3; ++line) {
        // Lets the position move on between stamps. It also brings the first press to 0.3 seconds
        // or later, so that taking off the allowance doesn't lead below zero.
        QTest::qWait(300);
        const double before = player.positionSeconds();
        QTest::keyClick(view, Qt::Key_Space);
        const double after = player.positionSeconds();
        // Adding the allowance back gives the position the view used. An untimed line comes out as
        // -0.7, which is below the lower bound and fails the test.
        const double stamped = view->timing().lines()[line].seconds.value_or(-1) + 0.3;
        EXPECT_GE(stamped, before - 0.05) << line;
        EXPECT_LE(stamped, after + 0.05) << line;
    }
    Settings::remove(u"timingAllowance"_s);
}

// Alerts are addressed by their number since the test began. The numbers passed to lastAlert leave
// out 2, 7 and 9, which are boxes raised in between, so a new alert anywhere in the flow shifts
// every number after it.
TEST_F(LyricsTimingViewTest, TimedLinesAreSavedBesideTheFileAndInTheTagAndPublished)
{
    LyricsTimingView* view = startTiming(u"하나\n둘"_s);
    ASSERT_TRUE(view);
    player.setPositionSeconds(3.0);
    QTest::keyClick(view, Qt::Key_Space);
    player.setPositionSeconds(5.5);
    QTest::keyClick(view, Qt::Key_Space);
    QSignalSpy saved(saver(), &TimedLyricsSaver::saveEnded);

    // Both: the LRC file beside the audio file and the lyrics tag, with the track's headers.
    QTest::mouseClick(view->saveButton(), Qt::LeftButton);
    clickAlertButton(lastAlert(1), u"둘 다"_s);
    // Saving to both places reports twice, the file first and then the tag, each report carrying
    // the target and whether it worked.
    ASSERT_TRUE(waitFor([&] { return saved.size() == 2; }, 30000));
    EXPECT_EQ(saved.at(0).at(0).toString(), u"file"_s);
    EXPECT_TRUE(saved.at(0).at(1).toBool());
    EXPECT_EQ(saved.at(1).at(0).toString(), u"tag"_s);
    EXPECT_TRUE(saved.at(1).at(1).toBool());
    const std::optional<QString> written = LrcParser::readText(lrcPath);
    ASSERT_TRUE(written);
    for (const QString& header : {u"[ti:Afterglow]"_s, u"[ar:The Marlows]"_s, u"[al:Hush!]"_s, u"[length:01:00]"_s})
        EXPECT_TRUE(written->contains(header)) << written->toStdString();
    const std::optional<Candidate> read = LrcParser::parseFile(lrcPath);
    ASSERT_TRUE(read);
    // The parsed record has two entries ahead of the lyrics, so the stamped lines are at index 2
    // and 3 in the texts and in the times alike: 3.0 and 5.5 less 0.15 are 2.85 and 5.35.
    EXPECT_EQ(read->lyricsArray->mid(2, 2), (QStringList{u"하나"_s, u"둘"_s}));
    EXPECT_NEAR(read->sync->at(2), 2.85, 1e-4);
    EXPECT_NEAR(read->sync->at(3), 5.35, 1e-4);
    EXPECT_EQ(AudioFileTags::readLyrics(path), *written);
    // Writing the tag changes the audio file itself, so the sound is checked too.
    EXPECT_TRUE(AudioFiles::decodesCleanly(path));

    // The existing file is replaced only after a second yes.
    QTest::keyClick(view, Qt::Key_Backspace);
    player.setPositionSeconds(6.0);
    QTest::keyClick(view, Qt::Key_Space);
    QTest::mouseClick(view->saveButton(), Qt::LeftButton);
    clickAlertButton(lastAlert(3), u"LRC 파일"_s);
    QMessageBox* replace = lastAlert(4);
    ASSERT_TRUE(replace);
    EXPECT_TRUE(replace->text().contains(u"a.lrc"_s)) << replace->text().toStdString();
    clickAlertButton(replace, u"취소"_s);
    // A save given up at the question still reports its end, with false, and the file keeps its
    // old text.
    ASSERT_TRUE(waitFor([&] { return saved.size() == 3; }));
    EXPECT_FALSE(saved.at(2).at(1).toBool());
    EXPECT_EQ(LrcParser::readText(lrcPath), written);
    QTest::mouseClick(view->saveButton(), Qt::LeftButton);
    clickAlertButton(lastAlert(5), u"LRC 파일"_s);
    clickAlertButton(lastAlert(6), u"바꾸기"_s);
    ASSERT_TRUE(waitFor([&] { return saved.size() == 4; }));
    EXPECT_TRUE(saved.at(3).at(1).toBool());
    EXPECT_TRUE(LrcParser::readText(lrcPath)->contains(u"[00:05.85]둘"_s));

    // Publishing: the confirmation shows what is sent; nothing is sent before the yes.
    QSignalSpy published(saver(), &TimedLyricsSaver::publishEnded);
    QTest::mouseClick(view->publishButton(), Qt::LeftButton);
    QMessageBox* confirm = lastAlert(8);
    ASSERT_TRUE(confirm);
    EXPECT_TRUE(confirm->informativeText().contains(u"Afterglow"_s));
    EXPECT_TRUE(confirm->informativeText().contains(u"1:00"_s)) << confirm->informativeText().toStdString();
    EXPECT_TRUE(confirm->detailedText().contains(u"[00:05.85]둘"_s)) << confirm->detailedText().toStdString();
    // The confirmation is open, yet not even a challenge has been fetched from the database.
    EXPECT_EQ(lrclib.challengesHandedOut(), 0);
    clickAlertButton(confirm, u"올리기"_s);
    ASSERT_TRUE(waitFor([&] { return published.size() == 1; }, 30000));
    EXPECT_TRUE(published.at(0).at(0).toBool()) << published.at(0).at(1).toString().toStdString();
    ASSERT_EQ(lrclib.published().size(), 1);
    // The request carries the lyrics twice, once plain and once with times. The second line has
    // 5.85, the time from the new stamp, and not the 5.35 saved first.
    const QJsonObject body = lrclib.published().first().body;
    EXPECT_EQ(body.value(u"trackName"_s).toString(), title);
    EXPECT_EQ(body.value(u"artistName"_s).toString(), artist);
    EXPECT_NEAR(body.value(u"duration"_s).toDouble(), 60, 0.1);
    EXPECT_EQ(body.value(u"plainLyrics"_s).toString(), u"하나\n둘"_s);
    EXPECT_EQ(body.value(u"syncedLyrics"_s).toString(), u"[00:02.85]하나\n[00:05.85]둘"_s);

    // A publish the database refuses says what it said.
    FakeHttpAnswer refused = FakeHttpAnswer{};
    refused.status = 400;
    refused.body = R"({"code":400,"name":"IncorrectPublishToken","message":"The provided publish token is incorrect"})";
    lrclib.setPublishFault(refused);
    // The same lines are sent again, this time against the fault, so the view must still allow
    // publishing after a success.
    QTest::mouseClick(view->publishButton(), Qt::LeftButton);
    clickAlertButton(lastAlert(10), u"올리기"_s);
    ASSERT_TRUE(waitFor([&] { return published.size() == 2; }, 30000));
    EXPECT_FALSE(published.at(1).at(0).toBool());
    EXPECT_TRUE(published.at(1).at(1).toString().contains(u"publish token is incorrect"_s))
        << published.at(1).at(1).toString().toStdString();
}

// The proof of work is made unreachable, so the publish can't finish by itself and the only way
// out is the cancel button.
TEST_F(LyricsTimingViewTest, APublishIsCancelledFromItsProgress)
{
    LyricsTimingView* view = startTiming(u"하나"_s);
    ASSERT_TRUE(view);
    player.setPositionSeconds(3.0);
    QTest::keyClick(view, Qt::Key_Space);
    // A target no search meets in the life of the test.
    lrclib.setTarget(FakeLrclib::target(36));
    QSignalSpy published(saver(), &TimedLyricsSaver::publishEnded);
    QTest::mouseClick(view->publishButton(), Qt::LeftButton);
    clickAlertButton(lastAlert(1), u"올리기"_s);
    ASSERT_TRUE(waitFor([&] { return saver()->publishProgress() && saver()->publishProgress()->isVisible(); }));
    // The label speaks of hashes once the proof of work is under way, so the cancel comes in the
    // middle of it and not before it.
    EXPECT_TRUE(waitFor([&] { return saver()->publishProgress()->labelText().contains(u"해시"_s); }));
    QPushButton* cancel = nullptr;
    // The button is looked up by its caption among the dialog's children and stays null if the
    // caption is absent, which the assertion catches.
    for (QPushButton* button : saver()->publishProgress()->findChildren<QPushButton*>()) {
        if (button->text() == u"취소"_s)
            cancel = button;
    }
    ASSERT_TRUE(cancel);
    cancel->click();
    ASSERT_TRUE(waitFor([&] { return published.size() == 1; }, 30000));
    // A cancelled publish still reports its end, as a failure, and nothing has reached the
    // database.
    EXPECT_FALSE(published.at(0).at(0).toBool());
    EXPECT_TRUE(lrclib.published().isEmpty());
}

// No timing by hand here: the lines come from the fake Alsong with their times, and the panel's
// own button saves them.
TEST_F(LyricsTimingViewTest, LinesFoundOnTheNetworkAreSavedAsLrcWithTheOffsetWhenAsked)
{
    QTest::mouseClick(main->panelButton(), Qt::LeftButton);
    ASSERT_TRUE(waitFor([&] { return panel->saveAsLrcButton()->isVisible(); }));
    main->follower().setOffsetMs(500);
    QSignalSpy saved(saver(), &TimedLyricsSaver::saveEnded);
    struct Case {
        bool withOffset;
        QString firstLine;
    };
    // With an offset of 500 ms the line at 1.00 is written as 0.50 when the box is checked, and
    // stays at 1.00 when it isn't.
    for (const Case& c : {Case{false, u"[00:01.00]alsong one"_s}, Case{true, u"[00:00.50]alsong one"_s}}) {
        // Without the old file no question about replacing it comes up, and text from the round
        // before can't pass for the new one.
        QFile::remove(lrcPath);
        const qsizetype before = alerts.size();
        QTest::mouseClick(panel->saveAsLrcButton(), Qt::LeftButton);
        QMessageBox* box = lastAlert(before + 1);
        ASSERT_TRUE(box);
        auto* check = box->findChild<QCheckBox*>(u"writeOffset"_s);
        ASSERT_TRUE(check);
        EXPECT_FALSE(check->isChecked());
        check->setChecked(c.withOffset);
        clickAlertButton(box, u"LRC 파일"_s);
        ASSERT_TRUE(waitFor([&] { return !saved.isEmpty() && saved.last().at(1).toBool(); }));
        // Clears the report of this round, or the wait in the next would be met at once.
        saved.clear();
        const std::optional<QString> text = LrcParser::readText(lrcPath);
        ASSERT_TRUE(text);
        EXPECT_TRUE(text->contains(c.firstLine + u'\n')) << text->toStdString();
        EXPECT_TRUE(text->contains(u"[ti:Afterglow]"_s));
    }
    main->follower().setOffsetMs(0);
}

TEST_F(LyricsTimingViewTest, TheEditorRefusesAHugeLineAndSaysWhy)
{
    QPlainTextEdit* editor = openEditor();
    ASSERT_TRUE(editor);
    // 20,000 combining accents on one line: beyond the editor's limit (a line of 1 MB held the
    // window up for 17 s), still quick to type in here.
    editor->setPlainText(u"x"_s + QString(20000, QChar(0x0301)));
    // Confirming is not refused, whatever the length; the limit is applied when the editor is
    // opened again.
    QTest::mouseClick(panel->overlay()->findChild<QPushButton*>(u"confirmButton"_s), Qt::LeftButton);
    ASSERT_TRUE(waitFor([&] { return !panel->overlay(); }));
    // The list shows the line cut; the panel keeps it whole for a save.
    EXPECT_LE(panel->dataSource()->data(panel->dataSource()->index(0)).toString().size(),
              NowPlayingView::maxShownLength + 1);
    // One x and 20,000 accents. No composed character exists for x with an acute, so normalising
    // leaves the count unchanged.
    EXPECT_EQ(panel->dataSource()->string()->size(), 20001);
    const qsizetype before = alerts.size();
    QTest::mouseClick(panel->lyricsButton()->segment(0), Qt::LeftButton);
    QMessageBox* refused = lastAlert(before + 1);
    ASSERT_TRUE(refused);
    EXPECT_EQ(refused->text(), SearchPanelOverlay::editorRefusedText());
    EXPECT_TRUE(refused->informativeText().contains(u"20001"_s)) << refused->informativeText().toStdString();
    EXPECT_FALSE(panel->overlay());

    // A line at the limit still opens (the candidate picked again, edited to one).
    const QPointer<QMessageBox> gone(refused);
    clickAlertButton(refused, u"확인"_s);
    // The box may be hidden or deleted on closing; the guarded pointer covers both.
    ASSERT_TRUE(waitFor([&] { return !gone || !gone->isVisible(); }));
    // Picking the candidate again replaces the overlong text, so the editor can open once more.
    panel->lyricsPopUpButton()->setCurrentIndex(0);
    panel->pickLyrics(panel->lyricsPopUpButton());
    ASSERT_TRUE(panel->dataSource()->string()->contains(u"alsong one"_s));
    QTest::mouseClick(panel->lyricsButton()->segment(0), Qt::LeftButton);
    ASSERT_TRUE(panel->overlay());
    editor = panel->overlay()->findChild<QPlainTextEdit*>();
    ASSERT_TRUE(editor);
    editor->setPlainText(QString(SearchPanelOverlay::editorLineLimit, u'가'));
    QTest::mouseClick(panel->overlay()->findChild<QPushButton*>(u"confirmButton"_s), Qt::LeftButton);
    ASSERT_TRUE(waitFor([&] { return !panel->overlay(); }));
    EXPECT_EQ(panel->dataSource()->string()->size(), SearchPanelOverlay::editorLineLimit);
    // The count must stay the same: opening with a line exactly at the limit raises no alert.
    const qsizetype alertsBefore = alerts.size();
    QTest::mouseClick(panel->lyricsButton()->segment(0), Qt::LeftButton);
    EXPECT_TRUE(panel->overlay());
    EXPECT_EQ(alerts.size(), alertsBefore);
}

} // namespace
