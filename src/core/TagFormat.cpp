/*
 * Opens an audio file by path or by descriptor and picks the tag class from the suffix of its
 * name. Both entry points hand open() a callable that makes a stream, so each attempt at a format
 * starts with a stream of its own. The format object takes over that stream and is returned only
 * once holdsAudio() accepts it; a failure on the way gives null. The toTag() and fromTag() pairs
 * convert text and bytes between Qt and TagLib.
 */
#include "core/TagFormat.h"

#include <QFileInfo>

#include <taglib/audioproperties.h>
#include <taglib/tfile.h>

#include <unistd.h>

#include "core/FlacTagFormat.h"
#include "core/Id3v2TagFormat.h"
#include "core/Mp4TagFormat.h"
#include "core/OggTagFormat.h"
#include "platform/FileName.h"

using namespace Qt::StringLiterals;

namespace {

enum class Kind { None, Mpeg, Mp4, Flac, Ogg, Opus };

Kind kindOf(const QString& name)
{
    // Only what follows the last dot counts, in any case: "a.b.FLAC" gives "flac".
    const QString suffix = QFileInfo(name).suffix().toLower();
    if (suffix == u"mp3"_s)
        return Kind::Mpeg;
    if (suffix == u"m4a"_s || suffix == u"mp4"_s || suffix == u"m4b"_s || suffix == u"aac"_s)
        return Kind::Mp4;
    if (suffix == u"flac"_s)
        return Kind::Flac;
    if (suffix == u"opus"_s)
        return Kind::Opus;
    if (suffix == u"ogg"_s || suffix == u"oga"_s)
        return Kind::Ogg;
    return Kind::None;
}

} // namespace

TagFormat::TagFormat(std::unique_ptr<TagLib::FileStream> stream)
    : stream_(std::move(stream))
{
}

bool TagFormat::isTaggable(const QString& name)
{
    return kindOf(name) != Kind::None;
}

std::unique_ptr<TagFormat> TagFormat::openFile(const QString& path, bool readOnly)
{
    const QByteArray encoded = FileName::encode(path);
    return open(path, [encoded, readOnly]() -> std::unique_ptr<TagLib::FileStream> {
        auto stream = std::make_unique<TagLib::FileStream>(encoded.constData(), readOnly);
        // TagLib falls back to read-only when a file cannot be opened for writing. A caller who
        // wants to write must get null here, not a format whose save() cannot work.
        if (!stream->isOpen() || (!readOnly && stream->readOnly()))
            return nullptr;
        return stream;
    });
}

std::unique_ptr<TagFormat> TagFormat::openDescriptor(const QString& name, int descriptor, bool readOnly)
{
    return open(name, [descriptor, readOnly]() -> std::unique_ptr<TagLib::FileStream> {
        // TagLib closes the descriptor it is given; it gets its own.
        const int own = ::dup(descriptor);
        if (own < 0)
            return nullptr;
        auto stream = std::make_unique<TagLib::FileStream>(own, readOnly);
        // A stream that did not open has not taken over the duplicate, so it must be closed here
        // or it would leak.
        if (!stream->isOpen()) {
            ::close(own);
            return nullptr;
        }
        return stream;
    });
}

std::unique_ptr<TagFormat> TagFormat::open(const QString& name, const StreamSource& newStream)
{
    // One attempt at one format. The stream is made anew each time because make() consumes it, and
    // a rejected format destroys it on return.
    const auto opened = [&](auto make) -> std::unique_ptr<TagFormat> {
        std::unique_ptr<TagLib::FileStream> stream = newStream();
        if (!stream)
            return nullptr;
        std::unique_ptr<TagFormat> format = make(std::move(stream));
        if (!format->holdsAudio())
            return nullptr;
        return format;
    };
    switch (kindOf(name)) {
    case Kind::Mpeg:
        return opened([](auto stream) { return std::make_unique<Id3v2TagFormat>(std::move(stream)); });
    case Kind::Mp4:
        return opened([](auto stream) { return std::make_unique<Mp4TagFormat>(std::move(stream)); });
    case Kind::Flac:
        return opened([](auto stream) { return std::make_unique<FlacTagFormat>(std::move(stream)); });
    case Kind::Ogg:
        // The suffix does not tell Vorbis from Opus. A file without valid Vorbis audio fails
        // holdsAudio(), and the next case then tries it as Opus with a second stream.
        if (auto vorbis = opened([](auto stream) { return OggTagFormat::vorbis(std::move(stream)); }))
            return vorbis;
        [[fallthrough]];
    case Kind::Opus:
        return opened([](auto stream) { return OggTagFormat::opus(std::move(stream)); });
    case Kind::None:
        break;
    }
    return nullptr;
}

bool TagFormat::holdsAudio()
{
    const TagLib::AudioProperties* audio = file().audioProperties();
    // The pointer is tested before the sample rate because TagLib may give no audio properties at
    // all.
    return file().isValid() && audio && audio->sampleRate() > 0;
}

TagLib::String TagFormat::toTag(const QString& text)
{
    return TagLib::String(text.toStdWString());
}

QString TagFormat::fromTag(const TagLib::String& text)
{
    return QString::fromStdWString(text.toWString());
}

TagLib::ByteVector TagFormat::toTag(const QByteArray& bytes)
{
    // The length goes along explicitly, since picture data may contain zero bytes that would end a
    // C string.
    return TagLib::ByteVector(bytes.constData(), static_cast<unsigned>(bytes.size()));
}

QByteArray TagFormat::fromTag(const TagLib::ByteVector& bytes)
{
    return QByteArray(bytes.data(), static_cast<qsizetype>(bytes.size()));
}
