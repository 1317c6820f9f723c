#include "cli/FileTrack.h"

#include <QBuffer>
#include <taglib/fileref.h>
#include <taglib/tpropertymap.h>

#include "core/AudioFileTags.h"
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
    if (tags_)
        return *tags_;
    tags_.emplace();
    const TagLib::FileRef file(FileName::encode(path_).constData(), false);
    if (file.isNull())
        return *tags_;
    const TagLib::PropertyMap properties = file.file()->properties();
    const auto read = [&properties](const char* key) -> std::optional<QString> {
        const auto found = properties.find(key);
        if (found == properties.end() || found->second.isEmpty())
            return std::nullopt;
        return QString::fromStdString(found->second.toString(", ").to8Bit(true));
    };
    *tags_ = Tags{read("TITLE"), read("ARTIST"), read("ALBUM"), read("ALBUMARTIST")};
    return *tags_;
}

const std::optional<QList<QByteArray>>& FileTrack::pictures()
{
    if (!picturesRead_) {
        pictures_ = AudioFileTags::readPictures(path_);
        picturesRead_ = true;
    }
    return pictures_;
}

std::optional<QString> FileTrack::persistentID()
{
    if (!fromFile_)
        return u"tags:"_s + tags_->name.value_or(QString()) + u'\n' + tags_->artist.value_or(QString());
    return u"file:"_s + path_;
}

std::optional<QString> FileTrack::name() { return tags().name; }
std::optional<QString> FileTrack::album() { return tags().album; }
std::optional<QString> FileTrack::artist() { return tags().artist; }
std::optional<QString> FileTrack::albumArtist() { return tags().albumArtist; }

std::optional<QString> FileTrack::lyrics()
{
    if (!fromFile_)
        return std::nullopt;
    return AudioFileTags::readLyrics(path_);
}

bool FileTrack::setLyrics(const QString& lyrics)
{
    return AudioFileTags::writeLyrics(path_, lyrics);
}

std::optional<int> FileTrack::artworkCount()
{
    if (!fromFile_)
        return 0;
    const auto& read = pictures();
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

bool FileTrack::setArtworkData(int index, const QImage& image)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    const bool png = image.hasAlphaChannel();
    if (!image.save(&buffer, png ? "PNG" : "JPEG", png ? -1 : 92))
        return false;
    picturesRead_ = false;
    return AudioFileTags::writePicture(path_, index, bytes, png ? u"image/png"_s : u"image/jpeg"_s);
}

std::shared_ptr<Track> FileTrack::get()
{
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
