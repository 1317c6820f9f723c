#include <QApplication>
#include <QContextMenuEvent>
#include <QDesktopServices>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <QMessageBox>
#include <QSystemTrayIcon>
#include <gtest/gtest.h>
#include <atomic>
#include <optional>
#include <sys/stat.h>

#include "core/CurrentSong.h"
#include "core/Player.h"
#include "core/Song.h"
#include "platform/Settings.h"
#include "support/FakeHttpServer.h"
#include "support/FakeMprisPlayer.h"
#include "support/FakeTrack.h"
#include "support/FollowerFixture.h"
#include "support/WindowPictures.h"
#include "ui/NowPlayingView.h"
#include "ui/PreferencesWindow.h"
#include "ui/SearchPanel.h"
#include "ui/ShadowedLabel.h"
#include "ui/FloatingWindow.h"
#include "ui/Application.h"
#include "ui/BusInterface.h"
#include "ui/WindowLook.h"
#include "ui/WindowSystem.h"

using namespace Qt::StringLiterals;

namespace {

bool waitFor(const std::function<bool()>& condition, int timeoutMs = 15000)
{
    return QTest::qWaitFor(condition, timeoutMs);
}

void setOrRemove(const QString& key, const std::optional<QString>& value)
{
    if (value)
        Settings::setValue(key, *value);
    else
        Settings::remove(key);
}

struct LabelShadow {
    QPointF offset;
    qreal radius;
    bool operator==(const LabelShadow&) const = default;
};

LabelShadow labelShadow(NowPlayingView& controller)
{
    const auto* label = qobject_cast<ShadowedLabel*>(controller.infoText2());
    return {label->shadowOffset(), label->shadowBlurRadius()};
}

// The dark-background shadow one pixel below, and the halo of a clear background.
const LabelShadow crisp{QPointF(0, 1), 0};
const LabelShadow halo{QPointF(0, 0), 1};

// Records every set of texts the now-playing labels were given.
struct ShownLog {
    explicit ShownLog(NowPlayingView& controller)
    {
        QObject::connect(&controller, &NowPlayingView::infoTextsShown, &controller,
                         [this](const QString& a, const QString& b, const QString& c) {
                             texts.append({a, b, c});
                         });
    }
    qsizetype indexOf(const QStringList& wanted, qsizetype from = 0) const
    {
        for (qsizetype i = from; i < texts.size(); ++i) {
            if (texts.at(i) == wanted)
                return i;
        }
        return -1;
    }
    QString dump() const
    {
        QString out;
        for (const QStringList& shown : texts)
            out += shown.join(u" | "_s) + u'\n';
        return out;
    }
    QList<QStringList> texts;
};

// Stands in for the browser: records the addresses it is asked to open.
class UrlCatcher : public QObject {
    Q_OBJECT
public:
    QList<QUrl> opened;
public slots:
    void open(const QUrl& url) { opened.append(url); }
};

// The window set up with its controls and shown, as the program starts it; null when it was never
// exposed.
FloatingWindow* showWindow(Application& application)
{
    application.setUpWindow();
    application.prepareControls();
    FloatingWindow* window = application.nowPlayingView()->window();
    window->show();
    return QTest::qWaitForWindowExposed(window) ? window : nullptr;
}

// The panel button on, as while a track is shown.
bool showPanelButton(Application& application)
{
    application.nowPlayingView()->showSubButton(true);
    return waitFor([&] { return application.nowPlayingView()->panelButton()->isEnabled(); }, 5000);
}

void waitForWidthAnimation(Application& application, int width)
{
    EXPECT_TRUE(waitFor([&] { return application.nowPlayingView()->window()->width() == width; }, 5000))
        << "width " << application.nowPlayingView()->window()->width() << ", wanted " << width;
}

} // namespace

// Each case is a start with these settings stored; the window as it comes out of setUpWindow.
TEST(ApplicationTest, SetsUpTheWindowFromTheStoredSettings)
{
    const struct {
        const char* name;
        std::optional<QString> sizX;
        std::optional<QString> alphaValue;
        int width;
        double alpha;
        bool shadow;
        LabelShadow labels;
    } cases[] = {
        {"first launch", std::nullopt, std::nullopt, FloatingWindow::defaultWidth, 0.8, true, crisp},
        {"alpha 0", std::nullopt, u"0.000000"_s, FloatingWindow::defaultWidth, 0, false, halo},
        {"alpha 0.4", std::nullopt, u"0.400000"_s, FloatingWindow::defaultWidth, 0.4, true, crisp},
        {"alpha just below 0.4", std::nullopt, u"0.399999"_s, FloatingWindow::defaultWidth, 0.399999, true, halo},
        {"alpha not a number", std::nullopt, u"abc"_s, FloatingWindow::defaultWidth, 0, false, halo},
        {"alpha above 1", std::nullopt, u"7"_s, FloatingWindow::defaultWidth, 1, true, crisp},
        {"sizX 0 keeps the layout's width", u"0"_s, u"0.800000"_s, FloatingWindow::defaultWidth, 0.8, true, crisp},
        {"sizX 500", u"500"_s, std::nullopt, 500, 0.8, true, crisp},
        {"sizX not a number", u"wide"_s, std::nullopt, FloatingWindow::defaultWidth, 0.8, true, crisp},
    };
    for (const auto& c : cases) {
        setOrRemove(u"sizX"_s, c.sizX);
        setOrRemove(u"alphaValue"_s, c.alphaValue);
        Application application;
        application.setUpWindow();
        FloatingWindow* window = application.nowPlayingView()->window();
        EXPECT_EQ(window->width(), c.width) << c.name;
        EXPECT_EQ(window->height(), FloatingWindow::defaultHeight) << c.name;
        EXPECT_DOUBLE_EQ(window->backgroundAlpha(), c.alpha) << c.name;
        EXPECT_EQ(window->hasShadow(), c.shadow) << c.name;
        EXPECT_EQ(labelShadow(*application.nowPlayingView()), c.labels) << c.name;
        EXPECT_FALSE(window->windowFlags() & Qt::WindowStaysOnTopHint) << c.name;
        EXPECT_FALSE(application.alwaysOnTopMenu()->isChecked()) << c.name;
    }
}

TEST(ApplicationTest, NarrowerStopsAt432WiderHasNoLimitAndTheWidthIsStoredTruncated)
{
    const struct {
        int width, narrower, wider;
    } steps[] = {{450, 432, 490}, {432, 432, 472}, {473, 433, 513}, {400, 400, 440}, {5000, 4960, 5040}};
    for (const auto& s : steps) {
        EXPECT_EQ(FloatingWindow::narrowerWidth(s.width), s.narrower) << s.width;
        EXPECT_EQ(FloatingWindow::widerWidth(s.width), s.wider) << s.width;
    }
    EXPECT_EQ(FloatingWindow::storedWidth(500.7), 500);
    EXPECT_EQ(FloatingWindow::storedWidth(432.0), 432);
    EXPECT_EQ(FloatingWindow::storedWidth(432.999), 432);

    Settings::setValue(u"sizX"_s, 450);
    Application application;
    application.setUpWindow();
    FloatingWindow* window = application.nowPlayingView()->window();
    window->show();
    const QPoint origin = window->pos();
    application.narrowWindow();
    waitForWidthAnimation(application, 432);
    application.narrowWindow();
    waitForWidthAnimation(application, 432);
    // Two presses in a row add up even while the first is still animating.
    application.menuItem(u"wide"_s)->trigger();
    application.menuItem(u"wide"_s)->trigger();
    waitForWidthAnimation(application, 512);
    EXPECT_EQ(window->pos(), origin);
    EXPECT_EQ(window->height(), FloatingWindow::defaultHeight);

    window->move(window->pos() + QPoint(13, 7));
    application.saveWindowGeometry();
    EXPECT_EQ(Settings::value(u"sizX"_s).toInt(), 512);
    EXPECT_EQ(Settings::value(u"posX"_s).toInt(), window->x());
    EXPECT_EQ(Settings::value(u"posY"_s).toInt(), window->y());

    // The next start opens where this one ended.
    Application next;
    next.setUpWindow();
    EXPECT_EQ(next.nowPlayingView()->window()->width(), 512);
    EXPECT_EQ(next.nowPlayingView()->window()->pos(), window->pos());
}

TEST(ApplicationTest, AStoredPositionOffEveryScreenComesBackOnOne)
{
    const QRect left(0, 0, 1920, 1080);
    const QRect right(1920, 0, 1280, 1024);
    const struct {
        QRect frame;
        QPoint expected;
    } cases[] = {
        {QRect(100, 200, 432, 143), QPoint(100, 200)}, // on the first screen
        {QRect(2000, 500, 432, 143), QPoint(2000, 500)}, // on the second
        {QRect(1800, 100, 432, 143), QPoint(1920, 100)}, // mostly on the second: moved into it
        {QRect(-5000, -5000, 432, 143), QPoint(0, 0)}, // on a screen that is gone: the first
        {QRect(9000, 900, 432, 143), QPoint(1488, 900)}, // right of every screen: the first
        {QRect(1500, 1000, 432, 143), QPoint(1488, 937)}, // hangs off the bottom right
        {QRect(10, 10, 2500, 143), QPoint(0, 10)}, // wider than any screen
    };
    const QList<QRect> screens{left, right};
    for (const auto& c : cases)
        EXPECT_EQ(FloatingWindow::keptOnScreens(c.frame, screens), c.expected) << c.frame.x() << "," << c.frame.y();

    // The real screens of this session: a position far outside puts the window on the primary one.
    Settings::setValue(u"posX"_s, -5000);
    Settings::setValue(u"posY"_s, 40000);
    Application application;
    application.setUpWindow();
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    EXPECT_TRUE(area.contains(application.nowPlayingView()->window()->geometry()))
        << application.nowPlayingView()->window()->x() << "," << application.nowPlayingView()->window()->y();
}

// A first start (no stored position, or one that is not a number) puts the window centred near
// the top of the primary screen, never at its corner.
TEST(ApplicationTest, AFirstStartPutsTheWindowNearTheTopOfThePrimaryScreen)
{
    const struct {
        QRect area;
        QPoint expected;
    } cases[] = {
        {QRect(0, 0, 1920, 1080), QPoint(760, 216)},
        {QRect(1920, 24, 1280, 1000), QPoint(2360, 224)}, // a screen right of another, below a top bar
        {QRect(0, 0, 800, 600), QPoint(200, 120)},
        {QRect(0, 0, 300, 100), QPoint(0, 0)}, // smaller than the window: its corner stays on it
    };
    for (const auto& c : cases)
        EXPECT_EQ(FloatingWindow::firstPosition(QSize(400, 143), c.area), c.expected)
            << c.area.width() << "x" << c.area.height();

    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    for (const std::optional<QString>& posX : {std::optional<QString>(), std::optional<QString>(u"left"_s)}) {
        setOrRemove(u"posX"_s, posX);
        setOrRemove(u"posY"_s, posX ? std::optional<QString>(u"20"_s) : std::nullopt);
        Application application;
        application.setUpWindow();
        const FloatingWindow* window = application.nowPlayingView()->window();
        EXPECT_EQ(window->pos(), FloatingWindow::firstPosition(window->size(), area))
            << posX.value_or(u"none"_s).toStdString();
        EXPECT_NE(window->pos(), area.topLeft());
        EXPECT_TRUE(area.contains(window->geometry()));
        EXPECT_NEAR(window->geometry().center().x(), area.center().x(), 1);
        EXPECT_LT(window->y() - area.top(), area.height() / 3);
    }
}

// The bus method and the menu item do what the panel button does: they open the panel and
// search for the playing track, or close it; before a track is shown they do nothing.
TEST(ApplicationTest, TheBusMethodAndTheMenuItemOpenTheSearchPanelAsItsButtonDoes)
{
    FakeHttpServer lrclib;
    Settings::setValue(u"services/lrclib"_s, lrclib.baseUrl());
    CurrentSong::instance().setSong(
        Song::fromTrack(FakeTrack::fixed(u"bus-1"_s, u"Afterglow"_s, u"Hush!"_s, u"The Marlows"_s)));
    Application application;
    application.setUpWindow();
    application.prepareControls();
    FloatingWindow* window = application.nowPlayingView()->window();
    window->move(100, 300);
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    BusInterface bus(application);
    QAction* item = application.menuItem(u"searchPanel"_s);
    SearchPanel* panel = application.searchPanel();

    QTest::qWait(100);
    EXPECT_FALSE(item->isEnabled()) << "no track is shown yet";
    bus.ToggleSearchPanel();
    QTest::qWait(400);
    EXPECT_FALSE(panel->loaded());
    EXPECT_EQ(window->height(), FloatingWindow::defaultHeight);

    application.nowPlayingView()->showSubButton(true);
    ASSERT_TRUE(waitFor([&] { return item->isEnabled(); }, 5000));
    const struct {
        const char* way;
        std::function<void()> toggle;
    } ways[] = {
        {"the bus", [&] { bus.ToggleSearchPanel(); }},
        {"the menu item", [&] { item->trigger(); }},
        {"the button", [&] { QTest::mouseClick(application.nowPlayingView()->panelButton(), Qt::LeftButton); }},
    };
    for (const auto& opening : ways) {
        for (const auto& closing : ways) {
            lrclib.clearRequests();
            opening.toggle();
            ASSERT_TRUE(waitFor([&] { return panel->loaded() && !window->geometryAnimating(); }, 5000)) << opening.way;
            EXPECT_EQ(window->height(), SearchPanel::openHeight) << opening.way;
            EXPECT_TRUE(waitFor([&] { return !lrclib.requests().isEmpty(); }, 10000))
                << opening.way << ": no site was asked";
            emit application.contextMenu()->aboutToShow();
            EXPECT_EQ(item->text(), Application::closeSearchPanelText()) << opening.way;
            closing.toggle();
            ASSERT_TRUE(waitFor([&] { return !panel->loaded() && !window->geometryAnimating(); }, 5000)) << closing.way;
            EXPECT_EQ(window->height(), FloatingWindow::defaultHeight) << closing.way;
            EXPECT_EQ(window->pos(), QPoint(100, 300)) << opening.way << ", " << closing.way;
            emit application.contextMenu()->aboutToShow();
            EXPECT_EQ(item->text(), Application::searchPanelText()) << closing.way;
        }
    }
    CurrentSong::instance().setSong(nullptr);
}

// What quit stores is the closed window's place, on a screen: also with the panel open, after a
// drag while it is open, after a burst of toggles, and when the open panel reached above the
// screen.
TEST(ApplicationTest, TheClosedWindowsPositionIsStoredAlsoWithThePanelOpen)
{
    CurrentSong::instance().setSong(
        Song::fromTrack(FakeTrack::fixed(u"pos-1"_s, u"Afterglow"_s, u"Hush!"_s, u"The Marlows"_s)));
    Application application;
    FloatingWindow* window = showWindow(application);
    ASSERT_TRUE(window);
    ASSERT_TRUE(showPanelButton(application));
    SearchPanel* panel = application.searchPanel();
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();

    const struct {
        const char* name;
        QPoint at;
        QPoint drag;
        int toggles;
    } cases[] = {
        {"open", area.topLeft() + QPoint(100, 300), {}, 1},
        {"dragged while open", area.topLeft() + QPoint(100, 300), QPoint(30, 10), 1},
        {"a burst of toggles", area.topLeft() + QPoint(100, 300), {}, 25},
        {"opened at the top of the screen", area.topLeft(), {}, 1},
        {"closed again", area.topLeft() + QPoint(50, 250), {}, 2},
    };
    for (const auto& c : cases) {
        window->move(c.at);
        for (int i = 0; i < c.toggles; ++i)
            application.toggleSearchPanel();
        const bool open = c.toggles % 2 == 1;
        ASSERT_TRUE(waitFor(
            [&] {
                return !window->geometryAnimating()
                    && window->height() == (open ? SearchPanel::openHeight : FloatingWindow::defaultHeight);
            },
            5000))
            << c.name;
        EXPECT_EQ(panel->loaded(), open) << c.name;
        window->move(window->pos() + c.drag);
        application.saveWindowGeometry();
        const QPoint closed = c.at + c.drag;
        EXPECT_EQ(QPoint(Settings::value(u"posX"_s).toInt(), Settings::value(u"posY"_s).toInt()), closed) << c.name;
        EXPECT_EQ(window->closedGeometry(), QRect(closed, QSize(window->width(), FloatingWindow::defaultHeight)))
            << c.name;
        if (open) {
            application.toggleSearchPanel();
            ASSERT_TRUE(waitFor(
                [&] { return !window->geometryAnimating() && window->height() == FloatingWindow::defaultHeight; },
                5000))
                << c.name;
            EXPECT_EQ(window->pos(), closed) << c.name << ": closes back to where it was";
        }
    }

    // A window left off the screen is stored on it.
    window->move(area.topLeft() - QPoint(500, 900));
    application.saveWindowGeometry();
    EXPECT_TRUE(area.contains(
        QRect(QPoint(Settings::value(u"posX"_s).toInt(), Settings::value(u"posY"_s).toInt()), window->size())));
    CurrentSong::instance().setSong(nullptr);
}

// The locked window lets clicks through, and is never a trap: without a tray the menu first says
// how to unlock it and locks only once that is accepted; the bus and a second start unlock it.
TEST(ApplicationTest, ALockedWindowLetsClicksThroughAndIsLeftByTheBus)
{
    Application application;
    FloatingWindow* window = showWindow(application);
    ASSERT_TRUE(window);
    BusInterface bus(application);
    QAction* item = application.menuItem(u"lock"_s);
    ASSERT_TRUE(item);
    EXPECT_FALSE(bus.locked());

    bus.SetLocked(true);
    EXPECT_TRUE(window->windowFlags().testFlag(Qt::WindowTransparentForInput));
    EXPECT_TRUE(bus.locked());
    EXPECT_TRUE(item->isChecked());
    EXPECT_TRUE(window->isVisible()) << "locking keeps the window shown";
    // It looks locked: a padlock in the place of the search button, which no click could reach.
    EXPECT_TRUE(application.nowPlayingView()->lockSign()->isVisible());
    EXPECT_FALSE(application.nowPlayingView()->panelButton()->isVisible());
    item->trigger();
    EXPECT_FALSE(window->windowFlags().testFlag(Qt::WindowTransparentForInput)) << "the tray's item unlocks";
    EXPECT_FALSE(item->isChecked());
    EXPECT_FALSE(application.nowPlayingView()->lockSign()->isVisible());
    EXPECT_TRUE(application.nowPlayingView()->panelButton()->isVisible());

    if (!QSystemTrayIcon::isSystemTrayAvailable()) {
        const auto alert = [window] { return window->findChild<QMessageBox*>(u"lockAlert"_s); };
        item->trigger();
        ASSERT_TRUE(waitFor([&] { return alert() && alert()->isVisible(); }, 5000));
        // The way out: the command that unlocks this instance's window from a terminal.
        EXPECT_TRUE(alert()->text().contains(u"' yolvi-cli unlock"_s)) << alert()->text().toStdString();
        EXPECT_FALSE(bus.locked()) << "nothing is locked before the way out is known";
        for (QAbstractButton* button : alert()->buttons()) {
            if (alert()->buttonRole(button) == QMessageBox::RejectRole) {
                button->click();
                break;
            }
        }
        ASSERT_TRUE(waitFor([&] { return !alert(); }, 5000));
        EXPECT_FALSE(bus.locked()) << "cancelled";
        item->trigger();
        ASSERT_TRUE(waitFor([&] { return alert() && alert()->isVisible(); }, 5000));
        alert()->defaultButton()->click();
        EXPECT_TRUE(waitFor([&] { return bus.locked(); }, 5000));
    } else {
        item->trigger();
        EXPECT_TRUE(bus.locked());
    }
    bus.Show();
    EXPECT_FALSE(bus.locked()) << "a second start shows the window unlocked";
}

// With hideWhenIdle the window makes way while the player is paused and comes back with the
// lines; a window the user hid stays hidden, and without the setting nothing hides.
TEST(ApplicationTest, AnIdleWindowHidesOnlyWhenAskedAndComesBackWithTheLines)
{
    Application application;
    FloatingWindow* window = showWindow(application);
    ASSERT_TRUE(window);
    NowPlayingListener::CurrentLine line;
    line.text = u"한 줄"_s;
    line.at = std::chrono::steady_clock::now();
    const auto sing = [&](double rate) {
        line.rate = rate;
        application.nowPlayingView()->setCurrentLine(line);
    };
    sing(0);
    EXPECT_TRUE(application.windowShown()) << "without the setting a pause hides nothing";
    sing(1);

    WindowLook::LyricsLook look = application.nowPlayingView()->lyricsLook();
    look.hideWhenIdle = true;
    application.nowPlayingView()->applyLyricsLook(look);
    sing(0);
    EXPECT_FALSE(application.windowShown()) << "paused";
    sing(1);
    EXPECT_TRUE(application.windowShown()) << "the lines are sung again";

    application.hideWindow();
    sing(0);
    sing(1);
    EXPECT_FALSE(application.windowShown()) << "hidden by the user, it stays hidden";
}

// The window at the top left of the screen and at its bottom edge, its panel opened and closed
// again: it closes back to where it was. With YOLVI_SCREENSHOT_DIR set, each state is written
// there as a picture of the whole screen (on a real X server it shows what leaves the screen).
TEST(ApplicationTest, ThePanelOpensAndClosesAtTheScreensEdges)
{
    CurrentSong::instance().setSong(
        Song::fromTrack(FakeTrack::fixed(u"edge-1"_s, u"Afterglow"_s, u"Hush!"_s, u"The Marlows"_s)));
    Application application;
    FloatingWindow* window = showWindow(application);
    ASSERT_TRUE(window);
    application.nowPlayingView()->setStringOnInfoText1(u"The Marlows"_s, u"Afterglow"_s, u"Hush!"_s);
    ASSERT_TRUE(showPanelButton(application));
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    // For the pictures: a grey desktop behind the translucent window, rather than a black screen.
    QWidget desktop(nullptr, Qt::FramelessWindowHint | Qt::WindowStaysOnBottomHint);
    if (!qEnvironmentVariable("YOLVI_SCREENSHOT_DIR").isEmpty()) {
        desktop.setGeometry(QGuiApplication::primaryScreen()->geometry());
        QPalette palette = desktop.palette();
        palette.setColor(QPalette::Window, QColor(120, 135, 155));
        desktop.setPalette(palette);
        desktop.setAutoFillBackground(true);
        desktop.show();
        desktop.lower();
        window->raise();
    }
    const auto screenshot = [&](const QString& state) {
        const QString dir = qEnvironmentVariable("YOLVI_SCREENSHOT_DIR");
        if (dir.isEmpty())
            return;
        QDir().mkpath(dir);
        QTest::qWait(300);
        QPixmap picture = QGuiApplication::platformName() == u"xcb"_s ? QGuiApplication::primaryScreen()->grabWindow(0)
                                                                      : window->grab();
        EXPECT_TRUE(picture.save(QDir(dir).filePath(u"window-"_s + state + u".png"_s), "PNG"));
    };

    const struct {
        QString name;
        QPoint at;
    } places[] = {
        {u"top-left"_s, area.topLeft()},
        {u"bottom-edge"_s, QPoint(area.center().x() - window->width() / 2, area.bottom() + 1 - window->height())},
    };
    for (const auto& place : places) {
        window->move(place.at);
        ASSERT_TRUE(waitFor([&] { return window->pos() == place.at; }, 5000)) << place.name.toStdString();
        screenshot(place.name + u"-closed"_s);
        application.toggleSearchPanel();
        ASSERT_TRUE(waitFor([&] { return window->expanded() && !window->geometryAnimating(); }, 5000));
        EXPECT_EQ(window->height(), SearchPanel::openHeight);
        screenshot(place.name + u"-open"_s);
        EXPECT_EQ(window->closedGeometry().topLeft(), place.at) << place.name.toStdString();
        application.toggleSearchPanel();
        ASSERT_TRUE(waitFor([&] { return !window->expanded() && !window->geometryAnimating(); }, 5000));
        EXPECT_EQ(window->geometry(), QRect(place.at, QSize(window->width(), FloatingWindow::defaultHeight)))
            << place.name.toStdString() << ": closes back";
        screenshot(place.name + u"-closed-again"_s);
    }
    CurrentSong::instance().setSong(nullptr);
}

TEST(ApplicationTest, AlwaysOnTopIsAppliedStoredAndReadBack)
{
    {
        Application application;
        application.setUpWindow();
        FloatingWindow* window = application.nowPlayingView()->window();
        window->show();
        application.menuItem(u"alwaysOnTop"_s)->trigger();
        EXPECT_TRUE(application.alwaysOnTopMenu()->isChecked());
        EXPECT_TRUE(window->windowFlags() & Qt::WindowStaysOnTopHint);
        // Still a frameless tool window, and still shown.
        EXPECT_TRUE(window->windowFlags() & Qt::FramelessWindowHint);
        EXPECT_EQ(window->windowFlags() & Qt::WindowType_Mask, Qt::Tool);
        EXPECT_TRUE(window->isVisible());
        EXPECT_TRUE(Settings::value(u"alwaysOnTop"_s).toBool());
    }
    {
        Application application;
        application.setUpWindow();
        EXPECT_TRUE(application.alwaysOnTopMenu()->isChecked());
        EXPECT_TRUE(application.nowPlayingView()->window()->windowFlags() & Qt::WindowStaysOnTopHint);
        application.alwaysOnTopMenu()->trigger();
        EXPECT_FALSE(application.nowPlayingView()->window()->windowFlags() & Qt::WindowStaysOnTopHint);
        EXPECT_FALSE(Settings::value(u"alwaysOnTop"_s).toBool());
    }
}

// Setting the window up from the settings only reads them: every write flushes the file to the
// disk (a lock file and the file), which on a busy disk took longer than the rest of the start.
TEST(ApplicationTest, SettingUpTheWindowWritesNothingIntoTheSettings)
{
    Settings::setValue(u"alwaysOnTop"_s, true);
    Settings::setValue(u"alphaValue"_s, u"0.6"_s);
    const QString path = Settings::fileName();
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray before = file.readAll();
    file.close();
    struct stat was {};
    ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &was), 0);
    {
        Application application;
        application.setUpWindow();
        application.prepareControls();
        EXPECT_TRUE(application.alwaysOnTopMenu()->isChecked());
        if (WindowSystem::canKeepOnTop()) {
            EXPECT_TRUE(application.nowPlayingView()->window()->windowFlags() & Qt::WindowStaysOnTopHint);
        }
    }
    struct stat now {};
    ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &now), 0);
    // A write replaces the file by a new one.
    EXPECT_EQ(now.st_ino, was.st_ino);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), before);
    Settings::remove(u"alwaysOnTop"_s);
    Settings::remove(u"alphaValue"_s);
}

// The menu as a user meets it, and what each item does. The context menu is opened by a right
// click on the window and written with the window to yolvi-context-menu.png in the temporary
// folder, for a person to look at.
TEST(ApplicationTest, TheMenuHasEveryItemAndEachDoesWhatItSays)
{
    Settings::setValue(u"services/help"_s, u"http://127.0.0.1:9/help/index.html"_s);
    Settings::remove(u"alphaValue"_s);
    Application application;
    application.setUpWindow();
    application.prepareControls();
    FloatingWindow* window = application.nowPlayingView()->window();
    window->move(40, 40);
    window->show();
    application.nowPlayingView()->setStringOnInfoText1(u"가수"_s, u"노래 제목"_s, u"앨범"_s);
    ASSERT_TRUE(waitFor([&] { return application.nowPlayingView()->infoText2()->text() == u"노래 제목"_s; }));

    QStringList titles;
    for (QAction* item : application.contextMenu()->actions())
        titles << (item->isSeparator() ? u"-"_s : item->text());
    EXPECT_EQ(titles,
              (QStringList{u"도움말"_s, u"-"_s, u"가사 검색"_s, u"넓게"_s, u"좁게"_s, u"항상 위에"_s,
                           u"잠금 (클릭 통과)"_s, u"-"_s, u"환경설정..."_s, u"-"_s, u"가사 싱크"_s, u"-"_s,
                           u"빠른 공유"_s, u"로그아웃"_s, u"-"_s, u"숨기기"_s, u"종료"_s}));
    EXPECT_EQ(application.menuItem(u"searchPanel"_s)->shortcut(), QKeySequence(u"Ctrl+F"_s));
    QStringList shares;
    for (QAction* item : application.contextMenu()->actions().at(12)->menu()->actions())
        shares << item->text() + (item->isEnabled() ? u""_s : u" (off)"_s);
    EXPECT_EQ(shares,
              (QStringList{u"트위터"_s, u"페이스북"_s, u"미투데이"_s, u"요즘"_s, u"마스토돈"_s, u"블루스카이"_s}));
    EXPECT_TRUE(application.menuItem(u"logout"_s)->isEnabled());
    QStringList timing;
    for (QAction* item : application.contextMenu()->actions().at(10)->menu()->actions())
        timing << item->text() + u' ' + item->shortcut().toString();
    EXPECT_EQ(timing,
              (QStringList{u"0.1초 빠르게 Ctrl+Right"_s, u"0.1초 늦게 Ctrl+Left"_s, u"0.5초 빠르게 Ctrl+Shift+Right"_s,
                           u"0.5초 늦게 Ctrl+Shift+Left"_s, u"원래대로 Ctrl+0"_s, u"잘못된 가사로 표시 "_s}));
    // Each step moves the offset of the lines; the bus interface does the same.
    const struct {
        const char* item;
        int offset;
    } steps[] = {{"offsetEarlier", 100}, {"offsetMuchEarlier", 600}, {"offsetLater", 500},
                 {"offsetMuchLater", 0}, {"offsetMuchLater", -500},  {"offsetReset", 0}};
    for (const auto& step : steps) {
        application.menuItem(QString::fromLatin1(step.item))->trigger();
        EXPECT_EQ(application.offset(), step.offset) << step.item;
    }
    BusInterface bus(application);
    EXPECT_EQ(bus.ShiftOffset(-1200), -1200);
    EXPECT_EQ(bus.offset(), -1200);
    EXPECT_EQ(bus.ResetOffset(), 0);
    EXPECT_TRUE(application.menuItem(u"alwaysOnTop"_s)->isCheckable());
    EXPECT_EQ(application.menuItem(u"quit"_s)->shortcut(), QKeySequence(u"Ctrl+Q"_s));
    EXPECT_EQ(application.menuItem(u"preferences"_s)->shortcut(), QKeySequence(u"Ctrl+,"_s));
    // The keys work on the window itself.
    EXPECT_TRUE(window->actions().contains(application.menuItem(u"quit"_s)));
    // This session has no tray.
    if (!QSystemTrayIcon::isSystemTrayAvailable()) {
        EXPECT_EQ(application.trayIcon(), nullptr);
    }

    // A right click on a line opens the menu where it was made.
    QLabel* middle = application.nowPlayingView()->infoText2();
    const QPoint at = middle->rect().center();
    QContextMenuEvent click(QContextMenuEvent::Mouse, at, middle->mapToGlobal(at));
    QApplication::sendEvent(middle, &click);
    ASSERT_TRUE(waitFor([&] { return application.contextMenu()->isVisible(); }, 5000));
    QMenu* menu = application.contextMenu();
    EXPECT_LE((menu->pos() - middle->mapToGlobal(at)).manhattanLength(), 2);
    EXPECT_TRUE(windowWithMenu(window, menu).save(QDir::temp().filePath(u"yolvi-context-menu.png"_s), "PNG"));
    menu->hide();

    // Help opens the help page in the browser.
    UrlCatcher catcher;
    QDesktopServices::setUrlHandler(u"http"_s, &catcher, "open");
    application.menuItem(u"help"_s)->trigger();
    QDesktopServices::unsetUrlHandler(u"http"_s);
    EXPECT_EQ(catcher.opened, QList<QUrl>{QUrl(u"http://127.0.0.1:9/help/index.html"_s)});

    // 환경설정... opens the preferences.
    application.menuItem(u"preferences"_s)->trigger();
    EXPECT_TRUE(application.preferences()->window()->isVisible());
    application.preferences()->window()->hide();

    // 숨기기 hides the window and becomes 보이기, which brings it back.
    std::optional<bool> announced;
    QObject::connect(&application, &Application::windowShownChanged, [&](bool shown) { announced = shown; });
    application.menuItem(u"hide"_s)->trigger();
    EXPECT_FALSE(window->isVisible());
    EXPECT_FALSE(application.windowShown());
    EXPECT_EQ(window->windowOpacity(), 0);
    EXPECT_EQ(application.menuItem(u"hide"_s)->text(), u"보이기"_s);
    EXPECT_EQ(announced, false);
    application.menuItem(u"hide"_s)->trigger();
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(window->windowOpacity(), 1);
    EXPECT_EQ(application.menuItem(u"hide"_s)->text(), u"숨기기"_s);
    EXPECT_EQ(announced, true);
    // The background opacity is a separate thing and stays.
    EXPECT_DOUBLE_EQ(window->backgroundAlpha(), 0.8);
}

// Run natively on Wayland without a tray (as WindowSystem answers for this test): the menu
// offers to minimize instead of hiding, which would leave no way back, and Show() on the bus
// brings the window back from either; "항상 위에" is off and says why, the stored choice
// neither applied nor lost; the position is neither restored nor saved.
TEST(ApplicationTest, NativeOnWaylandWithoutATrayTheWindowAlwaysHasAWayBack)
{
    struct WaylandForThisTest {
        WaylandForThisTest() { WindowSystem::setWaylandForTests(true); }
        ~WaylandForThisTest() { WindowSystem::setWaylandForTests(std::nullopt); }
    } wayland;
    Settings::setValue(u"alwaysOnTop"_s, true);
    Settings::setValue(u"posX"_s, 300);
    Settings::setValue(u"posY"_s, 200);
    Application application;
    application.setUpWindow();
    application.prepareControls();
    if (application.trayIcon())
        GTEST_SKIP() << "this session has a tray";
    FloatingWindow* window = application.nowPlayingView()->window();
    EXPECT_NE(window->pos(), QPoint(300, 200)) << "a stored position is the compositor's to choose";
    BusInterface bus(application);
    bus.Show();
    ASSERT_TRUE(application.windowShown());

    QAction* onTop = application.menuItem(u"alwaysOnTop"_s);
    EXPECT_FALSE(onTop->isEnabled());
    EXPECT_EQ(onTop->toolTip(), u"Wayland에서는 창을 항상 위에 둘 수 없습니다"_s);
    EXPECT_EQ(onTop->statusTip(), onTop->toolTip());
    EXPECT_TRUE(application.contextMenu()->toolTipsVisible());
    EXPECT_FALSE(window->windowFlags() & Qt::WindowStaysOnTopHint);
    EXPECT_TRUE(Settings::value(u"alwaysOnTop"_s).toBool()) << "kept for a desktop that can";

    const struct {
        const char* name;
        std::function<void()> putAway;
        bool minimized;
    } ways[] = {
        {"the menu's 최소화", [&] { application.menuItem(u"hide"_s)->trigger(); }, true},
        {"Hide() on the bus", [&] { bus.Hide(); }, false},
        {"the menu's 최소화 once more", [&] { application.menuItem(u"hide"_s)->trigger(); }, true},
    };
    for (const auto& way : ways) {
        SCOPED_TRACE(way.name);
        EXPECT_EQ(application.menuItem(u"hide"_s)->text(), u"최소화"_s);
        way.putAway();
        EXPECT_FALSE(application.windowShown());
        EXPECT_FALSE(bus.visible());
        EXPECT_EQ(window->isMinimized(), way.minimized);
        EXPECT_EQ(application.menuItem(u"hide"_s)->text(), u"최소화"_s) << "never 보이기, which nothing shows";
        bus.Show();
        EXPECT_TRUE(application.windowShown());
        EXPECT_TRUE(bus.visible());
        EXPECT_TRUE(window->isVisible());
        EXPECT_FALSE(window->isMinimized());
        EXPECT_EQ(window->windowOpacity(), 1);
    }

    window->move(500, 400);
    application.saveWindowGeometry();
    EXPECT_EQ(Settings::value(u"posX"_s).toInt(), 300) << "a position the compositor does not give is not saved";
    EXPECT_EQ(Settings::value(u"posY"_s).toInt(), 200);
    Settings::remove(u"alwaysOnTop"_s);
    Settings::remove(u"posX"_s);
    Settings::remove(u"posY"_s);
}

TEST(ApplicationTest, ADragOnTheBackgroundOrALineMovesTheWindow)
{
    Application application;
    application.setUpWindow();
    FloatingWindow* window = application.nowPlayingView()->window();
    window->move(100, 100);
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    QLabel* line = application.nowPlayingView()->infoText1();
    const QPoint start = line->rect().center();
    QTest::mousePress(line, Qt::LeftButton, {}, start);
    QTest::mouseMove(line, start + QPoint(30, 20));
    QTest::mouseRelease(line, Qt::LeftButton, {}, start + QPoint(30, 20));
    EXPECT_EQ(window->pos(), QPoint(130, 120));
}

// The network test at launch, against a local connectivity page: while it waits the window
// keeps answering, and it does not hold the launch back: the player is started with
// "playerCommand" when none runs and the sync loop shows its own prompts at once. A failed test
// runs again every 10 s until it passes.
TEST(ApplicationTest, TheNetworkTestRunsOffTheMainThreadAndIsRepeatedUntilItPasses)
{
    QTemporaryDir dir;
    const QString marker = dir.filePath(u"player-started"_s);
    FakeHttpServer connectivity;
    constexpr int firstAnswerMs = 8000;
    std::atomic<int> asked{0};
    QElapsedTimer clock;
    std::atomic<qint64> secondAskedAt{0};
    connectivity.onRequest("GET", "/library/test/success.html", [&](const FakeHttpRequest&) {
        FakeHttpAnswer answer;
        // The first answer is slow and an error page; the second is the page.
        if (asked++ == 0) {
            answer.delayMs = firstAnswerMs;
            answer.status = 503;
        } else {
            secondAskedAt = clock.elapsed();
            answer.body = "<HTML><HEAD><TITLE>Success</TITLE></HEAD><BODY>Success</BODY></HTML>";
        }
        return answer;
    });
    Settings::setValue(u"services/connectivity"_s, connectivity.baseUrl());
    Settings::setValue(u"player"_s, u"yolvinobody%1"_s.arg(QCoreApplication::applicationPid()));
    Settings::setValue(u"playerCommand"_s, u"touch "_s + marker);
    Player::setShared(nullptr);

    Application application;
    ShownLog log(*application.nowPlayingView());
    application.setUpWindow();
    application.prepareControls();

    // A timer on the main thread keeps ticking while the test waits for its slow answer.
    QElapsedTimer sinceTick;
    qint64 longestGap = 0;
    QTimer ticker;
    ticker.setInterval(20);
    QObject::connect(&ticker, &QTimer::timeout, [&] { longestGap = std::max(longestGap, sinceTick.restart()); });
    sinceTick.start();
    ticker.start();

    clock.start();
    application.launchWindow();
    const QStringList contacting{QString(), QString(), Application::contactingPlayerText()};
    ASSERT_TRUE(waitFor([&] { return log.indexOf(contacting) >= 0; }, 5000)) << log.dump().toStdString();
    const qsizetype contactingAt = log.indexOf(contacting);
    const qsizetype loadingAt = log.indexOf({QString(), QString(), NowPlayingFollower::loadingText()}, contactingAt);
    EXPECT_GT(loadingAt, contactingAt) << log.dump().toStdString();
    // No player answers on the bus: it was started, and the loop says the player is absent,
    // while the first network test still waits for its answer.
    EXPECT_TRUE(waitFor([&] { return QFile::exists(marker); }, 5000));
    EXPECT_TRUE(waitFor(
        [&] {
            return log.indexOf({QString(), QString(), NowPlayingFollower::playerAbsentText()}, loadingAt) >= 0;
        },
        5000))
        << log.dump().toStdString();
    EXPECT_LT(clock.elapsed(), firstAnswerMs) << "the launch waited for the network test";

    ASSERT_TRUE(waitFor([&] { return asked == 2; }, 30000));
    EXPECT_GE(secondAskedAt, firstAnswerMs + Application::networkRetryMs - 500);
    EXPECT_LT(longestGap, 2500) << "the main thread was blocked";
    EXPECT_TRUE(log.indexOf({QString(), NowPlayingFollower::offlineText(), NowPlayingFollower::retryText()}) < 0)
        << "no track needed the network: " << log.dump().toStdString();
    // Passed: it is not asked again.
    QTest::qWait(500);
    EXPECT_EQ(asked, 2);
    application.stopFollowing(5000);
}

TEST(ApplicationTest, NoPlayerIsStartedWhenOneRunsWithOrWithoutTheNetwork)
{
    QTemporaryDir dir;
    const QString marker = dir.filePath(u"player-started"_s);
    FakeMprisPlayer player(u"yolviplayer%1"_s.arg(QCoreApplication::applicationPid()));
    Settings::setValue(u"player"_s, u"yolviplayer%1"_s.arg(QCoreApplication::applicationPid()));
    Settings::setValue(u"playerCommand"_s, u"touch "_s + marker);
    Player::setShared(nullptr);

    for (const bool reachable : {false, true}) {
        FakeHttpServer connectivity;
        FakeHttpAnswer page;
        page.body = "Success";
        connectivity.on("GET", "/library/test/success.html", page);
        Settings::setValue(u"services/connectivity"_s,
                           reachable ? connectivity.baseUrl() : u"http://127.0.0.1:%1"_s.arg(closedPort()));
        Application application;
        ShownLog log(*application.nowPlayingView());
        application.setUpWindow();
        application.launchWindow();
        ASSERT_TRUE(waitFor([&] {
            return log.indexOf({QString(), QString(), NowPlayingFollower::playerStoppedText()}) >= 0;
        })) << log.dump().toStdString();
        if (reachable) {
            EXPECT_TRUE(waitFor([&] { return connectivity.requests().size() == 1; }, 5000));
            EXPECT_EQ(connectivity.requests().first().rawTarget, "/library/test/success.html");
        }
        EXPECT_GE(log.indexOf({QString(), QString(), Application::contactingPlayerText()}), 0);
        application.stopFollowing(5000);
    }
    QThread::msleep(300);
    EXPECT_FALSE(QFile::exists(marker));
}

TEST(ApplicationTest, TheConnectivityAnswerCountsOnlyAsAPageInUtf8)
{
    const struct {
        bool answered;
        int status;
        QByteArray body;
        bool passed;
    } cases[] = {
        {true, 200, "Success", true},
        {true, 200, "", true},
        {true, 204, "", true},
        {false, 0, "", false},
        {true, 404, "Not Found", false},
        {true, 503, "Service Unavailable", false},
        {true, 200, "\xff\xfe bad", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Application::connectivityPassed(c.answered, c.status, c.body), c.passed)
            << c.status << " " << c.body.toStdString();
}

// The whole application started without a network: its connectivity page answers with an error
// until the test lets it pass.
class ApplicationOfflineTest : public FollowerFixture {
protected:
    void SetUp() override
    {
        FollowerFixture::SetUp();
        connectivity_.onRequest("GET", "/library/test/success.html", [this](const FakeHttpRequest&) {
            FakeHttpAnswer answer;
            answer.status = online_ ? 200 : 503;
            answer.body = "Success";
            return answer;
        });
        Settings::setValue(u"services/connectivity"_s, connectivity_.baseUrl());
    }
    // An LRC file of the test's folder, beside its audio files.
    bool writeLrc(const QString& name, const QByteArray& text)
    {
        QFile lrc(files_.filePath(name));
        return lrc.open(QIODevice::WriteOnly) && lrc.write(text) == text.size();
    }
    void start() override
    {
        application_ = std::make_unique<Application>();
        NowPlayingView* view = application_->nowPlayingView();
        QObject::connect(view, &NowPlayingView::infoTextsShown, view,
                         [this](const QString& a, const QString& b, const QString& c) {
                             shown_.append({a, b, c});
                         });
        application_->setUpWindow();
        application_->prepareControls();
        application_->launchWindow();
    }
    void stopFollowing() override
    {
        if (application_)
            application_->stopFollowing(5000);
        application_.reset();
    }
    ShownTexts now() const override
    {
        const NowPlayingView* view = application_->nowPlayingView();
        return {view->infoText1()->text(), view->infoText2()->text(), view->infoText3()->text()};
    }
    QList<ShownTexts> shown() const override { return shown_; }

    FakeHttpServer connectivity_;
    std::atomic<bool> online_{false};
    std::unique_ptr<Application> application_;
    QList<ShownTexts> shown_;
};

// Offline, the lines of an LRC file beside the track show at once, with no notice over them; a
// track that only a service knows says that the network is not there and that it tries again,
// and once the network answers the service is asked and its lines show.
TEST_F(ApplicationOfflineTest, LocalLinesShowAtOnceAndTheServicesAreAskedOnceTheNetworkAnswers)
{
    const QUrl local = makeAudioFile(u"local.mp3"_s);
    ASSERT_TRUE(writeLrc(u"local.lrc"_s, "[00:01.00]로컬 첫 줄\n[00:02.50]로컬 둘째 줄\n[00:04.00]로컬 셋째 줄\n"));
    const QUrl remote = makeAudioFile(u"remote.mp3"_s);
    alsongKnows(remote,
                alsongBody("제목", "가수", "앨범", {"[00:01.00]첫 줄", "[00:02.50]둘째 줄", "[00:04.00]셋째 줄"}));
    player_->setState(PlaybackState::Paused);
    player_->setPosition(2.6);
    player_->setTrack(trackInfo(u"local"_s, local));

    start();
    const ShownTexts localLines{u"로컬 첫 줄"_s, u"로컬 둘째 줄"_s, u"로컬 셋째 줄"_s};
    ASSERT_TRUE(waitForShown(localLines, 10000));
    // The network test has failed meanwhile; the lines stay.
    ASSERT_TRUE(waitUntil([&] { return !connectivity_.requests().isEmpty(); }, 5000));
    QTest::qWait(500);
    EXPECT_EQ(now(), localLines);
    for (const ShownTexts& texts : shown())
        EXPECT_NE(texts.middle, NowPlayingFollower::offlineText());

    player_->setTrack(trackInfo(u"remote"_s, remote));
    const ShownTexts notice{u""_s, NowPlayingFollower::offlineText(), NowPlayingFollower::retryText()};
    ASSERT_TRUE(waitForShown(notice, 10000));
    EXPECT_TRUE(alsong_.server.requests().isEmpty()) << "a service was asked without the network";

    // The next test (at most 10 s later) passes: the waiting track is looked up and followed.
    online_ = true;
    EXPECT_TRUE(waitForShown({u"첫 줄"_s, u"둘째 줄"_s, u"셋째 줄"_s}, Application::networkRetryMs + 10000));
    EXPECT_FALSE(alsong_.server.requests().isEmpty());
}

// The search panel (and the share panel in it) is made when first opened and goes again a
// moment after it closes: a run that never opens it holds only the window, and one that closed it
// holds no widget more than before, nor the candidates it showed.
TEST(ApplicationTest, TheSearchPanelIsMadeWhenFirstOpenedAndReleasedAfterItCloses)
{
    Application application;
    FloatingWindow* window = application.nowPlayingView()->window();
    const auto panelView = [&] { return window->findChild<QWidget*>(u"searchPanel"_s); };
    EXPECT_EQ(panelView(), nullptr) << "made at start";
    const qsizetype widgetsAtStart = QApplication::allWidgets().size();

    for (int round = 0; round < 2; ++round) {
        application.nowPlayingView()->toggleSearchPanel(nullptr);
        ASSERT_NE(panelView(), nullptr) << "round " << round;
        EXPECT_TRUE(waitFor([&] { return window->expanded() && !window->geometryAnimating(); }, 5000));
        QTest::qWait(Application::panelReleaseDelayMs + 300);
        EXPECT_NE(panelView(), nullptr) << "released while open, round " << round;

        // What the panel found for the song, a cover among it, goes with the panel.
        const std::shared_ptr<Song> song =
            Song::fromTrack(FakeTrack::fixed(u"release"_s, u"제목"_s, u"앨범"_s, u"가수"_s, QUrl()));
        Candidate cover;
        cover.artwork = QImage(500, 500, QImage::Format_RGB32);
        cover.source = u"Coverholic"_s;
        song->artworkCandidates()->append(cover);
        Candidate lyrics;
        lyrics.lyricsString = u"가사"_s;
        song->lyricsCandidates()->append(lyrics);
        CurrentSong::instance().setSong(song);

        application.nowPlayingView()->toggleSearchPanel(nullptr);
        EXPECT_TRUE(waitFor([&] { return panelView() == nullptr; }, Application::panelReleaseDelayMs + 5000))
            << "kept after closing, round " << round;
        EXPECT_FALSE(window->expanded());
        EXPECT_TRUE(waitFor([&] { return QApplication::allWidgets().size() == widgetsAtStart; }, 5000))
            << "round " << round << ": " << QApplication::allWidgets().size() - widgetsAtStart << " widgets left";
        EXPECT_TRUE(song->artworkCandidates()->isEmpty()) << "round " << round;
        EXPECT_TRUE(song->lyricsCandidates()->isEmpty()) << "round " << round;
        CurrentSong::instance().setSong(nullptr);
    }
}

// "These are wrong", from the menu and from the bus: the lines of the LRC file give way to
// Alsong's, then to none; and the rejection is kept for the track.
TEST_F(ApplicationOfflineTest, LinesMarkedWrongGiveWayToTheNextSourcesThenToNone)
{
    online_ = true;
    const QUrl audio = makeAudioFile(u"wrong.mp3"_s);
    ASSERT_TRUE(writeLrc(u"wrong.lrc"_s, "[00:01.00]파일 첫 줄\n[00:02.50]파일 둘째 줄\n[00:04.00]파일 셋째 줄\n"));
    alsongKnows(audio,
                alsongBody("제목", "가수", "앨범", {"[00:01.00]첫 줄", "[00:02.50]둘째 줄", "[00:04.00]셋째 줄"}));
    player_->setState(PlaybackState::Paused);
    player_->setPosition(2.6);
    player_->setTrack(trackInfo(u"wrong"_s, audio));

    start();
    ASSERT_TRUE(waitForShown({u"파일 첫 줄"_s, u"파일 둘째 줄"_s, u"파일 셋째 줄"_s}, 10000));
    application_->menuItem(u"lyricsWrong"_s)->trigger();
    ASSERT_TRUE(waitForShown({u"첫 줄"_s, u"둘째 줄"_s, u"셋째 줄"_s}, 10000));
    const ShownTexts none{u"가수 wrong"_s, u"노래 wrong"_s, NowPlayingFollower::notFoundText()};
    {
        BusInterface bus(*application_);
        EXPECT_TRUE(bus.MarkLyricsWrong());
        ASSERT_TRUE(waitForShown(none, 10000));
        // Nothing is shown now that could be wrong.
        EXPECT_FALSE(bus.MarkLyricsWrong());
    }

    // The same track again in a new window: still none.
    stopFollowing();
    shown_.clear();
    CurrentSong::instance().setSong(std::make_shared<Song>());
    start();
    EXPECT_TRUE(waitForShown(none, 10000));
}

#include "ApplicationTest.moc"
