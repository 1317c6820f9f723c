/*
 * Drives the loop that follows a music player and shows lyrics, with a fake player and fake Alsong
 * and Gom services in place of the real ones. A test sets up the player and the service answers,
 * calls start(), then waits for triples of label texts, from the top label to the bottom one. The
 * fixture's shown_ list keeps the history of these triples, so a test can check an order of texts
 * as well as the latest one. Player changes made after start() must be noticed by the running
 * loop, which is why the checks wait instead of comparing at once.
 */
#include <QThread>
#include <atomic>

#include "SyncLoopFixture.h"

using namespace Qt::StringLiterals;

namespace {

// The texts exactly as a user sees them.
const QString absent = u"음악 플레이어를 실행하여 주십시오"_s;
const QString stopped = u"음악 플레이어에서 음악을 재생하여 주십시오"_s;
const QString loading = u"불러오는 중..."_s;
const QString notFound = u"싱크 가사를 찾을 수 없습니다."_s;

const QList<QByteArray> threeLines = { "[00:01.00]첫 줄", "[00:02.50]둘째 줄", "[00:04.00]셋째 줄" };

// Lets the main thread run for a while without waiting for anything.
void runEventsFor(int ms)
{
    // The condition is never true, so the wait runs for its full time. Tests use it to show that
    // nothing changes, which no condition could signal.
    waitUntil([] { return false; }, ms);
}

} // namespace

TEST_F(SyncLoopTest, PromptsWhileThePlayerIsAbsentOrStopped)
{
    player_->setRunning(false);
    start();
    ASSERT_TRUE(waitForShown({ u""_s, u""_s, absent }));

    player_->setRunning(true);
    player_->setState(PlaybackState::Stopped);
    ASSERT_TRUE(waitForShown({ u""_s, u""_s, stopped }));
    EXPECT_FALSE(controller_->subButton()->isEnabled());
}

TEST_F(SyncLoopTest, FollowsTheLinesOfATrackAsThePositionMoves)
{
    const QUrl file = makeAudioFile(u"a.mp3"_s);
    alsongKnows(file, alsongBody("제목", "가수", "앨범", threeLines));
    player_->setState(PlaybackState::Paused);
    player_->setPosition(0);
    player_->setTrack(trackInfo(u"a"_s, file));
    start();

    // Empty labels belong to the prompts and the loading text, while a lyric label with no line
    // holds a single space. The two are different texts in these comparisons.
    ASSERT_TRUE(waitForSequence({ { u""_s, u""_s, loading }, { u"가수"_s, u"제목"_s, u"앨범"_s }, { u" "_s, u" "_s, u"첫 줄"_s } }));
    const std::shared_ptr<YVSong> held = YVSongManager::sharedManager().song();
    ASSERT_TRUE(held);
    EXPECT_EQ(held->trackID(), u"a"_s);
    EXPECT_EQ(held->name(), u"노래 a"_s);
    EXPECT_TRUE(controller_->subButton()->isEnabled());

    // Seeking forwards, backwards, to the end and past the sentinel time.
    const struct {
        double position;
        ShownTexts expected;
    } steps[] = {
        { 1.2, { u" "_s, u"첫 줄"_s, u"둘째 줄"_s } },
        { 2.6, { u"첫 줄"_s, u"둘째 줄"_s, u"셋째 줄"_s } },
        { 4.5, { u"둘째 줄"_s, u"셋째 줄"_s, u" "_s } },
        { 1.0, { u" "_s, u"첫 줄"_s, u"둘째 줄"_s } },
        { 7000, { u"둘째 줄"_s, u"셋째 줄"_s, u" "_s } },
        { 0, { u" "_s, u" "_s, u"첫 줄"_s } },
    };
    // The middle label holds the line in progress, with its neighbours around it. At 1.2 s the
    // line of 1.00 has begun and that of 2.50 has not, so the first line is in the middle. At
    // exactly 1.0 s it already counts as begun, at 0 s none has, and at 7000 s the last line
    // stays.
    for (const auto& step : steps) {
        player_->setPosition(step.position);
        EXPECT_TRUE(waitForShown(step.expected)) << "at " << step.position << " s";
    }

    // Paused, the lines stay as they are.
    const qsizetype before = shown_.size();
    runEventsFor(400);
    EXPECT_EQ(shown_.size(), before);

    // Playing on, the lines come one after the other.
    player_->setPosition(0.7);
    player_->setState(PlaybackState::Playing);
    EXPECT_TRUE(waitForSequence({ { u" "_s, u"첫 줄"_s, u"둘째 줄"_s }, { u"첫 줄"_s, u"둘째 줄"_s, u"셋째 줄"_s } }, before));
}

TEST_F(SyncLoopTest, LinesWithTheSameStartTimeFillTheLabelsFromTheTop)
{
    const QUrl file = makeAudioFile(u"pair.mp3"_s);
    // At 1.5 s both lines of 1.00 have begun. They take the top and middle labels together, as an
    // original and its translation would, and the line of 3.00 waits at the bottom.
    alsongKnows(file, alsongBody("t", "a", "b", { "[00:01.00]원문", "[00:01.00]번역", "[00:03.00]다음" }));
    player_->setState(PlaybackState::Paused);
    player_->setPosition(1.5);
    player_->setTrack(trackInfo(u"pair"_s, file));
    start();
    EXPECT_TRUE(waitForShown({ u"원문"_s, u"번역"_s, u"다음"_s }));
}

TEST_F(SyncLoopTest, ANewTrackWhileFollowingLoadsAtOnceAndStartsTheSearchPanel)
{
    const QUrl first = makeAudioFile(u"first.mp3"_s);
    const QUrl second = makeAudioFile(u"second.mp3"_s);
    alsongKnows(first, alsongBody("하나", "가수", "앨범", { "[00:00.50]하나의 줄" }));
    alsongKnows(second, alsongBody("둘", "가수", "앨범", { "[00:00.50]둘의 줄" }));
    // Atomic, so that the callback may count on a different thread from the one that reads the
    // result.
    std::atomic<int> searches { 0 };
    player_->setState(PlaybackState::Paused);
    player_->setPosition(1);
    player_->setTrack(trackInfo(u"first"_s, first));
    start();
    controller_->setSearchPanel({ [] { return true; }, [&searches] { ++searches; } });
    ASSERT_TRUE(waitForShown({ u" "_s, u"하나의 줄"_s, u" "_s }));

    // Taken before the track changes: the first track has already shown the loading text, and only
    // a new one may satisfy the sequence.
    const qsizetype before = shown_.size();
    player_->setTrack(trackInfo(u"second"_s, second));
    EXPECT_TRUE(waitForSequence({ { u""_s, u""_s, loading }, { u"가수"_s, u"둘"_s, u"앨범"_s }, { u" "_s, u"둘의 줄"_s, u" "_s } }, before));
    EXPECT_EQ(YVSongManager::sharedManager().song()->trackID(), u"second"_s);
    EXPECT_GE(searches.load(), 1);
}

TEST_F(SyncLoopTest, ATrackNeitherServiceKnowsShowsNotFoundThenItsAlbum)
{
    const QUrl file = makeAudioFile(u"unknown.mp3"_s);
    player_->setTrack(trackInfo(u"u"_s, file));
    start();
    // The not-found text takes the place of the album in the bottom label and then gives way to
    // it, while artist and title stay put.
    ASSERT_TRUE(waitForSequence({ { u""_s, u""_s, loading }, { u"가수 u"_s, u"노래 u"_s, notFound }, { u"가수 u"_s, u"노래 u"_s, u"앨범 u"_s } }));

    // Gom was asked for the same file, by its own fingerprint.
    const QList<FakeHttpRequest> asked = gom_.requests();
    ASSERT_FALSE(asked.isEmpty());
    EXPECT_EQ(asked.first().path, "/cgi-bin/lyrics.cgi");
    EXPECT_TRUE(asked.first().query.contains("file_key=" + YVSong::getMD5ValueOfLocation(file, 102400)->toLatin1()));

    // Nothing changes until the track does.
    const qsizetype before = shown_.size();
    runEventsFor(3500);
    EXPECT_EQ(shown_.size(), before);
}

TEST_F(SyncLoopTest, GomAnswersWhenAlsongDoesNot)
{
    const QUrl file = makeAudioFile(u"gom.mp3"_s);
    FakeHttpAnswer answer;
    // Gom's start times are in milliseconds: 1000 and 2500 are 1 s and 2.5 s. At the player's 2.6
    // s the second line has begun, so "one" is on top, "two" in the middle and nothing follows.
    answer.body = "<lyrics_reply result=\"0\"><body>\r\n\t\t<sync start=\"1000\">one</sync>\r\n\t\t<sync start=\"2500\">two</sync>\r\n\t</body></lyrics_reply>";
    gom_.on("GET", "/cgi-bin/lyrics.cgi", answer);
    player_->setState(PlaybackState::Paused);
    player_->setPosition(2.6);
    player_->setTrack(trackInfo(u"g"_s, file));
    start();
    // Gom's answer has no tags of its own: the title card shows the song's.
    EXPECT_TRUE(waitForSequence({ { u"가수 g"_s, u"노래 g"_s, u"앨범 g"_s }, { u"one"_s, u"two"_s, u" "_s } }));
}

TEST_F(SyncLoopTest, TheSameTrackAfterAStopOrAQuitShowsItsLinesAgain)
{
    const QUrl file = makeAudioFile(u"again.mp3"_s);
    alsongKnows(file, alsongBody("다시", "가수", "앨범", { "[00:00.50]다시 줄" }));
    player_->setState(PlaybackState::Paused);
    player_->setPosition(1);
    player_->setTrack(trackInfo(u"again"_s, file));
    start();
    const ShownTexts lines { u" "_s, u"다시 줄"_s, u" "_s };
    ASSERT_TRUE(waitForShown(lines));

    // Here the player loses its track as well as stopping. When the same track ID returns, the
    // loop must show the lines again and not take the track for one it has already dealt with.
    player_->setState(PlaybackState::Stopped);
    player_->setTrack(std::nullopt);
    ASSERT_TRUE(waitForShown({ u""_s, u""_s, stopped }));
    player_->setTrack(trackInfo(u"again"_s, file));
    player_->setState(PlaybackState::Paused);
    EXPECT_TRUE(waitForShown(lines));

    // A player that keeps its track when it stops is stopped all the same.
    player_->setState(PlaybackState::Stopped);
    ASSERT_TRUE(waitForShown({ u""_s, u""_s, stopped }));
    player_->setState(PlaybackState::Paused);
    EXPECT_TRUE(waitForShown(lines));

    // The player quits while the loop follows, and comes back with the same track.
    player_->setRunning(false);
    ASSERT_TRUE(waitForShown({ u""_s, u""_s, absent }));
    player_->setRunning(true);
    EXPECT_TRUE(waitForShown(lines));
}

TEST_F(SyncLoopTest, FaultsOfAlsongEndInGomAndTheNotFoundText)
{
    // Each answer breaks at a different stage: no response, a body cut off midway, an error
    // status, a well-formed reply that lacks the lyric field, and a title with the bytes ff fe,
    // which cannot occur in UTF-8.
    FakeHttpAnswer hangUp;
    hangUp.hangUp = true;
    FakeHttpAnswer cutShort;
    cutShort.resetMidBody = true;
    cutShort.body = QByteArray(4096, 'x');
    FakeHttpAnswer serverError;
    serverError.status = 500;
    serverError.body = "<html>error</html>";
    FakeHttpAnswer noLyricField;
    noLyricField.body = "<strStatusID>1</strStatusID><strTitle>t</strTitle><strArtist>a</strArtist><strAlbum>b</strAlbum>";
    FakeHttpAnswer notUtf8;
    notUtf8.body = "<strStatusID>1</strStatusID><strTitle>\xff\xfe</strTitle><strArtist>a</strArtist><strAlbum>b</strAlbum><strLyric>[00:01.00]x</strLyric>";
    const FakeHttpAnswer faults[] = { hangUp, cutShort, serverError, noLyricField, notUtf8 };

    start();
    int row = 0;
    for (const FakeHttpAnswer& fault : faults) {
        setAlsongFault(fault);
        // A new ID and file for each fault make the loop see a new track and ask again. The count
        // goes up here, so the track fault0 is reported as "fault 1" in a failure message.
        const QString id = u"fault"_s + QString::number(row++);
        const qsizetype before = shown_.size();
        player_->setTrack(trackInfo(id, makeAudioFile(id + u".mp3"_s)));
        EXPECT_TRUE(waitForSequence({ { u""_s, u""_s, loading }, { u"가수 "_s + id, u"노래 "_s + id, notFound } }, before)) << "fault " << row;
    }
}

TEST_F(SyncLoopTest, ATrackWithoutAFileIsNotAskedFor)
{
    player_->setTrack(trackInfo(u"stream"_s, std::nullopt));
    start();
    ASSERT_TRUE(waitForShown({ u"가수 stream"_s, u"노래 stream"_s, notFound }));
    // With no file there is nothing to take a fingerprint from, so the not-found text must come
    // without a request to either service.
    EXPECT_TRUE(alsong_.server.requests().isEmpty());
    EXPECT_TRUE(gom_.requests().isEmpty());
}

TEST_F(SyncLoopTest, LyricsWithoutATimedLineLeaveTheTitleCard)
{
    const QUrl file = makeAudioFile(u"empty.mp3"_s);
    alsongKnows(file, alsongBody("빈", "가수", "앨범", {}));
    player_->setTrack(trackInfo(u"empty"_s, file));
    start();
    // The title card comes from Alsong's tags, as its title differs from the player's own. With no
    // timed line to replace it, it has to stay.
    ASSERT_TRUE(waitForShown({ u"가수"_s, u"빈"_s, u"앨범"_s }));
    runEventsFor(2500);
    EXPECT_EQ(now(), (ShownTexts { u"가수"_s, u"빈"_s, u"앨범"_s }));
}

TEST_F(SyncLoopTest, AServiceThatHangsUntilItsTimeOutLeavesTheWindowResponsive)
{
    FakeHttpAnswer slow;
    // The answer would take 60 s, so the not-found text awaited below has to come from the loop
    // giving up first.
    slow.delayMs = 60000;
    setAlsongFault(slow);
    player_->setTrack(trackInfo(u"slow"_s, makeAudioFile(u"slow.mp3"_s)));
    start();
    ASSERT_TRUE(waitForShown({ u""_s, u""_s, loading }));

    // While the loop waits for the service, the main thread goes on painting and posting.
    bool ran = false;
    // A queued call runs only once the main thread returns to its events. If the loop blocked that
    // thread while waiting for the service, ran would stay false and the wait would fail.
    QMetaObject::invokeMethod(qApp, [&ran] { ran = true; }, Qt::QueuedConnection);
    EXPECT_TRUE(waitUntil([&] { return ran; }, 2000));
    EXPECT_FALSE(controller_->window()->grab().isNull());

    EXPECT_TRUE(waitForShown({ u"가수 slow"_s, u"노래 slow"_s, notFound }, 60000));
}

TEST_F(SyncLoopTest, StoppingWhileTheLoopWaitsEndsItPromptly)
{
    player_->setRunning(false);
    start();
    // Seeing the prompt first proves that the loop is running, so stop() interrupts its wait for a
    // player and not its start.
    ASSERT_TRUE(waitForShown({ u""_s, u""_s, absent }));
    controller_->stop();
    EXPECT_TRUE(controller_->waitUntilStopped(2000));
}
