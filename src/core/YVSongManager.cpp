/*
 * Guards the pointer to the current song with a mutex, and starts with an empty record so that
 * song() has one before the first setSong().
 */
#include "core/YVSongManager.h"

YVSongManager::YVSongManager()
    : song_(std::make_shared<YVSong>())
{
}

YVSongManager& YVSongManager::sharedManager()
{
    static YVSongManager manager;
    return manager;
}

std::shared_ptr<YVSong> YVSongManager::song() const
{
    std::lock_guard lock(mutex_);
    return song_;
}

void YVSongManager::setSong(std::shared_ptr<YVSong> song)
{
    std::lock_guard lock(mutex_);
    song_ = std::move(song);
}
