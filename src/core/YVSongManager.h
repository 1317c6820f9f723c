#pragma once

#include <memory>
#include <mutex>

#include "core/YVSong.h"

// Holds the one current song record. Only the sync loop replaces it; readers keep their copy.
class YVSongManager {
public:
    static YVSongManager& sharedManager();
    std::shared_ptr<YVSong> song() const;
    void setSong(std::shared_ptr<YVSong> song);
    Q_DISABLE_COPY_MOVE(YVSongManager)

private:
    YVSongManager();
    mutable std::mutex mutex_;
    std::shared_ptr<YVSong> song_;
};
