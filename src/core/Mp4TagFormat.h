#pragma once

#include <taglib/mp4file.h>

#include "core/TagFormat.h"

// M4A and other MP4 audio: lyrics are the "\251lyr" item, pictures the "covr" list.
class Mp4TagFormat : public TagFormat {
public:
    explicit Mp4TagFormat(std::unique_ptr<TagLib::FileStream> stream);

    std::optional<QString> lyrics() override;
    void setLyrics(const QString& text) override;
    QList<QByteArray> pictures() override;
    void setPicture(int index, const QByteArray& bytes, const QString& mimeType) override;
    bool save() override;

protected:
    TagLib::File& file() override { return file_; }

private:
    TagLib::MP4::File file_;
};
