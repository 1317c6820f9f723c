#pragma once

#include <taglib/oggfile.h>

#include "core/XiphTagFormat.h"

// Ogg Vorbis and Opus: the stream's Xiph comment, pictures as METADATA_BLOCK_PICTURE fields.
class OggTagFormat : public XiphTagFormat {
public:
    static std::unique_ptr<OggTagFormat> vorbis(std::unique_ptr<TagLib::FileStream> stream);
    static std::unique_ptr<OggTagFormat> opus(std::unique_ptr<TagLib::FileStream> stream);

    bool save() override;

protected:
    TagLib::File& file() override { return *file_; }
    TagLib::Ogg::XiphComment* comment() override { return comment_; }
    TagLib::List<TagLib::FLAC::Picture*> pictureList() override;
    void removePictures() override;
    void addPicture(TagLib::FLAC::Picture* picture) override;

private:
    explicit OggTagFormat(std::unique_ptr<TagLib::FileStream> stream);
    // File: the Vorbis or Opus file of TagLib.
    template <typename File> static std::unique_ptr<OggTagFormat> make(std::unique_ptr<TagLib::FileStream> stream);

    std::unique_ptr<TagLib::Ogg::File> file_;
    // The comment of file_, which owns it.
    TagLib::Ogg::XiphComment* comment_ = nullptr;
};
