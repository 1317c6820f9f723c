/*
 * Presents either an audio file or a fixed set of tags as a track. Which one it is gets settled by
 * the constructor, and the methods that need a file check that first. Text tags and pictures are
 * loaded on first use and then served from memory, while lyrics go to the file on every call.
 */
#include "cli/FileTrack.h"

#include "platform/FileName.h"

using namespace Qt::StringLiterals;

FileTrack::FileTrack(QString path)
    : path_(std::move(path))
    , fromFile_(true)
{
}

FileTrack::FileTrack(Tags tags)
    : tags_(std::move(tags))
{
}

const FileTrack::Tags& FileTrack::tags()
{
    // A track made from given tags has them from construction, so it never goes on to read a file.
    if (tags_)
        return *tags_;
    tags_ = AudioFileTags::readTextTags(path_);
    return *tags_;
}

const std::optional<QList<QByteArray>>& FileTrack::pictures()
{
    // A separate flag records the attempt, because an empty result is also a possible outcome and
    // would otherwise be read again on each call.
    if (!picturesRead_) {
        pictures_ = AudioFileTags::readPictures(path_);
        picturesRead_ = true;
    }
    return pictures_;
}

std::optional<QString> FileTrack::persistentID()
{
    // The newline keeps name and artist apart: "a" with "bc" differs from "ab" with "c". An absent
    // tag gives the same ID as an empty one.
    if (!fromFile_)
        return u"tags:"_s + tags_->name.value_or(QString()) + u'\n' + tags_->artist.value_or(QString());
    return u"file:"_s + path_;
}

std::optional<QString> FileTrack::name()
{
    return tags().name;
}
std::optional<QString> FileTrack::album()
{
    return tags().album;
}
std::optional<QString> FileTrack::artist()
{
    return tags().artist;
}
std::optional<QString> FileTrack::albumArtist()
{
    return tags().albumArtist;
}

std::optional<double> FileTrack::duration()
{
    return tags().seconds;
}

std::optional<QString> FileTrack::lyrics()
{
    if (!fromFile_)
        return std::nullopt;
    return AudioFileTags::readLyrics(path_);
}

bool FileTrack::setLyrics(const QString& lyrics)
{
    lastError_.clear();
    if (!fromFile_)
        return false;
    return AudioFileTags::writeLyrics(path_, lyrics, &lastError_);
}

std::optional<int> FileTrack::artworkCount()
{
    if (!fromFile_)
        return 0;
    const auto& read = pictures();
    // No value means the pictures could not be read, as distinct from a count of zero.
    if (!read)
        return std::nullopt;
    return int(read->size());
}

std::optional<ArtworkData> FileTrack::artworkData(int index)
{
    if (!fromFile_)
        return std::nullopt;
    const auto& read = pictures();
    if (!read || index < 0 || index >= read->size())
        return std::nullopt;
    ArtworkData picture;
    picture.data = read->at(index);
    return picture;
}

bool FileTrack::setArtworkData(int index, const ArtworkData& artwork)
{
    lastError_.clear();
    if (!fromFile_)
        return false;
    // Dropped before the write and whatever its outcome, so the next access reads the file again.
    picturesRead_ = false;
    return AudioFileTags::writeArtwork(path_, index, artwork, &lastError_);
}

std::shared_ptr<Track> FileTrack::get()
{
    // The new object starts with no pictures or error held, and a file track reads its tags
    // afresh.
    if (!fromFile_)
        return std::make_shared<FileTrack>(*tags_);
    return std::make_shared<FileTrack>(path_);
}

std::optional<QUrl> FileTrack::location()
{
    if (!fromFile_ || !FileName::isFile(path_))
        return std::nullopt;
    return QUrl::fromLocalFile(path_);
}
