#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <functional>
#include <optional>

// Lyrics and pictures inside an audio file, through TagLib: ID3v2 USLT / APIC for MP3,
// "\251lyr" / "covr" for M4A, LYRICS / pictures for FLAC and Ogg.
// Writes are atomic: a temporary copy in the same folder is tagged, saved, checked, flushed
// and renamed over the original (mode kept, a symbolic link written through to its target).
// A failed write leaves the original untouched and answers false with a reason.
// MP3: lyrics are one USLT frame (language "kor", UTF-16); only the ID3v2 tag is saved, in its
// own version (2.3 stays 2.3), and an ID3v1 tag is left as it is. Empty lyrics remove the lyrics.
// Pictures are listed in the file's order; a new first picture is the front cover.
class AudioFileTags {
public:
    static std::optional<QString> readLyrics(const QString& path);
    // The raw bytes of every picture, in the file's order.
    static std::optional<QList<QByteArray>> readPictures(const QString& path);

    static bool writeLyrics(const QString& path, const QString& lyrics, QString* error = nullptr);
    // Stores JPEG or PNG bytes as the picture at index (index == count appends a new one).
    static bool writePicture(const QString& path, int index, const QByteArray& imageBytes,
                             const QString& mimeType, QString* error = nullptr);

    // For tests: called with the temporary copy once it is tagged and checked, just before it
    // replaces the original; answering false makes the write fail there. Empty to remove.
    static void setBeforeReplaceHook(std::function<bool(const QString& temporaryPath)> hook);
};
