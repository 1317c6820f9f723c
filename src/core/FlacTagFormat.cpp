/*
 * Forwards the hooks of XiphTagFormat to one TagLib FLAC file.
 */
#include "core/FlacTagFormat.h"

#include <taglib/id3v2framefactory.h>

// The base is built first and owns the stream by then, so file_ must use this->stream(), not the
// moved-from parameter.
FlacTagFormat::FlacTagFormat(std::unique_ptr<TagLib::FileStream> stream)
    : XiphTagFormat(std::move(stream))
    , file_(this->stream(), TagLib::ID3v2::FrameFactory::instance(), true, TagLib::AudioProperties::Fast)
{
}

bool FlacTagFormat::save()
{
    return file_.save();
}

TagLib::Ogg::XiphComment* FlacTagFormat::comment()
{
    // true creates the comment block when the file has none.
    return file_.xiphComment(true);
}

TagLib::List<TagLib::FLAC::Picture*> FlacTagFormat::pictureList()
{
    return file_.pictureList();
}

void FlacTagFormat::removePictures()
{
    file_.removePictures();
}

void FlacTagFormat::addPicture(TagLib::FLAC::Picture* picture)
{
    file_.addPicture(picture);
}
