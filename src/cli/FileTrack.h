#pragma once

#include <QString>

#include "core/iTunesTrack.h"

// A track that is an audio file on disk, without a player: its tags come from the file.
// Lets the command-line program run the same song records, providers and writes as the window.
class FileTrack : public iTunesTrack {
public:
    struct Tags {
        std::optional<QString> name, artist, album, albumArtist;
    };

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
    std::optional<iTunesArtworkData> artworkData(int index) override;
    bool setArtworkData(int index, const QImage& image) override;
    std::shared_ptr<iTunesTrack> get() override;
    std::optional<QUrl> location() override;

private:
    std::optional<QString> tag(const char* key);

    QString path_;
    std::optional<Tags> givenTags_;
};
