/*
 * Reads and writes lyrics, cover pictures and basic text tags of audio files. Both writers go
 * through writeTags, which edits a copy, saves it, reopens it to check the result and only then
 * commits it over the target. The caller supplies the edit and the check as a pair of lambdas.
 * Artwork is reduced to JPEG or PNG bytes before it takes the same path. A mutex-guarded hook,
 * shared by all writes, can stop one just before the commit.
 */
#include "core/AudioFileTags.h"

#include <QBuffer>
#include <QCoreApplication>

#include <taglib/fileref.h>
#include <taglib/tpropertymap.h>

#include <mutex>

#include "core/TagFormat.h"
#include "platform/FileName.h"
#include "platform/SafeFileReplace.h"

using namespace Qt::StringLiterals;

namespace {

// What a tag may grow by beyond the new text or picture: frame headers and padding.
constexpr qint64 tagOverhead = 64 * 1024;
constexpr int coverQuality = 90;

// Guards beforeReplaceHook, which may be set on one thread while another is writing tags.
std::mutex hookMutex;
std::function<bool(const QString&)> beforeReplaceHook;

// Returns false in every case, so a caller can report and leave in one statement; error may be
// null.
bool fail(QString* error, const QString& reason)
{
    if (error)
        *error = reason;
    return false;
}

// Edits a copy of the file and puts the copy in its place once it is saved, read back and checked.
bool writeTags(const QString& path, qint64 growth, const std::function<bool(TagFormat&)>& edit,
               const std::function<bool(TagFormat&)>& check, QString* error)
{
    // A link's target may be named for its format where the link is not, or the other way round.
    if (!TagFormat::isTaggable(path) && !TagFormat::isTaggable(SafeFileReplace::resolvedPath(path)))
        return fail(
            error,
            QCoreApplication::translate("AudioFileTags", "%1 은 이 프로그램이 태그를 쓸 수 있는 오디오 파일이 아닙니다")
                .arg(path));
    SafeFileReplace replace(path);
    if (!replace.begin(growth))
        return fail(error, replace.error());
    // The format is chosen by name, so the resolved target's name wins and the given path is the
    // fallback. With a link song.mp3 pointing to a file called data, the link's name is used.
    const QString name = TagFormat::isTaggable(replace.target()) ? replace.target() : path;
    // A failed save or reread may just mean a full disk, so that reason replaces the general one
    // when there is no room for the growth.
    const auto abandon = [&](const QString& reason) {
        return fail(error, replace.lacksRoomFor(growth) ? SafeFileReplace::noSpaceReason(replace.target()) : reason);
    };
    {
        // The inner block destroys this object before the copy is opened again below, so the check
        // reads what was saved and not what is held in memory.
        const std::unique_ptr<TagFormat> copy = TagFormat::openDescriptor(name, replace.copy(), false);
        if (!copy)
            return fail(
                error,
                QCoreApplication::translate("AudioFileTags", "%1 을 오디오로 읽을 수 없습니다").arg(replace.target()));
        if (!edit(*copy))
            return fail(error,
                        QCoreApplication::translate("AudioFileTags", "%1 에는 이 변경을 적용할 수 없습니다")
                            .arg(replace.target()));
        if (!copy->save())
            return abandon(QCoreApplication::translate("AudioFileTags", "%1 의 태그를 저장할 수 없었습니다")
                               .arg(replace.target()));
    }
    {
        const std::unique_ptr<TagFormat> reread = TagFormat::openDescriptor(name, replace.copy(), true);
        if (!reread || !check(*reread))
            return abandon(QCoreApplication::translate("AudioFileTags", "%1 에 쓴 태그를 다시 읽을 수 없습니다")
                               .arg(replace.target()));
    }
    std::function<bool(const QString&)> hook;
    {
        // The hook is copied under the lock and called after it is released, so a slow hook blocks
        // nobody and may itself call setBeforeReplaceHook without deadlock.
        std::lock_guard lock(hookMutex);
        hook = beforeReplaceHook;
    }
    if (hook && !hook(replace.copyPath()))
        return fail(error,
                    QCoreApplication::translate("AudioFileTags", "%1 에 쓰기가 중단되었습니다").arg(replace.target()));
    if (!replace.commit())
        return fail(error, replace.error());
    return true;
}

} // namespace

std::optional<QString> AudioFileTags::readLyrics(const QString& path)
{
    const std::unique_ptr<TagFormat> format = TagFormat::openFile(path, true);
    if (!format)
        return std::nullopt;
    return format->lyrics();
}

std::optional<QString> AudioFileTags::readSynchronisedLyrics(const QString& path)
{
    const std::unique_ptr<TagFormat> format = TagFormat::openFile(path, true);
    if (!format)
        return std::nullopt;
    return format->synchronisedLyrics();
}

// No value means the file could not be opened, while an empty list means it opened but gave no
// pictures.
std::optional<QList<QByteArray>> AudioFileTags::readPictures(const QString& path)
{
    const std::unique_ptr<TagFormat> format = TagFormat::openFile(path, true);
    if (!format)
        return std::nullopt;
    return format->pictures();
}

// Goes to TagLib directly instead of through TagFormat. If the file cannot be opened, every field
// comes back unset.
AudioFileTags::TextTags AudioFileTags::readTextTags(const QString& path)
{
    const TagLib::FileRef file(FileName::encode(path).constData(), true, TagLib::AudioProperties::Fast);
    if (file.isNull())
        return {};
    std::optional<double> seconds;
    // A length of zero counts as unknown and leaves seconds unset; 215500 ms becomes 215.5.
    if (const TagLib::AudioProperties* audio = file.audioProperties(); audio && audio->lengthInMilliseconds() > 0)
        seconds = audio->lengthInMilliseconds() / 1000.0;
    const TagLib::PropertyMap properties = file.file()->properties();
    const auto read = [&properties](const char* key) -> std::optional<QString> {
        const auto found = properties.find(key);
        if (found == properties.end() || found->second.isEmpty())
            return std::nullopt;
        // Several values under one key are joined, so artists A and B read as "A, B". The true
        // asks TagLib for UTF-8, which fromStdString expects.
        return QString::fromStdString(found->second.toString(", ").to8Bit(true));
    };
    return TextTags{read("TITLE"), read("ARTIST"), read("ALBUM"), read("ALBUMARTIST"), seconds};
}

bool AudioFileTags::writeLyrics(const QString& path, const QString& lyrics, QString* error)
{
    // For lyrics of 1000 UTF-16 units the growth is 2000 + 65536 = 67536 bytes.
    return writeTags(
        path, 2 * lyrics.size() + tagOverhead,
        [&](TagFormat& file) {
            file.setLyrics(lyrics);
            return true;
        },
        [&](TagFormat& file) {
            const std::optional<QString> stored = file.lyrics();
            // Empty lyrics pass whether the tag is gone or present but empty; other text must
            // match exactly.
            return lyrics.isEmpty() ? !stored || stored->isEmpty() : stored == lyrics;
        },
        error);
}

bool AudioFileTags::writePicture(const QString& path, int index, const QByteArray& imageBytes, const QString& mimeType,
                                 QString* error)
{
    if (imageBytes.isEmpty())
        return fail(error, QCoreApplication::translate("AudioFileTags", "저장할 그림이 없습니다"));
    // Set by the edit and read by the check, which writeTags runs in that order.
    int countBefore = 0;
    return writeTags(
        path, imageBytes.size() + tagOverhead,
        [&](TagFormat& file) {
            countBefore = static_cast<int>(file.pictures().size());
            // An index equal to the count appends. With two pictures, 0 and 1 replace, 2 adds a
            // third, and 3 is refused before anything is saved.
            if (index < 0 || index > countBefore)
                return false;
            file.setPicture(index, imageBytes, mimeType);
            return true;
        },
        [&](TagFormat& file) {
            const QList<QByteArray> pictures = file.pictures();
            const int expected = index == countBefore ? countBefore + 1 : countBefore;
            // The size is compared first, which keeps the index within the list.
            return pictures.size() == expected && pictures[index] == imageBytes;
        },
        error);
}

bool AudioFileTags::writeArtwork(const QString& path, int index, const ArtworkData& artwork, QString* error)
{
    // JPEG or PNG bytes are stored unchanged, avoiding a second lossy encoding. Other data falls
    // through to the decoded image, if there is one.
    if (artwork.data) {
        if (const std::optional<QString> mimeType = mimeTypeOf(*artwork.data))
            return writePicture(path, index, *artwork.data, *mimeType, error);
    }
    if (!artwork.image || artwork.image->isNull())
        return fail(error, QCoreApplication::translate("AudioFileTags", "저장할 그림이 없습니다"));
    const QByteArray encoded = encodeCover(*artwork.image);
    if (encoded.isEmpty())
        return fail(error, QCoreApplication::translate("AudioFileTags", "그림을 인코딩할 수 없습니다"));
    // The dereference relies on encodeCover producing only JPEG or PNG, the two types mimeTypeOf
    // recognises; a new output format must be added there too.
    return writePicture(path, index, encoded, *mimeTypeOf(encoded), error);
}

// Judges by the leading signature bytes alone, so a truncated image still gets a type.
std::optional<QString> AudioFileTags::mimeTypeOf(const QByteArray& imageBytes)
{
    if (imageBytes.startsWith("\xFF\xD8\xFF"))
        return u"image/jpeg"_s;
    if (imageBytes.startsWith("\x89PNG\r\n\x1A\n"))
        return u"image/png"_s;
    return std::nullopt;
}

QByteArray AudioFileTags::encodeCover(const QImage& image)
{
    if (image.isNull())
        return {};
    // JPEG cannot hold transparency, so images with an alpha channel become PNG, where -1 selects
    // Qt's default setting.
    const bool png = image.hasAlphaChannel();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    if (!image.save(&buffer, png ? "PNG" : "JPEG", png ? -1 : coverQuality))
        return {};
    return bytes;
}

// Replaces any earlier hook; passing an empty function removes it. A write that has already taken
// its copy still calls the old one.
void AudioFileTags::setBeforeReplaceHook(std::function<bool(const QString&)> hook)
{
    std::lock_guard lock(hookMutex);
    beforeReplaceHook = std::move(hook);
}
