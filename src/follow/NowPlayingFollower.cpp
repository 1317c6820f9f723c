#include "follow/NowPlayingFollower.h"

#include <algorithm>
#include <cmath>
#include <iterator>

#include "core/SongTiming.h"
#include "core/SyncOffsets.h"
#include "core/TimedLyrics.h"
#include "core/Song.h"
#include "core/CurrentSong.h"
#include "platform/Settings.h"

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

QString NowPlayingFollower::playerAbsentText()
{
    return tr("음악 플레이어를 실행하여 주십시오");
}
QString NowPlayingFollower::playerStoppedText()
{
    return tr("음악 플레이어에서 음악을 재생하여 주십시오");
}
QString NowPlayingFollower::loadingText()
{
    return tr("불러오는 중...");
}
QString NowPlayingFollower::notFoundText()
{
    return tr("싱크 가사를 찾을 수 없습니다.");
}
QString NowPlayingFollower::offlineText()
{
    return tr("인터넷이 연결되어 있지 않습니다");
}
QString NowPlayingFollower::retryText()
{
    return tr("잠시 후 다시 연결을 시도합니다");
}
QString NowPlayingFollower::instrumentalText()
{
    return tr("가사가 없는 연주곡입니다.");
}

namespace {

// Never wake again sooner than this after a look: a position that comes out a hair before a
// line's start would otherwise be looked at in a tight loop.
constexpr auto shortestSleep = 1ms;

// The start times in ascending order, to be searched by nextStart. A start that is not a number
// is left out: it is never after any position.
QList<float> ascendingStarts(const QList<float>& sync)
{
    QList<float> starts;
    starts.reserve(sync.size());
    std::copy_if(sync.begin(), sync.end(), std::back_inserter(starts), [](float start) { return !std::isnan(start); });
    std::sort(starts.begin(), starts.end());
    return starts;
}

// The smallest start time after t, which is when the display can next change. The times of a
// service's list need not ascend (lines without a time read as zero), hence the sorted copy.
std::optional<float> nextStart(const QList<float>& ascending, float t)
{
    const auto next = std::upper_bound(ascending.begin(), ascending.end(), t);
    if (next == ascending.end())
        return std::nullopt;
    return *next;
}

} // namespace

NowPlayingFollower::NowPlayingFollower(NowPlayingListener& listener, SyncedLyricsLookup lookup)
    : listener_(listener)
    , lookup_(std::move(lookup))
{
}

NowPlayingFollower::~NowPlayingFollower()
{
    stop();
    waitUntilStopped(-1);
    if (watched_)
        watched_->watch({});
}

void NowPlayingFollower::setSearchPanel(SearchPanelHook hook)
{
    std::lock_guard lock(hookMutex_);
    searchPanel_ = std::move(hook);
}

void NowPlayingFollower::startSearchOfPanel()
{
    SearchPanelHook hook;
    {
        std::lock_guard lock(hookMutex_);
        hook = searchPanel_;
    }
    if (hook.loaded && hook.search && hook.loaded())
        hook.search();
}

void NowPlayingFollower::setNetwork(Network network)
{
    std::lock_guard lock(control_->mutex);
    control_->network = network;
    control_->wake.notify_all();
}

NowPlayingFollower::Network NowPlayingFollower::network() const
{
    std::lock_guard lock(control_->mutex);
    return control_->network;
}

void NowPlayingFollower::stop()
{
    std::lock_guard lock(control_->mutex);
    control_->stop = true;
    control_->wake.notify_all();
}

bool NowPlayingFollower::waitUntilStopped(int timeoutMs)
{
    std::unique_lock lock(control_->mutex);
    const auto ended = [this] { return !control_->alive; };
    if (timeoutMs < 0) {
        control_->wake.wait(lock, ended);
        return true;
    }
    return control_->wake.wait_for(lock, std::chrono::milliseconds(timeoutMs), ended);
}

bool NowPlayingFollower::stopRequested() const
{
    std::lock_guard lock(control_->mutex);
    return control_->stop || WorkQueue::isCancelled();
}

void NowPlayingFollower::wakeLoop(LoopControl& control)
{
    std::lock_guard lock(control.mutex);
    ++control.changes;
    control.wake.notify_all();
}

void NowPlayingFollower::showOwnLines(const std::optional<QString>& trackId, const Candidate& record)
{
    {
        std::lock_guard lock(control_->mutex);
        control_->ownLines.emplace(trackId, std::make_shared<const Candidate>(record));
    }
    wakeLoop(*control_);
}

std::shared_ptr<const Candidate> NowPlayingFollower::takeOwnLines(const std::optional<QString>& trackId)
{
    std::lock_guard lock(control_->mutex);
    if (!control_->ownLines)
        return nullptr;
    auto [forTrack, record] = std::move(*control_->ownLines);
    control_->ownLines.reset();
    return forTrack == trackId ? record : nullptr;
}

void NowPlayingFollower::dropOwnLines()
{
    std::lock_guard lock(control_->mutex);
    control_->ownLines.reset();
}

bool NowPlayingFollower::ownLinesWaiting() const
{
    std::lock_guard lock(control_->mutex);
    return control_->ownLines.has_value();
}

quint64 NowPlayingFollower::changesTold() const
{
    std::lock_guard lock(control_->mutex);
    return control_->changes;
}

bool NowPlayingFollower::sleepUntil(Clock::time_point when, std::optional<quint64> seen)
{
    std::unique_lock lock(control_->mutex);
    const auto woken = [&] { return control_->stop || (seen && control_->changes != *seen); };
    if (when == Clock::time_point::max())
        control_->wake.wait(lock, woken);
    else
        control_->wake.wait_until(lock, when, woken);
    return !control_->stop && !WorkQueue::isCancelled();
}

bool NowPlayingFollower::waitForChange(quint64 seen, Clock::duration fallback)
{
    return sleepUntil(watching_ ? Clock::time_point::max() : Clock::now() + fallback, seen);
}

bool NowPlayingFollower::holdWhileCurrent(const std::shared_ptr<Player>& player, const std::optional<QString>& trackId,
                                          Clock::duration duration)
{
    const Clock::time_point until = Clock::now() + duration;
    quint64 seen = changesTold();
    while (sleepUntil(until, seen)) {
        if (Clock::now() >= until)
            return true;
        // Woken early: the hold ends when the track has.
        seen = changesTold();
        const Playhead look = player->playhead();
        // A player on the bus that did not answer this look (busy, or slow while it starts) has
        // not ended the track: the hold runs its time.
        if (!look.answered)
            continue;
        if (look.persistentID != trackId || look.state == PlaybackState::Stopped)
            return false;
    }
    return false;
}

void NowPlayingFollower::waitAtPrompt(Shown prompt, quint64 seen, bool answered)
{
    const bool lookAgain = !watching_ || !answered || lastPrompt_ != prompt;
    lastPrompt_ = prompt;
    sleepUntil(lookAgain ? Clock::now() + promptPause : Clock::time_point::max(), seen);
}

void NowPlayingFollower::watchPlayer(const std::shared_ptr<Player>& player)
{
    if (player == watched_)
        return;
    if (watched_)
        watched_->watch({});
    watched_ = player;
    watching_ = player && player->watch([control = control_] { wakeLoop(*control); });
}

void NowPlayingFollower::start()
{
    {
        std::lock_guard lock(control_->mutex);
        if (control_->alive || control_->stop)
            return;
        control_->alive = true;
    }
    queue_.enqueue([this, control = control_] {
        while (!stopRequested())
            cycle();
        std::lock_guard lock(control->mutex);
        control->alive = false;
        control->wake.notify_all();
    });
}

void NowPlayingFollower::cycle()
{
    const std::shared_ptr<Player> player = Player::shared();
    watchPlayer(player);
    // Counted before the player is read, so that a change told during the reads ends the wait.
    const quint64 seen = changesTold();
    if (!player || !player->isRunning()) {
        forgetHeldTrack_ = true;
        listener_.show({}, {}, playerAbsentText(), Shown::PlayerAbsent);
        dropOwnLines();
        waitAtPrompt(Shown::PlayerAbsent, seen, true);
        return;
    }
    const Playhead look = player->readPlayhead();
    if (look.state == PlaybackState::Stopped) {
        forgetHeldTrack_ = true;
        listener_.show({}, {}, playerStoppedText(), Shown::PlayerStopped);
        dropOwnLines();
        waitAtPrompt(Shown::PlayerStopped, seen, look.answered);
        return;
    }
    lastPrompt_.reset();

    // The record held so far is let go before a new track is followed: it holds the candidates
    // the panel found for it (each with its decoded cover) and would stay for the whole new track.
    if (std::shared_ptr<Song> held = CurrentSong::instance().song()) {
        // The track of the read just made; the song record below is made from the same read.
        const std::optional<QString> current = look.persistentID;
        if (!forgetHeldTrack_ && held->trackId() == current) {
            if (const std::shared_ptr<const Candidate> own = takeOwnLines(current)) {
                follow(held, *own, false);
                return;
            }
            waitForChange(seen, promptPause);
            return;
        }
    }

    const std::shared_ptr<Song> song = Song::fromCurrentTrack();
    CurrentSong::instance().setSong(song);
    if (!song) {
        // The player plays, but nothing that is a track (no track id, or metadata of the wrong
        // types): the lines of the track before are not left up.
        forgetHeldTrack_ = true;
        listener_.show({}, {}, playerStoppedText(), Shown::PlayerStopped);
        dropOwnLines();
        waitForChange(seen, promptPause);
        return;
    }
    forgetHeldTrack_ = false;
    takeOffsetOf(song);
    listener_.songChanged(song);

    listener_.nowProcessing(true);
    listener_.showSubButton(true);
    listener_.show({}, {}, loadingText(), Shown::Loading);
    startSearchOfPanel();

    std::optional<Candidate> result;
    std::shared_ptr<SyncedLyricsLookup::Pending> pending;
    // A service still asking when the loop ends is stopped and waited for: the program may be
    // about to exit. On a track change it is only stopped, so that the next track is not held up.
    struct StopAtTheEnd {
        NowPlayingFollower* follower;
        std::shared_ptr<SyncedLyricsLookup::Pending>& pending;
        ~StopAtTheEnd()
        {
            if (pending && follower->stopRequested())
                pending->stop();
        }
    } stopAtTheEnd{this, pending};
    bool changed = false;
    {
        // A lookup (its requests and its parses) for a track that no longer plays is given up.
        WorkQueue::CancelWhen trackChanged([&changed, player, song, lastLook = Clock::now()]() mutable {
            if (changed)
                return true;
            if (Clock::now() - lastLook < trackChangeLook)
                return false;
            lastLook = Clock::now();
            changed = player->currentTrack()->persistentID() != song->trackId();
            return changed;
        });
        // Without the network the local sources answer at once; a track that has none waits for
        // the network and is then looked up in full.
        const bool online = network() == Network::Online;
        // The first lines to arrive are shown; the follow takes better ones as they come.
        pending =
            lookup_.start(song, online ? SyncedLyricsLookup::Reach::Everything : SyncedLyricsLookup::Reach::LocalOnly);
        result = pending->first();
        if (!result && !online) {
            if (!waitForNetwork(song))
                return;
            listener_.nowProcessing(true);
            listener_.show({}, {}, loadingText(), Shown::Loading);
            pending = lookup_.start(song);
            result = pending->first();
        }
    }
    listener_.nowProcessing(false);
    if (changed)
        return;
    if (!result || result->instrumental.value_or(false)) {
        const QString artist = song->artist().value_or(QString());
        const QString name = song->name().value_or(QString());
        listener_.show(artist, name, result ? instrumentalText() : notFoundText(), Shown::NotFound);
        // A new track meanwhile is taken at once, without the album of this one.
        if (!holdWhileCurrent(player, song->trackId(), promptPause))
            return;
        listener_.show(artist, name, song->album().value_or(QString()), Shown::Album);
        return;
    }
    follow(song, *result, true, pending.get());
}

bool NowPlayingFollower::waitForNetwork(const std::shared_ptr<Song>& song)
{
    const std::shared_ptr<Player> player = Player::shared();
    const std::optional<QString> trackId = song->trackId();
    bool noticeShown = false;
    while (!stopRequested()) {
        const Network state = network();
        if (state == Network::Online)
            return true;
        if (state == Network::Offline && !noticeShown) {
            listener_.nowProcessing(false);
            listener_.show({}, offlineText(), retryText(), Shown::Offline);
            noticeShown = true;
        }
        const Playhead look = player ? player->playhead() : Playhead{};
        if (!player || look.persistentID != trackId || look.state == PlaybackState::Stopped)
            return false;
        // Until the network changes, and at least as often as the held track is looked at.
        std::unique_lock lock(control_->mutex);
        control_->wake.wait_for(lock, promptPause, [&] {
            return control_->stop || control_->network != state || control_->ownLines.has_value();
        });
        // Lines timed by hand meanwhile are followed by the next cycle.
        if (control_->ownLines)
            return false;
    }
    return false;
}

double NowPlayingFollower::playPosition(const Playhead& look) const
{
    return look.position + offsetMs() / 1000.0;
}

void NowPlayingFollower::takeOffsetOf(const std::shared_ptr<Song>& song)
{
    const std::optional<QUrl> file = song->location();
    const int remembered = file ? SyncOffsets::offsetMs(*file) : 0;
    std::lock_guard lock(offsetMutex_);
    offsetFile_ = file;
    offsetMs_ = remembered;
    offsetNotice_ = false;
}

bool NowPlayingFollower::takeOffsetNotice()
{
    std::lock_guard lock(offsetMutex_);
    return std::exchange(offsetNotice_, false);
}

int NowPlayingFollower::offsetMs() const
{
    std::lock_guard lock(offsetMutex_);
    return offsetMs_;
}

int NowPlayingFollower::setOffsetMs(int milliseconds)
{
    std::lock_guard lock(offsetMutex_);
    return storeOffset(milliseconds);
}

int NowPlayingFollower::shiftOffsetMs(int deltaMs)
{
    std::lock_guard lock(offsetMutex_);
    return storeOffset(qint64(offsetMs_) + deltaMs);
}

int NowPlayingFollower::storeOffset(qint64 milliseconds)
{
    offsetMs_ = int(std::clamp<qint64>(milliseconds, -SyncOffsets::limitMs, SyncOffsets::limitMs));
    // A track without a file (a stream) keeps its offset only while it plays.
    if (offsetFile_)
        SyncOffsets::setOffsetMs(*offsetFile_, offsetMs_);
    offsetNotice_ = true;
    wakeLoop(*control_);
    return offsetMs_;
}

bool NowPlayingFollower::rejectShownLyrics()
{
    std::shared_ptr<Song> song;
    std::optional<Candidate> lines;
    {
        std::lock_guard lock(shownMutex_);
        song = shownSong_;
        lines = shownLines_;
    }
    if (!song || !lines || !SyncedLyricsLookup::reject(*song, *lines))
        return false;
    {
        std::lock_guard lock(shownMutex_);
        if (shownSong_ == song)
            rejected_ = true;
    }
    wakeLoop(*control_);
    return true;
}

void NowPlayingFollower::setShown(const std::shared_ptr<Song>& song, const std::optional<Candidate>& lines)
{
    std::lock_guard lock(shownMutex_);
    shownSong_ = lines ? song : nullptr;
    shownLines_ = lines;
    rejected_ = false;
}

bool NowPlayingFollower::takeRejection()
{
    std::lock_guard lock(shownMutex_);
    return std::exchange(rejected_, false);
}

void NowPlayingFollower::follow(const std::shared_ptr<Song>& song, const Candidate& result, bool titleCard,
                                SyncedLyricsLookup::Pending* pending)
{
    const std::shared_ptr<Player> player = Player::shared();
    const std::optional<QString> trackId = song->trackId();
    // The lookup's lines may be marked wrong; lines timed by hand are the listener's own.
    setShown(song, pending ? std::optional<Candidate>(result) : std::nullopt);
    // Whatever way the follow ends, the lines are no longer shown.
    struct Unshow {
        NowPlayingFollower* follower;
        ~Unshow() { follower->setShown(nullptr, std::nullopt); }
    } unshow{this};
    // Rejected lines: the track is looked up again as if new, which passes over them.
    const auto rejected = [this] {
        if (!takeRejection())
            return false;
        forgetHeldTrack_ = true;
        return true;
    };
    // Lines of a preferred source that arrive later wake the loop, which takes them.
    if (pending)
        pending->setArrivalHook([control = control_] { wakeLoop(*control); });
    if (titleCard) {
        listener_.show(result.artist.value_or(QString()), result.name.value_or(QString()),
                       result.album.value_or(QString()), Shown::TitleCard);
    }

    QList<float> sync;
    QList<float> starts;
    QStringList lines;
    QList<QList<LyricWord>> words;
    QStringList translations;
    Romanizer::Language language = Romanizer::languageOfRecord(result);
    // Each line's reading, made when the line is first sung.
    QList<std::optional<std::optional<QString>>> readings;
    bool anyText = false;
    // The lines followed: the lookup's, then any timed by hand meanwhile.
    const auto take = [&](const Candidate& record) {
        sync = record.sync.value_or(QList<float>());
        starts = ascendingStarts(sync);
        lines = record.lyricsArray.value_or(QStringList());
        words = record.words.value_or(QList<QList<LyricWord>>());
        translations = record.translations.value_or(QStringList());
        language = Romanizer::languageOfRecord(record);
        readings = QList<std::optional<std::optional<QString>>>(lines.size());
        // Lyrics whose every line is blank leave the title card up rather than three empty labels.
        anyText =
            std::any_of(lines.begin(), lines.end(), [](const QString& line) { return !line.trimmed().isEmpty(); });
    };
    take(result);
    const auto readingOf = [&](int entry) -> QString {
        if (entry < 0 || entry >= lines.size() || !readingsWantedNow())
            return QString();
        if (!readings.at(entry))
            readings[entry] = romanizer_.romanize(lines.at(entry), language);
        return readings.at(entry)->value_or(QString());
    };
    // A dictionary or transliterator the lines need loads while the title card shows.
    for (int entry = 0; entry < lines.size(); ++entry) {
        if (!lines.at(entry).trimmed().isEmpty()) {
            readingOf(entry);
            break;
        }
    }
    if ((titleCard && !holdWhileCurrent(player, trackId, titleCardPause)) || rejected())
        return;
    const auto currentLine = [&](int entry, double position, Clock::time_point at, double rate) {
        NowPlayingListener::CurrentLine line;
        line.text = lineAt(lines, entry);
        if (entry >= 0 && entry < sync.size()) {
            line.start = sync.at(entry);
            if (entry + 1 < sync.size() && sync.at(entry + 1) < TimedLyrics::sentinelTime())
                line.next = sync.at(entry + 1);
        }
        line.words = entry >= 0 && entry < words.size() ? words.at(entry) : QList<LyricWord>();
        line.translation = entry >= 0 && entry < translations.size() ? translations.at(entry) : QString();
        line.reading = readingOf(entry);
        line.position = position;
        line.at = at;
        line.rate = rate;
        return line;
    };
    std::optional<NowPlayingListener::CurrentLine> told;
    std::optional<int> previous;
    std::optional<float> previousPosition;
    // While noticing, the bottom label shows the offset just chosen instead of the line after.
    bool noticing = false;
    Clock::time_point noticeUntil{};
    // When the player was last read afresh rather than looked at through its view, and when it
    // is read next: checkInterval after that while playing, pausedCheckInterval while paused.
    Clock::time_point lastRead = Clock::now();
    Clock::time_point checkDue = lastRead + checkInterval;

    while (!stopRequested()) {
        const quint64 seen = changesTold();
        const bool check = Clock::now() >= checkDue;
        // A look answers from what the player's signals told; a check reads the player.
        const Playhead look = check ? player->checkPlayhead() : player->playhead();
        // A player on the bus that did not answer: the next cycle reads it again, and shows the
        // prompt when it still does not answer or follows the track afresh when it does, rather
        // than take the track as held and leave the labels as they are.
        if (!look.answered) {
            forgetHeldTrack_ = true;
            return;
        }
        // A player that stops keeps its track more often than not: the prompt says it stopped
        // instead of the lines staying where they were.
        if (look.persistentID != trackId || look.state == PlaybackState::Stopped || rejected())
            return;
        // Taken after the look, so that a wake-up reckoned from its position is never early.
        const Clock::time_point readAt = Clock::now();
        const bool playing = look.state == PlaybackState::Playing && look.rate > 0;
        if (check)
            lastRead = readAt;
        checkDue = lastRead + (playing ? checkInterval : pausedCheckInterval);
        const float position = float(playPosition(look));
        // Lines timed by hand replace those followed, and show at once.
        bool newLines = false;
        if (ownLinesWaiting()) {
            if (const std::shared_ptr<const Candidate> own = takeOwnLines(trackId)) {
                take(*own);
                setShown(nullptr, std::nullopt);
                pending = nullptr;
                newLines = true;
            }
        }
        // Lines of a source the lookup prefers, arrived meanwhile, take the place of these.
        if (pending) {
            if (std::optional<Candidate> better = pending->better()) {
                take(*better);
                setShown(song, *better);
                newLines = true;
            }
        }
        const bool newNotice = takeOffsetNotice();
        if (newNotice) {
            noticing = true;
            noticeUntil = readAt + offsetNoticePause;
        }
        const bool noticeEnded = noticing && readAt >= noticeUntil;
        if (noticeEnded)
            noticing = false;
        if (anyText) {
            const int index = displayIndex(sync, position);
            // The clock the line is sung by, told again when it no longer says where the play is.
            const double rate = playing && (!previousPosition || position != *previousPosition) ? look.rate : 0;
            std::optional<NowPlayingListener::CurrentLine> changedLine;
            if (index != previous || !told || told->rate != rate || newLines
                || std::abs(told->positionAt(readAt) - double(position)) > clockTolerance) {
                told = currentLine(index + 1, double(position), readAt, rate);
                changedLine = told;
            }
            if (index != previous || newNotice || noticeEnded || newLines) {
                if (noticing)
                    listener_.showLines(changedLine, lineAt(lines, index), lineAt(lines, index + 1),
                                        SyncOffsets::label(offsetMs()), Shown::Offset);
                else
                    listener_.showLines(changedLine, lineAt(lines, index), lineAt(lines, index + 1),
                                        lineAt(lines, index + 2), Shown::Lines);
            } else if (changedLine) {
                listener_.showCurrentLine(*changedLine);
            }
            previous = index;
        }

        // Nothing wakes the loop before the next thing due but the player's signals: the next
        // check and, while it plays, the next line's start; a player that tells nothing is
        // looked at every check interval whatever it does.
        Clock::time_point wake = watching_ ? checkDue : std::min(checkDue, readAt + checkInterval);
        // A position that stands still while playing (a stalled player) waits for the check.
        const bool moving = playing && (!previousPosition || position != *previousPosition);
        if (const std::optional<float> next = nextStart(starts, position); next && moving && anyText) {
            const double seconds = (double(*next) - double(position)) / look.rate;
            const auto due =
                readAt + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
            wake = std::min(wake, std::max(due, readAt + shortestSleep));
        }
        if (noticing)
            wake = std::min(wake, noticeUntil);
        previousPosition = position;
        if (!sleepUntil(wake, seen))
            return;
    }
}

int NowPlayingFollower::displayIndex(const QList<float>& sync, float position)
{
    int index = SongTiming::findSyncIndex(sync, position);
    // With the two sentinels at the end, n - 4 is the last place the display reaches before
    // them (the line before the last, the last line and the first sentinel).
    if (sync.size() >= 4)
        index = std::min(index, int(sync.size()) - 4);
    return index;
}

QString NowPlayingFollower::lineAt(const QStringList& lines, int k)
{
    return k >= 0 && k < lines.size() ? lines.at(k) : QString();
}

bool NowPlayingFollower::readingsWanted()
{
    return Settings::value(u"showRomanization"_s, false).toBool();
}

bool NowPlayingFollower::readingsWantedNow()
{
    const quint64 generation = Settings::generation();
    if (!readingsSetting_ || readingsSetting_->first != generation)
        readingsSetting_.emplace(generation, readingsWanted());
    return readingsSetting_->second;
}
