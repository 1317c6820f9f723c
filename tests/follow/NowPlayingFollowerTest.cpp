#include <QFile>
#include <QThread>
#include <atomic>
#include <future>
#include <mutex>
#include <thread>

#include "core/Fingerprint.h"
#include "core/MprisPlayer.h"
#include "core/SyncOffsets.h"
#include "core/TimedLyrics.h"
#include "follow/NowPlayingFollower.h"
#include "platform/MainThread.h"
#include "platform/WorkQueue.h"
#include "support/FakeMprisPlayer.h"
#include "support/FollowerFixture.h"

using namespace Qt::StringLiterals;

namespace {

// The texts exactly as a user sees them.
const QString absent = u"음악 플레이어를 실행하여 주십시오"_s;
const QString stopped = u"음악 플레이어에서 음악을 재생하여 주십시오"_s;
const QString loading = u"불러오는 중..."_s;
const QString notFound = u"싱크 가사를 찾을 수 없습니다."_s;

const QList<QByteArray> threeLines = {"[00:01.00]첫 줄", "[00:02.50]둘째 줄", "[00:04.00]셋째 줄"};

// Lets the main thread run for a while without waiting for anything.
void runEventsFor(int ms)
{
    waitUntil([] { return false; }, ms);
}

// The time list and lines as the services prepare them: two lead-ins, the lines, two sentinels.
const QList<float> padded = {-1, -1, 5, 9, 9, 12, 6039.99f, 6039.99f};
const QStringList paddedLines = {u" "_s, u" "_s, u"A"_s, u"B1"_s, u"B2"_s, u"C"_s, u" "_s, u" "_s};

QStringList shownAt(const QList<float>& sync, const QStringList& lines, float position)
{
    const int i = NowPlayingFollower::displayIndex(sync, position);
    return {NowPlayingFollower::lineAt(lines, i), NowPlayingFollower::lineAt(lines, i + 1),
            NowPlayingFollower::lineAt(lines, i + 2)};
}

// Keeps what the follower reported, from its worker: each change of the three texts, the
// search button's state and the song records.
class Recorder : public NowPlayingListener {
public:
    void show(const QString& a, const QString& b, const QString& c, Shown) override
    {
        std::lock_guard lock(mutex_);
        calledOnMainThread_ = calledOnMainThread_ || MainThread::isMainThread();
        const ShownTexts texts{a, b, c};
        if (texts != now_)
            shown_.append(texts);
        now_ = texts;
    }
    void showSubButton(bool flag) override
    {
        std::lock_guard lock(mutex_);
        panelButton_ = flag;
    }
    void showCurrentLine(const CurrentLine& line) override
    {
        std::lock_guard lock(mutex_);
        line_ = line;
    }
    // The line being sung as last reported.
    CurrentLine line() const
    {
        std::lock_guard lock(mutex_);
        return line_;
    }
    // Kept weakly, so that a test can see when the follower lets a record go.
    void songChanged(const std::shared_ptr<Song>& song) override
    {
        std::lock_guard lock(mutex_);
        songs_.append(song);
    }

    ShownTexts now() const
    {
        std::lock_guard lock(mutex_);
        return now_;
    }
    // A list of its own: a shared copy would leave the follower's next append, which sees the
    // buffer unshared once the reader's copy is gone, moving entries the reader may still read.
    QList<ShownTexts> shown() const
    {
        std::lock_guard lock(mutex_);
        QList<ShownTexts> copy;
        copy.reserve(shown_.size());
        for (const ShownTexts& texts : shown_)
            copy.append(texts);
        return copy;
    }
    bool panelButton() const
    {
        std::lock_guard lock(mutex_);
        return panelButton_;
    }
    bool calledOnMainThread() const
    {
        std::lock_guard lock(mutex_);
        return calledOnMainThread_;
    }
    // The records reported, each null once nothing else holds it.
    QList<std::shared_ptr<Song>> songs() const
    {
        std::lock_guard lock(mutex_);
        QList<std::shared_ptr<Song>> held;
        for (const std::weak_ptr<Song>& song : songs_)
            held.append(song.lock());
        return held;
    }

private:
    mutable std::mutex mutex_;
    ShownTexts now_;
    QList<ShownTexts> shown_;
    bool panelButton_ = false;
    bool calledOnMainThread_ = false;
    QList<std::weak_ptr<Song>> songs_;
    CurrentLine line_;
};

} // namespace

class NowPlayingFollowerTest : public FollowerFixture {
protected:
    void start() override
    {
        follower_ = std::make_unique<NowPlayingFollower>(recorder_);
        follower_->start();
    }
    void stopFollowing() override { follower_.reset(); }
    ShownTexts now() const override { return recorder_.now(); }
    QList<ShownTexts> shown() const override { return recorder_.shown(); }

    Recorder recorder_;
    std::unique_ptr<NowPlayingFollower> follower_;
};

TEST_F(NowPlayingFollowerTest, PromptsWhileThePlayerIsAbsentOrStopped)
{
    player_->setRunning(false);
    start();
    ASSERT_TRUE(waitForShown({u""_s, u""_s, absent}));

    player_->setRunning(true);
    player_->setState(PlaybackState::Stopped);
    ASSERT_TRUE(waitForShown({u""_s, u""_s, stopped}));
    EXPECT_FALSE(recorder_.panelButton());
}

TEST_F(NowPlayingFollowerTest, FollowsTheLinesOfATrackAsThePositionMoves)
{
    const QUrl file = makeAudioFile(u"a.mp3"_s);
    alsongKnows(file, alsongBody("제목", "가수", "앨범", threeLines));
    player_->setState(PlaybackState::Paused);
    player_->setPosition(0);
    player_->setTrack(trackInfo(u"a"_s, file));
    start();

    ASSERT_TRUE(
        waitForSequence({{u""_s, u""_s, loading}, {u"가수"_s, u"제목"_s, u"앨범"_s}, {u" "_s, u" "_s, u"첫 줄"_s}}));
    const std::shared_ptr<Song> held = CurrentSong::instance().song();
    ASSERT_TRUE(held);
    EXPECT_EQ(held->trackId(), u"a"_s);
    EXPECT_EQ(held->name(), u"노래 a"_s);
    EXPECT_TRUE(recorder_.panelButton());

    // Seeking forwards, backwards, to the end and past the sentinel time.
    const struct {
        double position;
        ShownTexts expected;
    } steps[] = {
        {1.2, {u" "_s, u"첫 줄"_s, u"둘째 줄"_s}},    {2.6, {u"첫 줄"_s, u"둘째 줄"_s, u"셋째 줄"_s}},
        {4.5, {u"둘째 줄"_s, u"셋째 줄"_s, u" "_s}},  {1.0, {u" "_s, u"첫 줄"_s, u"둘째 줄"_s}},
        {7000, {u"둘째 줄"_s, u"셋째 줄"_s, u" "_s}}, {0, {u" "_s, u" "_s, u"첫 줄"_s}},
    };
    for (const auto& step : steps) {
        player_->setPosition(step.position);
        EXPECT_TRUE(waitForShown(step.expected)) << "at " << step.position << " s";
    }

    // Paused, the lines stay as they are.
    const qsizetype before = shown().size();
    runEventsFor(400);
    EXPECT_EQ(shown().size(), before);

    // Playing on, the lines come one after the other.
    player_->setPosition(0.7);
    player_->setState(PlaybackState::Playing);
    EXPECT_TRUE(
        waitForSequence({{u" "_s, u"첫 줄"_s, u"둘째 줄"_s}, {u"첫 줄"_s, u"둘째 줄"_s, u"셋째 줄"_s}}, before));
}

TEST_F(NowPlayingFollowerTest, TheOffsetMovesTheLinesShowsForAMomentAndIsRememberedForTheFile)
{
    const QUrl file = makeAudioFile(u"offset.mp3"_s);
    alsongKnows(file, alsongBody("제목", "가수", "앨범", threeLines));
    player_->setState(PlaybackState::Paused);
    player_->setPosition(2.2);
    player_->setTrack(trackInfo(u"o"_s, file));
    start();
    ASSERT_TRUE(waitForShown({u" "_s, u"첫 줄"_s, u"둘째 줄"_s}));

    // Half a second earlier: at 2.2 s the line of 2.5 s is sung; the bottom label says so first.
    EXPECT_EQ(follower_->shiftOffsetMs(SyncOffsets::largeStepMs), 500);
    EXPECT_TRUE(waitForShown({u"첫 줄"_s, u"둘째 줄"_s, u"싱크 +0.5초"_s}));
    EXPECT_TRUE(waitForShown({u"첫 줄"_s, u"둘째 줄"_s, u"셋째 줄"_s}, 4000));
    // A small step back still keeps it; three more bring the first line back.
    EXPECT_EQ(follower_->shiftOffsetMs(-SyncOffsets::smallStepMs), 400);
    EXPECT_TRUE(waitForShown({u"첫 줄"_s, u"둘째 줄"_s, u"셋째 줄"_s}, 4000));
    EXPECT_EQ(SyncOffsets::offsetMs(file), 400);

    // A restart: a new follower with an empty holder applies the offset remembered for the file.
    follower_.reset();
    Settings::reload();
    CurrentSong::instance().setSong(std::make_shared<Song>());
    const qsizetype before = shown().size();
    start();
    EXPECT_TRUE(waitForSequence({{u"가수"_s, u"제목"_s, u"앨범"_s}, {u"첫 줄"_s, u"둘째 줄"_s, u"셋째 줄"_s}}, before));
    EXPECT_EQ(follower_->offsetMs(), 400);

    // The reset goes back to the times of the lyrics and forgets the entry.
    EXPECT_EQ(follower_->setOffsetMs(0), 0);
    EXPECT_TRUE(waitForShown({u" "_s, u"첫 줄"_s, u"싱크 0.0초"_s}));
    EXPECT_TRUE(waitForShown({u" "_s, u"첫 줄"_s, u"둘째 줄"_s}, 4000));
    EXPECT_FALSE(Settings::contains(SyncOffsets::settingsKey(file)));
}

TEST_F(NowPlayingFollowerTest, ALineAndItsTranslationAtOneStartTimeAreOneLine)
{
    const QUrl file = makeAudioFile(u"pair.mp3"_s);
    alsongKnows(file, alsongBody("t", "a", "b", {"[00:01.00]원문", "[00:01.00]번역", "[00:03.00]다음"}));
    player_->setState(PlaybackState::Paused);
    player_->setPosition(1.5);
    player_->setTrack(trackInfo(u"pair"_s, file));
    start();
    // The translation goes with its line (under it, in the window), never in a label of its own.
    EXPECT_TRUE(waitForShown({u" "_s, u"원문"_s, u"다음"_s}));
}

// The reading setting switched on and off while the lines are followed: the next line has its
// reading, then none.
TEST_F(NowPlayingFollowerTest, TheReadingSettingTakesEffectAtTheNextLine)
{
    const QUrl file = makeAudioFile(u"reading.mp3"_s);
    alsongKnows(file,
                alsongBody("t", "a", "b", {"[00:01.00]달빛", "[00:03.00]같이", "[00:05.00]걸어요", "[00:07.00]끝"}));
    player_->setState(PlaybackState::Paused);
    player_->setPosition(1.5);
    player_->setTrack(trackInfo(u"reading"_s, file));
    start();
    ASSERT_TRUE(waitForShown({u" "_s, u"달빛"_s, u"같이"_s}));
    EXPECT_EQ(recorder_.line().reading, QString()) << "off unless set";

    const struct {
        bool on;
        double position;
        QString line;
    } cases[] = {{true, 3.5, u"같이"_s}, {false, 5.5, u"걸어요"_s}, {true, 7.5, u"끝"_s}};
    for (const auto& c : cases) {
        Settings::setValue(u"showRomanization"_s, c.on);
        player_->setPosition(c.position);
        ASSERT_TRUE(waitUntil([&] { return recorder_.line().text == c.line; })) << c.line.toStdString();
        EXPECT_EQ(recorder_.line().reading.isEmpty(), !c.on) << c.line.toStdString();
    }
    Settings::remove(u"showRomanization"_s);
}

TEST_F(NowPlayingFollowerTest, ANewTrackWhileFollowingLoadsAtOnceAndStartsTheSearchPanel)
{
    const QUrl first = makeAudioFile(u"first.mp3"_s);
    const QUrl second = makeAudioFile(u"second.mp3"_s);
    alsongKnows(first, alsongBody("하나", "가수", "앨범", {"[00:00.50]하나의 줄"}));
    alsongKnows(second, alsongBody("둘", "가수", "앨범", {"[00:00.50]둘의 줄"}));
    std::atomic<int> searches{0};
    player_->setState(PlaybackState::Paused);
    player_->setPosition(1);
    player_->setTrack(trackInfo(u"first"_s, first));
    start();
    follower_->setSearchPanel({[] { return true; }, [&searches] { ++searches; }});
    ASSERT_TRUE(waitForShown({u" "_s, u"하나의 줄"_s, u" "_s}));
    // The first track's record holds what the panel found for it (decoded covers among them).
    const std::weak_ptr<Song> firstSong = CurrentSong::instance().song();
    ASSERT_FALSE(firstSong.expired());

    const qsizetype before = shown().size();
    player_->setTrack(trackInfo(u"second"_s, second));
    EXPECT_TRUE(waitForSequence(
        {{u""_s, u""_s, loading}, {u"가수"_s, u"둘"_s, u"앨범"_s}, {u" "_s, u"둘의 줄"_s, u" "_s}}, before));
    EXPECT_EQ(CurrentSong::instance().song()->trackId(), u"second"_s);
    EXPECT_GE(searches.load(), 1);
    // Following the second track, nothing holds the first one's record any longer.
    EXPECT_TRUE(waitUntil([&firstSong] { return firstSong.expired(); }, 5000));
}

// The lookup of a track stops when another track starts: a service that hangs for the first one
// does not hold the second one's lines back until the lookup's deadline.
TEST_F(NowPlayingFollowerTest, ALookupIsGivenUpWhenTheTrackChanges)
{
    const QUrl first = makeAudioFile(u"hanging.mp3"_s);
    const QUrl second = makeAudioFile(u"beside.mp3"_s);
    {
        QFile lrc(second.toLocalFile().chopped(4) + u".lrc"_s);
        ASSERT_TRUE(lrc.open(QIODevice::WriteOnly));
        lrc.write(u"[00:00.50]둘의 줄\n"_s.toUtf8());
    }
    FakeHttpAnswer hang;
    hang.delayMs = 60000;
    setAlsongFault(hang);
    player_->setState(PlaybackState::Paused);
    player_->setPosition(1);
    player_->setTrack(trackInfo(u"first"_s, first));
    start();
    ASSERT_TRUE(waitForShown({u""_s, u""_s, loading}));
    runEventsFor(500);
    player_->setTrack(trackInfo(u"second"_s, second));
    // Well before the 25-s deadline of the first lookup.
    EXPECT_TRUE(waitForShown({u" "_s, u"둘의 줄"_s, u" "_s}, 10000));
    EXPECT_EQ(CurrentSong::instance().song()->trackId(), u"second"_s);
}

TEST_F(NowPlayingFollowerTest, ATrackNeitherServiceKnowsShowsNotFoundThenItsAlbum)
{
    const QUrl file = makeAudioFile(u"unknown.mp3"_s);
    player_->setTrack(trackInfo(u"u"_s, file));
    start();
    ASSERT_TRUE(waitForSequence(
        {{u""_s, u""_s, loading}, {u"가수 u"_s, u"노래 u"_s, notFound}, {u"가수 u"_s, u"노래 u"_s, u"앨범 u"_s}}));

    // Gom was asked for the same file, by its own fingerprint.
    const QList<FakeHttpRequest> asked = gom_.requests();
    ASSERT_FALSE(asked.isEmpty());
    EXPECT_EQ(asked.first().path, "/cgi-bin/lyrics.cgi");
    EXPECT_TRUE(asked.first().query.contains("file_key=" + Fingerprint::md5OfFile(file, 102400)->toLatin1()));

    // Nothing changes until the track does.
    const qsizetype before = shown().size();
    runEventsFor(3500);
    EXPECT_EQ(shown().size(), before);
}

// Alsong is preferred to the open database but answers later: the database's title card and
// lines show first, and Alsong's lines take their place in the labels when they come, whether it
// answers while the title card shows or once the lines are sung. The title card is shown once, at
// the start of the track: a switch of source never brings it back in the middle of the song.
TEST_F(NowPlayingFollowerTest, APreferredServiceAnsweringLaterSwitchesTheLinesWithoutAnotherTitleCard)
{
    lrclib_.onRequest("GET", "/api/get", [](const FakeHttpRequest& request) {
        const QString query = QString::fromUtf8(QByteArray::fromPercentEncoding(request.query));
        FakeHttpAnswer answer;
        answer.contentType = "application/json";
        answer.body = u"{\"trackName\":\"%1\",\"artistName\":\"%2\",\"albumName\":\"DB 앨범\","
                      u"\"syncedLyrics\":\"[00:01.00]db 1\\n[00:02.50]db 2\\n[00:04.00]db 3\"}"_s
                          .arg(query.section(u"track_name="_s, 1).section(u'&', 0, 0),
                               query.section(u"artist_name="_s, 1).section(u'&', 0, 0))
                          .toUtf8();
        return answer;
    });
    const ShownTexts databaseCard{u"가수 p"_s, u"노래 p"_s, u"DB 앨범"_s};
    const ShownTexts databaseLines{u"db 1"_s, u"db 2"_s, u"db 3"_s};
    const ShownTexts alsongCard{u"알송 가수"_s, u"알송 제목"_s, u"알송 앨범"_s};
    const ShownTexts alsongLines{u"첫 줄"_s, u"둘째 줄"_s, u"셋째 줄"_s};
    const struct {
        const char* what;
        // Alsong answers once these have been shown.
        QList<ShownTexts> until;
    } cases[] = {
        {"while the title card shows", {databaseCard}},
        {"once the lines are sung", {databaseCard, databaseLines}},
    };
    int track = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::promise<void> gate;
        std::shared_future<void> open = gate.get_future().share();
        FakeHttpAnswer answer;
        answer.contentType = "application/soap+xml";
        answer.body = alsongBody("알송 제목", "알송 가수", "알송 앨범", threeLines);
        alsong_.server.onRequest("POST", "/alsongwebservice/service1.asmx", [open, answer](const FakeHttpRequest&) {
            open.wait_for(std::chrono::seconds(20));
            return answer;
        });
        const QUrl file = makeAudioFile(u"preferred%1.mp3"_s.arg(++track));
        player_->setState(PlaybackState::Paused);
        player_->setPosition(2.6);
        FakeTrackInfo info = trackInfo(u"p"_s, file);
        info.id = u"p%1"_s.arg(track);
        const qsizetype from = shown().size();
        player_->setTrack(info);
        if (!follower_)
            start();
        EXPECT_TRUE(waitForSequence(c.until, from));
        gate.set_value();
        EXPECT_TRUE(waitForShown(alsongLines));
        runEventsFor(300);
        const QList<ShownTexts> record = shown().mid(from);
        EXPECT_EQ(record.count(databaseCard), 1);
        EXPECT_FALSE(record.contains(alsongCard));
        EXPECT_EQ(record.last(), alsongLines);
        // After the card, nothing but lines.
        for (qsizetype i = record.indexOf(databaseCard) + 1; i < record.size(); ++i)
            EXPECT_TRUE(record.at(i) == databaseLines || record.at(i) == alsongLines) << i;
    }
}

// A player that does not answer one look (busy, or slow while it starts) has not ended the
// track: whether that look comes while the title card shows or while the lines are sung, the
// follower goes on following the track, and a seek after it moves the lines.
TEST_F(NowPlayingFollowerTest, ALookThePlayerDoesNotAnswerLeavesTheTrackFollowed)
{
    const ShownTexts card{u"가수"_s, u"제목"_s, u"앨범"_s};
    const ShownTexts lines{u"첫 줄"_s, u"둘째 줄"_s, u"셋째 줄"_s};
    const struct {
        const char* what;
        ShownTexts when;
    } cases[] = {
        {"while the title card shows", card},
        {"while the lines are sung", lines},
    };
    int track = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const QUrl file = makeAudioFile(u"unanswered%1.mp3"_s.arg(++track));
        alsongKnows(file, alsongBody("제목", "가수", "앨범", threeLines));
        player_->setState(PlaybackState::Paused);
        player_->setPosition(2.6);
        const qsizetype from = shown().size();
        player_->setTrack(trackInfo(u"u%1"_s.arg(track), file));
        if (!follower_)
            start();
        ASSERT_TRUE(waitForSequence({c.when}, from));
        player_->failLooks(1);
        // The player tells of a change (its position, unchanged), which wakes the follower.
        player_->setPosition(2.6);
        EXPECT_TRUE(waitForShown(lines, 10000));
        player_->setPosition(4.5);
        EXPECT_TRUE(waitForShown({u"둘째 줄"_s, u"셋째 줄"_s, u" "_s}, 10000));
    }
}

// Lines timed by hand for a track no source knows: followed at once from the album card, and
// replaced by the next ones given; another track's lines are dropped.
TEST_F(NowPlayingFollowerTest, OwnLinesOfTheTrackAreFollowedAtOnceUntilTheTrackChanges)
{
    const QUrl file = makeAudioFile(u"unknown.mp3"_s);
    player_->setState(PlaybackState::Paused);
    player_->setPosition(1.5);
    player_->setTrack(trackInfo(u"u"_s, file));
    start();
    ASSERT_TRUE(waitForSequence(
        {{u""_s, u""_s, loading}, {u"가수 u"_s, u"노래 u"_s, notFound}, {u"가수 u"_s, u"노래 u"_s, u"앨범 u"_s}}));

    follower_->showOwnLines(u"other"_s, TimedLyrics::record({1.0f}, {u"남의 줄"_s}));
    runEventsFor(500);
    EXPECT_EQ(now(), (ShownTexts{u"가수 u"_s, u"노래 u"_s, u"앨범 u"_s}));

    follower_->showOwnLines(u"u"_s, TimedLyrics::record({1.0f, 2.0f}, {u"하나"_s, u"둘"_s}));
    EXPECT_TRUE(waitUntil([&] {
        return now() == ShownTexts{u" "_s, u"하나"_s, u"둘"_s};
    })) << ::testing::PrintToString(now());
    follower_->showOwnLines(u"u"_s, TimedLyrics::record({1.0f, 2.0f}, {u"고친 하나"_s, u"둘"_s}));
    EXPECT_TRUE(waitUntil([&] {
        return now() == ShownTexts{u" "_s, u"고친 하나"_s, u"둘"_s};
    })) << ::testing::PrintToString(now());

    // The next track is looked up as any other.
    player_->setTrack(trackInfo(u"v"_s, makeAudioFile(u"other.mp3"_s)));
    EXPECT_TRUE(waitUntil(
        [&] {
            return now() == ShownTexts{u"가수 v"_s, u"노래 v"_s, notFound};
        },
        20000))
        << ::testing::PrintToString(now());
}

TEST_F(NowPlayingFollowerTest, GomAnswersWhenAlsongDoesNot)
{
    const QUrl file = makeAudioFile(u"gom.mp3"_s);
    FakeHttpAnswer answer;
    answer.body = "<lyrics_reply result=\"0\"><body>\r\n\t\t<sync start=\"1000\">one</sync>\r\n\t\t<sync "
                  "start=\"2500\">two</sync>\r\n\t</body></lyrics_reply>";
    gom_.on("GET", "/cgi-bin/lyrics.cgi", answer);
    player_->setState(PlaybackState::Paused);
    player_->setPosition(2.6);
    player_->setTrack(trackInfo(u"g"_s, file));
    start();
    // Gom's answer has no tags of its own: the title card shows the song's.
    EXPECT_TRUE(waitForSequence({{u"가수 g"_s, u"노래 g"_s, u"앨범 g"_s}, {u"one"_s, u"two"_s, u" "_s}}));
}

TEST_F(NowPlayingFollowerTest, TheSameTrackAfterAStopOrAQuitShowsItsLinesAgain)
{
    const QUrl file = makeAudioFile(u"again.mp3"_s);
    alsongKnows(file, alsongBody("다시", "가수", "앨범", {"[00:00.50]다시 줄"}));
    player_->setState(PlaybackState::Paused);
    player_->setPosition(1);
    player_->setTrack(trackInfo(u"again"_s, file));
    start();
    const ShownTexts lines{u" "_s, u"다시 줄"_s, u" "_s};
    ASSERT_TRUE(waitForShown(lines));

    player_->setState(PlaybackState::Stopped);
    player_->setTrack(std::nullopt);
    ASSERT_TRUE(waitForShown({u""_s, u""_s, stopped}));
    player_->setTrack(trackInfo(u"again"_s, file));
    player_->setState(PlaybackState::Paused);
    EXPECT_TRUE(waitForShown(lines));

    // A player that keeps its track when it stops is stopped all the same.
    player_->setState(PlaybackState::Stopped);
    ASSERT_TRUE(waitForShown({u""_s, u""_s, stopped}));
    player_->setState(PlaybackState::Paused);
    EXPECT_TRUE(waitForShown(lines));

    // The player quits while the loop follows, and comes back with the same track.
    player_->setRunning(false);
    ASSERT_TRUE(waitForShown({u""_s, u""_s, absent}));
    player_->setRunning(true);
    EXPECT_TRUE(waitForShown(lines));
}

TEST_F(NowPlayingFollowerTest, FaultsOfAlsongEndInGomAndTheNotFoundText)
{
    FakeHttpAnswer hangUp;
    hangUp.hangUp = true;
    FakeHttpAnswer cutShort;
    cutShort.resetMidBody = true;
    cutShort.body = QByteArray(4096, 'x');
    FakeHttpAnswer serverError;
    serverError.status = 500;
    serverError.body = "<html>error</html>";
    FakeHttpAnswer noLyricField;
    noLyricField.body =
        "<strStatusID>1</strStatusID><strTitle>t</strTitle><strArtist>a</strArtist><strAlbum>b</strAlbum>";
    FakeHttpAnswer notUtf8;
    notUtf8.body = "<strStatusID>1</strStatusID><strTitle>\xff\xfe</strTitle><strArtist>a</strArtist><strAlbum>b</"
                   "strAlbum><strLyric>[00:01.00]x</strLyric>";
    const FakeHttpAnswer faults[] = {hangUp, cutShort, serverError, noLyricField, notUtf8};

    start();
    int row = 0;
    for (const FakeHttpAnswer& fault : faults) {
        setAlsongFault(fault);
        const QString id = u"fault"_s + QString::number(row++);
        const qsizetype before = shown().size();
        player_->setTrack(trackInfo(id, makeAudioFile(id + u".mp3"_s)));
        EXPECT_TRUE(waitForSequence({{u""_s, u""_s, loading}, {u"가수 "_s + id, u"노래 "_s + id, notFound}}, before))
            << "fault " << row;
    }
}

TEST_F(NowPlayingFollowerTest, ATrackWithoutAFileIsNotAskedFor)
{
    player_->setTrack(trackInfo(u"stream"_s, std::nullopt));
    start();
    ASSERT_TRUE(waitForShown({u"가수 stream"_s, u"노래 stream"_s, notFound}));
    EXPECT_TRUE(alsong_.server.requests().isEmpty());
    EXPECT_TRUE(gom_.requests().isEmpty());
}

TEST_F(NowPlayingFollowerTest, LyricsWithoutATimedLineLeaveTheTitleCard)
{
    const QUrl file = makeAudioFile(u"empty.mp3"_s);
    alsongKnows(file, alsongBody("빈", "가수", "앨범", {}));
    player_->setTrack(trackInfo(u"empty"_s, file));
    start();
    ASSERT_TRUE(waitForShown({u"가수"_s, u"빈"_s, u"앨범"_s}));
    runEventsFor(2500);
    EXPECT_EQ(now(), (ShownTexts{u"가수"_s, u"빈"_s, u"앨범"_s}));
}

TEST_F(NowPlayingFollowerTest, StoppingWhileTheLoopWaitsEndsItPromptly)
{
    player_->setRunning(false);
    start();
    ASSERT_TRUE(waitForShown({u""_s, u""_s, absent}));
    follower_->stop();
    EXPECT_TRUE(follower_->waitUntilStopped(2000));
}

// Following a player over MPRIS on the test's bus: the fake player's signals are all the
// follower hears between the reads of its own.
class NowPlayingFollowerMprisTest : public NowPlayingFollowerTest {
protected:
    void SetUp() override
    {
        NowPlayingFollowerTest::SetUp();
        static int serial = 0;
        const QString name = u"yolvifollowp%1n%2"_s.arg(QCoreApplication::applicationPid()).arg(++serial);
        mprisPlayer_ = std::make_unique<FakeMprisPlayer>(name);
        Player::setShared(std::make_shared<MprisPlayer>(name));
    }
    void TearDown() override
    {
        NowPlayingFollowerTest::TearDown();
        mprisPlayer_.reset();
    }

    // A track of a local file whose lyrics Alsong knows, with lines long apart.
    void playTrack(double position, const QString& status)
    {
        const QUrl file = makeAudioFile(u"mpris.mp3"_s);
        alsongKnows(file, alsongBody("제목", "가수", "앨범", spreadLines));
        FakeMprisTrack track;
        track.url = file.toString();
        track.title = u"노래"_s;
        mprisPlayer_->setTrack(track);
        mprisPlayer_->setPositionSeconds(position);
        mprisPlayer_->setPlaybackStatus(status);
    }

    static inline const QList<QByteArray> spreadLines = {"[00:01.00]첫 줄", "[00:02.50]둘째 줄", "[00:04.00]셋째 줄",
                                                         "[01:00.00]넷째 줄", "[01:30.00]다섯째 줄"};
    static inline const ShownTexts atThird{u"둘째 줄"_s, u"셋째 줄"_s, u"넷째 줄"_s};
    static inline const ShownTexts atFourth{u"셋째 줄"_s, u"넷째 줄"_s, u"다섯째 줄"_s};

    std::unique_ptr<FakeMprisPlayer> mprisPlayer_;
};

TEST_F(NowPlayingFollowerMprisTest, PositionJumpsAreFollowedWithAndWithoutSeeked)
{
    // A player that announces its seeks, and one that never sends Seeked: its jumps, forwards
    // and backwards, are found by the follower's own reads while it plays.
    for (const bool sendsSeeked : {true, false}) {
        CurrentSong::instance().setSong(std::make_shared<Song>());
        mprisPlayer_->setSendsSeeked(sendsSeeked);
        playTrack(30, u"Playing"_s);
        start();
        ASSERT_TRUE(waitForShown(atThird)) << "Seeked " << sendsSeeked;
        mprisPlayer_->setPositionSeconds(61);
        EXPECT_TRUE(waitForShown(atFourth)) << "forwards, Seeked " << sendsSeeked;
        mprisPlayer_->setPositionSeconds(20);
        EXPECT_TRUE(waitForShown(atThird)) << "backwards, Seeked " << sendsSeeked;
        // Back to the start: the lines come again, one after the other.
        const qsizetype before = shown().size();
        mprisPlayer_->setPositionSeconds(0.2);
        EXPECT_TRUE(waitForSequence({{u"첫 줄"_s, u"둘째 줄"_s, u"셋째 줄"_s}, atThird}, before))
            << "from the start, Seeked " << sendsSeeked;
        stopFollowing();
    }
}

TEST_F(NowPlayingFollowerMprisTest, APausedOrStoppedPlayerRestsAndItsSignalsWakeTheFollower)
{
    static_assert(NowPlayingFollower::pausedCheckInterval
                  > NowPlayingFollower::checkInterval + std::chrono::seconds(2));
    playTrack(30, u"Paused"_s);
    start();
    ASSERT_TRUE(waitForShown(atThird));
    // Paused, nothing is due: no call reaches the player until the rare check.
    runEventsFor(300);
    const int calls = mprisPlayer_->calls();
    runEventsFor(int(NowPlayingFollower::checkInterval.count()) + 1500);
    EXPECT_EQ(mprisPlayer_->calls(), calls);
    EXPECT_EQ(now(), atThird);

    // A seek while paused, then playing on: each is told by a signal and shown.
    mprisPlayer_->setPositionSeconds(61);
    EXPECT_TRUE(waitForShown(atFourth));
    mprisPlayer_->setPositionSeconds(2.3);
    mprisPlayer_->setPlaybackStatus(u"Playing"_s);
    EXPECT_TRUE(waitForShown({u"첫 줄"_s, u"둘째 줄"_s, u"셋째 줄"_s}));

    // The player leaving the bus and coming back.
    mprisPlayer_->vanish();
    EXPECT_TRUE(waitForShown({u""_s, u""_s, absent}));
    mprisPlayer_->setPositionSeconds(30);
    mprisPlayer_->appear();
    EXPECT_TRUE(waitForShown(atThird));

    // Stopped: the prompt, looked at once more, and then no calls while nothing happens.
    mprisPlayer_->setPlaybackStatus(u"Stopped"_s);
    EXPECT_TRUE(waitForShown({u""_s, u""_s, stopped}));
    runEventsFor(int(NowPlayingFollower::promptPause.count()) + 700);
    const int stoppedCalls = mprisPlayer_->calls();
    runEventsFor(int(NowPlayingFollower::checkInterval.count()) + 1500);
    EXPECT_EQ(mprisPlayer_->calls(), stoppedCalls);
}

TEST(NowPlayingFollowerLines, ThreeLinesForEveryPositionStayInsideTheList)
{
    const struct {
        float position;
        QStringList expected;
    } cases[] = {
        {0, {u" "_s, u" "_s, u"A"_s}},
        {5, {u" "_s, u"A"_s, u"B1"_s}},
        // A line and its translation share a start time: both, from the top.
        {9.5f, {u"B1"_s, u"B2"_s, u"C"_s}},
        {12, {u"B2"_s, u"C"_s, u" "_s}},
        // At and past the sentinel the display stays as after the last line.
        {6039.99f, {u"B2"_s, u"C"_s, u" "_s}},
        {1e9f, {u"B2"_s, u"C"_s, u" "_s}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(shownAt(padded, paddedLines, c.position), c.expected) << "at " << c.position;
}

TEST(NowPlayingFollowerLines, ListsOfAnyShapeNeverReadOutsideTheLines)
{
    const struct {
        QList<float> sync;
        QStringList lines;
    } cases[] = {
        {{}, {}},
        {{1}, {u"only"_s}},
        {{1, 2}, {u"a"_s}}, // fewer lines than times
        {{3, 4, 5, 6, 7}, {}}, // times without lines
        {{-1, -1, 6039.99f, 6039.99f}, {u" "_s, u" "_s, u" "_s, u" "_s}},
    };
    for (const auto& c : cases) {
        for (const float position : {-5.0f, 0.0f, 1.0f, 4.5f, 100.0f, 7000.0f}) {
            const QStringList shown = shownAt(c.sync, c.lines, position);
            EXPECT_EQ(shown.size(), 3);
        }
    }
    EXPECT_EQ(NowPlayingFollower::lineAt({u"x"_s}, -1), QString());
    EXPECT_EQ(NowPlayingFollower::lineAt({u"x"_s}, 1), QString());
}

TEST_F(NowPlayingFollowerTest, ReportsEachNewTrackOnceFromItsWorker)
{
    const QUrl file = makeAudioFile(u"once.mp3"_s);
    alsongKnows(file, alsongBody("한 번", "가수", "앨범", {"[00:00.50]한 줄"}));
    player_->setState(PlaybackState::Paused);
    player_->setPosition(1);
    player_->setTrack(trackInfo(u"once"_s, file));
    start();
    ASSERT_TRUE(waitForShown({u" "_s, u"한 줄"_s, u" "_s}));
    runEventsFor(3500);
    const QList<std::shared_ptr<Song>> songs = recorder_.songs();
    ASSERT_EQ(songs.size(), 1);
    EXPECT_EQ(songs.first(), CurrentSong::instance().song());
    EXPECT_EQ(songs.first()->trackId(), u"once"_s);
    EXPECT_FALSE(recorder_.calledOnMainThread());
}

// Without the network (not yet known, then known to be down) the lines of an LRC file beside
// the track show at once and no service is asked; a track that only a service knows waits, shows
// the offline notice once the network is known to be down, and is looked up when it answers.
TEST_F(NowPlayingFollowerTest, WithoutTheNetworkLocalLinesShowAndTheServicesWaitForIt)
{
    const QUrl local = makeAudioFile(u"local.mp3"_s);
    QFile lrc(files_.filePath(u"local.lrc"_s));
    ASSERT_TRUE(lrc.open(QIODevice::WriteOnly));
    lrc.write("[00:01.00]로컬 첫 줄\n[00:02.50]로컬 둘째 줄\n[00:04.00]로컬 셋째 줄\n");
    lrc.close();
    const QUrl remote = makeAudioFile(u"remote.mp3"_s);
    alsongKnows(remote, alsongBody("제목", "가수", "앨범", threeLines));
    player_->setState(PlaybackState::Paused);
    player_->setPosition(2.6);
    player_->setTrack(trackInfo(u"local"_s, local));

    follower_ = std::make_unique<NowPlayingFollower>(recorder_);
    follower_->setNetwork(NowPlayingFollower::Network::Unknown);
    follower_->start();
    const ShownTexts localLines{u"로컬 첫 줄"_s, u"로컬 둘째 줄"_s, u"로컬 셋째 줄"_s};
    ASSERT_TRUE(waitForShown(localLines));
    follower_->setNetwork(NowPlayingFollower::Network::Offline);
    runEventsFor(300);
    EXPECT_EQ(now(), localLines) << "the offline notice never hides the lines";

    player_->setTrack(trackInfo(u"remote"_s, remote));
    const ShownTexts notice{u""_s, NowPlayingFollower::offlineText(), NowPlayingFollower::retryText()};
    ASSERT_TRUE(waitForShown(notice));
    EXPECT_TRUE(alsong_.server.requests().isEmpty()) << "a service was asked without the network";
    EXPECT_TRUE(recorder_.panelButton());

    // The network answers: the waiting track is looked up at once, and its lines show.
    follower_->setNetwork(NowPlayingFollower::Network::Online);
    EXPECT_TRUE(waitForSequence(
        {notice, {u""_s, u""_s, loading}, {u"가수"_s, u"제목"_s, u"앨범"_s}, {u"첫 줄"_s, u"둘째 줄"_s, u"셋째 줄"_s}},
        0, 5000));
    EXPECT_FALSE(alsong_.server.requests().isEmpty());
}

// While the network is not yet known, a track without local lines keeps the loading text
// rather than a notice that may be wrong.
TEST_F(NowPlayingFollowerTest, WhileTheNetworkIsUnknownATrackWithoutLocalLinesKeepsLoading)
{
    const QUrl remote = makeAudioFile(u"unknown.mp3"_s);
    alsongKnows(remote, alsongBody("제목", "가수", "앨범", threeLines));
    player_->setState(PlaybackState::Paused);
    player_->setPosition(2.6);
    player_->setTrack(trackInfo(u"unknown"_s, remote));
    follower_ = std::make_unique<NowPlayingFollower>(recorder_);
    follower_->setNetwork(NowPlayingFollower::Network::Unknown);
    follower_->start();
    ASSERT_TRUE(waitForShown({u""_s, u""_s, loading}));
    runEventsFor(500);
    EXPECT_EQ(now(), (ShownTexts{u""_s, u""_s, loading}));
    EXPECT_TRUE(alsong_.server.requests().isEmpty());
    follower_->setNetwork(NowPlayingFollower::Network::Online);
    EXPECT_TRUE(waitForShown({u"첫 줄"_s, u"둘째 줄"_s, u"셋째 줄"_s}, 5000));
}

namespace {

// A source that answers a record named after itself, or nothing, and counts its calls. A source
// of the network runs on a worker of the lookup, hence the lock.
SyncedLyricsLookup::Source countingSource(const QString& name, bool answers, std::shared_ptr<QStringList> asked,
                                          bool local = false)
{
    static std::mutex askedMutex;
    return {name,
            [=](const std::shared_ptr<Song>&) -> std::optional<Candidate> {
                {
                    std::lock_guard lock(askedMutex);
                    asked->append(name);
                }
                if (!answers)
                    return std::nullopt;
                Candidate result;
                result.name = name;
                return result;
            },
            local};
}

} // namespace

// The local sources are asked one after the other and the first answer wins; the network's are
// asked at once (SyncedLyricsLookupParallel), and the first of them in order with an answer wins.
TEST(SyncedLyricsLookup, AsksTheSourcesInOrderAndTheFirstAnswerWins)
{
    const struct {
        QList<bool> answers;
        QStringList asked;
        std::optional<QString> found;
    } cases[] = {
        {{true, true}, {u"s0"_s}, u"s0"_s},
        {{false, true, true}, {u"s0"_s, u"s1"_s}, u"s1"_s},
        {{false, false}, {u"s0"_s, u"s1"_s}, std::nullopt},
        {{}, {}, std::nullopt},
    };
    for (const auto& c : cases) {
        const auto asked = std::make_shared<QStringList>();
        QList<SyncedLyricsLookup::Source> sources;
        for (qsizetype i = 0; i < c.answers.size(); ++i)
            sources.append(countingSource(u"s%1"_s.arg(i), c.answers.at(i), asked, true));
        const std::optional<Candidate> result = SyncedLyricsLookup(sources).find(std::make_shared<Song>());
        EXPECT_EQ(*asked, c.asked);
        ASSERT_EQ(result.has_value(), c.found.has_value());
        if (result) {
            EXPECT_EQ(result->name, c.found);
            EXPECT_EQ(result->source, c.found);
        }
        // The same sources of the network: every one asked, the first in order with an answer wins.
        asked->clear();
        for (SyncedLyricsLookup::Source& source : sources)
            source.local = false;
        const std::optional<Candidate> remote = SyncedLyricsLookup(sources).find(std::make_shared<Song>());
        QStringList every;
        for (qsizetype i = 0; i < c.answers.size(); ++i)
            every.append(u"s%1"_s.arg(i));
        std::sort(asked->begin(), asked->end());
        EXPECT_EQ(*asked, every);
        ASSERT_EQ(remote.has_value(), c.found.has_value());
        if (remote) {
            EXPECT_EQ(remote->source, c.found);
        }
    }

    // By default: the local sources, Alsong, Gom, then the open database.
    QStringList names;
    const SyncedLyricsLookup lookup;
    for (const SyncedLyricsLookup::Source& source : lookup.sources())
        names.append(source.name);
    EXPECT_EQ(names,
              (QStringList{u"LRC file"_s, u"lyrics tag"_s, u"SYLT frame"_s, u"player"_s, u"Alsong"_s, u"Gom"_s,
                           u"LRCLIB"_s}));
}

// Without the network only what the machine holds is asked: the LRC file, the lyrics tag, the
// SYLT frame and the player's own lyrics. With it, every local source before any other.
TEST(SyncedLyricsLookup, LocalOnlyAsksTheFileAndTheTagAlone)
{
    QStringList local;
    const SyncedLyricsLookup defaults;
    for (const SyncedLyricsLookup::Source& source : defaults.sources()) {
        if (source.local)
            local.append(source.name);
    }
    EXPECT_EQ(local, (QStringList{u"LRC file"_s, u"lyrics tag"_s, u"SYLT frame"_s, u"player"_s}));

    const auto asked = std::make_shared<QStringList>();
    QList<SyncedLyricsLookup::Source> sources{countingSource(u"file"_s, false, asked),
                                              countingSource(u"service"_s, true, asked),
                                              countingSource(u"tag"_s, false, asked)};
    sources[0].local = true;
    sources[2].local = true;
    const SyncedLyricsLookup lookup(sources);
    EXPECT_FALSE(lookup.find(std::make_shared<Song>(), SyncedLyricsLookup::Reach::LocalOnly));
    EXPECT_EQ(*asked, (QStringList{u"file"_s, u"tag"_s}));
    asked->clear();
    EXPECT_TRUE(lookup.find(std::make_shared<Song>()));
    EXPECT_EQ(*asked, (QStringList{u"file"_s, u"tag"_s, u"service"_s}));
}

TEST(SyncedLyricsLookup, AsksNoFurtherSourceOnceTheWorkIsCancelled)
{
    const auto asked = std::make_shared<QStringList>();
    // Local sources, asked on the caller's thread one after the other.
    QList<SyncedLyricsLookup::Source> sources{countingSource(u"s0"_s, false, asked, true),
                                              countingSource(u"s1"_s, true, asked, true)};
    sources.first().find = [asked](const std::shared_ptr<Song>&) -> std::optional<Candidate> {
        asked->append(u"s0"_s);
        WorkQueue::setCurrentThreadCancelled(true);
        return std::nullopt;
    };
    std::optional<Candidate> result;
    std::thread worker([&] { result = SyncedLyricsLookup(sources).find(std::make_shared<Song>()); });
    worker.join();
    EXPECT_FALSE(result);
    EXPECT_EQ(*asked, QStringList{u"s0"_s});

    // Cancelled while a source of the network is still asking: the lookup gives up on it.
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    std::atomic<bool> slowAsked = false;
    const QList<SyncedLyricsLookup::Source> remote{{u"slow"_s, [&slowAsked, released](const std::shared_ptr<Song>&) {
                                                        slowAsked = true;
                                                        released.wait_for(std::chrono::seconds(20));
                                                        Candidate late;
                                                        late.name = u"slow"_s;
                                                        return std::optional<Candidate>(late);
                                                    }}};
    std::thread waiting([&] {
        const WorkQueue::CancelWhen cancelled([&slowAsked] { return slowAsked.load(); });
        result = SyncedLyricsLookup(remote).find(std::make_shared<Song>());
    });
    waiting.join();
    EXPECT_FALSE(result);
    release.set_value();
}
