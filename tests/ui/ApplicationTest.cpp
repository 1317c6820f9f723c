#include <QApplication>
#include <QContextMenuEvent>
#include <QDesktopServices>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QPainter>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <gtest/gtest.h>
#include <atomic>
#include <optional>

#include "core/Player.h"
#include "platform/Settings.h"
#include "support/FakeHttpServer.h"
#include "support/FakeMprisPlayer.h"
#include "ui/NowPlayingView.h"
#include "ui/PreferencesWindow.h"
#include "ui/ShadowedLabel.h"
#include "ui/FloatingWindow.h"
#include "ui/Application.h"
#include "ui/BusInterface.h"

using namespace Qt::StringLiterals;

namespace {

bool waitFor(const std::function<bool()>& condition, int timeoutMs = 15000)
{
    QElapsedTimer clock;
    clock.start();
    while (!condition()) {
        if (clock.elapsed() > timeoutMs)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        QThread::msleep(2);
    }
    return true;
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
    return { label->shadowOffset(), label->shadowBlurRadius() };
}

// The dark-background shadow one pixel below, and the halo of a clear background.
const LabelShadow crisp { QPointF(0, 1), 0 };
const LabelShadow halo { QPointF(0, 0), 1 };

// Records every set of texts the now-playing labels were given.
struct ShownLog {
    explicit ShownLog(NowPlayingView& controller)
    {
        QObject::connect(&controller, &NowPlayingView::infoTextsShown, &controller,
                         [this](const QString& a, const QString& b, const QString& c) { texts.append({ a, b, c }); });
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
        { "first launch", std::nullopt, std::nullopt, FloatingWindow::defaultWidth, 0.8, true, crisp },
        { "alpha 0", std::nullopt, u"0.000000"_s, FloatingWindow::defaultWidth, 0, false, halo },
        { "alpha 0.4", std::nullopt, u"0.400000"_s, FloatingWindow::defaultWidth, 0.4, true, crisp },
        { "alpha just below 0.4", std::nullopt, u"0.399999"_s, FloatingWindow::defaultWidth, 0.399999, true, halo },
        { "alpha not a number", std::nullopt, u"abc"_s, FloatingWindow::defaultWidth, 0, false, halo },
        { "alpha above 1", std::nullopt, u"7"_s, FloatingWindow::defaultWidth, 1, true, crisp },
        { "sizX 0 keeps the layout's width", u"0"_s, u"0.800000"_s, FloatingWindow::defaultWidth, 0.8, true, crisp },
        { "sizX 500", u"500"_s, std::nullopt, 500, 0.8, true, crisp },
        { "sizX not a number", u"wide"_s, std::nullopt, FloatingWindow::defaultWidth, 0.8, true, crisp },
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
    } steps[] = { { 450, 432, 490 }, { 432, 432, 472 }, { 473, 433, 513 }, { 400, 400, 440 }, { 5000, 4960, 5040 } };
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
    application.narrowMenuAction();
    waitForWidthAnimation(application, 432);
    application.narrowMenuAction();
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
        { QRect(100, 200, 432, 143), QPoint(100, 200) },       // on the first screen
        { QRect(2000, 500, 432, 143), QPoint(2000, 500) },     // on the second
        { QRect(1800, 100, 432, 143), QPoint(1920, 100) },     // mostly on the second: moved into it
        { QRect(-5000, -5000, 432, 143), QPoint(0, 0) },       // on a screen that is gone: the first
        { QRect(9000, 900, 432, 143), QPoint(1488, 900) },     // right of every screen: the first
        { QRect(1500, 1000, 432, 143), QPoint(1488, 937) },    // hangs off the bottom right
        { QRect(10, 10, 2500, 143), QPoint(0, 10) },           // wider than any screen
    };
    const QList<QRect> screens { left, right };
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
    EXPECT_EQ(titles, (QStringList { u"도움말"_s, u"-"_s, u"넓게"_s, u"좁게"_s, u"항상 위에"_s, u"-"_s, u"환경설정..."_s, u"-"_s,
                                     u"가사 싱크"_s, u"-"_s, u"빠른 공유"_s, u"로그아웃"_s, u"-"_s, u"숨기기"_s, u"종료"_s }));
    QStringList shares;
    for (QAction* item : application.contextMenu()->actions().at(10)->menu()->actions())
        shares << item->text() + (item->isEnabled() ? u""_s : u" (off)"_s);
    EXPECT_EQ(shares, (QStringList { u"트위터"_s, u"페이스북"_s, u"미투데이"_s, u"요즘"_s }));
    EXPECT_TRUE(application.menuItem(u"logout"_s)->isEnabled());
    QStringList timing;
    for (QAction* item : application.contextMenu()->actions().at(8)->menu()->actions())
        timing << item->text() + u' ' + item->shortcut().toString();
    EXPECT_EQ(timing, (QStringList { u"0.1초 빠르게 Ctrl+Right"_s, u"0.1초 늦게 Ctrl+Left"_s, u"0.5초 빠르게 Ctrl+Shift+Right"_s,
                                     u"0.5초 늦게 Ctrl+Shift+Left"_s, u"원래대로 Ctrl+0"_s }));
    // Each step moves the offset of the lines; the bus interface does the same.
    const struct {
        const char* item;
        int offset;
    } steps[] = { { "offsetEarlier", 100 }, { "offsetMuchEarlier", 600 }, { "offsetLater", 500 }, { "offsetMuchLater", 0 },
                  { "offsetMuchLater", -500 }, { "offsetReset", 0 } };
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
    {
        const QRect area = window->frameGeometry().united(menu->geometry());
        QImage shot(area.size(), QImage::Format_ARGB32_Premultiplied);
        shot.fill(QColor(90, 110, 140));
        QPainter painter(&shot);
        painter.drawPixmap(window->pos() - area.topLeft(), window->grab());
        painter.drawPixmap(menu->pos() - area.topLeft(), menu->grab());
        painter.end();
        EXPECT_TRUE(shot.save(QDir::temp().filePath(u"yolvi-context-menu.png"_s), "PNG"));
    }
    menu->hide();

    // Help opens the help page in the browser.
    UrlCatcher catcher;
    QDesktopServices::setUrlHandler(u"http"_s, &catcher, "open");
    application.menuItem(u"help"_s)->trigger();
    QDesktopServices::unsetUrlHandler(u"http"_s);
    EXPECT_EQ(catcher.opened, QList<QUrl> { QUrl(u"http://127.0.0.1:9/help/index.html"_s) });

    // 환경설정... opens the preferences.
    application.menuItem(u"preferences"_s)->trigger();
    EXPECT_TRUE(application.prefController()->window()->isVisible());
    application.prefController()->window()->hide();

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
// keeps answering; when it fails the message stays and the test runs again every 10 s; once it
// passes the launch goes on in the described order: the player is started with "playerCommand"
// when none runs, then the sync loop shows its own prompts.
TEST(ApplicationTest, TheNetworkTestRunsOffTheMainThreadAndIsRepeatedUntilItPasses)
{
    QTemporaryDir dir;
    const QString marker = dir.filePath(u"player-started"_s);
    FakeHttpServer connectivity;
    std::atomic<int> asked { 0 };
    connectivity.onRequest("GET", "/library/test/success.html", [&](const FakeHttpRequest&) {
        FakeHttpAnswer answer;
        // The first answer is slow and an error page; the second is the page.
        if (asked++ == 0) {
            answer.delayMs = 4000;
            answer.status = 503;
        } else {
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
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        longestGap = std::max(longestGap, sinceTick.restart());
    });
    sinceTick.start();
    ticker.start();

    QElapsedTimer clock;
    clock.start();
    application.launchWindow();
    const QStringList offline { QString(), Application::offlineText, Application::restartText };
    ASSERT_TRUE(waitFor([&] { return log.indexOf(offline) >= 0; }, 10000)) << log.dump().toStdString();
    const qint64 failedAt = clock.elapsed();
    EXPECT_GE(failedAt, 3900);
    EXPECT_LT(longestGap, 2500) << "the main thread was blocked";
    EXPECT_FALSE(QFile::exists(marker)) << "nothing starts before the network test passes";

    const QStringList contacting { QString(), QString(), Application::contactingPlayerText };
    ASSERT_TRUE(waitFor([&] { return log.indexOf(contacting) >= 0; }, 20000)) << log.dump().toStdString();
    EXPECT_GE(clock.elapsed() - failedAt, Application::networkRetryMs - 500);
    EXPECT_EQ(asked, 2);
    const qsizetype contactingAt = log.indexOf(contacting);
    const qsizetype loadingAt = log.indexOf({ QString(), QString(), NowPlayingFollower::loadingText }, contactingAt);
    EXPECT_GT(loadingAt, contactingAt) << log.dump().toStdString();
    // No player answers on the bus: it was started, and the loop says the player is absent.
    EXPECT_TRUE(waitFor([&] { return QFile::exists(marker); }, 10000));
    EXPECT_TRUE(waitFor([&] { return log.indexOf({ QString(), QString(), NowPlayingFollower::playerAbsentText }, loadingAt) >= 0; }))
        << log.dump().toStdString();
    application.stopFollowing(5000);
}

TEST(ApplicationTest, NoPlayerIsStartedWhenOneRunsAndAFailedTestSaysSo)
{
    QTemporaryDir dir;
    const QString marker = dir.filePath(u"player-started"_s);
    FakeMprisPlayer player(u"yolviplayer%1"_s.arg(QCoreApplication::applicationPid()));
    Settings::setValue(u"player"_s, u"yolviplayer%1"_s.arg(QCoreApplication::applicationPid()));
    Settings::setValue(u"playerCommand"_s, u"touch "_s + marker);
    Player::setShared(nullptr);

    for (const bool reachable : { false, true }) {
        FakeHttpServer connectivity;
        FakeHttpAnswer page;
        page.body = "Success";
        connectivity.on("GET", "/library/test/success.html", page);
        Settings::setValue(u"services/connectivity"_s, reachable ? connectivity.baseUrl() : u"http://127.0.0.1:%1"_s.arg(closedPort()));
        Application application;
        ShownLog log(*application.nowPlayingView());
        application.setUpWindow();
        application.launchWindow();
        if (!reachable) {
            ASSERT_TRUE(waitFor([&] { return log.indexOf({ QString(), Application::offlineText, Application::restartText }) >= 0; }))
                << log.dump().toStdString();
        } else {
            ASSERT_TRUE(waitFor([&] { return log.indexOf({ QString(), QString(), NowPlayingFollower::playerStoppedText }) >= 0; }))
                << log.dump().toStdString();
            EXPECT_EQ(connectivity.requests().size(), 1);
            EXPECT_EQ(connectivity.requests().first().rawTarget, "/library/test/success.html");
        }
        EXPECT_EQ(log.indexOf({ QString(), QString(), Application::contactingPlayerText }) >= 0, reachable);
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
        { true, 200, "Success", true },
        { true, 200, "", true },
        { true, 204, "", true },
        { false, 0, "", false },
        { true, 404, "Not Found", false },
        { true, 503, "Service Unavailable", false },
        { true, 200, "\xff\xfe bad", false },
    };
    for (const auto& c : cases)
        EXPECT_EQ(Application::connectivityPassed(c.answered, c.status, c.body), c.passed) << c.status << " " << c.body.toStdString();
}

#include "ApplicationTest.moc"
