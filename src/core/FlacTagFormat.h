#pragma once

#include <taglib/flacfile.h>

#include "core/XiphTagFormat.h"

// FLAC: the Xiph comment block and the file's own picture blocks.
class FlacTagFormat : public XiphTagFormat {
public:
    explicit FlacTagFormat(std::unique_ptr<TagLib::FileStream> stream);

    bool save() override;

protected:
    TagLib::File& file() override { return file_; }
    TagLib::Ogg::XiphComment* comment() override;
    TagLib::List<TagLib::FLAC::Picture*> pictureList() override;
    void removePictures() override;
    void addPicture(TagLib::FLAC::Picture* picture) override;

private:
    TagLib::FLAC::File file_;
};
