#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

#include <taglib/tbytevector.h>
#include <taglib/tfilestream.h>
#include <taglib/tstring.h>

namespace TagLib {
class File;
}

// The lyrics and pictures of one opened audio file, in the tag its format uses. One class per
// format stands behind this interface (ID3v2 for MP3, the MP4 atoms, FLAC, Ogg Vorbis/Opus);
// the format is chosen by the file's name, and an Ogg file is asked whether it holds Vorbis or
// Opus. Only a file with real audio frames opens: TagLib takes any bytes as MPEG.
class TagFormat {
public:
    virtual ~TagFormat() = default;
    TagFormat(const TagFormat&) = delete;
    TagFormat& operator=(const TagFormat&) = delete;

    // True when a file of this name is of a format this program tags.
    static bool isTaggable(const QString& name);
    // Opens the file at path.
    static std::unique_ptr<TagFormat> openFile(const QString& path, bool readOnly);
    // Opens the open file descriptor (which stays the caller's) as a file of the given name.
    static std::unique_ptr<TagFormat> openDescriptor(const QString& name, int descriptor, bool readOnly);

    virtual std::optional<QString> lyrics() = 0;
    // Timed lyrics the format keeps apart from the lyrics (ID3v2 SYLT), as LRC text; none for a
    // format without them or a file without such lyrics.
    virtual std::optional<QString> synchronisedLyrics() { return std::nullopt; }
    // An empty text removes the lyrics.
    virtual void setLyrics(const QString& text) = 0;
    // The raw bytes of every picture, in the file's order.
    virtual QList<QByteArray> pictures() = 0;
    // Stores JPEG or PNG bytes as the picture at index, 0 <= index <= the count (index == count
    // appends one). A new first picture is the front cover.
    virtual void setPicture(int index, const QByteArray& bytes, const QString& mimeType) = 0;
    virtual bool save() = 0;

protected:
    explicit TagFormat(std::unique_ptr<TagLib::FileStream> stream);
    virtual TagLib::File& file() = 0;
    TagLib::FileStream* stream() const { return stream_.get(); }

    static TagLib::String toTag(const QString& text);
    static QString fromTag(const TagLib::String& text);
    static TagLib::ByteVector toTag(const QByteArray& bytes);
    static QByteArray fromTag(const TagLib::ByteVector& bytes);

private:
    using StreamSource = std::function<std::unique_ptr<TagLib::FileStream>()>;
    static std::unique_ptr<TagFormat> open(const QString& name, const StreamSource& newStream);
    bool holdsAudio();

    // Held here, so that it outlives the file of the derived class that reads it.
    std::unique_ptr<TagLib::FileStream> stream_;
};
