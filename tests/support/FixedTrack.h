#pragma once

#include <QString>
#include <QUrl>
#include <memory>
#include <optional>

#include "core/Track.h"

// A player track with fixed tags and, when given, a file; it has no album artist, no lyrics
// and no artwork, and refuses every write.
class FixedTrack : public Track, public std::enable_shared_from_this<FixedTrack> {
public:
    struct Tags {
        QString persistentID;
        QString name;
        QString album;
        QString artist;
    };

    explicit FixedTrack(Tags tags, std::optional<QUrl> file = std::nullopt);

    std::optional<QString> persistentID() override;
    std::optional<QString> name() override;
    std::optional<QString> album() override;
    std::optional<QString> artist() override;
    std::optional<QString> albumArtist() override;
    std::optional<QString> lyrics() override;
    bool setLyrics(const QString&) override;
    std::optional<int> artworkCount() override;
    std::optional<ArtworkData> artworkData(int) override;
    bool setArtworkData(int, const ArtworkData&) override;
    std::shared_ptr<Track> get() override;
    std::optional<QUrl> location() override;

private:
    Tags tags_;
    std::optional<QUrl> file_;
};
