/*
 * Sets up a fake player on the session bus and compares what MprisPlayer says about it with what
 * the fake was told to be. Tests change the fake's track, status or position and then poll
 * app.playhead() until the change shows. Counters in the fake tell whether an answer cost a read
 * or came from signals, so a test takes a count before the looks it judges. The refresh interval
 * chooses the route: a very long one leaves the signals, a very short one makes an unwatched look
 * read by age. The last test uses a private bus, because there the app has to pick a player by
 * itself.
 */
#include <QElapsedTimer>
#include <QThread>
#include <gtest/gtest.h>
#include <atomic>
#include <functional>
#include <thread>
#include <vector>

#include "support/FakeMprisPlayer.h"
#include "PlayerTestSupport.h"
#include "core/MprisPlayer.h"
#include "core/MprisPlayerView.h"

using namespace Qt::StringLiterals;
using PlayerTest::uniqueName;
using PlayerTest::waitFor;

namespace {

// Long enough that whatever a look shows within a test came from the player's signals.
constexpr int signalsOnly = 600000;

FakeMprisTrack makeTrack(int number)
{
    FakeMprisTrack track;
    track.trackId = u"/org/yolvi/track/%1"_s.arg(number);
    track.title = u"곡 %1"_s.arg(number);
    track.url = u"file:///nonexistent/%1.mp3"_s.arg(number);
    return track;
}

class MprisPlayheadTest : public ::testing::Test {
protected:
    // Tests of this fixture start from track 1 playing from 10 seconds, and their first
    // expectations rest on that.
    void SetUp() override
    {
        player.setTrack(makeTrack(1));
        player.setPlaybackStatus(u"Playing"_s);
        player.setPositionSeconds(10);
    }

    // The identity a fresh read gives for the player's track now.
    std::optional<QString> freshID() { return app.currentTrack()->persistentID(); }

    // Declared first because player and app are both built from it, and members are initialized in
    // the order of declaration.
    QString name = uniqueName();
    FakeMprisPlayer player{name};
    MprisPlayer app{name};
};

TEST_F(MprisPlayheadTest, ALookAgreesWithFreshReads)
{
    const Playhead look = app.playhead();
    EXPECT_TRUE(look.running);
    EXPECT_EQ(look.state, PlaybackState::Playing);
    ASSERT_TRUE(look.persistentID);
    EXPECT_EQ(look.persistentID, freshID());
    EXPECT_GE(look.position, 10.0);
    // The look was taken before this read and the player is playing, so its position may be at
    // most the one read now. Taken the other way round, the comparison would fail.
    EXPECT_LE(look.position, app.playerPosition());
    EXPECT_TRUE(waitFor([&] { return app.playhead().position > look.position; })) << "the position moves while playing";
}

TEST_F(MprisPlayheadTest, SignalsKeepTheLookCurrentWithoutReading)
{
    app.setRefreshInterval(signalsOnly);
    // This first look gets the track before the reads are counted, so the count below belongs to
    // the seek alone.
    ASSERT_TRUE(app.playhead().persistentID);

    // A seek comes with Seeked alone: nothing is read.
    const int reads = player.positionReads();
    player.setPositionSeconds(500);
    EXPECT_TRUE(waitFor([&] { return app.playhead().position >= 500; }));
    // The position runs on from 500 while waitFor polls for at most 20 seconds by default, so a
    // right answer stays well under 560.
    EXPECT_LT(app.playhead().position, 560);
    EXPECT_EQ(player.positionReads(), reads);

    // A new track, a pause and a resume come with PropertiesChanged.
    player.setTrack(makeTrack(2));
    // Taken through currentTrack() and not from a look, so the expected identity does not come
    // from the view under test.
    const std::optional<QString> two = freshID();
    ASSERT_TRUE(two);
    EXPECT_TRUE(waitFor([&] { return app.playhead().persistentID == two; }));

    player.setPlaybackStatus(u"Paused"_s);
    EXPECT_TRUE(waitFor([&] { return app.playhead().state == PlaybackState::Paused; }));
    const double paused = app.playhead().position;
    QThread::msleep(100);
    // Had the view gone on adding elapsed time, 100 ms would show here as about 0.1 seconds.
    EXPECT_DOUBLE_EQ(app.playhead().position, paused) << "a paused player's position stands still";
    player.setPositionSeconds(42);
    // Exact equality works because a paused position gets no elapsed time added; while playing,
    // the tests compare with >= or >.
    EXPECT_TRUE(waitFor([&] { return app.playhead().position == 42.0; }));

    player.setPlaybackStatus(u"Playing"_s);
    // Both conditions are needed: the state alone would not show that the position runs on from 42
    // after the resume.
    EXPECT_TRUE(
        waitFor([&] { return app.playhead().state == PlaybackState::Playing && app.playhead().position > 42.0; }));

    player.clearTrack();
    EXPECT_TRUE(waitFor([&] { return !app.playhead().persistentID; }));
    // Having no track and having no player are told apart: the player is still on the bus.
    EXPECT_TRUE(app.playhead().running);
}

TEST_F(MprisPlayheadTest, APlayerThatSendsNoSignalsIsFollowedWithinTheInterval)
{
    // From here on no signal helps, so changes show once the view is old enough to be read again
    // at the default interval.
    player.setSendsSignals(false);
    ASSERT_TRUE(app.playhead().persistentID);

    player.setPositionSeconds(300);
    EXPECT_TRUE(waitFor([&] { return app.playhead().position >= 300; }));
    player.setTrack(makeTrack(2));
    const std::optional<QString> two = freshID();
    EXPECT_TRUE(waitFor([&] { return app.playhead().persistentID == two; }));

    // Paused silently: the view runs on for at most about one interval past where the player
    // stopped, then stands where the player stands.
    player.setPlaybackStatus(u"Paused"_s);
    // Read after the pause, so this is where the player really stopped and not an estimate.
    const double stoppedAt = app.playerPosition();
    // The interval is in milliseconds and positions are in seconds, hence the division. The half
    // second is slack for a slow machine: an interval of 1000 ms would give a bound of 1.5
    // seconds.
    const double bound = MprisPlayerView::defaultRefreshInterval.count() / 1000.0 + 0.5;
    QElapsedTimer clock;
    clock.start();
    // Looks every 20 ms through the change, because the final position alone would not show an
    // overshoot on the way.
    while (clock.elapsed() < 1500) {
        EXPECT_LE(app.playhead().position, stoppedAt + bound);
        QThread::msleep(20);
    }
    EXPECT_TRUE(waitFor([&] { return app.playhead().position == stoppedAt; }));
    EXPECT_EQ(app.playhead().state, PlaybackState::Paused);

    // A player that starts failing reads as one without a track, until it answers again.
    player.setAnswerErrors(true);
    // The errors take away the track but not the player, whose name is still on the bus.
    EXPECT_TRUE(waitFor([&] { return !app.playhead().persistentID; }));
    EXPECT_TRUE(app.playhead().running);
    player.setAnswerErrors(false);
    EXPECT_TRUE(waitFor([&] { return app.playhead().persistentID == two; }));
}

TEST_F(MprisPlayheadTest, AWatcherIsWokenByEachSignalAndItsLooksNeverReadByAge)
{
    // Atomic, so that the callback may count on another thread than the one comparing here.
    std::atomic<int> wakes{0};
    ASSERT_TRUE(app.watch([&wakes] { ++wakes; }));
    // With 1 ms, a look 5 ms after the last one finds the view too old, so without a watcher it
    // would read. That makes the unchanged count below meaningful.
    app.setRefreshInterval(1);
    ASSERT_TRUE(app.playhead().persistentID);
    // The signals of the set-up have come in and been read.
    QThread::msleep(200);
    app.playhead();

    // Watched, looks answer from the signals however old the view is; readPlayhead reads.
    const int reads = player.positionReads();
    for (int i = 0; i < 5; ++i) {
        QThread::msleep(5);
        app.playhead();
    }
    EXPECT_EQ(player.positionReads(), reads);
    app.readPlayhead();
    EXPECT_EQ(player.positionReads(), reads + 1);

    // The count is taken before the change, since the wake may come while change() is still
    // running. One wake or more is enough; how many a change causes is not checked.
    const auto wakesOn = [&](const std::function<void()>& change) {
        const int before = wakes;
        change();
        return waitFor([&] { return wakes > before; });
    };
    EXPECT_TRUE(wakesOn([&] { player.setPositionSeconds(100); })) << "a seek";
    EXPECT_TRUE(wakesOn([&] { player.setTrack(makeTrack(2)); })) << "a new track";
    EXPECT_TRUE(wakesOn([&] { player.setPlaybackStatus(u"Paused"_s); })) << "a pause";
    EXPECT_TRUE(wakesOn([&] { player.vanish(); })) << "the player leaving the bus";
    EXPECT_TRUE(wakesOn([&] { player.appear(); })) << "the player coming back";

    // Unwatched, nothing is woken, and looks read by age again.
    app.watch({});
    // Counted after the watch has ended. That nothing comes can be shown only by waiting, so the
    // 300 ms give the seek's signal time to arrive.
    const int before = wakes;
    player.setPositionSeconds(5);
    QThread::msleep(300);
    EXPECT_EQ(wakes.load(), before);
    // This look may read as well, so the count is taken after it; the next look, 5 ms later with
    // an interval of 1 ms, has to add a read.
    app.playhead();
    const int unwatchedReads = player.positionReads();
    QThread::msleep(5);
    app.playhead();
    EXPECT_GT(player.positionReads(), unwatchedReads);
}

// A watcher's checks: the position alone while the player's own signals tell the rest, and
// everything before that, every few checks, and whenever the position or the player says that
// something may have gone untold.
TEST_F(MprisPlayheadTest, AWatchersChecksReadThePositionAloneWhileTheSignalsTellTheRest)
{
    // A callback that does nothing still makes the app watched, unlike watch({}), which ends the
    // watching.
    ASSERT_TRUE(app.watch([] {}));
    ASSERT_TRUE(app.readPlayhead().persistentID);
    // Makes one check and tells from the fake's counter whether it read everything. Through the
    // pointer the caller gets the look of that same check, without making another.
    const auto readsAll = [&](Playhead* look = nullptr) {
        const int before = player.readsOfAll();
        const Playhead checked = app.checkPlayhead();
        if (look)
            *look = checked;
        return player.readsOfAll() > before;
    };
    EXPECT_TRUE(readsAll()) << "no signal of the player's own since it was bound";

    // This is the first signal of the player's own, which the position checks depend on. The pause
    // also keeps the position still, so that a later jump stands out.
    player.setPlaybackStatus(u"Paused"_s);
    ASSERT_TRUE(waitFor([&] { return app.playhead().state == PlaybackState::Paused; }));
    const int positions = player.positionReads();
    for (int i = 0; i < MprisPlayerView::positionChecksInARow; ++i)
        EXPECT_FALSE(readsAll()) << "check " << i;
    // Exactly one position read a check; the check after this run reads everything.
    EXPECT_EQ(player.positionReads(), positions + MprisPlayerView::positionChecksInARow);
    EXPECT_TRUE(readsAll()) << "now and then everything, in case a signal was missed";

    struct Case {
        const char* what;
        std::function<void()> change;
        std::function<bool(const Playhead&)> shown;
    };
    // The order matters, as the fake keeps its settings from one case to the next. The first
    // leaves it at 300 seconds without Seeked; in the second, the fall from 300 to 0 is what a
    // check of the position can notice, though the track change itself is untold.
    const QList<Case> cases = {
        {"a jump without Seeked",
         [&] {
             player.setSendsSeeked(false);
             player.setPositionSeconds(300);
         },
         [](const Playhead& look) { return look.position == 300.0; }},
        {"a new track and position told by no signal",
         [&] {
             player.setSendsSignals(false);
             player.setTrack(makeTrack(5));
             player.setPositionSeconds(0);
         },
         [&](const Playhead& look) { return look.persistentID == freshID() && look.position == 0.0; }},
    };
    for (const Case& c : cases) {
        // Shows that the view was content with the position just before the change, so the full
        // read that follows is due to the change.
        EXPECT_FALSE(readsAll()) << c.what << ": the position alone before";
        c.change();
        Playhead look;
        EXPECT_TRUE(readsAll(&look)) << c.what;
        EXPECT_TRUE(c.shown(look)) << c.what;
    }

    // A check the player does not answer, and the one after it, which reads everything.
    player.setAnswerErrors(true);
    EXPECT_FALSE(app.checkPlayhead().answered);
    player.setAnswerErrors(false);
    Playhead look;
    EXPECT_TRUE(readsAll(&look));
    EXPECT_EQ(look.persistentID, freshID());
}

// The track as last read or told, pinned to that moment: no call for any of its fields.
TEST_F(MprisPlayheadTest, TheKnownTrackIsTheOneLastReadOrToldWithoutACall)
{
    ASSERT_TRUE(app.watch([] {}));
    // Something has to be read first, or there would be no known track to ask for.
    const std::optional<QString> one = app.readPlayhead().persistentID;
    ASSERT_TRUE(one);
    // The fields are asked for before the calls are compared, so a call made by any of them would
    // count. Returns the track, or null when a field differs or a call was made, which lets it
    // serve as a polling condition too.
    const auto knownWithoutACall = [&](const QString& title) {
        const int calls = player.calls();
        const std::shared_ptr<Track> known = app.knownTrack();
        const bool same = known->name() == title && known->location() == std::nullopt && known->get()
            && known->get()->name() == title;
        return same && player.calls() == calls ? known : nullptr;
    };
    const std::shared_ptr<Track> first = knownWithoutACall(u"곡 1"_s);
    ASSERT_TRUE(first) << "from the read";
    EXPECT_EQ(first->persistentID(), one);

    player.setTrack(makeTrack(2));
    EXPECT_TRUE(waitFor([&] { return knownWithoutACall(u"곡 2"_s) != nullptr; })) << "from the signal";
    EXPECT_EQ(app.knownTrack()->persistentID(), freshID());
    // The first track is still held here, and the change to track 2 must not have reached it.
    EXPECT_EQ(first->name(), u"곡 1"_s) << "pinned to its moment";

    // The player gone: nothing known, the live track (which has none).
    player.vanish();
    EXPECT_TRUE(waitFor([&] { return !app.playhead().running; }));
    EXPECT_EQ(app.knownTrack()->persistentID(), std::nullopt);
}

TEST_F(MprisPlayheadTest, APlayerThatVanishesAppearsOrIsReplacedIsNoticed)
{
    app.setRefreshInterval(signalsOnly);
    const std::optional<QString> one = app.playhead().persistentID;
    ASSERT_TRUE(one);

    player.vanish();
    EXPECT_TRUE(waitFor([&] { return !app.playhead().running; }));
    EXPECT_EQ(app.playhead().persistentID, std::nullopt);
    EXPECT_EQ(app.playhead().position, 0.0);
    player.appear();
    EXPECT_TRUE(waitFor([&] { return app.playhead().persistentID == one; }));

    // Another program takes the name over with a track of its own.
    player.vanish();
    // Made after vanish(), because a bus name has one owner at a time.
    FakeMprisPlayer other(name);
    other.setTrack(makeTrack(7));
    other.setPlaybackStatus(u"Paused"_s);
    other.setPositionSeconds(7);
    // One look is kept and asked three things, so they hold together for the same moment.
    // Comparing with the old identity keeps a stale look from passing.
    EXPECT_TRUE(waitFor([&] {
        const Playhead look = app.playhead();
        return look.persistentID && look.persistentID != one && look.position == 7.0;
    }));
    EXPECT_EQ(app.playhead().persistentID, freshID());
    EXPECT_EQ(app.playhead().state, PlaybackState::Paused);
}

TEST_F(MprisPlayheadTest, LooksFromManyThreadsWhileThePlayerChanges)
{
    std::atomic<bool> done{false};
    std::atomic<int> notRunning{0};
    std::vector<std::thread> threads;
    for (int i = 0; i < 4; ++i) {
        // The threads only count; the expectation is checked on the main thread after they have
        // been joined.
        threads.emplace_back([&] {
            while (!done) {
                if (!app.playhead().running)
                    ++notRunning;
                QThread::msleep(1);
            }
        });
    }
    // The last round is i = 19, which is odd, so the player ends paused on track 19, the track the
    // wait below has to arrive at.
    for (int i = 0; i < 20; ++i) {
        player.setTrack(makeTrack(i));
        player.setPositionSeconds(i);
        player.setPlaybackStatus(i % 2 ? u"Paused"_s : u"Playing"_s);
        QThread::msleep(10);
    }
    done = true;
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(notRunning.load(), 0);
    const std::optional<QString> last = freshID();
    EXPECT_TRUE(waitFor([&] { return app.playhead().persistentID == last; }));
}

// Needs a bus of its own: with an empty name the app follows whatever player it finds, and one on
// the shared bus could be chosen instead.
TEST(MprisPlayheadNames, WithoutANameTheLookFollowsThePlayerThatStartsPlaying)
{
    PlayerTest::PrivateBus bus;
    ASSERT_TRUE(bus.isConnected());
    MprisPlayer app(QString(), bus.connectionName());
    app.setRefreshInterval(signalsOnly);
    EXPECT_FALSE(app.playhead().running);

    FakeMprisPlayer first(u"aaa"_s, bus.address());
    FakeMprisPlayer second(u"bbb"_s, bus.address());
    first.setTrack(makeTrack(1));
    second.setTrack(makeTrack(2));
    first.setPlaybackStatus(u"Playing"_s);
    second.setPlaybackStatus(u"Paused"_s);
    // The identity starts with the player's bus name and a newline. The newline is part of the
    // comparison, so a name that merely begins with the other's does not match. Without a track
    // the answer is no.
    const auto follows = [&](const FakeMprisPlayer& player) {
        const std::optional<QString> id = app.playhead().persistentID;
        return id && id->startsWith(player.busName() + u'\n');
    };
    EXPECT_TRUE(waitFor([&] { return follows(first); }));

    first.setPlaybackStatus(u"Paused"_s);
    second.setPlaybackStatus(u"Playing"_s);
    EXPECT_TRUE(waitFor([&] { return follows(second); }));
    // The first player is paused, but it is the one left, so the look has to go back to it.
    second.vanish();
    EXPECT_TRUE(waitFor([&] { return follows(first); }));
}

} // namespace
