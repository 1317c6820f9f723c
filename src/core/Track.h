#pragma once

#include <QByteArray>
#include <QImage>
#include <QString>
#include <QUrl>
#include <memory>
#include <optional>

// A picture as the player gives it: already an image, or raw bytes still to be decoded.
struct ArtworkData {
    std::optional<QImage> image;
    std::optional<QByteArray> data;
};

// A reference to a track of the player. The reference returned by the application's
// currentTrack is live: every call asks about whatever the player has current at that moment.
// Every read answers none when there is no track, the player has gone or the player errs;
// every write answers false in those cases. Nothing throws.
class Track {
public:
    virtual ~Track() = default;

    virtual std::optional<QString> persistentID() = 0;
    virtual std::optional<QString> name() = 0;
    virtual std::optional<QString> album() = 0;
    virtual std::optional<QString> artist() = 0;
    virtual std::optional<QString> albumArtist() = 0;
    virtual std::optional<QString> lyrics() = 0;
    virtual bool setLyrics(const QString& lyrics) = 0;

    // The artworks list: its count (none on error), the picture of one element, and a write
    // of one element, where the element at index == count adds a new artwork after the others.
    // A picture to write is an image, or the JPEG/PNG bytes it came as (stored as they are, so
    // no quality is lost), or both.
    virtual std::optional<int> artworkCount() = 0;
    virtual std::optional<ArtworkData> artworkData(int index) = 0;
    virtual bool setArtworkData(int index, const ArtworkData& artwork) = 0;

    // Resolves the reference into the concrete track behind it (none when there is none).
    virtual std::shared_ptr<Track> get() = 0;
    // The audio file; none for a track without a file or on error.
    virtual std::optional<QUrl> location() = 0;
    // The track's length in seconds; none when the player does not say.
    virtual std::optional<double> duration() { return std::nullopt; }
    // The lyrics the player itself gives for the track (MPRIS xesam:asText); none when it gives
    // none.
    virtual std::optional<QString> playerLyrics() { return std::nullopt; }
};
