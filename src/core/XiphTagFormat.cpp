/*
 * Reads and writes lyrics and pictures through the Xiph comment and the FLAC picture blocks that a
 * derived class supplies. Lyrics are looked up under two keys but written under one. Replacing a
 * picture means rendering all pictures to bytes, removing them and adding them again in order.
 * These methods change only the tag in memory; save() is a separate call.
 */
#include "core/XiphTagFormat.h"

#include <QBuffer>
#include <QImageReader>

namespace {

// In order of preference: the second key is read only when the first has no value.
const char* const lyricsKeys[] = {"LYRICS", "UNSYNCEDLYRICS"};

} // namespace

std::optional<QString> XiphTagFormat::lyrics()
{
    TagLib::Ogg::XiphComment* xiph = comment();
    if (!xiph)
        return std::nullopt;
    const TagLib::Ogg::FieldListMap fields = xiph->fieldListMap();
    for (const char* key : lyricsKeys) {
        const auto found = fields.find(key);
        if (found != fields.end() && !found->second.isEmpty())
            return fromTag(found->second.front());
    }
    return std::nullopt;
}

void XiphTagFormat::setLyrics(const QString& text)
{
    TagLib::Ogg::XiphComment* xiph = comment();
    // Both keys go, or an old UNSYNCEDLYRICS value would reappear in lyrics() once LYRICS is
    // removed.
    for (const char* key : lyricsKeys)
        xiph->removeFields(key);
    if (!text.isEmpty())
        xiph->addField("LYRICS", toTag(text), true);
}

QList<QByteArray> XiphTagFormat::pictures()
{
    QList<QByteArray> pictures;
    for (TagLib::FLAC::Picture* picture : pictureList())
        pictures.append(fromTag(picture->data()));
    return pictures;
}

TagLib::FLAC::Picture* XiphTagFormat::newPicture(const QByteArray& bytes, const QString& mimeType, bool first)
{
    // The caller owns the result until addPicture() takes it over.
    auto* picture = new TagLib::FLAC::Picture;
    picture->setType(first ? TagLib::FLAC::Picture::FrontCover : TagLib::FLAC::Picture::Other);
    picture->setMimeType(toTag(mimeType));
    QBuffer buffer;
    buffer.setData(bytes);
    QImageReader reader(&buffer);
    const QSize size = reader.size();
    // The size comes from the image itself. When the reader cannot tell it, the dimensions and
    // depth keep TagLib's defaults and the bytes are stored all the same.
    if (size.isValid()) {
        picture->setWidth(size.width());
        picture->setHeight(size.height());
        picture->setColorDepth(24);
    }
    picture->setData(toTag(bytes));
    return picture;
}

// The pictures are rebuilt in order so that the replaced one keeps its place. No copy of
// TagLib's picture list may live while the pictures are removed: a shared list loses its
// ownership of the pictures added afterwards.
void XiphTagFormat::setPicture(int index, const QByteArray& bytes, const QString& mimeType)
{
    QList<TagLib::ByteVector> kept;
    // Rendered to bytes because removePictures() below invalidates the picture objects. The list
    // this loop walks is a temporary and is gone before that call.
    for (TagLib::FLAC::Picture* picture : pictureList())
        kept.append(picture->render());
    removePictures();
    for (int i = 0; i < kept.size(); ++i) {
        // With three pictures and index 1, the first and third are rebuilt from their bytes, and
        // the second is new but keeps the old type and description.
        if (i == index) {
            const TagLib::FLAC::Picture old(kept[i]);
            TagLib::FLAC::Picture* replaced = newPicture(bytes, mimeType, i == 0);
            replaced->setType(old.type());
            replaced->setDescription(old.description());
            addPicture(replaced);
        } else {
            addPicture(new TagLib::FLAC::Picture(kept[i]));
        }
    }
    // An index past the count matches neither branch, and the pictures go back as they were.
    if (index == kept.size())
        addPicture(newPicture(bytes, mimeType, index == 0));
}
