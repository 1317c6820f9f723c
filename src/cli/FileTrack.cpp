#include "cli/FileTrack.h"

#include <QBuffer>
#include <QFileInfo>
#include <taglib/fileref.h>
#include <taglib/tpropertymap.h>

#include "core/AudioFileTags.h"

using namespace Qt::StringLiterals;

FileTrack::FileTrack(QString path)
    : path_(std::move(path))
{
}

FileTrack::FileTrack(Tags tags)
    : givenTags_(std::move(tags))
{
}

std::optional<QString> FileTrack::tag(const char* key)
{
    if (givenTags_) {
        const QByteArray k(key);
        if (k == "TITLE")
            return givenTags_->name;
        if (k == "ARTIST")
            return givenTags_->artist;
        if (k == "ALBUM")
            return givenTags_->album;
        if (k == "ALBUMARTIST")
            return givenTags_->albumArtist;
        return std::nullopt;
    }
    const TagLib::FileRef file(QFile::encodeName(path_).constData(), false);
    if (file.isNull())
        return std::nullopt;
    const TagLib::PropertyMap properties = file.file()->properties();
    const auto found = properties.find(key);
    if (found == properties.end() || found->second.isEmpty())
        return std::nullopt;
    return QString::fromStdString(found->second.toString(", ").to8Bit(true));
}

std::optional<QString> FileTrack::persistentID()
{
    if (givenTags_)
        return u"tags:"_s + givenTags_->name.value_or(QString()) + u'\n' + givenTags_->artist.value_or(QString());
    return u"file:"_s + path_;
}

std::optional<QString> FileTrack::name() { return tag("TITLE"); }
std::optional<QString> FileTrack::album() { return tag("ALBUM"); }
std::optional<QString> FileTrack::artist() { return tag("ARTIST"); }
std::optional<QString> FileTrack::albumArtist() { return tag("ALBUMARTIST"); }

std::optional<QString> FileTrack::lyrics()
{
    if (givenTags_)
        return std::nullopt;
    return AudioFileTags::readLyrics(path_);
}

bool FileTrack::setLyrics(const QString& lyrics)
{
    return AudioFileTags::writeLyrics(path_, lyrics);
}

std::optional<int> FileTrack::artworkCount()
{
    if (givenTags_)
        return 0;
    const auto pictures = AudioFileTags::readPictures(path_);
    if (!pictures)
        return std::nullopt;
    return int(pictures->size());
}

std::optional<iTunesArtworkData> FileTrack::artworkData(int index)
{
    const auto pictures = AudioFileTags::readPictures(path_);
    if (!pictures || index < 0 || index >= pictures->size())
        return std::nullopt;
    iTunesArtworkData picture;
    picture.data = pictures->at(index);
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
    return AudioFileTags::writePicture(path_, index, bytes, png ? u"image/png"_s : u"image/jpeg"_s);
}

std::shared_ptr<iTunesTrack> FileTrack::get()
{
    if (givenTags_)
        return std::make_shared<FileTrack>(*givenTags_);
    return std::make_shared<FileTrack>(path_);
}

std::optional<QUrl> FileTrack::location()
{
    if (givenTags_ || !QFileInfo(path_).isFile())
        return std::nullopt;
    return QUrl::fromLocalFile(path_);
}
