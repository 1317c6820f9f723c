/*
 * Reads and replaces the lyrics and cover pictures in an MP4 file's tag through TagLib. The
 * setters change only the tag that file_ holds in memory, where a later read already sees the
 * change; nothing reaches the file until save() is called. A missing item reads as no lyrics or an
 * empty list, not as an error.
 */
#include "core/Mp4TagFormat.h"

#include <taglib/mp4coverart.h>

using namespace Qt::StringLiterals;

namespace {

// \251 is an octal escape for the single byte 0xA9; such an escape ends after three digits, so the
// key is four bytes long.
const char lyricsItem[] = "\251lyr";
const char coverItem[] = "covr";

} // namespace

Mp4TagFormat::Mp4TagFormat(std::unique_ptr<TagLib::FileStream> stream)
    : TagFormat(std::move(stream))
    , file_(this->stream(), true, TagLib::AudioProperties::Fast)
{
}

std::optional<QString> Mp4TagFormat::lyrics()
{
    TagLib::MP4::Tag* tag = file_.tag();
    if (!tag || !tag->contains(lyricsItem))
        return std::nullopt;
    const TagLib::StringList texts = tag->item(lyricsItem).toStringList();
    if (texts.isEmpty())
        return std::nullopt;
    return fromTag(texts.front());
}

void Mp4TagFormat::setLyrics(const QString& text)
{
    TagLib::MP4::Tag* tag = file_.tag();
    if (text.isEmpty())
        tag->removeItem(lyricsItem);
    else
        tag->setItem(lyricsItem, TagLib::MP4::Item(TagLib::StringList(toTag(text))));
}

QList<QByteArray> Mp4TagFormat::pictures()
{
    QList<QByteArray> pictures;
    TagLib::MP4::Tag* tag = file_.tag();
    if (tag && tag->contains(coverItem)) {
        for (const TagLib::MP4::CoverArt& art : tag->item(coverItem).toCoverArtList())
            pictures.append(fromTag(art.data()));
    }
    return pictures;
}

void Mp4TagFormat::setPicture(int index, const QByteArray& bytes, const QString& mimeType)
{
    TagLib::MP4::Tag* tag = file_.tag();
    TagLib::MP4::CoverArtList covers;
    if (tag->contains(coverItem))
        covers = tag->item(coverItem).toCoverArtList();
    const TagLib::MP4::CoverArt art(
        mimeType == u"image/png"_s ? TagLib::MP4::CoverArt::PNG : TagLib::MP4::CoverArt::JPEG, toTag(bytes));
    // An index past the end appends: with two covers, index 5 makes a third one.
    if (index < int(covers.size()))
        covers[static_cast<unsigned>(index)] = art;
    else
        covers.append(art);
    tag->setItem(coverItem, TagLib::MP4::Item(covers));
}

bool Mp4TagFormat::save()
{
    return file_.save();
}
