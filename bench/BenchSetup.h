#pragma once

// What the benchmarks that run the program against the fake player set up alike: the audio file
// the player plays, and the player at its track.

#include <QString>
#include <QUrl>
#include <cstdio>

#include "support/AudioFiles.h"
#include "support/FakeMprisPlayer.h"

namespace BenchSetup {

// Makes the audio file at `path` with ffmpeg; when it cannot, says so on standard error under the
// bench's name and gives false.
inline bool makeAudio(const QString& path, const GeneratedAudio& generated, const char* bench)
{
    if (AudioFiles::make(path, generated))
        return true;
    std::fprintf(stderr, "%s: ffmpeg could not make the audio file\n", bench);
    return false;
}

// The same for an untagged file of that many seconds.
inline bool makeAudio(const QString& path, double seconds, const char* bench)
{
    GeneratedAudio generated;
    generated.seconds = seconds;
    return makeAudio(path, generated, bench);
}

// The player at the track of the audio file at `audio` (the track's other fields as given), at
// `seconds` into it, in the playback status ("Playing", "Paused").
inline void play(FakeMprisPlayer& player, FakeMprisTrack track, const QString& audio, const QString& status,
                 double seconds = 0)
{
    track.url = QUrl::fromLocalFile(audio).toString();
    player.setTrack(track);
    player.setPositionSeconds(seconds);
    player.setPlaybackStatus(status);
}

// The same for a track with only its title.
inline void play(FakeMprisPlayer& player, const QString& title, const QString& audio, const QString& status,
                 double seconds = 0)
{
    FakeMprisTrack track;
    track.title = title;
    play(player, track, audio, status, seconds);
}

} // namespace BenchSetup
