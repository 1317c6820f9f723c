#pragma once

#include <optional>

#include "core/Candidate.h"

class Song;

// Timed lyrics the machine already holds for a song, asked before any service. Title, artist
// and album missing from the LRC headers are the song's own.
namespace LocalSyncedLyrics {

// The LRC file beside the song's audio file.
std::optional<Candidate> sidecar(const Song& song);
// LRC text in the track's lyrics tag; plain lyrics there stay plain and give none.
std::optional<Candidate> tag(const Song& song);

} // namespace LocalSyncedLyrics
