/*
 * Keeps the one player object behind a mutex, and gathers a playhead snapshot through its virtual
 * calls.
 */
#include "core/iTunesApplication.h"

#include <mutex>

#include "core/MprisApplication.h"
#include "platform/Settings.h"

using namespace Qt::StringLiterals;

namespace {
std::mutex sharedMutex;
std::shared_ptr<iTunesApplication> sharedApplication;
} // namespace

std::shared_ptr<iTunesApplication> iTunesApplication::shared()
{
    std::lock_guard lock(sharedMutex);
    // Created on first use, with the player setting read only then. A null given to setShared()
    // makes the next call create a new one.
    if (!sharedApplication)
        sharedApplication = std::make_shared<MprisApplication>(Settings::value(u"player"_s).toString());
    return sharedApplication;
}

void iTunesApplication::setShared(std::shared_ptr<iTunesApplication> application)
{
    std::lock_guard lock(sharedMutex);
    sharedApplication = std::move(application);
}

iTunesPlayhead iTunesApplication::playhead()
{
    iTunesPlayhead look;
    look.running = isRunning();
    // The remaining fields keep their defaults when the player is not running.
    if (!look.running)
        return look;
    look.state = playerState();
    look.persistentID = currentTrack()->persistentID();
    look.position = playerPosition();
    return look;
}
