/*
 * Gives tests a track and a player that answer from one FakeTrackState held by shared pointer, so
 * a test that keeps the pointer can change the answers between calls. The track's operations look
 * up their own name in the state's failing set before they answer; a write that is accepted is
 * logged and then stored, so later reads see it. FakeApplication puts a new FakeTrack over the
 * same state at each currentTrack() call, while get() copies the state and so gives a track that
 * later changes do not reach.
 */
#pragma once

// An in-process player track whose answers a test sets, with switches that make single
// operations fail as a player error would, and a record of the writes it received.

#include <QColor>
#include <QImage>
#include <QSet>
#include <QStringList>
#include <memory>

#include "core/Player.h"
#include "core/Track.h"

// A square picture of one colour, as the tests give artworks.
inline QImage filled(int size, QColor colour)
{
    // A new QImage has uninitialised pixels, so the fill is what makes the picture definite. The
    // format keeps no transparency, so the alpha of the colour is lost.
    QImage image(size, size, QImage::Format_RGB32);
    image.fill(colour);
    return image;
}

// The defaults describe a tagged track without lyrics, artworks or a location. An empty optional
// reads the same to a caller as a failing operation: both give nullopt.
struct FakeTrackState {
    std::optional<QString> persistentID = QStringLiteral("track-1");
    std::optional<QString> name = QStringLiteral("Title");
    std::optional<QString> album = QStringLiteral("Album");
    std::optional<QString> artist = QStringLiteral("Artist");
    std::optional<QString> albumArtist = QStringLiteral("Album Artist");
    std::optional<QString> lyrics;
    QList<ArtworkData> artworks;
    std::optional<QUrl> location;
    // Operation names ("artworkCount", "setLyrics", ...) that answer as a failing player.
    QSet<QString> failing;
    // Accepted writes in call order, as "lyrics:<text>" or "artwork:<index>". A refused write
    // leaves no entry, so an empty list shows that nothing was changed.
    QStringList writes;
};

class FakeTrack : public Track {
public:
    // Shares the state: a test changes what the player has current through it.
    explicit FakeTrack(std::shared_ptr<FakeTrackState> shared = std::make_shared<FakeTrackState>())
        : state(std::move(shared))
    {
    }

    std::optional<QString> persistentID() override { return read("persistentID", state->persistentID); }
    std::optional<QString> name() override { return read("name", state->name); }
    std::optional<QString> album() override { return read("album", state->album); }
    std::optional<QString> artist() override { return read("artist", state->artist); }
    std::optional<QString> albumArtist() override { return read("albumArtist", state->albumArtist); }
    std::optional<QString> lyrics() override { return read("lyrics", state->lyrics); }
    bool setLyrics(const QString& lyrics) override
    {
        if (fails("setLyrics"))
            return false;
        state->writes.append(QStringLiteral("lyrics:") + lyrics);
        state->lyrics = lyrics;
        return true;
    }
    std::optional<int> artworkCount() override
    {
        // The explicit std::optional<int> lets read() deduce its type. A track without artworks
        // answers 0, not nullopt.
        return read("artworkCount", std::optional<int>(int(state->artworks.size())));
    }
    std::optional<ArtworkData> artworkData(int index) override
    {
        if (fails("artworkData") || index < 0 || index >= state->artworks.size())
            return std::nullopt;
        return state->artworks[index];
    }
    bool setArtworkData(int index, const ArtworkData& artwork) override
    {
        // An index equal to the size is allowed and appends: with two artworks, 0 and 1 replace, 2
        // adds a third and 3 is refused.
        if (fails("setArtworkData") || index < 0 || index > state->artworks.size())
            return false;
        state->writes.append(QStringLiteral("artwork:%1").arg(index));
        if (index == state->artworks.size())
            state->artworks.append(artwork);
        else
            state->artworks[index] = artwork;
        return true;
    }
    std::shared_ptr<Track> get() override
    {
        // Only the "get" switch and a missing ID stop the copy. With "persistentID" in the failing
        // set a track still comes back, and its own persistentID() then fails, because the set is
        // copied too.
        if (fails("get") || !state->persistentID)
            return nullptr;
        return std::make_shared<FakeTrack>(std::make_shared<FakeTrackState>(*state));
    }
    std::optional<QUrl> location() override { return read("location", state->location); }

    std::shared_ptr<FakeTrackState> state;

private:
    // The match is exact, so a misspelt name in the failing set makes nothing fail.
    bool fails(const char* operation) const { return state->failing.contains(QLatin1String(operation)); }
    template <typename T>
    std::optional<T> read(const char* operation, const std::optional<T>& value) const
    {
        return fails(operation) ? std::nullopt : value;
    }
};

// A player whose current track is a FakeTrack over the given state.
class FakeApplication : public Player {
public:
    explicit FakeApplication(std::shared_ptr<FakeTrackState> shared)
        : state(std::move(shared))
    {
    }
    bool isRunning() override { return true; }
    // Each call makes a new object, so two results are the same track by their state and not by
    // their pointers.
    std::shared_ptr<Track> currentTrack() override { return std::make_shared<FakeTrack>(state); }
    PlaybackState playerState() override { return PlaybackState::Playing; }
    double playerPosition() override { return 0; }
    QList<Playlist> playlists() override { return playlistList; }
    bool launch() override { return false; }

    std::shared_ptr<FakeTrackState> state;
    QList<Playlist> playlistList;
};
