/*
 * Keeps the one shared player, made on first use, and supplies the fallbacks for players without a
 * view of their own. checkPlayhead() falls back to readPlayhead() and that to playhead(), so
 * overriding one also serves those that lead to it.
 */
#include "core/Player.h"

#include <mutex>

#include "core/MprisPlayer.h"
#include "platform/Settings.h"

using namespace Qt::StringLiterals;

namespace {
std::mutex sharedMutex;
std::shared_ptr<Player> sharedApplication;
} // namespace

std::shared_ptr<Player> Player::shared()
{
    // Held across test and creation, so that two first callers cannot each make a player.
    std::lock_guard lock(sharedMutex);
    if (!sharedApplication)
        sharedApplication = std::make_shared<MprisPlayer>(Settings::value(u"player"_s).toString());
    return sharedApplication;
}

void Player::setShared(std::shared_ptr<Player> application)
{
    std::lock_guard lock(sharedMutex);
    sharedApplication = std::move(application);
}

Playhead Player::playhead()
{
    Playhead look;
    look.running = isRunning();
    // The defaults already read as stopped, without a track and at 0.
    if (!look.running)
        return look;
    look.state = playerState();
    look.persistentID = currentTrack()->persistentID();
    look.position = playerPosition();
    return look;
}

Playhead Player::readPlayhead()
{
    return playhead();
}

Playhead Player::checkPlayhead()
{
    return readPlayhead();
}

std::shared_ptr<Track> Player::knownTrack()
{
    return currentTrack();
}

bool Player::watch(std::function<void()>)
{
    return false;
}
