#pragma once

// An in-process player for exact control of the sync loop: the test sets whether it runs, its
// state, its current track and its position, and the loop reads them through the program's
// player interface.

#include <QElapsedTimer>
#include <QString>
#include <QUrl>
#include <atomic>
#include <memory>
#include <mutex>
#include <optional>

#include "core/Player.h"

struct FakeTrackInfo {
    QString id;
    QString name, artist, album;
    std::optional<QUrl> location;
};

class FakePlayer : public Player, public std::enable_shared_from_this<FakePlayer> {
public:
    void setRunning(bool running)
    {
        std::lock_guard lock(mutex_);
        running_ = running;
    }
    void setState(PlaybackState state)
    {
        std::lock_guard lock(mutex_);
        position_ = positionLocked();
        clock_.restart();
        state_ = state;
    }
    void setTrack(std::optional<FakeTrackInfo> track)
    {
        std::lock_guard lock(mutex_);
        track_ = std::move(track);
    }
    // The position moves on with a clock while the state is playing.
    void setPosition(double seconds)
    {
        std::lock_guard lock(mutex_);
        position_ = seconds;
        clock_.restart();
    }
    int positionReads() const { return positionReads_; }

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
    QList<Playlist> playlists() override { return {}; }
    bool launch() override { return false; }

    std::optional<FakeTrackInfo> track()
    {
        std::lock_guard lock(mutex_);
        if (!running_)
            return std::nullopt;
        return track_;
    }

private:
    double positionLocked() const
    {
        const bool moving = state_ == PlaybackState::Playing && running_;
        return position_ + (moving && clock_.isValid() ? double(clock_.nsecsElapsed()) / 1e9 : 0.0);
    }

    std::mutex mutex_;
    bool running_ = true;
    PlaybackState state_ = PlaybackState::Playing;
    std::optional<FakeTrackInfo> track_;
    double position_ = 0;
    QElapsedTimer clock_;
    std::atomic<int> positionReads_ { 0 };
};

// The live current-track reference: every call asks about whatever the player has now.
class FakeCurrentTrack : public Track {
public:
    explicit FakeCurrentTrack(std::shared_ptr<FakePlayer> player)
        : player_(std::move(player))
    {
    }
    std::optional<QString> persistentID() override { return field(&FakeTrackInfo::id); }
    std::optional<QString> name() override { return field(&FakeTrackInfo::name); }
    std::optional<QString> album() override { return field(&FakeTrackInfo::album); }
    std::optional<QString> artist() override { return field(&FakeTrackInfo::artist); }
    std::optional<QString> albumArtist() override { return field(&FakeTrackInfo::artist); }
    std::optional<QString> lyrics() override { return std::nullopt; }
    bool setLyrics(const QString&) override { return false; }
    std::optional<int> artworkCount() override { return 0; }
    std::optional<ArtworkData> artworkData(int) override { return std::nullopt; }
    bool setArtworkData(int, const ArtworkData&) override { return false; }
    std::shared_ptr<Track> get() override { return player_->track() ? std::make_shared<FakeCurrentTrack>(player_) : nullptr; }
    std::optional<QUrl> location() override
    {
        const std::optional<FakeTrackInfo> track = player_->track();
        return track ? track->location : std::nullopt;
    }

private:
    std::optional<QString> field(QString FakeTrackInfo::*member)
    {
        const std::optional<FakeTrackInfo> track = player_->track();
        if (!track)
            return std::nullopt;
        return (*track).*member;
    }
    std::shared_ptr<FakePlayer> player_;
};

inline std::shared_ptr<Track> FakePlayer::currentTrack()
{
    return std::make_shared<FakeCurrentTrack>(shared_from_this());
}
