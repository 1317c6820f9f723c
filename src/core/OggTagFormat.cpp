/*
 * Opens Ogg Vorbis and Opus streams with TagLib and gives the tag code of XiphTagFormat access to
 * their comment and pictures. Both factories go through make(), which ties the stream, the file
 * and its comment together.
 */
#include "core/OggTagFormat.h"

#include <taglib/opusfile.h>
#include <taglib/vorbisfile.h>

OggTagFormat::OggTagFormat(std::unique_ptr<TagLib::FileStream> stream)
    : XiphTagFormat(std::move(stream))
{
}

template <typename File> std::unique_ptr<OggTagFormat> OggTagFormat::make(std::unique_ptr<TagLib::FileStream> stream)
{
    std::unique_ptr<OggTagFormat> format(new OggTagFormat(std::move(stream)));
    // The file works on the stream handed to the base class. Being a member of the derived class,
    // file_ is destroyed before that base.
    auto file = std::make_unique<File>(format->stream(), true, TagLib::AudioProperties::Fast);
    // Taken while the concrete type is known: through TagLib::Ogg::File, tag() gives only a plain
    // Tag.
    format->comment_ = file->tag();
    format->file_ = std::move(file);
    return format;
}

std::unique_ptr<OggTagFormat> OggTagFormat::vorbis(std::unique_ptr<TagLib::FileStream> stream)
{
    return make<TagLib::Ogg::Vorbis::File>(std::move(stream));
}

std::unique_ptr<OggTagFormat> OggTagFormat::opus(std::unique_ptr<TagLib::FileStream> stream)
{
    return make<TagLib::Ogg::Opus::File>(std::move(stream));
}

bool OggTagFormat::save()
{
    return file_->save();
}

TagLib::List<TagLib::FLAC::Picture*> OggTagFormat::pictureList()
{
    return comment_ ? comment_->pictureList() : TagLib::List<TagLib::FLAC::Picture*>();
}

void OggTagFormat::removePictures()
{
    comment_->removeAllPictures();
}

void OggTagFormat::addPicture(TagLib::FLAC::Picture* picture)
{
    // The comment takes ownership of the picture, so the caller must not delete it.
    comment_->addPicture(picture);
}
