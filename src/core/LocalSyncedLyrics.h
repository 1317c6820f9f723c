#pragma once

#include <QStringList>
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
// ID3v2 synchronised lyrics (SYLT) in the audio file.
std::optional<Candidate> synchronised(const Song& song);
// LRC text that the player gives as the track's lyrics (MPRIS xesam:asText), while the song is
// the player's current track; plain lyrics there give none.
std::optional<Candidate> player(const Song& song);

// The languages of translation files, in the order they are looked for: the setting
// "translationLanguage" (codes separated by commas, "ko, en"), else the system's language
// and English.
QStringList translationLanguages();
// A translation file beside the song's audio file ("song.en.lrc", the first language of
// translationLanguages() that has one) gives the record's lines their translations: each
// line takes the translation line that starts nearest to it, within translationTolerance,
// in place of one it had (a line it does not translate keeps its own). The record's lines stay
// as they are. True when a file was used.
bool addTranslation(Candidate& record, const Song& song);
inline constexpr float translationTolerance = 0.5f;

} // namespace LocalSyncedLyrics
