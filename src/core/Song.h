#pragma once

#include <QImage>
#include <QList>
#include <QString>
#include <QUrl>
#include <memory>
#include <mutex>
#include <optional>

#include "core/Track.h"
#include "core/Candidate.h"

// The record of one track of the player: a snapshot of its identity and tags, a live link back
// to the track, and the two candidate lists of the searches. Every field is read and written
// whole under the record's lock, so any thread may read while another sets.
//
// The two searches are defined where the provider lists are known (src/providers).
class Song : public std::enable_shared_from_this<Song> {
public:
    // The snapshot of the track, every field but the two candidate lists: the one list of them.
    struct Fields {
        std::shared_ptr<Track> track;
        std::optional<QString> trackId;
        std::optional<QString> name;
        std::optional<QString> album;
        std::optional<QString> artist;
        std::optional<QString> albumArtist;
        std::optional<QString> lyrics;
        std::optional<QUrl> location;
        std::optional<QImage> artwork;
    };

    // An empty record: every field none, no candidate lists.
    Song();
    ~Song();
    Q_DISABLE_COPY_MOVE(Song)

    static std::shared_ptr<Song> fromTrack(const std::shared_ptr<Track>& track);
    static std::shared_ptr<Song> fromCurrentTrack();
    // Reads artwork and lyrics again from track.
    void refresh();

    std::shared_ptr<Track> track() const;
    void setTrack(std::shared_ptr<Track> track);
    std::optional<QString> trackId() const;
    void setTrackId(std::optional<QString> value);
    std::optional<QString> name() const;
    void setName(std::optional<QString> value);
    std::optional<QString> album() const;
    void setAlbum(std::optional<QString> value);
    std::optional<QString> artist() const;
    void setArtist(std::optional<QString> value);
    std::optional<QString> albumArtist() const;
    void setAlbumArtist(std::optional<QString> value);
    std::optional<QString> lyrics() const;
    void setLyrics(std::optional<QString> value);
    std::optional<QUrl> location() const;
    void setLocation(std::optional<QUrl> value);
    std::optional<QImage> artwork() const;
    void setArtwork(std::optional<QImage> value);
    // Every field but the candidate lists, read or set in one go.
    Fields fields() const;
    void setFields(Fields fields);
    // Null for a record made with the plain constructor.
    CandidateListPtr lyricsCandidates() const;
    CandidateListPtr artworkCandidates() const;

private:
    void readArtworkAndLyrics();

    mutable std::mutex mutex_;
    Fields fields_;
    CandidateListPtr lyricsCandidates_;
    CandidateListPtr artworkCandidates_;
};
