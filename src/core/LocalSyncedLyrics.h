#pragma once

#include <optional>

#include "core/YVResult.h"

class YVSong;

// Timed lyrics the machine already holds for a song, asked before any service: an LRC file
// beside the audio file, then LRC text in the track's lyrics tag (plain lyrics there stay plain
// and give none). Title, artist and album missing from the LRC headers are the song's own.
// "source" names where the lines came from ("LRC file" or "lyrics tag").
class LocalSyncedLyrics {
public:
    static std::optional<YVResult> find(const YVSong& song);
};
