#pragma once

// Small audio files made with ffmpeg at test time.

#include <QString>
#include <QStringList>

// What an audio file made for a test holds: its format, length, tags and cover.
struct GeneratedAudio {
    QString format = QStringLiteral("mp3"); // mp3, m4a, flac, ogg
    double seconds = 2.0;
    QString title, artist, album, albumArtist, lyrics;
    bool withPicture = false; // embeds a small JPEG cover
    int padTagBytes = 0; // for mp3: extra ID3v2 padding, to make a large tag
    bool id3v1 = false; // for mp3: also an ID3v1 tag (from the same texts, as ffmpeg writes it)
};

class AudioFiles {
public:
    // Writes the file at path (its folder must exist); returns false when ffmpeg failed.
    static bool make(const QString& path, const GeneratedAudio& generated);
    // A small JPEG of the given size and colour, as bytes.
    static QByteArray jpeg(int width, int height, unsigned rgb = 0x3366cc);
    // What ffprobe reads from the file's tags, as "key=value" lines.
    static QString probedTags(const QString& path);
    // ffmpeg decodes the whole file without a single complaint on either output; complaints
    // go into *complaints when given.
    static bool decodesCleanly(const QString& path, QByteArray* complaints = nullptr);
    // The bytes of a file; empty when it cannot be read.
    static QByteArray contents(const QString& path);
};
