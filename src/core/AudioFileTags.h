#pragma once

#include <QByteArray>
#include <QImage>
#include <QList>
#include <QString>
#include <functional>
#include <optional>

#include "core/Track.h"

// Lyrics and pictures inside an audio file: ID3v2 USLT / APIC for MP3, "\251lyr" / "covr" for
// M4A, LYRICS / pictures for FLAC and Ogg (one TagFormat class per format).
// Writes go through SafeFileReplace: a copy is tagged, saved, read back and checked, flushed and
// put in the original's place, so a crash never leaves a damaged file, and a write that cannot
// keep the file as its owner had it (permissions, owner, other names, a change by another
// program meanwhile) is refused. Every write answers false on failure and, when error is given,
// puts the reason there for a person ("no space left on the device for ...", "this user may not
// write ...", ...); a failed write leaves the original untouched.
// Empty lyrics remove the lyrics. Pictures are listed in the file's order; a new first picture
// is the front cover.
namespace AudioFileTags {

struct TextTags {
    std::optional<QString> name, artist, album, albumArtist;
    // The length of the audio, from its stream properties.
    std::optional<double> seconds;
};

std::optional<QString> readLyrics(const QString& path);
// The timed lyrics kept apart from the lyrics (ID3v2 SYLT frames, see TagFormat), as LRC text.
std::optional<QString> readSynchronisedLyrics(const QString& path);
// The raw bytes of every picture, in the file's order.
std::optional<QList<QByteArray>> readPictures(const QString& path);
// Title, artist, album and album artist of any audio file TagLib reads (lists joined with
// ", ") and its length; each none when the file has no such tag or cannot be read.
TextTags readTextTags(const QString& path);

bool writeLyrics(const QString& path, const QString& lyrics, QString* error = nullptr);
// Stores JPEG or PNG bytes as the picture at index (index == count appends a new one).
bool writePicture(const QString& path, int index, const QByteArray& imageBytes, const QString& mimeType,
                  QString* error = nullptr);
// Stores a cover as a track is given one: bytes that are a JPEG or PNG are stored as they
// are, so no quality is lost; otherwise the image is encoded with encodeCover.
bool writeArtwork(const QString& path, int index, const ArtworkData& artwork, QString* error = nullptr);

// "image/jpeg" or "image/png" for bytes in one of those formats, else none.
std::optional<QString> mimeTypeOf(const QByteArray& imageBytes);
// The one encoding of covers for the tags: JPEG at quality 90, PNG for a picture with
// transparency, so that it keeps it. Empty for a null image.
QByteArray encodeCover(const QImage& image);

// For tests: called with a path of the temporary copy once it is tagged and checked, just
// before it replaces the original; answering false makes the write fail there. Empty to remove.
void setBeforeReplaceHook(std::function<bool(const QString& temporaryPath)> hook);

} // namespace AudioFileTags
