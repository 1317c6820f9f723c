#pragma once

#include <memory>
#include <mutex>

#include "core/Song.h"

// Holds the one current song record. Only the sync loop replaces it; readers keep their copy.
class CurrentSong {
public:
    static CurrentSong& instance();
    std::shared_ptr<Song> song() const;
    void setSong(std::shared_ptr<Song> song);
    Q_DISABLE_COPY_MOVE(CurrentSong)

private:
    CurrentSong();
    mutable std::mutex mutex_;
    std::shared_ptr<Song> song_;
};
