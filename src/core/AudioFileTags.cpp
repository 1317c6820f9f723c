#include "core/AudioFileTags.h"

#include "platform/FileName.h"

#include <QBuffer>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>

#include <taglib/attachedpictureframe.h>
#include <taglib/flacfile.h>
#include <taglib/flacpicture.h>
#include <taglib/id3v2tag.h>
#include <taglib/mp4coverart.h>
#include <taglib/mp4file.h>
#include <taglib/mpegfile.h>
#include <taglib/opusfile.h>
#include <taglib/tfilestream.h>
#include <taglib/unsynchronizedlyricsframe.h>
#include <taglib/vorbisfile.h>
#include <taglib/xiphcomment.h>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

// The language code of the lyrics frames this program writes into MP3 files.
const TagLib::ByteVector lyricsLanguage("kor", 3);
// Temporary copies are hidden files next to the original: ".<name>.yolvi-XXXXXX".
const QString temporaryMarker = u".yolvi-"_s;

enum class Kind { None, Mpeg, Mp4, Flac, Vorbis, Opus };

TagLib::String toTag(const QString& text)
{
    return TagLib::String(text.toStdWString());
}

QString fromTag(const TagLib::String& text)
{
    return QString::fromStdWString(text.toWString());
}

TagLib::ByteVector toTag(const QByteArray& bytes)
{
    return TagLib::ByteVector(bytes.constData(), static_cast<unsigned>(bytes.size()));
}

QByteArray fromTag(const TagLib::ByteVector& bytes)
{
    return QByteArray(bytes.data(), static_cast<qsizetype>(bytes.size()));
}

QString systemError()
{
    return QString::fromLocal8Bit(std::strerror(errno));
}

// One opened audio file; the stream outlives the file that reads it.
struct Tagged {
    std::unique_ptr<TagLib::FileStream> stream;
    std::unique_ptr<TagLib::File> file;
    Kind kind = Kind::None;
};

Tagged open(const QString& path, Kind kind, bool readOnly)
{
    Tagged tagged;
    tagged.kind = kind;
    tagged.stream = std::make_unique<TagLib::FileStream>(FileName::encode(path).constData(), readOnly);
    if (!tagged.stream->isOpen() || (!readOnly && tagged.stream->readOnly()))
        return {};
    TagLib::FileStream* s = tagged.stream.get();
    switch (kind) {
    case Kind::Mpeg:
        tagged.file = std::make_unique<TagLib::MPEG::File>(s, TagLib::ID3v2::FrameFactory::instance(), true,
                                                           TagLib::AudioProperties::Fast);
        break;
    case Kind::Mp4:
        tagged.file = std::make_unique<TagLib::MP4::File>(s, true, TagLib::AudioProperties::Fast);
        break;
    case Kind::Flac:
        tagged.file = std::make_unique<TagLib::FLAC::File>(s, TagLib::ID3v2::FrameFactory::instance(), true,
                                                           TagLib::AudioProperties::Fast);
        break;
    case Kind::Vorbis:
        tagged.file = std::make_unique<TagLib::Ogg::Vorbis::File>(s, true, TagLib::AudioProperties::Fast);
        break;
    case Kind::Opus:
        tagged.file = std::make_unique<TagLib::Ogg::Opus::File>(s, true, TagLib::AudioProperties::Fast);
        break;
    case Kind::None:
        return {};
    }
    // TagLib takes any bytes for MPEG; only a file with audio frames counts as audio.
    const TagLib::AudioProperties* audio = tagged.file->audioProperties();
    if (!tagged.file->isValid() || !audio || audio->sampleRate() <= 0)
        return {};
    return tagged;
}

// The kind of file by its name; an Ogg file is asked whether it holds Vorbis or Opus.
Kind kindOf(const QString& path)
{
    const QString suffix = QFileInfo(path).suffix().toLower();
    if (suffix == u"mp3"_s)
        return Kind::Mpeg;
    if (suffix == u"m4a"_s || suffix == u"mp4"_s || suffix == u"m4b"_s || suffix == u"aac"_s)
        return Kind::Mp4;
    if (suffix == u"flac"_s)
        return Kind::Flac;
    if (suffix == u"opus"_s)
        return Kind::Opus;
    if (suffix == u"ogg"_s || suffix == u"oga"_s) {
        if (open(path, Kind::Vorbis, true).file)
            return Kind::Vorbis;
        if (open(path, Kind::Opus, true).file)
            return Kind::Opus;
    }
    return Kind::None;
}

TagLib::Ogg::XiphComment* xiphOf(Tagged& tagged)
{
    switch (tagged.kind) {
    case Kind::Flac:
        return static_cast<TagLib::FLAC::File*>(tagged.file.get())->xiphComment(true);
    case Kind::Vorbis:
        return static_cast<TagLib::Ogg::Vorbis::File*>(tagged.file.get())->tag();
    case Kind::Opus:
        return static_cast<TagLib::Ogg::Opus::File*>(tagged.file.get())->tag();
    default:
        return nullptr;
    }
}

const char* const xiphLyricsKeys[] = {"LYRICS", "UNSYNCEDLYRICS"};

std::optional<QString> lyricsOf(Tagged& tagged)
{
    switch (tagged.kind) {
    case Kind::Mpeg: {
        TagLib::ID3v2::Tag* tag = static_cast<TagLib::MPEG::File*>(tagged.file.get())->ID3v2Tag(false);
        if (!tag)
            return std::nullopt;
        const TagLib::ID3v2::FrameList frames = tag->frameList("USLT");
        for (TagLib::ID3v2::Frame* frame : frames) {
            if (auto* lyrics = dynamic_cast<TagLib::ID3v2::UnsynchronizedLyricsFrame*>(frame))
                return fromTag(lyrics->text());
        }
        return std::nullopt;
    }
    case Kind::Mp4: {
        TagLib::MP4::Tag* tag = static_cast<TagLib::MP4::File*>(tagged.file.get())->tag();
        if (!tag || !tag->contains("\251lyr"))
            return std::nullopt;
        const TagLib::StringList texts = tag->item("\251lyr").toStringList();
        if (texts.isEmpty())
            return std::nullopt;
        return fromTag(texts.front());
    }
    case Kind::Flac:
    case Kind::Vorbis:
    case Kind::Opus: {
        TagLib::Ogg::XiphComment* xiph = xiphOf(tagged);
        if (!xiph)
            return std::nullopt;
        const TagLib::Ogg::FieldListMap fields = xiph->fieldListMap();
        for (const char* key : xiphLyricsKeys) {
            const auto found = fields.find(key);
            if (found != fields.end() && !found->second.isEmpty())
                return fromTag(found->second.front());
        }
        return std::nullopt;
    }
    case Kind::None:
        break;
    }
    return std::nullopt;
}

// An empty text removes the lyrics.
void setLyricsOf(Tagged& tagged, const QString& text)
{
    switch (tagged.kind) {
    case Kind::Mpeg: {
        TagLib::ID3v2::Tag* tag = static_cast<TagLib::MPEG::File*>(tagged.file.get())->ID3v2Tag(true);
        tag->removeFrames("USLT");
        if (text.isEmpty())
            return;
        // UTF-16 is valid in both ID3v2.3 and ID3v2.4, so the tag keeps its version.
        auto* frame = new TagLib::ID3v2::UnsynchronizedLyricsFrame(TagLib::String::UTF16);
        frame->setLanguage(lyricsLanguage);
        frame->setText(toTag(text));
        tag->addFrame(frame);
        return;
    }
    case Kind::Mp4: {
        TagLib::MP4::Tag* tag = static_cast<TagLib::MP4::File*>(tagged.file.get())->tag();
        if (text.isEmpty())
            tag->removeItem("\251lyr");
        else
            tag->setItem("\251lyr", TagLib::MP4::Item(TagLib::StringList(toTag(text))));
        return;
    }
    case Kind::Flac:
    case Kind::Vorbis:
    case Kind::Opus: {
        TagLib::Ogg::XiphComment* xiph = xiphOf(tagged);
        for (const char* key : xiphLyricsKeys)
            xiph->removeFields(key);
        if (!text.isEmpty())
            xiph->addField("LYRICS", toTag(text), true);
        return;
    }
    case Kind::None:
        return;
    }
}

QList<TagLib::ID3v2::AttachedPictureFrame*> apicFrames(TagLib::ID3v2::Tag* tag)
{
    QList<TagLib::ID3v2::AttachedPictureFrame*> frames;
    if (!tag)
        return frames;
    for (TagLib::ID3v2::Frame* frame : tag->frameList("APIC")) {
        if (auto* picture = dynamic_cast<TagLib::ID3v2::AttachedPictureFrame*>(frame))
            frames.append(picture);
    }
    return frames;
}

QList<QByteArray> picturesOf(Tagged& tagged)
{
    QList<QByteArray> pictures;
    switch (tagged.kind) {
    case Kind::Mpeg:
        for (auto* frame : apicFrames(static_cast<TagLib::MPEG::File*>(tagged.file.get())->ID3v2Tag(false)))
            pictures.append(fromTag(frame->picture()));
        break;
    case Kind::Mp4: {
        TagLib::MP4::Tag* tag = static_cast<TagLib::MP4::File*>(tagged.file.get())->tag();
        if (tag && tag->contains("covr")) {
            for (const TagLib::MP4::CoverArt& art : tag->item("covr").toCoverArtList())
                pictures.append(fromTag(art.data()));
        }
        break;
    }
    case Kind::Flac:
        for (TagLib::FLAC::Picture* picture : static_cast<TagLib::FLAC::File*>(tagged.file.get())->pictureList())
            pictures.append(fromTag(picture->data()));
        break;
    case Kind::Vorbis:
    case Kind::Opus:
        if (TagLib::Ogg::XiphComment* xiph = xiphOf(tagged)) {
            for (TagLib::FLAC::Picture* picture : xiph->pictureList())
                pictures.append(fromTag(picture->data()));
        }
        break;
    case Kind::None:
        break;
    }
    return pictures;
}

// A FLAC picture block for new image bytes; the first picture of a file is its front cover.
TagLib::FLAC::Picture* newFlacPicture(const QByteArray& bytes, const QString& mimeType, bool first)
{
    auto* picture = new TagLib::FLAC::Picture;
    picture->setType(first ? TagLib::FLAC::Picture::FrontCover : TagLib::FLAC::Picture::Other);
    picture->setMimeType(toTag(mimeType));
    QBuffer buffer;
    buffer.setData(bytes);
    QImageReader reader(&buffer);
    const QSize size = reader.size();
    if (size.isValid()) {
        picture->setWidth(size.width());
        picture->setHeight(size.height());
        picture->setColorDepth(24);
    }
    picture->setData(toTag(bytes));
    return picture;
}

// Replaces the picture at index, or appends one when index is the count.
// Pictures are rebuilt in order so that the replaced one keeps its place. No copy of TagLib's
// picture list may live while the pictures are removed: a shared list loses its ownership of
// the pictures added afterwards.
template <typename List, typename Remove, typename Add>
void rebuildFlacPictures(List list, int index, const QByteArray& bytes, const QString& mimeType, Remove removeAll,
                         Add add)
{
    QList<TagLib::ByteVector> kept;
    for (TagLib::FLAC::Picture* picture : list())
        kept.append(picture->render());
    removeAll();
    for (int i = 0; i < kept.size(); ++i) {
        if (i == index) {
            TagLib::FLAC::Picture old(kept[i]);
            TagLib::FLAC::Picture* replaced = newFlacPicture(bytes, mimeType, i == 0);
            replaced->setType(old.type());
            replaced->setDescription(old.description());
            add(replaced);
        } else {
            add(new TagLib::FLAC::Picture(kept[i]));
        }
    }
    if (index == kept.size())
        add(newFlacPicture(bytes, mimeType, index == 0));
}

// A picture description not yet used in the tag: APIC frames must differ in it.
TagLib::String unusedDescription(const QList<TagLib::ID3v2::AttachedPictureFrame*>& frames)
{
    for (int n = 1;; ++n) {
        const TagLib::String candidate = n == 1 ? TagLib::String() : toTag(QString::number(n));
        bool used = false;
        for (auto* frame : frames)
            used = used || frame->description() == candidate;
        if (!used)
            return candidate;
    }
}

bool setPictureOf(Tagged& tagged, int index, const QByteArray& bytes, const QString& mimeType)
{
    const int count = static_cast<int>(picturesOf(tagged).size());
    if (index < 0 || index > count)
        return false;
    switch (tagged.kind) {
    case Kind::Mpeg: {
        TagLib::ID3v2::Tag* tag = static_cast<TagLib::MPEG::File*>(tagged.file.get())->ID3v2Tag(true);
        const QList<TagLib::ID3v2::AttachedPictureFrame*> frames = apicFrames(tag);
        if (index < count) {
            frames[index]->setMimeType(toTag(mimeType));
            frames[index]->setPicture(toTag(bytes));
            return true;
        }
        auto* frame = new TagLib::ID3v2::AttachedPictureFrame;
        frame->setTextEncoding(TagLib::String::UTF16);
        frame->setType(count == 0 ? TagLib::ID3v2::AttachedPictureFrame::FrontCover
                                  : TagLib::ID3v2::AttachedPictureFrame::Other);
        frame->setDescription(unusedDescription(frames));
        frame->setMimeType(toTag(mimeType));
        frame->setPicture(toTag(bytes));
        tag->addFrame(frame);
        return true;
    }
    case Kind::Mp4: {
        TagLib::MP4::Tag* tag = static_cast<TagLib::MP4::File*>(tagged.file.get())->tag();
        TagLib::MP4::CoverArtList covers;
        if (tag->contains("covr"))
            covers = tag->item("covr").toCoverArtList();
        const TagLib::MP4::CoverArt art(
            mimeType == u"image/png"_s ? TagLib::MP4::CoverArt::PNG : TagLib::MP4::CoverArt::JPEG, toTag(bytes));
        if (index < count)
            covers[static_cast<unsigned>(index)] = art;
        else
            covers.append(art);
        tag->setItem("covr", TagLib::MP4::Item(covers));
        return true;
    }
    case Kind::Flac: {
        auto* flac = static_cast<TagLib::FLAC::File*>(tagged.file.get());
        rebuildFlacPictures(
            [flac] { return flac->pictureList(); }, index, bytes, mimeType, [flac] { flac->removePictures(); },
            [flac](TagLib::FLAC::Picture* picture) { flac->addPicture(picture); });
        return true;
    }
    case Kind::Vorbis:
    case Kind::Opus: {
        TagLib::Ogg::XiphComment* xiph = xiphOf(tagged);
        rebuildFlacPictures(
            [xiph] { return xiph->pictureList(); }, index, bytes, mimeType, [xiph] { xiph->removeAllPictures(); },
            [xiph](TagLib::FLAC::Picture* picture) { xiph->addPicture(picture); });
        return true;
    }
    case Kind::None:
        break;
    }
    return false;
}

bool save(Tagged& tagged)
{
    if (tagged.kind == Kind::Mpeg) {
        auto* mpeg = static_cast<TagLib::MPEG::File*>(tagged.file.get());
        // Only the ID3v2 tag is written: an ID3v1 tag cannot hold Korean and stays as it is.
        TagLib::ID3v2::Tag* tag = mpeg->ID3v2Tag(false);
        const TagLib::ID3v2::Version version =
            tag && tag->header()->majorVersion() == 3 ? TagLib::ID3v2::v3 : TagLib::ID3v2::v4;
        return mpeg->save(TagLib::MPEG::File::ID3v2, TagLib::File::StripNone, version, TagLib::File::DoNotDuplicate);
    }
    return tagged.file->save();
}

std::mutex hookMutex;
std::function<bool(const QString&)> beforeReplaceHook;
// One write at a time in this program: two saves into the same file must not both start from
// the same original and lose one of the changes.
std::mutex writeMutex;

bool fail(QString* error, const QString& reason)
{
    if (error)
        *error = reason;
    return false;
}

bool copyFile(int from, int to)
{
    std::vector<char> buffer(1 << 20);
    for (;;) {
        const ssize_t got = ::read(from, buffer.data(), buffer.size());
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return false;
        if (got == 0)
            return true;
        ssize_t done = 0;
        while (done < got) {
            const ssize_t put = ::write(to, buffer.data() + done, static_cast<size_t>(got - done));
            if (put < 0 && errno == EINTR)
                continue;
            if (put <= 0)
                return false;
            done += put;
        }
    }
}

bool syncPath(const QString& path, int flags)
{
    const int fd = ::open(FileName::encode(path).constData(), flags | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool synced = ::fsync(fd) == 0;
    ::close(fd);
    return synced;
}

// Temporary copies left behind by a program that was killed mid-write; a write never takes an
// hour, so older ones are abandoned.
void removeAbandonedCopies(const QDir& folder, const QString& fileName)
{
    const QString prefix = u"."_s + fileName + temporaryMarker;
    const QDateTime hourAgo = QDateTime::currentDateTimeUtc().addSecs(-3600);
    const QFileInfoList entries = folder.entryInfoList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot);
    for (const QFileInfo& entry : entries) {
        if (entry.fileName().startsWith(prefix) && entry.fileName().size() == prefix.size() + 6
            && entry.lastModified().toUTC() < hourAgo)
            QFile::remove(entry.absoluteFilePath());
    }
}

// The file a path names, absolute, with a symbolic link followed to its target; empty when a
// link points nowhere. Done on the raw bytes so that any file name works.
QString resolvedPath(const QString& path)
{
    const QString absolute = FileName::absolute(path);
    struct stat link {};
    if (::lstat(FileName::encode(absolute).constData(), &link) != 0 || !S_ISLNK(link.st_mode))
        return absolute;
    std::unique_ptr<char, decltype(&::free)> real(::realpath(FileName::encode(absolute).constData(), nullptr), &::free);
    return real ? FileName::decode(QByteArray(real.get())) : QString();
}

// Edits a copy of the file and puts the copy in its place once it is saved, checked and on disk.
bool writeAtomically(const QString& path, const std::function<bool(Tagged&)>& edit,
                     const std::function<bool(Tagged&)>& check, QString* error)
{
    std::lock_guard writing(writeMutex);
    const QString target = resolvedPath(path);
    if (target.isEmpty())
        return fail(error, u"the link %1 points to no file"_s.arg(path));
    const QByteArray targetName = FileName::encode(target);
    struct stat original {};
    if (::stat(targetName.constData(), &original) != 0)
        return fail(error, u"cannot read %1: %2"_s.arg(target, systemError()));
    if (!S_ISREG(original.st_mode))
        return fail(error, u"%1 is not a regular file"_s.arg(target));
    Kind kind = kindOf(target);
    if (kind == Kind::None)
        kind = kindOf(path);
    if (kind == Kind::None)
        return fail(error, u"%1 is not an audio file this program can tag"_s.arg(target));

    const QFileInfo targetInfo(target);
    const QDir folder = targetInfo.absoluteDir();
    removeAbandonedCopies(folder, targetInfo.fileName());
    QByteArray temporaryName =
        FileName::encode(folder.filePath(u"."_s + targetInfo.fileName() + temporaryMarker + u"XXXXXX"_s));
    const int temporary = ::mkostemp(temporaryName.data(), O_CLOEXEC);
    if (temporary < 0)
        return fail(error, u"cannot create a temporary file in %1: %2"_s.arg(folder.path(), systemError()));
    const QString temporaryPath = FileName::decode(temporaryName);
    const auto abandon = [&](const QString& reason) {
        ::unlink(temporaryName.constData());
        return fail(error, reason);
    };

    const int source = ::open(targetName.constData(), O_RDONLY | O_CLOEXEC);
    const bool copied = source >= 0 && copyFile(source, temporary);
    if (source >= 0)
        ::close(source);
    if (::close(temporary) != 0 || !copied)
        return abandon(u"cannot copy %1: %2"_s.arg(target, systemError()));

    {
        Tagged copy = open(temporaryPath, kind, false);
        if (!copy.file)
            return abandon(u"%1 cannot be read as audio"_s.arg(target));
        if (!edit(copy))
            return abandon(u"%1 does not accept this change"_s.arg(target));
        if (!save(copy))
            return abandon(u"the tags of %1 could not be saved"_s.arg(target));
    }
    {
        Tagged reread = open(temporaryPath, kind, true);
        if (!reread.file || !check(reread))
            return abandon(u"the tags written into %1 do not read back"_s.arg(target));
    }
    {
        std::function<bool(const QString&)> hook;
        {
            std::lock_guard lock(hookMutex);
            hook = beforeReplaceHook;
        }
        if (hook && !hook(temporaryPath))
            return abandon(u"the write into %1 was stopped"_s.arg(target));
    }
    if (!syncPath(temporaryPath, O_RDWR))
        return abandon(u"cannot flush the copy of %1: %2"_s.arg(target, systemError()));
    // Keep owner and group where allowed; the mode always.
    if (::chown(temporaryName.constData(), original.st_uid, original.st_gid) != 0)
        (void)::chown(temporaryName.constData(), static_cast<uid_t>(-1), original.st_gid);
    if (::chmod(temporaryName.constData(), original.st_mode & 07777) != 0)
        return abandon(u"cannot set the mode of the copy of %1: %2"_s.arg(target, systemError()));
    if (::rename(temporaryName.constData(), targetName.constData()) != 0)
        return abandon(u"cannot replace %1: %2"_s.arg(target, systemError()));
    syncPath(folder.path(), O_RDONLY | O_DIRECTORY);
    return true;
}

std::optional<Tagged> openForReading(const QString& path)
{
    const Kind kind = kindOf(path);
    if (kind == Kind::None)
        return std::nullopt;
    Tagged tagged = open(path, kind, true);
    if (!tagged.file)
        return std::nullopt;
    return tagged;
}

} // namespace

std::optional<QString> AudioFileTags::readLyrics(const QString& path)
{
    std::optional<Tagged> tagged = openForReading(path);
    if (!tagged)
        return std::nullopt;
    return lyricsOf(*tagged);
}

std::optional<QList<QByteArray>> AudioFileTags::readPictures(const QString& path)
{
    std::optional<Tagged> tagged = openForReading(path);
    if (!tagged)
        return std::nullopt;
    return picturesOf(*tagged);
}

bool AudioFileTags::writeLyrics(const QString& path, const QString& lyrics, QString* error)
{
    return writeAtomically(
        path,
        [&](Tagged& file) {
            setLyricsOf(file, lyrics);
            return true;
        },
        [&](Tagged& file) {
            const std::optional<QString> stored = lyricsOf(file);
            return lyrics.isEmpty() ? !stored || stored->isEmpty() : stored == lyrics;
        },
        error);
}

bool AudioFileTags::writePicture(const QString& path, int index, const QByteArray& imageBytes,
                                 const QString& mimeType, QString* error)
{
    if (imageBytes.isEmpty())
        return fail(error, u"no picture to store"_s);
    int countBefore = 0;
    return writeAtomically(
        path,
        [&](Tagged& file) {
            countBefore = static_cast<int>(picturesOf(file).size());
            return setPictureOf(file, index, imageBytes, mimeType);
        },
        [&](Tagged& file) {
            const QList<QByteArray> pictures = picturesOf(file);
            const int expected = index == countBefore ? countBefore + 1 : countBefore;
            return pictures.size() == expected && pictures[index] == imageBytes;
        },
        error);
}

void AudioFileTags::setBeforeReplaceHook(std::function<bool(const QString&)> hook)
{
    std::lock_guard lock(hookMutex);
    beforeReplaceHook = std::move(hook);
}
