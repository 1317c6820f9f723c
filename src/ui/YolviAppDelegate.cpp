/*
 * Wires the main and the sub controller together and takes them through launch and quit. The
 * constructor links the two and gives the main controller's follower hooks into the sub
 * controller; awakeFromNib and the two launch methods then prepare window and controls, the last
 * of them starting the sync loop. Quitting asks that loop to stop and waits for a limited time.
 */
#include "ui/YolviAppDelegate.h"

#include <QLabel>

#include "core/YVSongManager.h"
#include "core/Player.h"
#include "ui/MainViewController.h"
#include "ui/SubViewController.h"
#include "ui/YVPanel.h"

using namespace Qt::StringLiterals;

YolviAppDelegate::YolviAppDelegate(QObject* parent)
    : QObject(parent)
    , mainController_(std::make_unique<MainViewController>())
    , subController_(std::make_unique<SubViewController>(mainController_.get()))
{
    mainController_->setSubController(subController_.get());
    SubViewController* panel = subController_.get();
    // Both lambdas hold a bare pointer to the sub controller, so they may not be called once it is
    // destroyed.
    mainController_->follower().setSearchPanel({ [panel] { return panel->loaded(); }, [panel] { panel->search(); } });
}

YolviAppDelegate::~YolviAppDelegate()
{
    // The loop reaches the panel through its hook: it ends before the panel goes.
    mainController_->stop();
    mainController_->waitUntilStopped(-1);
    // Members are destroyed in reverse order, the sub controller before the main one, so the hooks
    // are emptied while both still exist.
    mainController_->follower().setSearchPanel({});
}

void YolviAppDelegate::awakeFromNib()
{
    player_ = Player::shared();
    YVPanel* window = mainController_->window();
    window->setBackgroundAlpha(0.8);
    mainController_->applyLabelShadow(window->backgroundAlpha());
}

void YolviAppDelegate::applicationWillFinishLaunching()
{
    mainController_->showSubButton(false);
    subController_->showAlbumButtons(false);
    subController_->showLyricsButtons(false);
    subController_->showProgressIndicator(false);
}

void YolviAppDelegate::applicationDidFinishLaunching()
{
    YVPanel* window = mainController_->window();
    window->show();
    window->raise();
    window->activateWindow();
    mainController_->setImageViewOpacity(0.5);
    mainController_->setStringOnInfoText1({}, {}, NowPlayingFollower::loadingText);
    // Touching the holder creates it before the loop's worker and any reader race for it.
    YVSongManager::sharedManager();
    mainController_->realtimeSync();
}

bool YolviAppDelegate::applicationWillTerminate(int timeoutMs)
{
    mainController_->stop();
    return mainController_->waitUntilStopped(timeoutMs);
}
