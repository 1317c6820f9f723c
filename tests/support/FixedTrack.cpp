/*
 * Answers track queries from the tags and file taken in at construction, or with fixed empty
 * results, so repeated reads agree.
 */
#include "support/FixedTrack.h"

FixedTrack::FixedTrack(Tags tags, std::optional<QUrl> file)
    : tags_(std::move(tags))
    , file_(std::move(file))
{
}

std::optional<QString> FixedTrack::persistentID() { return tags_.persistentID; }
std::optional<QString> FixedTrack::name() { return tags_.name; }
std::optional<QString> FixedTrack::album() { return tags_.album; }
std::optional<QString> FixedTrack::artist() { return tags_.artist; }
std::optional<QString> FixedTrack::albumArtist() { return std::nullopt; }
std::optional<QString> FixedTrack::lyrics() { return std::nullopt; }
bool FixedTrack::setLyrics(const QString&) { return false; }
std::optional<int> FixedTrack::artworkCount() { return 0; }
std::optional<ArtworkData> FixedTrack::artworkData(int) { return std::nullopt; }
bool FixedTrack::setArtworkData(int, const ArtworkData&) { return false; }
// Nothing changes the tags, so the track serves as its own snapshot; a shared_ptr must already own
// it, or shared_from_this throws std::bad_weak_ptr.
std::shared_ptr<Track> FixedTrack::get() { return shared_from_this(); }
std::optional<QUrl> FixedTrack::location() { return file_; }
