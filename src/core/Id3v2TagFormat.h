#pragma once

#include <QList>

#include <taglib/mpegfile.h>

#include "core/TagFormat.h"

namespace TagLib::ID3v2 {
class AttachedPictureFrame;
class Tag;
} // namespace TagLib::ID3v2

// MP3: lyrics are one USLT frame (language "kor", UTF-16, valid in ID3v2.3 and 2.4 alike),
// pictures are APIC frames. Only the ID3v2 tag is saved, in its own version (2.3 stays 2.3);
// an ID3v1 tag cannot hold Korean and is left as it is.
class Id3v2TagFormat : public TagFormat {
public:
    explicit Id3v2TagFormat(std::unique_ptr<TagLib::FileStream> stream);

    std::optional<QString> lyrics() override;
    // The first SYLT frame of lyrics (or of a transcription, or of no kind) timed in
    // milliseconds, one LRC line per line of it: tag editors either write one entry per line, or
    // one per syllable with a line break starting each line, which then joins its entries.
    // Frames timed in MPEG frames are left out.
    std::optional<QString> synchronisedLyrics() override;
    void setLyrics(const QString& text) override;
    QList<QByteArray> pictures() override;
    void setPicture(int index, const QByteArray& bytes, const QString& mimeType) override;
    bool save() override;

protected:
    TagLib::File& file() override { return file_; }

private:
    static QList<TagLib::ID3v2::AttachedPictureFrame*> pictureFrames(TagLib::ID3v2::Tag* tag);

    TagLib::MPEG::File file_;
};
