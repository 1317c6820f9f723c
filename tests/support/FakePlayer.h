#pragma once

// An in-process player for exact control of the sync loop: the test sets whether it runs, its
// state, its current track and its position, and the loop reads them through the program's
// player interface. Like an MPRIS player it tells its watcher of every change at once.

#include <QElapsedTimer>
#include <QString>
#include <QUrl>
#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>

#include "core/Player.h"
#include "support/FakeTrack.h"

struct FakeTrackInfo {
    QString id;
    QString name, artist, album;
    std::optional<QUrl> location;
};

class FakePlayer
    : public Player
    , public std::enable_shared_from_this<FakePlayer> {
public:
    void setRunning(bool running)
    {
        {
            std::lock_guard lock(mutex_);
            running_ = running;
        }
        tell();
    }
    void setState(PlaybackState state)
    {
        {
            std::lock_guard lock(mutex_);
            position_ = positionLocked();
            clock_.restart();
            state_ = state;
        }
        tell();
    }
    // A track's tags (its artist also as the album artist) and file; none: no track. The
    // track's state is made anew, never changed, so the reader on another thread sees it whole.
    void setTrack(std::optional<FakeTrackInfo> track)
    {
        std::shared_ptr<FakeTrackState> made;
        if (track) {
            made = std::make_shared<FakeTrackState>();
            made->persistentID = track->id;
            made->name = track->name;
            made->artist = track->artist;
            made->album = track->album;
            made->albumArtist = track->artist;
            made->location = track->location;
            made->failing = {QStringLiteral("setLyrics"), QStringLiteral("setArtworkData")};
        }
        {
            std::lock_guard lock(mutex_);
            track_ = std::move(made);
        }
        tell();
    }
    // The position moves on with a clock while the state is playing.
    bool setPosition(double seconds) override
    {
        {
            std::lock_guard lock(mutex_);
            position_ = seconds;
            clock_.restart();
        }
        tell();
        return true;
    }
    int positionReads() const { return positionReads_; }
    // The next n looks at the player (playhead, readPlayhead) get what a player on the bus that
    // does not answer gives (slow to start, or busy): no state, no track.
    void failLooks(int n) { failingLooks_ = n; }
    Playhead playhead() override { return takeFailingLook() ? unanswered() : Player::playhead(); }
    Playhead readPlayhead() override { return takeFailingLook() ? unanswered() : Player::playhead(); }

    bool isRunning() override
    {
        std::lock_guard lock(mutex_);
        return running_;
    }
    std::shared_ptr<Track> currentTrack() override;
    PlaybackState playerState() override
    {
        std::lock_guard lock(mutex_);
        return state_;
    }
    double playerPosition() override
    {
        ++positionReads_;
        std::lock_guard lock(mutex_);
        return running_ ? positionLocked() : 0.0;
    }
    bool launch() override { return false; }
    bool watch(std::function<void()> wake) override
    {
        std::lock_guard lock(mutex_);
        wake_ = std::move(wake);
        return true;
    }

    // The state of the current track; null when there is none or the player does not run.
    std::shared_ptr<FakeTrackState> trackState()
    {
        std::lock_guard lock(mutex_);
        return running_ ? track_ : nullptr;
    }

private:
    bool takeFailingLook()
    {
        int left = failingLooks_.load();
        while (left > 0 && !failingLooks_.compare_exchange_weak(left, left - 1)) {}
        return left > 0;
    }
    static Playhead unanswered()
    {
        Playhead look;
        look.running = true;
        look.answered = false;
        return look;
    }

    void tell()
    {
        std::function<void()> wake;
        {
            std::lock_guard lock(mutex_);
            wake = wake_;
        }
        if (wake)
            wake();
    }

    double positionLocked() const
    {
        const bool moving = state_ == PlaybackState::Playing && running_;
        return position_ + (moving && clock_.isValid() ? double(clock_.nsecsElapsed()) / 1e9 : 0.0);
    }

    std::mutex mutex_;
    bool running_ = true;
    PlaybackState state_ = PlaybackState::Playing;
    std::shared_ptr<FakeTrackState> track_;
    double position_ = 0;
    QElapsedTimer clock_;
    std::atomic<int> positionReads_{0};
    std::atomic<int> failingLooks_{0};
    std::function<void()> wake_;
};

inline std::shared_ptr<Track> FakePlayer::currentTrack()
{
    return std::make_shared<FakeTrack>([player = shared_from_this()] { return player->trackState(); });
}
