#include "AudioFiles.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>

#include <taglib/attachedpictureframe.h>
#include <taglib/flacpicture.h>
#include <taglib/id3v2tag.h>
#include <taglib/mpegfile.h>
#include <taglib/opusfile.h>
#include <taglib/privateframe.h>
#include <taglib/unsynchronizedlyricsframe.h>
#include <taglib/vorbisfile.h>
#include <taglib/xiphcomment.h>

using namespace Qt::StringLiterals;

namespace {

TagLib::String tagText(const QString& text)
{
    return TagLib::String(text.toStdWString());
}

TagLib::ByteVector tagBytes(const QByteArray& bytes)
{
    return TagLib::ByteVector(bytes.constData(), static_cast<unsigned>(bytes.size()));
}

bool runFfmpeg(const QStringList& arguments)
{
    QProcess ffmpeg;
    ffmpeg.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    ffmpeg.start(u"ffmpeg"_s, QStringList{u"-hide_banner"_s, u"-loglevel"_s, u"error"_s, u"-y"_s} + arguments);
    if (!ffmpeg.waitForFinished(120000)) {
        ffmpeg.kill();
        ffmpeg.waitForFinished();
        return false;
    }
    return ffmpeg.exitStatus() == QProcess::NormalExit && ffmpeg.exitCode() == 0;
}

// ffmpeg writes lyrics into MP3 only as a TXXX text, so the USLT frame (and the padding, which
// ffmpeg cannot make large) are added here.
bool finishMp3(const QString& path, const GeneratedAudio& generated)
{
    if (generated.lyrics.isEmpty() && generated.padTagBytes <= 0)
        return true;
    TagLib::MPEG::File file(QFile::encodeName(path).constData(), false);
    if (!file.isValid())
        return false;
    TagLib::ID3v2::Tag* tag = file.ID3v2Tag(true);
    if (!generated.lyrics.isEmpty()) {
        auto* lyrics = new TagLib::ID3v2::UnsynchronizedLyricsFrame(TagLib::String::UTF16);
        lyrics->setLanguage(TagLib::ByteVector("eng", 3));
        lyrics->setText(tagText(generated.lyrics));
        tag->addFrame(lyrics);
    }
    if (generated.padTagBytes > 0) {
        auto* padding = new TagLib::ID3v2::PrivateFrame;
        padding->setOwner("yolvi-test-padding");
        padding->setData(TagLib::ByteVector(static_cast<unsigned>(generated.padTagBytes), '\x55'));
        tag->addFrame(padding);
    }
    return file.save(TagLib::MPEG::File::ID3v2, TagLib::File::StripNone, TagLib::ID3v2::v3,
                     TagLib::File::DoNotDuplicate);
}

// ffmpeg cannot put a picture into an Ogg file; it goes into the comment block here.
template <typename OggFile> bool addOggPicture(const QString& path, const QByteArray& jpegBytes)
{
    OggFile file(QFile::encodeName(path).constData(), false);
    if (!file.isValid())
        return false;
    auto* picture = new TagLib::FLAC::Picture;
    picture->setType(TagLib::FLAC::Picture::FrontCover);
    picture->setMimeType("image/jpeg");
    picture->setData(tagBytes(jpegBytes));
    file.tag()->addPicture(picture);
    return file.save();
}

} // namespace

bool AudioFiles::make(const QString& path, const GeneratedAudio& generated)
{
    QTemporaryDir work;
    if (!work.isValid())
        return false;
    const QByteArray cover = jpeg(64, 64);
    const QString coverPath = work.filePath(u"cover.jpg"_s);
    {
        QFile coverFile(coverPath);
        if (!coverFile.open(QIODevice::WriteOnly) || coverFile.write(cover) != cover.size())
            return false;
    }

    QStringList arguments{u"-f"_s, u"lavfi"_s, u"-i"_s, u"sine=frequency=440:duration=%1"_s.arg(generated.seconds)};
    const bool ogg = generated.format == u"ogg"_s || generated.format == u"opus"_s;
    const bool embedCover = generated.withPicture && !ogg;
    if (embedCover)
        arguments << u"-i"_s << coverPath << u"-map"_s << u"0"_s << u"-map"_s << u"1"_s << u"-c:v"_s << u"copy"_s
                  << u"-disposition:v"_s << u"attached_pic"_s << u"-metadata:s:v"_s << u"comment=Cover (front)"_s;
    const auto meta = [&](const char* key, const QString& value) {
        if (!value.isEmpty())
            arguments << u"-metadata"_s << QString::fromLatin1(key) + u"="_s + value;
    };
    meta("title", generated.title);
    meta("artist", generated.artist);
    meta("album", generated.album);
    meta("album_artist", generated.albumArtist);
    if (generated.format != u"mp3"_s)
        meta("lyrics", generated.lyrics);

    if (generated.format == u"mp3"_s)
        arguments << u"-c:a"_s << u"libmp3lame"_s << u"-id3v2_version"_s << u"3"_s << u"-write_id3v1"_s
                  << (generated.id3v1 ? u"1"_s : u"0"_s) << u"-f"_s << u"mp3"_s;
    else if (generated.format == u"m4a"_s)
        arguments << u"-c:a"_s << u"aac"_s << u"-f"_s << u"ipod"_s;
    else if (generated.format == u"flac"_s)
        arguments << u"-c:a"_s << u"flac"_s << u"-f"_s << u"flac"_s;
    else if (generated.format == u"ogg"_s)
        arguments << u"-c:a"_s << u"libvorbis"_s << u"-f"_s << u"ogg"_s;
    else if (generated.format == u"opus"_s)
        arguments << u"-c:a"_s << u"libopus"_s << u"-f"_s << u"ogg"_s;
    else
        return false;
    arguments << path;
    if (!runFfmpeg(arguments))
        return false;

    if (generated.format == u"mp3"_s)
        return finishMp3(path, generated);
    if (generated.withPicture && generated.format == u"ogg"_s)
        return addOggPicture<TagLib::Ogg::Vorbis::File>(path, cover);
    if (generated.withPicture && generated.format == u"opus"_s)
        return addOggPicture<TagLib::Ogg::Opus::File>(path, cover);
    return true;
}

QByteArray AudioFiles::jpeg(int width, int height, unsigned rgb)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(QColor::fromRgb(rgb));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPEG", 90);
    return bytes;
}

QString AudioFiles::probedTags(const QString& path)
{
    QProcess ffprobe;
    ffprobe.start(
        u"ffprobe"_s,
        {u"-v"_s, u"error"_s, u"-show_entries"_s, u"format_tags"_s, u"-of"_s, u"default=noprint_wrappers=1"_s, path});
    ffprobe.waitForFinished(60000);
    return QString::fromUtf8(ffprobe.readAllStandardOutput());
}

bool AudioFiles::decodesCleanly(const QString& path, QByteArray* complaints)
{
    QProcess ffmpeg;
    ffmpeg.start(u"ffmpeg"_s, {u"-v"_s, u"error"_s, u"-i"_s, path, u"-f"_s, u"null"_s, u"-"_s});
    if (!ffmpeg.waitForFinished(60000))
        return false;
    const QByteArray said = ffmpeg.readAllStandardOutput() + ffmpeg.readAllStandardError();
    if (complaints)
        *complaints = said;
    return ffmpeg.exitStatus() == QProcess::NormalExit && ffmpeg.exitCode() == 0 && said.isEmpty();
}

QByteArray AudioFiles::contents(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}
