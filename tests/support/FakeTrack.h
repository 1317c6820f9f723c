#pragma once

// The one fake player track of the tests: its answers come from a state the test sets (shared,
// fixed, or whatever a fake player has current), with switches that make single operations
// fail as a player error would, and a record of the writes it received.

#include <QColor>
#include <QImage>
#include <QSet>
#include <QStringList>
#include <functional>
#include <memory>

#include "core/Player.h"
#include "core/Track.h"

// A square picture of one colour, as the tests give artworks.
inline QImage filled(int size, QColor colour)
{
    QImage image(size, size, QImage::Format_RGB32);
    image.fill(colour);
    return image;
}

struct FakeTrackState {
    std::optional<QString> persistentID = QStringLiteral("track-1");
    std::optional<QString> name = QStringLiteral("Title");
    std::optional<QString> album = QStringLiteral("Album");
    std::optional<QString> artist = QStringLiteral("Artist");
    std::optional<QString> albumArtist = QStringLiteral("Album Artist");
    std::optional<QString> lyrics;
    QList<ArtworkData> artworks;
    std::optional<QUrl> location;
    std::optional<double> duration;
    // What the player gives as the track's lyrics (xesam:asText).
    std::optional<QString> playerLyrics;
    // Operation names ("artworkCount", "setLyrics", ...) that answer as a failing player.
    QSet<QString> failing;
    QStringList writes;
};

class FakeTrack : public Track {
public:
    // Shares the state: a test changes what the player has current through it.
    explicit FakeTrack(std::shared_ptr<FakeTrackState> shared = std::make_shared<FakeTrackState>())
        : state(std::move(shared))
    {
    }
    // A live reference to a player's current track: every call asks `current` for the state of
    // the track current at that moment (null: there is none, and every call answers none).
    explicit FakeTrack(std::function<std::shared_ptr<FakeTrackState>()> current)
        : current_(std::move(current))
    {
    }
    // Fixed tags, and a file when given: no album artist, lyrics or artwork; every write refused.
    static std::shared_ptr<FakeTrack> fixed(const QString& persistentID, const QString& name, const QString& album,
                                            const QString& artist, std::optional<QUrl> file = std::nullopt)
    {
        auto fixedState = std::make_shared<FakeTrackState>();
        fixedState->persistentID = persistentID;
        fixedState->name = name;
        fixedState->album = album;
        fixedState->artist = artist;
        fixedState->albumArtist = std::nullopt;
        fixedState->location = std::move(file);
        fixedState->failing = {QStringLiteral("setLyrics"), QStringLiteral("setArtworkData")};
        return std::make_shared<FakeTrack>(fixedState);
    }

    std::optional<QString> persistentID() override { return read("persistentID", &FakeTrackState::persistentID); }
    std::optional<QString> name() override { return read("name", &FakeTrackState::name); }
    std::optional<QString> album() override { return read("album", &FakeTrackState::album); }
    std::optional<QString> artist() override { return read("artist", &FakeTrackState::artist); }
    std::optional<QString> albumArtist() override { return read("albumArtist", &FakeTrackState::albumArtist); }
    std::optional<QString> lyrics() override { return read("lyrics", &FakeTrackState::lyrics); }
    bool setLyrics(const QString& lyrics) override
    {
        const std::shared_ptr<FakeTrackState> now = currentState();
        if (!now || fails(*now, "setLyrics"))
            return false;
        now->writes.append(QStringLiteral("lyrics:") + lyrics);
        now->lyrics = lyrics;
        return true;
    }
    std::optional<int> artworkCount() override
    {
        const std::shared_ptr<FakeTrackState> now = currentState();
        if (!now || fails(*now, "artworkCount"))
            return std::nullopt;
        return int(now->artworks.size());
    }
    std::optional<ArtworkData> artworkData(int index) override
    {
        const std::shared_ptr<FakeTrackState> now = currentState();
        if (!now || fails(*now, "artworkData") || index < 0 || index >= now->artworks.size())
            return std::nullopt;
        return now->artworks[index];
    }
    bool setArtworkData(int index, const ArtworkData& artwork) override
    {
        const std::shared_ptr<FakeTrackState> now = currentState();
        if (!now || fails(*now, "setArtworkData") || index < 0 || index > now->artworks.size())
            return false;
        now->writes.append(QStringLiteral("artwork:%1").arg(index));
        if (index == now->artworks.size())
            now->artworks.append(artwork);
        else
            now->artworks[index] = artwork;
        return true;
    }
    // The track behind the reference: a copy of the state as it is now.
    std::shared_ptr<Track> get() override
    {
        const std::shared_ptr<FakeTrackState> now = currentState();
        if (!now || fails(*now, "get") || !now->persistentID)
            return nullptr;
        return std::make_shared<FakeTrack>(std::make_shared<FakeTrackState>(*now));
    }
    std::optional<QUrl> location() override { return read("location", &FakeTrackState::location); }
    std::optional<double> duration() override { return read("duration", &FakeTrackState::duration); }
    std::optional<QString> playerLyrics() override { return read("playerLyrics", &FakeTrackState::playerLyrics); }

    // The shared state; null for a live reference.
    std::shared_ptr<FakeTrackState> state;

private:
    std::shared_ptr<FakeTrackState> currentState() const { return current_ ? current_() : state; }
    static bool fails(const FakeTrackState& now, const char* operation)
    {
        return now.failing.contains(QLatin1String(operation));
    }
    template <typename T> std::optional<T> read(const char* operation, std::optional<T> FakeTrackState::*field) const
    {
        const std::shared_ptr<FakeTrackState> now = currentState();
        return !now || fails(*now, operation) ? std::nullopt : (*now).*field;
    }

    std::function<std::shared_ptr<FakeTrackState>()> current_;
};

// A player whose current track is a FakeTrack over the given state.
class FakeApplication : public Player {
public:
    explicit FakeApplication(std::shared_ptr<FakeTrackState> shared)
        : state(std::move(shared))
    {
    }
    bool isRunning() override { return true; }
    std::shared_ptr<Track> currentTrack() override { return std::make_shared<FakeTrack>(state); }
    PlaybackState playerState() override { return PlaybackState::Playing; }
    double playerPosition() override { return 0; }
    bool launch() override { return false; }

    std::shared_ptr<FakeTrackState> state;
};
