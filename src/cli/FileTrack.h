#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include "core/AudioFileTags.h"
#include "core/Track.h"

// A track that is an audio file on disk, without a player: its tags come from the file.
// Lets the command-line program run the same song records, providers and writes as the window.
// The file's tags and pictures are read once, on first use, and kept: a song record asks for
// each of them in turn. A picture written through the track makes the next read see the file.
// Reads and writes go through AudioFileTags; a write that answers false leaves its reason in
// lastError().
class FileTrack : public Track {
public:
    using Tags = AudioFileTags::TextTags;

    // A file's own tags; path should name an existing regular file.
    explicit FileTrack(QString path);
    // A track known only by the tags given: no file, no lyrics, no pictures.
    explicit FileTrack(Tags tags);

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
    std::optional<double> duration() override;

    // Why the last write through this track failed, for a person; empty after a write that worked.
    QString lastError() const { return lastError_; }

private:
    const Tags& tags();
    const std::optional<QList<QByteArray>>& pictures();

    QString path_;
    bool fromFile_ = false;
    // The given tags, or the file's once read.
    std::optional<Tags> tags_;
    bool picturesRead_ = false;
    std::optional<QList<QByteArray>> pictures_;
    QString lastError_;
};
