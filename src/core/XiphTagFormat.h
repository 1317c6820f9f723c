#pragma once

#include <taglib/flacpicture.h>
#include <taglib/xiphcomment.h>

#include "core/TagFormat.h"

// The formats that keep their tags as a Xiph comment and their pictures as FLAC picture blocks
// (FLAC itself, Ogg Vorbis and Opus): lyrics are the LYRICS field (UNSYNCEDLYRICS is read too
// and replaced on a write), pictures keep their order, type and description when one is replaced.
class XiphTagFormat : public TagFormat {
public:
    std::optional<QString> lyrics() override;
    void setLyrics(const QString& text) override;
    QList<QByteArray> pictures() override;
    void setPicture(int index, const QByteArray& bytes, const QString& mimeType) override;

protected:
    using TagFormat::TagFormat;

    virtual TagLib::Ogg::XiphComment* comment() = 0;
    virtual TagLib::List<TagLib::FLAC::Picture*> pictureList() = 0;
    virtual void removePictures() = 0;
    // Takes ownership of the picture.
    virtual void addPicture(TagLib::FLAC::Picture* picture) = 0;

private:
    static TagLib::FLAC::Picture* newPicture(const QByteArray& bytes, const QString& mimeType, bool first);
};
