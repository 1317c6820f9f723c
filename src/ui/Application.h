#pragma once

#include <QAction>
#include <QKeySequence>
#include <QList>
#include <QMenu>
#include <QMessageBox>
#include <QObject>
#include <QPoint>
#include <QPointer>
#include <QSystemTrayIcon>
#include <QTimer>
#include <functional>
#include <memory>
#include <mutex>

#include "platform/WorkQueue.h"

class NowPlayingView;
class PreferencesWindow;
class SearchPanel;
class Player;

// The application controller. It sets up the now-playing window from the settings (the window
// restores its own width and position; here the background opacity and always on top), chooses
// the fonts, starts the player when none runs and the sync loop, and tests the network (off
// the main thread, again every 10 s until it passes), which lets the loop ask the services. It
// owns the menu, which the window's context menu and the tray icon both show, and what its
// items do; at quit it has the window store its width and position. Main thread only.
class Application : public QObject {
    Q_OBJECT
public:
    // The text of the launch while the player is started.
    static QString contactingPlayerText();
    // The search item of the menu while the panel is closed, and while it is open.
    static QString searchPanelText();
    static QString closeSearchPanelText();
    // The hide item on Wayland without a tray, and why the on-top item is off on Wayland.
    static QString minimizeText();
    static QString alwaysOnTopUnavailableText();
    // The menu item of "these are wrong".
    static QString lyricsWrongText();

    static constexpr int networkRetryMs = 10000;
    // How long after it closes the panel is released: its window animation has ended by then.
    static constexpr int panelReleaseDelayMs = 3000;

    explicit Application(QObject* parent = nullptr);
    ~Application() override;
    Q_DISABLE_COPY_MOVE(Application)

    // Once, when the windows exist: binds the player object and sets up the window.
    void setUpWindow();
    // Once, before launch ends: fonts and the first states of the controls.
    void prepareControls();
    // Once, when launch ends: shows the window, starts the player when absent and the sync
    // loop, and tests the network (again every 10 s until it passes). Until it has passed the
    // loop shows only lyrics the machine holds; then it asks the services too.
    void launchWindow();
    // At quit: the window stores its width (truncated) and position.
    void saveWindowGeometry();
    // After the event loop: asks the sync loop to end; true when it did within timeoutMs.
    bool stopFollowing(int timeoutMs);

    // The window hidden (alpha 0) or shown again in front (alpha 1).
    void hideWindow();
    void showWindow();
    void toggleHidden();
    bool windowShown() const;
    // Locked: clicks go through the window to what lies beneath; left from the tray's 잠금 item,
    // the bus (SetLocked, Show) or a second start. Never stored: a new start is unlocked.
    void setLocked(bool locked);
    bool isLocked() const;
    // The menu's 잠금: locks at once where the desktop has a tray (whose menu unlocks); without
    // one, first says how to unlock and locks only once that is accepted.
    void askToLock();
    // The hide item: hides the window (or shows it again); on Wayland with no tray, where a
    // hidden window would have no way back, it minimizes the window instead.
    void hideOrMinimize();

    // The menu's actions.
    void openHelp();
    void widenWindow();
    void narrowWindow();
    // Applies and stores the state of the always-on-top item.
    void applyAlwaysOnTop();
    void openPreferences();
    // Does what a click on the panel button does: opens the search panel and searches for the
    // playing track, or closes it; nothing while the button is off (no track shown yet).
    void toggleSearchPanel();
    // The playing track's lines earlier (positive) or later by delta ms, and back to their own
    // times; each gives the offset now in use (see NowPlayingFollower::offsetMs).
    int shiftOffset(int deltaMs);
    int resetOffset();
    int offset() const;
    // "These are wrong": see NowPlayingFollower::rejectShownLyrics.
    bool markLyricsWrong();
    void quit();
    // Quick share to one network: posts at once with a stored login, else signs in first; does
    // nothing while another share is under way.
    void shareToTwitter();
    void shareToFacebook();
    void shareToMe2day();
    void shareToYozm();
    void shareToMastodon();
    void shareToBluesky();
    // Asks, then forgets the stored logins of all six networks (revoking Mastodon's token and
    // ending Bluesky's session on their servers).
    void askToLogOut();
    // The log-out question or its notice while one is up (for the tests).
    QMessageBox* logoutAlert() const { return logoutAlert_; }

    // Whether the connectivity page's answer counts as "the network is there".
    static bool connectivityPassed(bool answered, int status, const QByteArray& body);

    std::shared_ptr<Player> player() const { return player_; }
    NowPlayingView* nowPlayingView() const { return nowPlayingView_.get(); }
    // The search panel (with its share panel) and the preferences, each made at the first call:
    // most runs never open them. The panel is released again a moment after it closes (once no
    // share is at work in it), the preferences' window when it is closed.
    SearchPanel* searchPanel() const;
    PreferencesWindow* preferences() const;
    QAction* alwaysOnTopMenu() const { return alwaysOnTopMenu_; }
    // The window's context menu and the tray icon's menu (none where the desktop has no tray).
    QMenu* contextMenu() const { return contextMenu_.get(); }
    QSystemTrayIcon* trayIcon() const { return trayIcon_; }
    // A menu item by its object name ("help", "searchPanel", "wide", "narrow", "alwaysOnTop", "preferences",
    // "twitter", "facebook", "me2day", "yozm", "logout", "hide", "quit"); null when unknown.
    QAction* menuItem(const QString& name) const;

signals:
    // The window was hidden or shown through the menu, the tray or the bus.
    void windowShownChanged(bool shown);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void quickShare(int segment);
    void updateSearchPanelMenu();
    bool hidesToMinimize() const;
    void updateHideMenu();

    // The one place where the menu is made: every item, in order, with its title, key and
    // action. The context menu, the tray menu and the window's keys all use these actions.
    void buildMenu();
    QAction* addMenuItem(QMenu* menu, const QString& name, const QString& title, const QKeySequence& key,
                         std::function<void()> action);
    void showMenuAt(const QPoint& windowPosition);
    void createTrayIcon();
    void testNetwork();
    void networkTested(bool passed);
    void applyFonts();
    // The window kept above the others or not, where the desktop can; nothing is stored.
    void keepWindowOnTop(bool on);
    void releaseClosedPanelLater();
    void releaseClosedPanel();

    std::shared_ptr<Player> player_;
    std::unique_ptr<NowPlayingView> nowPlayingView_;
    // Guards searchPanel_ for the follower's worker, which asks whether it is open.
    mutable std::mutex panelMutex_;
    // Made by the accessors, also const ones: logically the panel is always there.
    mutable std::unique_ptr<SearchPanel> searchPanel_;
    QTimer releaseTimer_;
    mutable std::unique_ptr<PreferencesWindow> preferences_;
    std::unique_ptr<QMenu> contextMenu_;
    std::unique_ptr<QMenu> trayMenu_;
    // Owned by the context menu; the tray menu shows the same submenu.
    QPointer<QMenu> shareMenu_;
    QList<QAction*> menuItems_;
    QPointer<QAction> alwaysOnTopMenu_;
    QPointer<QAction> lockMenu_;
    // Hidden because nothing was to follow (hideWhenIdle): shown again when lines come.
    bool hiddenWhileIdle_ = false;
    QPointer<QMessageBox> lockAlert_;
    QPointer<QAction> searchPanelMenu_;
    QPointer<QAction> hideMenu_;
    QPointer<QMessageBox> logoutAlert_;
    QPointer<QSystemTrayIcon> trayIcon_;

    WorkQueue networkQueue_{1};
    QTimer networkRetry_;
    bool networkPassed_ = false;
};
