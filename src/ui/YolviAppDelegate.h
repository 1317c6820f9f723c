#pragma once

#include <QObject>
#include <memory>

class MainViewController;
class SubViewController;
class Player;

// The application controller: prepares the now-playing window, binds the one player object
// and starts the real-time sync loop at the end of launch. Main thread only.
class YolviAppDelegate : public QObject {
    Q_OBJECT
public:
    explicit YolviAppDelegate(QObject* parent = nullptr);
    ~YolviAppDelegate() override;
    Q_DISABLE_COPY_MOVE(YolviAppDelegate)

    // Once, when the windows exist: binds the player object, sets up the window.
    void awakeFromNib();
    // Once, before launch ends: the first states of the controls.
    void applicationWillFinishLaunching();
    // Once, when launch ends: shows the window and starts the sync loop.
    void applicationDidFinishLaunching();
    // At quit: asks the loop to end; true when it did within timeoutMs.
    bool applicationWillTerminate(int timeoutMs);

    std::shared_ptr<Player> player() const { return player_; }
    MainViewController* mainController() const { return mainController_.get(); }
    SubViewController* subController() const { return subController_.get(); }

private:
    std::shared_ptr<Player> player_;
    std::unique_ptr<MainViewController> mainController_;
    std::unique_ptr<SubViewController> subController_;
};
