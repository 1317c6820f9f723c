#pragma once

#include <QString>
#include <QVariantMap>
#include <functional>
#include <memory>
#include <optional>

#include "core/Track.h"

// A track of an MPRIS player. Its metadata comes from a source that is asked at every call:
// for the application's current track the source reads the player's Metadata afresh, so the
// reference follows the player; a track returned by get() is pinned to one snapshot.
// Lyrics and pictures are read from and written into the track's local file.
class MprisTrack : public Track {
public:
    struct Metadata {
        QString busName;
        QVariantMap values;
    };
    // Gives the current metadata, or none when the player is gone, errs or has no track.
    using Source = std::function<std::optional<Metadata>()>;

    explicit MprisTrack(Source source);
    static std::shared_ptr<MprisTrack> pinned(const Metadata& metadata);

    std::optional<QString> persistentID() override;
    std::optional<QString> name() override;
    std::optional<QString> album() override;
    std::optional<QString> artist() override;
    std::optional<QString> albumArtist() override;
    std::optional<QString> lyrics() override;
    bool setLyrics(const QString& lyrics) override;
    std::optional<int> artworkCount() override;
    std::optional<ArtworkData> artworkData(int index) override;
    bool setArtworkData(int index, const ArtworkData& artwork) override;
    std::shared_ptr<Track> get() override;
    std::optional<QUrl> location() override;
    // mpris:length (microseconds) in seconds; none when it is missing or not positive.
    std::optional<double> duration() override;
    std::optional<QString> playerLyrics() override;

    // The local file of a track's metadata: xesam:url when it is a file:// URL of an existing
    // regular file.
    static std::optional<QString> filePathOf(const QVariantMap& values);
    // The persistentID of a track's metadata; none when the metadata names no track.
    static std::optional<QString> persistentIDOf(const Metadata& metadata);
    // The value of the Metadata property (a{sv}) as a map; none when it has another type.
    static std::optional<QVariantMap> valuesOf(const QVariant& metadata);

private:
    std::optional<Metadata> current() const;
    std::optional<QString> text(const char* key);
    std::optional<QString> filePath();

    Source source_;
};
