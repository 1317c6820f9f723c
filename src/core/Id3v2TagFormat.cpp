/*
 * Reads and writes the lyrics and pictures in an MP3 file's ID3v2 tag through one TagLib file
 * object, opened on the stream handed to the base class. The getters ask for the tag without
 * creating one and return what its frames hold; the setters ask for it to be created when absent
 * and change it in memory. Those changes reach the file in save(). pictures() and setPicture()
 * number the pictures alike because both go through pictureFrames().
 */
#include "core/Id3v2TagFormat.h"

#include <taglib/attachedpictureframe.h>
#include <taglib/id3v2tag.h>
#include <taglib/synchronizedlyricsframe.h>
#include <taglib/unsynchronizedlyricsframe.h>

#include <algorithm>

namespace {

// The language code of the lyrics frames this program writes.
const TagLib::ByteVector lyricsLanguage("kor", 3);

} // namespace

// Moving the stream into the base leaves the parameter empty, so file_ has to be opened on
// this->stream(); the bare name would mean the parameter.
Id3v2TagFormat::Id3v2TagFormat(std::unique_ptr<TagLib::FileStream> stream)
    : TagFormat(std::move(stream))
    , file_(this->stream(), TagLib::ID3v2::FrameFactory::instance(), true, TagLib::AudioProperties::Fast)
{
}

std::optional<QString> Id3v2TagFormat::lyrics()
{
    TagLib::ID3v2::Tag* tag = file_.ID3v2Tag(false);
    if (!tag)
        return std::nullopt;
    for (TagLib::ID3v2::Frame* frame : tag->frameList("USLT")) {
        // A frame with this ID may still be of another class when TagLib could not read it, hence
        // the checked cast. The first match wins, whatever its language.
        if (auto* lyrics = dynamic_cast<TagLib::ID3v2::UnsynchronizedLyricsFrame*>(frame))
            return fromTag(lyrics->text());
    }
    return std::nullopt;
}

std::optional<QString> Id3v2TagFormat::synchronisedLyrics()
{
    using TagLib::ID3v2::SynchronizedLyricsFrame;
    TagLib::ID3v2::Tag* tag = file_.ID3v2Tag(false);
    if (!tag)
        return std::nullopt;
    for (TagLib::ID3v2::Frame* frame : tag->frameList("SYLT")) {
        const auto* timed = dynamic_cast<SynchronizedLyricsFrame*>(frame);
        if (!timed || timed->timestampFormat() != SynchronizedLyricsFrame::AbsoluteMilliseconds)
            continue;
        const SynchronizedLyricsFrame::Type type = timed->type();
        if (type != SynchronizedLyricsFrame::Lyrics && type != SynchronizedLyricsFrame::TextTranscription
            && type != SynchronizedLyricsFrame::Other)
            continue;
        const SynchronizedLyricsFrame::SynchedTextList entries = timed->synchedText();
        // One entry that opens with a line break marks the whole frame as timed by syllable.
        // Entries 0 "\nHel", 300 "lo" and 1000 "\nBye" then give Hello at 0 and Bye at 1000.
        const bool bySyllable = std::any_of(entries.begin(), entries.end(), [](const auto& entry) {
            return entry.text.startsWith("\n") || entry.text.startsWith("\r");
        });
        QList<std::pair<unsigned, QString>> lines;
        for (const auto& entry : entries) {
            QString text = fromTag(entry.text);
            // The first entry starts a line even without a break, so that lines.last() has
            // something to add to. The test must come before the breaks are turned into blanks.
            const bool startsLine = !bySyllable || lines.isEmpty() || text.startsWith(u'\n') || text.startsWith(u'\r');
            text.replace(u'\r', u' ').replace(u'\n', u' ');
            if (startsLine)
                lines.append({entry.time, text.trimmed()});
            else
                lines.last().second += text;
        }
        QString lrc;
        // 83456 ms is written [01:23.456]: 83456 / 60000 is 1, 83 % 60 is 23, and 456 is left.
        for (const auto& [ms, text] : lines)
            lrc +=
                QString::asprintf("[%02u:%02u.%03u]", ms / 60000, ms / 1000 % 60, ms % 1000) + text.trimmed() + u'\n';
        if (!lrc.isEmpty())
            return lrc;
    }
    return std::nullopt;
}

void Id3v2TagFormat::setLyrics(const QString& text)
{
    TagLib::ID3v2::Tag* tag = file_.ID3v2Tag(true);
    // Frames of every language go, so that lyrics() cannot find an older text first. An empty text
    // stops after this and leaves no lyrics.
    tag->removeFrames("USLT");
    if (text.isEmpty())
        return;
    auto* frame = new TagLib::ID3v2::UnsynchronizedLyricsFrame(TagLib::String::UTF16);
    frame->setLanguage(lyricsLanguage);
    frame->setText(toTag(text));
    // The tag owns the frame from here on.
    tag->addFrame(frame);
}

QList<TagLib::ID3v2::AttachedPictureFrame*> Id3v2TagFormat::pictureFrames(TagLib::ID3v2::Tag* tag)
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

QList<QByteArray> Id3v2TagFormat::pictures()
{
    QList<QByteArray> pictures;
    for (auto* frame : pictureFrames(file_.ID3v2Tag(false)))
        pictures.append(fromTag(frame->picture()));
    return pictures;
}

void Id3v2TagFormat::setPicture(int index, const QByteArray& bytes, const QString& mimeType)
{
    TagLib::ID3v2::Tag* tag = file_.ID3v2Tag(true);
    const QList<TagLib::ID3v2::AttachedPictureFrame*> frames = pictureFrames(tag);
    // An existing picture keeps its type and description. An index past the end adds one picture,
    // however large the index is.
    if (index < frames.size()) {
        frames[index]->setMimeType(toTag(mimeType));
        frames[index]->setPicture(toTag(bytes));
        return;
    }
    auto* frame = new TagLib::ID3v2::AttachedPictureFrame;
    frame->setTextEncoding(TagLib::String::UTF16);
    frame->setType(frames.isEmpty() ? TagLib::ID3v2::AttachedPictureFrame::FrontCover
                                    : TagLib::ID3v2::AttachedPictureFrame::Other);
    // APIC frames must differ in their description: the first one not yet used.
    for (int n = 1;; ++n) {
        // With "" and "2" taken, the new frame gets "3". The loop ends because the existing frames
        // cannot use up more candidates than there are frames.
        const TagLib::String candidate = n == 1 ? TagLib::String() : toTag(QString::number(n));
        if (std::none_of(frames.begin(), frames.end(),
                         [&](auto* other) { return other->description() == candidate; })) {
            frame->setDescription(candidate);
            break;
        }
    }
    frame->setMimeType(toTag(mimeType));
    frame->setPicture(toTag(bytes));
    tag->addFrame(frame);
}

bool Id3v2TagFormat::save()
{
    // Only major version 3 is written as 2.3; a 2.2 tag becomes 2.4.
    TagLib::ID3v2::Tag* tag = file_.ID3v2Tag(false);
    const TagLib::ID3v2::Version version =
        tag && tag->header()->majorVersion() == 3 ? TagLib::ID3v2::v3 : TagLib::ID3v2::v4;
    return file_.save(TagLib::MPEG::File::ID3v2, TagLib::File::StripNone, version, TagLib::File::DoNotDuplicate);
}
