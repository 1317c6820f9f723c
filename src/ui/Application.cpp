#include "ui/Application.h"

#include "ui/BusInterface.h"

#include "core/SyncOffsets.h"

#include <QApplication>
#include <QDesktopServices>
#include <QFileInfo>
#include <QFontDatabase>
#include <QMessageBox>
#include <QPixmapCache>
#include <QPushButton>
#include <QUrl>
#include <QWindow>
#include <algorithm>
#include <malloc.h>

#include "core/CurrentSong.h"
#include "core/Player.h"
#include "core/Song.h"
#include "social/SocialAccount.h"
#include "platform/Http.h"
#include "platform/MainThread.h"
#include "platform/Settings.h"
#include "platform/TextCodec.h"
#include "ui/NowPlayingView.h"
#include "ui/PreferencesWindow.h"
#include "ui/SharePanel.h"
#include "ui/SearchPanel.h"
#include "ui/WindowLook.h"
#include "ui/FloatingWindow.h"
#include "ui/WindowSystem.h"

using namespace Qt::StringLiterals;

namespace {

// The command that unlocks this window from a terminal: with the settings file named when this
// instance has one of its own, so that it reaches this window and no other.
QString unlockCommand()
{
    if (qEnvironmentVariableIsEmpty("YOLVI_CONFIG"))
        return u"yolvi-cli unlock"_s;
    QString path = QFileInfo(Settings::fileName()).absoluteFilePath();
    path.replace(u"'"_s, u"'\\''"_s);
    return u"YOLVI_CONFIG='"_s + path + u"' yolvi-cli unlock"_s;
}

} // namespace

QString Application::contactingPlayerText()
{
    return tr("음악 플레이어와 통신 중...");
}
QString Application::searchPanelText()
{
    return tr("가사 검색");
}
QString Application::closeSearchPanelText()
{
    return tr("가사 검색 닫기");
}
QString Application::minimizeText()
{
    return tr("최소화");
}
QString Application::alwaysOnTopUnavailableText()
{
    return tr("Wayland에서는 창을 항상 위에 둘 수 없습니다");
}
QString Application::lyricsWrongText()
{
    return tr("잘못된 가사로 표시");
}

Application::Application(QObject* parent)
    : QObject(parent)
    , nowPlayingView_(std::make_unique<NowPlayingView>())
{
    // The panel is made when first opened and goes a moment after it closes: the follower asks
    // from its worker whether it is open, and its search runs on the main thread, where the
    // panel lives.
    nowPlayingView_->setSearchPanelMaker([this] { return searchPanel(); });
    connect(nowPlayingView_.get(), &NowPlayingView::searchPanelToggled, this, &Application::releaseClosedPanelLater);
    // With hideWhenIdle the window makes way while nothing plays, and comes back with the lines;
    // a window the user hid stays hidden.
    connect(nowPlayingView_.get(), &NowPlayingView::idleChanged, this, [this](bool idle) {
        if (idle && nowPlayingView_->lyricsLook().hideWhenIdle && windowShown()) {
            hideWindow();
            hiddenWhileIdle_ = true;
        } else if (!idle && std::exchange(hiddenWhileIdle_, false)) {
            showWindow();
        }
    });
    const auto panelOpen = [this] {
        std::lock_guard lock(panelMutex_);
        return searchPanel_ && searchPanel_->loaded();
    };
    const auto panelSearch = [self = QPointer<Application>(this)] {
        MainThread::post([self] {
            if (self && self->searchPanel_)
                self->searchPanel_->search();
        });
    };
    nowPlayingView_->follower().setSearchPanel({panelOpen, panelSearch});
    releaseTimer_.setSingleShot(true);
    connect(&releaseTimer_, &QTimer::timeout, this, &Application::releaseClosedPanel);

    networkRetry_.setSingleShot(true);
    networkRetry_.setInterval(networkRetryMs);
    connect(&networkRetry_, &QTimer::timeout, this, &Application::testNetwork);

    FloatingWindow* window = nowPlayingView_->window();
    window->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(window, &QWidget::customContextMenuRequested, this, &Application::showMenuAt);
    buildMenu();
    connect(qApp, &QCoreApplication::aboutToQuit, this, &Application::saveWindowGeometry);
}

Application::~Application()
{
    // The loop reaches the panel through its hook: it ends before the panel goes.
    nowPlayingView_->stop();
    nowPlayingView_->waitUntilStopped(-1);
    nowPlayingView_->follower().setSearchPanel({});
    // The tray menu and the context menu share actions owned by this object: the menus go first.
    delete trayIcon_.data();
    trayMenu_.reset();
    contextMenu_.reset();
}

void Application::buildMenu()
{
    contextMenu_ = std::make_unique<QMenu>();
    QMenu* menu = contextMenu_.get();

    addMenuItem(menu, u"help"_s, tr("도움말"), QKeySequence(Qt::Key_F1), [this] { openHelp(); });
    menu->addSeparator();
    searchPanelMenu_ = addMenuItem(menu, u"searchPanel"_s, searchPanelText(), QKeySequence(Qt::CTRL | Qt::Key_F),
                                   [this] { toggleSearchPanel(); });
    addMenuItem(menu, u"wide"_s, tr("넓게"), QKeySequence(Qt::CTRL | Qt::Key_Equal), [this] { widenWindow(); });
    addMenuItem(menu, u"narrow"_s, tr("좁게"), QKeySequence(Qt::CTRL | Qt::Key_Minus), [this] { narrowWindow(); });
    alwaysOnTopMenu_ = addMenuItem(menu, u"alwaysOnTop"_s, tr("항상 위에"), QKeySequence(Qt::CTRL | Qt::Key_T), {});
    alwaysOnTopMenu_->setCheckable(true);
    // Qt flips a checkable item itself; the action applies the state it now has.
    connect(alwaysOnTopMenu_, &QAction::triggered, this, [this] { applyAlwaysOnTop(); });
    if (!WindowSystem::canKeepOnTop()) {
        // A Wayland compositor keeps no window above the others on a client's request.
        alwaysOnTopMenu_->setEnabled(false);
        alwaysOnTopMenu_->setToolTip(alwaysOnTopUnavailableText());
        alwaysOnTopMenu_->setStatusTip(alwaysOnTopUnavailableText());
        menu->setToolTipsVisible(true);
    }
    lockMenu_ = addMenuItem(menu, u"lock"_s, tr("잠금 (클릭 통과)"), QKeySequence(Qt::CTRL | Qt::Key_L),
                            [this] { isLocked() ? setLocked(false) : askToLock(); });
    lockMenu_->setCheckable(true);
    menu->addSeparator();
    addMenuItem(menu, u"preferences"_s, tr("환경설정..."), QKeySequence(Qt::CTRL | Qt::Key_Comma),
                [this] { openPreferences(); });
    menu->addSeparator();

    // The timing of the playing track's lines: earlier to the right, later to the left.
    QMenu* timing = menu->addMenu(tr("가사 싱크"));
    const struct {
        QString name, title;
        QKeySequence key;
        int delta;
    } steps[] = {
        {u"offsetEarlier"_s, tr("0.1초 빠르게"), QKeySequence(Qt::CTRL | Qt::Key_Right), SyncOffsets::smallStepMs},
        {u"offsetLater"_s, tr("0.1초 늦게"), QKeySequence(Qt::CTRL | Qt::Key_Left), -SyncOffsets::smallStepMs},
        {u"offsetMuchEarlier"_s, tr("0.5초 빠르게"), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Right),
         SyncOffsets::largeStepMs},
        {u"offsetMuchLater"_s, tr("0.5초 늦게"), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Left),
         -SyncOffsets::largeStepMs},
    };
    for (const auto& step : steps)
        addMenuItem(timing, step.name, step.title, step.key, [this, delta = step.delta] { shiftOffset(delta); });
    addMenuItem(timing, u"offsetReset"_s, tr("원래대로"), QKeySequence(Qt::CTRL | Qt::Key_0),
                [this] { resetOffset(); });
    // The lines shown are not this track's: the next source's, or none.
    addMenuItem(timing, u"lyricsWrong"_s, lyricsWrongText(), {}, [this] { markLyricsWrong(); });
    menu->addSeparator();

    // Quick share to each network, and the log-out of all six.
    shareMenu_ = menu->addMenu(tr("빠른 공유"));
    addMenuItem(shareMenu_, u"twitter"_s, tr("트위터"), {}, [this] { shareToTwitter(); });
    addMenuItem(shareMenu_, u"facebook"_s, tr("페이스북"), {}, [this] { shareToFacebook(); });
    addMenuItem(shareMenu_, u"me2day"_s, tr("미투데이"), {}, [this] { shareToMe2day(); });
    addMenuItem(shareMenu_, u"yozm"_s, tr("요즘"), {}, [this] { shareToYozm(); });
    addMenuItem(shareMenu_, u"mastodon"_s, tr("마스토돈"), {}, [this] { shareToMastodon(); });
    addMenuItem(shareMenu_, u"bluesky"_s, tr("블루스카이"), {}, [this] { shareToBluesky(); });
    addMenuItem(menu, u"logout"_s, tr("로그아웃"), {}, [this] { askToLogOut(); });
    menu->addSeparator();

    hideMenu_ =
        addMenuItem(menu, u"hide"_s, tr("숨기기"), QKeySequence(Qt::CTRL | Qt::Key_H), [this] { hideOrMinimize(); });
    addMenuItem(menu, u"quit"_s, tr("종료"), QKeySequence(Qt::CTRL | Qt::Key_Q), [this] { quit(); });

    // The keys work while the now-playing window is active, without opening the menu.
    nowPlayingView_->window()->addActions(menuItems_);

    // The search item is on while the panel button is (a track is shown), and says whether it
    // opens or closes the panel.
    connect(menu, &QMenu::aboutToShow, this, &Application::updateSearchPanelMenu);
    if (QAbstractButton* button = nowPlayingView_->panelButton())
        button->installEventFilter(this);
    updateSearchPanelMenu();
}

void Application::updateSearchPanelMenu()
{
    const QAbstractButton* button = nowPlayingView_->panelButton();
    searchPanelMenu_->setEnabled(button && button->isEnabled());
    searchPanelMenu_->setText(searchPanel_ && searchPanel_->loaded() ? closeSearchPanelText() : searchPanelText());
}

bool Application::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::EnabledChange && watched == nowPlayingView_->panelButton())
        updateSearchPanelMenu();
    return QObject::eventFilter(watched, event);
}

QAction* Application::addMenuItem(QMenu* menu, const QString& name, const QString& title, const QKeySequence& key,
                                  std::function<void()> action)
{
    auto* item = new QAction(title, this);
    item->setObjectName(name);
    if (!key.isEmpty()) {
        item->setShortcut(key);
        item->setShortcutContext(Qt::WindowShortcut);
    }
    if (action)
        connect(item, &QAction::triggered, this, std::move(action));
    menu->addAction(item);
    menuItems_.append(item);
    return item;
}

int Application::shiftOffset(int deltaMs)
{
    return nowPlayingView_->follower().shiftOffsetMs(deltaMs);
}

int Application::resetOffset()
{
    return nowPlayingView_->follower().setOffsetMs(0);
}

int Application::offset() const
{
    return nowPlayingView_->follower().offsetMs();
}

bool Application::markLyricsWrong()
{
    return nowPlayingView_->follower().rejectShownLyrics();
}

QAction* Application::menuItem(const QString& name) const
{
    const auto found =
        std::find_if(menuItems_.begin(), menuItems_.end(), [&](QAction* item) { return item->objectName() == name; });
    return found == menuItems_.end() ? nullptr : *found;
}

void Application::shareToTwitter()
{
    quickShare(SharePanel::TwitterSegment);
}

void Application::shareToFacebook()
{
    quickShare(SharePanel::FacebookSegment);
}

void Application::shareToMe2day()
{
    quickShare(SharePanel::Me2daySegment);
}

void Application::shareToYozm()
{
    quickShare(SharePanel::YozmSegment);
}

void Application::shareToMastodon()
{
    quickShare(SharePanel::MastodonSegment);
}

void Application::shareToBluesky()
{
    quickShare(SharePanel::BlueskySegment);
}

SearchPanel* Application::searchPanel() const
{
    if (!searchPanel_) {
        auto panel = std::make_unique<SearchPanel>(nowPlayingView_.get());
        panel->showAlbumButtons(false);
        panel->showLyricsButtons(false);
        panel->showProgressIndicator(false);
        panel->setSocialAccount(nullptr);
        nowPlayingView_->setSearchPanel(panel.get());
        std::lock_guard lock(panelMutex_);
        searchPanel_ = std::move(panel);
    }
    return searchPanel_.get();
}

PreferencesWindow* Application::preferences() const
{
    if (!preferences_)
        preferences_ = std::make_unique<PreferencesWindow>(nowPlayingView_.get());
    return preferences_.get();
}

void Application::releaseClosedPanelLater()
{
    // Once the window has shrunk back: the panel's animation belongs to the panel.
    releaseTimer_.start(panelReleaseDelayMs);
}

void Application::releaseClosedPanel()
{
    if (!searchPanel_ || searchPanel_->loaded() || nowPlayingView_->window()->expanded())
        return;
    // A share still at work with the panel closed (a quick share posting, its alert, a log-out,
    // an overlay) answers to the panel: it is looked at again a moment later. An account merely
    // left attached (a share menu dismissed) goes with the panel.
    if (const SharePanel* share = searchPanel_->sharePanel();
        share && (share->busy() || share->alert() || share->signInOverlay() || share->postOverlay())) {
        releaseTimer_.start(panelReleaseDelayMs);
        return;
    }
    // Closed: its widgets, pictures, candidates and sign-in helper go.
    std::unique_ptr<SearchPanel> released;
    {
        std::lock_guard lock(panelMutex_);
        released = std::move(searchPanel_);
    }
    released.reset();
    // The candidates the panel showed are kept by the song (each with its decoded cover) only for
    // the panel: opened again, it searches again.
    if (const std::shared_ptr<Song> song = CurrentSong::instance().song()) {
        for (const CandidateListPtr& list : {song->lyricsCandidates(), song->artworkCandidates()}) {
            if (list)
                list->clear();
        }
    }
    // What the panel's controls left in the picture cache.
    QPixmapCache::clear();
    // The freed pages go back to the system instead of staying in the allocator.
    malloc_trim(0);
}

void Application::quickShare(int segment)
{
    SearchPanel* panel = searchPanel();
    // An account attached to the panel (also one left from a dismissed share menu) means a
    // share is under way.
    if (!panel || panel->socialAccount())
        return;
    std::shared_ptr<SocialAccount> account = SharePanel::accountForSegment(segment);
    if (!account)
        return;
    panel->setSocialAccount(account);
    // The sign-in needs the window area of the panel; a stored login posts without it.
    if (!panel->loaded() && !account->verified())
        nowPlayingView_->toggleSearchPanel(nullptr);
    panel->shareQuickly();
    // A post from the closed panel made it only for the share: it goes once the share is done.
    if (!panel->loaded())
        releaseClosedPanelLater();
}

void Application::askToLogOut()
{
    if (logoutAlert_)
        return;
    auto* box = new QMessageBox(QMessageBox::Critical, tr("로그아웃"), tr("저장된 사용자 로그인 정보가 삭제됩니다."),
                                QMessageBox::NoButton, nowPlayingView_->window());
    QPushButton* confirm = box->addButton(tr("확인"), QMessageBox::AcceptRole);
    box->addButton(tr("취소"), QMessageBox::RejectRole);
    box->setDefaultButton(confirm);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowModality(Qt::WindowModal);
    connect(box, &QMessageBox::finished, this, [this, box, confirm] {
        if (box->clickedButton() != confirm)
            return;
        // One after another on the accounts' worker, in this order; the notice follows the last.
        const QList<int> order = {SharePanel::TwitterSegment, SharePanel::FacebookSegment, SharePanel::Me2daySegment,
                                  SharePanel::YozmSegment,    SharePanel::MastodonSegment, SharePanel::BlueskySegment};
        // The notice says done only when every login is gone.
        auto allRemoved = std::make_shared<bool>(true);
        for (int segment : order) {
            const bool last = segment == order.last();
            const auto account = SharePanel::accountForSegment(segment);
            account->deleteUserTokensInBackground([this, last, allRemoved](bool removed) {
                *allRemoved = *allRemoved && removed;
                if (!last)
                    return;
                auto* notice = *allRemoved
                    ? new QMessageBox(QMessageBox::Information, tr("로그아웃 완료"),
                                      tr("로그아웃이 완료되었습니다.\n공유를 다시 사용하시려면 로그인 하여 주십시오."),
                                      QMessageBox::NoButton, nullptr)
                    : new QMessageBox(QMessageBox::Warning, SharePanel::logoutFailedTitle(),
                                      SharePanel::logoutFailedText(), QMessageBox::NoButton, nullptr);
                notice->addButton(tr("확인"), QMessageBox::AcceptRole);
                notice->setAttribute(Qt::WA_DeleteOnClose);
                logoutAlert_ = notice;
                notice->open();
            });
        }
    });
    logoutAlert_ = box;
    box->open();
}

void Application::showMenuAt(const QPoint& windowPosition)
{
    contextMenu_->popup(nowPlayingView_->window()->mapToGlobal(windowPosition));
}

void Application::createTrayIcon()
{
    // Only where the desktop shows tray icons: elsewhere the icon, its picture and menu would
    // cost memory and show nowhere.
    if (trayIcon_ || !QSystemTrayIcon::isSystemTrayAvailable())
        return;
    trayMenu_ = std::make_unique<QMenu>();
    for (QAction* item : contextMenu_->actions())
        trayMenu_->addAction(item);
    connect(trayMenu_.get(), &QMenu::aboutToShow, this, &Application::updateSearchPanelMenu);
    trayIcon_ = new QSystemTrayIcon(QIcon(u":/yolvi/org.yolvi.Yolvi.svg"_s), this);
    trayIcon_->setToolTip(u"Yolvi"_s);
    trayIcon_->setContextMenu(trayMenu_.get());
    connect(trayIcon_, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
        if (reason == QSystemTrayIcon::Trigger)
            toggleHidden();
    });
    trayIcon_->show();
}

bool Application::hidesToMinimize() const
{
    // Hidden on Wayland with no tray, the window would have no way back but the bus: it goes to
    // the compositor's task list instead, where every Wayland window is listed.
    return WindowSystem::isWayland() && !trayIcon_;
}

void Application::updateHideMenu()
{
    if (hidesToMinimize())
        hideMenu_->setText(minimizeText());
    else
        hideMenu_->setText(windowShown() ? tr("숨기기") : tr("보이기"));
}

void Application::hideOrMinimize()
{
    if (hidesToMinimize())
        nowPlayingView_->window()->showMinimized();
    else
        toggleHidden();
}

void Application::setUpWindow()
{
    player_ = Player::shared();
    nowPlayingView_->window()->restoreGeometry();
    WindowLook::applyOpacity(*nowPlayingView_, WindowLook::storedOpacity());
    {
        const QSignalBlocker blocker(alwaysOnTopMenu_);
        alwaysOnTopMenu_->setChecked(Settings::value(u"alwaysOnTop"_s, false).toBool());
    }
    // The stored choice is only applied: writing it back would flush the settings file (a lock
    // file and the file itself, each synced to the disk) before the window shows.
    keepWindowOnTop(alwaysOnTopMenu_->isChecked());
}

void Application::prepareControls()
{
    nowPlayingView_->showSubButton(false);
    applyFonts();
}

void Application::applyFonts()
{
    // The "new system" face where it is installed, else the Nanum families.
    const bool newSystem = QFontDatabase::families().contains(u"Apple SD Gothic Neo"_s);
    const int sizes[3] = {newSystem ? 16 : 15, newSystem ? 17 : 16, newSystem ? 16 : 15};
    QLabel* labels[3] = {nowPlayingView_->infoText1(), nowPlayingView_->infoText2(), nowPlayingView_->infoText3()};
    for (int i = 0; i < 3; ++i) {
        QFont font;
        if (newSystem) {
            font = QFont(u"Apple SD Gothic Neo"_s);
            font.setWeight(QFont::ExtraBold);
            font.setPixelSize(sizes[i]);
        } else {
            font = NowPlayingView::labelFont(sizes[i]);
        }
        labels[i]->setFont(font);
    }
}

void Application::launchWindow()
{
    FloatingWindow* window = nowPlayingView_->window();
    window->setWindowOpacity(1);
    window->show();
    window->raise();
    window->activateWindow();
    createTrayIcon();
    updateHideMenu();
    nowPlayingView_->setImageViewOpacity(0.5);

    // The follower does not wait for the network test: lyrics the machine holds need no
    // network, and the follower asks the services once the test has passed.
    nowPlayingView_->setStringOnInfoText1({}, {}, contactingPlayerText());
    if (!player_->isRunning())
        player_->launch();
    nowPlayingView_->setStringOnInfoText1({}, {}, NowPlayingFollower::loadingText());
    // Touching the holder creates it before the loop's worker and any reader race for it.
    CurrentSong::instance();
    nowPlayingView_->follower().setNetwork(NowPlayingFollower::Network::Unknown);
    nowPlayingView_->realtimeSync();
    testNetwork();
}

bool Application::connectivityPassed(bool answered, int status, const QByteArray& body)
{
    // An error status is the page missing (or a portal in between), not the network answering.
    return answered && status >= 200 && status < 300 && TextCodec::decode(body, TextCodec::Encoding::Utf8).has_value();
}

void Application::testNetwork()
{
    if (networkPassed_)
        return;
    // Off the main thread, so that the window stays responsive while the network is slow or absent.
    const QByteArray url = (Settings::service(u"connectivity"_s) + u"/library/test/success.html"_s).toUtf8();
    const int timeoutMs = Settings::requestTimeoutMs();
    networkQueue_.enqueue([url, timeoutMs, self = QPointer<Application>(this)] {
        const HttpResponse answer = Http::get(url, timeoutMs);
        const bool passed = connectivityPassed(answer.ok, answer.status, answer.body);
        MainThread::post([self, passed] {
            if (self)
                self->networkTested(passed);
        });
    });
}

void Application::networkTested(bool passed)
{
    if (networkPassed_)
        return;
    networkPassed_ = passed;
    nowPlayingView_->follower().setNetwork(passed ? NowPlayingFollower::Network::Online
                                                  : NowPlayingFollower::Network::Offline);
    // At login the network often comes up after the desktop: keep trying.
    if (!passed)
        networkRetry_.start();
}

void Application::saveWindowGeometry()
{
    nowPlayingView_->window()->saveGeometry();
}

bool Application::stopFollowing(int timeoutMs)
{
    networkRetry_.stop();
    nowPlayingView_->stop();
    return nowPlayingView_->waitUntilStopped(timeoutMs);
}

void Application::hideWindow()
{
    FloatingWindow* window = nowPlayingView_->window();
    window->setWindowOpacity(0);
    window->hide();
    updateHideMenu();
    emit windowShownChanged(false);
}

void Application::showWindow()
{
    FloatingWindow* window = nowPlayingView_->window();
    window->setWindowOpacity(1);
    if (window->isMinimized()) {
        // A Wayland client cannot take its window back from the task list: shown anew, it is.
        window->hide();
        window->setWindowState(window->windowState() & ~Qt::WindowMinimized);
    }
    window->show();
    window->raise();
    window->activateWindow();
    updateHideMenu();
    emit windowShownChanged(true);
}

void Application::setLocked(bool locked)
{
    nowPlayingView_->setLocked(locked);
    if (lockMenu_)
        lockMenu_->setChecked(locked);
}

bool Application::isLocked() const
{
    return nowPlayingView_->window()->isLocked();
}

void Application::askToLock()
{
    // Qt has ticked the item already; it says what is, until the window is locked.
    if (lockMenu_)
        lockMenu_->setChecked(isLocked());
    if (QSystemTrayIcon::isSystemTrayAvailable()) {
        setLocked(true);
        return;
    }
    if (lockAlert_) {
        lockAlert_->raise();
        return;
    }
    // Without a tray nothing of the desktop can reach the locked window: how to unlock it first.
    auto* box = new QMessageBox(QMessageBox::Information, tr("잠금 (클릭 통과)"),
                                tr("잠긴 창은 모든 클릭을 아래로 통과시킵니다. 이 데스크톱에는 트레이가 없어 메뉴로 "
                                   "풀 수 없습니다.\n잠금을 풀려면 yolvi 를 한 번 더 실행하거나 터미널에서 다음을 "
                                   "실행하십시오:\n%1")
                                    .arg(unlockCommand()),
                                QMessageBox::NoButton, nowPlayingView_->window());
    box->setObjectName(u"lockAlert"_s);
    QPushButton* lock = box->addButton(tr("잠그기"), QMessageBox::AcceptRole);
    box->addButton(tr("취소"), QMessageBox::RejectRole);
    box->setDefaultButton(lock);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowModality(Qt::WindowModal);
    connect(box, &QMessageBox::finished, this, [this, box, lock] {
        const bool accepted = box->clickedButton() == lock;
        if (lockMenu_)
            lockMenu_->setChecked(isLocked());
        if (accepted)
            setLocked(true);
    });
    lockAlert_ = box;
    box->show();
}

void Application::toggleHidden()
{
    if (windowShown())
        hideWindow();
    else
        showWindow();
}

bool Application::windowShown() const
{
    const FloatingWindow* window = nowPlayingView_->window();
    return window->isVisible() && window->windowOpacity() > 0 && !window->isMinimized();
}

void Application::openHelp()
{
    QDesktopServices::openUrl(QUrl(Settings::service(u"help"_s)));
}

void Application::widenWindow()
{
    nowPlayingView_->window()->widen();
}

void Application::narrowWindow()
{
    nowPlayingView_->window()->narrow();
}

void Application::applyAlwaysOnTop()
{
    // The stored choice is kept for a desktop that can keep the window on top.
    if (!WindowSystem::canKeepOnTop())
        return;
    const bool on = alwaysOnTopMenu_->isChecked();
    keepWindowOnTop(on);
    Settings::setValue(u"alwaysOnTop"_s, on);
}

void Application::keepWindowOnTop(bool on)
{
    if (!WindowSystem::canKeepOnTop())
        return;
    FloatingWindow* window = nowPlayingView_->window();
    if (bool(window->windowFlags() & Qt::WindowStaysOnTopHint) != on) {
        const Qt::WindowFlags flags = window->windowFlags() ^ Qt::WindowStaysOnTopHint;
        // QWidget::setWindowFlags would destroy a shown window and show a new one, which the
        // window manager may place anew: the window system's window takes the flag as it is.
        if (QWindow* handle = window->windowHandle()) {
            window->overrideWindowFlags(flags);
            handle->setFlags(flags);
        } else {
            window->setWindowFlags(flags);
        }
    }
}

void Application::openPreferences()
{
    preferences()->openWindow();
}

void Application::toggleSearchPanel()
{
    // Exactly what a click on the panel button does: it opens the panel and searches, or closes
    // it; nothing while the button is off.
    if (QAbstractButton* button = nowPlayingView_->panelButton())
        button->click();
}

void Application::quit()
{
    QCoreApplication::quit();
}
