// The desktop program: the now-playing window and the real-time sync loop.

#include <QApplication>
#include <QLabel>
#include <QMessageBox>
#include <QSocketNotifier>
#include <QTimer>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <malloc.h>
#include <optional>
#include <unistd.h>

#include "core/Player.h"
#include "platform/Settings.h"
#include "platform/Translation.h"
#include "platform/WorkQueue.h"
#include "ui/NowPlayingView.h"
#include "ui/FloatingWindow.h"
#include "ui/Application.h"
#include "ui/BusInterface.h"
#include "ui/Trace.h"
#include "ui/WindowSystem.h"

namespace {

int signalPipe[2] = {-1, -1};

// How long a quit by signal may take its ordinary way out before the process ends anyway.
constexpr unsigned quitSignalGraceSeconds = 5;
// How long the tasks still running at a quit (the network test, a search, a save) are waited for.
constexpr int workersGraceMs = 2000;

void onQuitSignal(int)
{
    const char byte = 1;
    [[maybe_unused]] const ssize_t written = ::write(signalPipe[1], &byte, 1);
    // The main thread may be held (a call that blocks, a start that has not reached the event
    // loop yet): the signal still ends the program.
    ::alarm(quitSignalGraceSeconds);
}

void onQuitTimeout(int)
{
    ::_exit(0);
}

// SIGTERM and SIGINT end the event loop, so that a quit by signal takes the same way out as
// any other quit (width and position stored); if that way is not taken within a few seconds,
// the process ends.
void quitOnSignals(QApplication& app)
{
    if (::pipe(signalPipe) != 0)
        return;
    auto* notifier = new QSocketNotifier(signalPipe[0], QSocketNotifier::Read, &app);
    QObject::connect(notifier, &QSocketNotifier::activated, &app, [] {
        char byte = 0;
        [[maybe_unused]] const ssize_t got = ::read(signalPipe[0], &byte, 1);
        QCoreApplication::quit();
    });
    struct sigaction action {};
    action.sa_handler = onQuitSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction(SIGTERM, &action, nullptr);
    sigaction(SIGINT, &action, nullptr);
    struct sigaction timeout {};
    timeout.sa_handler = onQuitTimeout;
    sigemptyset(&timeout.sa_mask);
    sigaction(SIGALRM, &timeout, nullptr);
}

// A change of the settings that cannot be kept is said once, in a window of its own and on
// standard error.
void tellUnsavedSettings()
{
    Settings::setWriteFailureHandler([](const QString& reason) {
        std::fprintf(stderr, "yolvi: %s\n", qPrintable(reason));
        QMetaObject::invokeMethod(
            qApp,
            [reason] {
                auto* box = new QMessageBox(QMessageBox::Warning, QStringLiteral("Yolvi"),
                                            QCoreApplication::translate("Yolvi", "설정을 저장할 수 없습니다."),
                                            QMessageBox::Ok);
                box->setInformativeText(reason);
                box->setAttribute(Qt::WA_DeleteOnClose);
                box->show();
            },
            Qt::QueuedConnection);
    });
}

// YOLVI_SCREENSHOT=<path>: the window is written to that PNG once the first lines show.
void screenshotOnFirstLines(NowPlayingView& controller)
{
    const QString path = qEnvironmentVariable("YOLVI_SCREENSHOT");
    if (path.isEmpty())
        return;
    auto connection = std::make_shared<QMetaObject::Connection>();
    *connection =
        QObject::connect(&controller, &NowPlayingView::linesShown, &controller, [&controller, path, connection] {
            QObject::disconnect(*connection);
            if (!controller.window()->grab().save(path, "PNG"))
                std::fprintf(
                    stderr, "%s\n",
                    QCoreApplication::translate("Yolvi", "yolvi: 스크린숏을 저장할 수 없습니다").toUtf8().constData());
        });
}

const char* const usage = QT_TRANSLATE_NOOP("Yolvi",
                                            "사용법: yolvi [옵션]\n"
                                            "음악 플레이어가 재생하는 곡의 싱크 가사를 작은 떠 있는 창에 보여 줍니다.\n"
                                            "\n"
                                            "  -h, --help     이 도움말을 보여 주고 끝냅니다\n"
                                            "  -v, --version  버전을 보여 주고 끝냅니다\n"
                                            "\n"
                                            "Yolvi가 이미 실행 중이면, 다시 실행할 때 그 창을 앞으로 가져옵니다.\n"
                                            "설정: ~/.config/yolvi/yolvi.conf, 또는 YOLVI_CONFIG 가 가리키는 파일.\n");

// The help in the language in use (the translator installed).
QByteArray usageText()
{
    return QCoreApplication::translate("Yolvi", usage).toUtf8();
}

// --help and --version are answered before the window system is reached, so that they work
// without a display. Other arguments are left to Qt (such as -platform).
std::optional<int> answerInformationOptions(int argc, char** argv)
{
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
            // An application without the window system, for the translation.
            int count = 1;
            QCoreApplication information(count, argv);
            Translation::install();
            std::fputs(usageText().constData(), stdout);
            return 0;
        }
        if (std::strcmp(argv[i], "--version") == 0 || std::strcmp(argv[i], "-v") == 0) {
            std::printf("yolvi %s\n", YOLVI_VERSION);
            return 0;
        }
    }
    return std::nullopt;
}

// YOLVI_OPEN_PANEL=1: the search panel opens at start, as by a click on the open control (for
// the panel's benchmark).
void openPanelAtStart(NowPlayingView& controller)
{
    if (qEnvironmentVariable("YOLVI_OPEN_PANEL") != u"1")
        return;
    QTimer::singleShot(0, &controller, [&controller] { controller.toggleSearchPanel(controller.panelButton()); });
}

} // namespace

int main(int argc, char** argv)
{
    // With YOLVI_TRACE=1 the steps of the start are marked on standard error ("yolvi-event"), up
    // to "windowShown" at the first paint: where the time to the window goes.
    Trace::event("started");
    if (const std::optional<int> answered = answerInformationOptions(argc, argv))
        return *answered;
    // A settings path that is not a file this user may keep is refused before anything opens it
    // (nor the display: an application without the window system, for the translation).
    {
        int count = 1;
        QCoreApplication information(count, argv);
        Translation::install();
        if (const QString problem = Settings::problem(); !problem.isEmpty()) {
            std::fprintf(stderr, "yolvi: %s\n", problem.toUtf8().constData());
            return 1;
        }
    }
    // Searches run on many short-lived workers; two allocator arenas keep their freed memory
    // from staying resident in one arena per worker.
    mallopt(M_ARENA_MAX, 2);
    // Fixed thresholds: a large block (a decoded cover, a window's picture) gets pages of its own
    // that go back to the system when it is freed, and a free top of an arena is given back.
    // Left to itself the allocator raises both after the first large block is freed, and the
    // freed covers of a search then stay resident in the arenas.
    mallopt(M_MMAP_THRESHOLD, 128 * 1024);
    mallopt(M_TRIM_THRESHOLD, 128 * 1024);
    // On a Wayland desktop the window runs under XWayland, where it can be placed and kept on top.
    WindowSystem::chooseBeforeStart(argc, argv);
    QApplication app(argc, argv);
    Translation::install();
    QApplication::setApplicationName(QStringLiteral("yolvi"));
    QApplication::setApplicationVersion(QStringLiteral(YOLVI_VERSION));
    QGuiApplication::setDesktopFileName(QStringLiteral("org.yolvi.Yolvi"));
    // Whatever Qt did not take as its own option is not an option of this program.
    if (const QStringList rest = QCoreApplication::arguments().mid(1); !rest.isEmpty()) {
        const QString message =
            QCoreApplication::translate("Yolvi", "yolvi: 알 수 없는 인자입니다: '%1'\n").arg(rest.first());
        std::fprintf(stderr, "%s%s", message.toUtf8().constData(), usageText().constData());
        return 2;
    }
    // Closing the preferences window must not end the program, whose window is a tool window.
    QApplication::setQuitOnLastWindowClosed(false);
    quitOnSignals(app);
    tellUnsavedSettings();
    // The network library is not opened here: the first request opens it (the network test, on
    // its worker, once the window is up).
    Trace::event("applicationMade");

    int status = 0;
    {
        Application application;
        BusInterface bus(application);
        if (bus.claim() == BusInterface::Claim::AlreadyTaken) {
            // One instance per settings file: the one running shows its window instead.
            if (BusInterface::showRunningInstance())
                return 0;
            const QString message = QCoreApplication::translate(
                                        "Yolvi", "yolvi: 다른 실행 중인 Yolvi가 %1 을 가지고 있지만 응답하지 않습니다")
                                        .arg(BusInterface::serviceName());
            std::fprintf(stderr, "%s\n", message.toUtf8().constData());
            return 1;
        }
        Trace::event("busClaimed");
        application.setUpWindow();
        application.prepareControls();
        screenshotOnFirstLines(*application.nowPlayingView());
        Trace::event("windowReady");
        application.launchWindow();
        openPanelAtStart(*application.nowPlayingView());
        Trace::event("launched");
        status = app.exec();

        // The loop's worker may be waiting for the player or a service; it is not waited for
        // longer than a moment, and the process then ends without tearing down what it uses.
        if (!application.stopFollowing(500)) {
            std::fflush(stdout);
            std::fflush(stderr);
            std::_Exit(status);
        }
    }
    // The process's ending tears down the libraries that a task still running may be using (the
    // network's, the encryption's, Qt's): the tasks, cancelled with their queues, are waited for
    // a moment, and when one is still at work the process ends without that ending.
    if (!WorkQueue::waitUntilNoneRuns(workersGraceMs)) {
        std::fflush(stdout);
        std::fflush(stderr);
        std::_Exit(status);
    }
    // The player object goes while the application still exists.
    Player::setShared(nullptr);
    return status;
}
