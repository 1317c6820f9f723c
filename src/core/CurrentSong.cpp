/*
 * Swaps and copies one shared song pointer under a mutex.
 */
#include "core/CurrentSong.h"

// Starts with a default Song, so early readers get no null.
CurrentSong::CurrentSong()
    : song_(std::make_shared<Song>())
{
}

CurrentSong& CurrentSong::instance()
{
    static CurrentSong manager;
    return manager;
}

std::shared_ptr<Song> CurrentSong::song() const
{
    std::lock_guard lock(mutex_);
    return song_;
}

void CurrentSong::setSong(std::shared_ptr<Song> song)
{
    std::lock_guard lock(mutex_);
    song_ = std::move(song);
}
