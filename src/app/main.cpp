// The desktop program: the now-playing window and the real-time sync loop.

#include <QApplication>
#include <QLabel>
#include <QSocketNotifier>
#include <QTimer>
#include <csignal>
#include <malloc.h>
#include <cstdio>
#include <cstdlib>
#include <unistd.h>

#include "core/Player.h"
#include "ui/MainViewController.h"
#include "ui/YVPanel.h"
#include "ui/YolviAppDelegate.h"

namespace {

int signalPipe[2] = { -1, -1 };

void onQuitSignal(int)
{
    const char byte = 1;
    [[maybe_unused]] const ssize_t written = ::write(signalPipe[1], &byte, 1);
}

// SIGTERM and SIGINT end the event loop, so that a quit by signal takes the same way out as
// any other quit.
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
}

// YOLVI_SCREENSHOT=<path>: the window is written to that PNG once the first lines show.
void screenshotOnFirstLines(MainViewController& controller)
{
    const QString path = qEnvironmentVariable("YOLVI_SCREENSHOT");
    if (path.isEmpty())
        return;
    auto connection = std::make_shared<QMetaObject::Connection>();
    *connection = QObject::connect(&controller, &MainViewController::linesShown, &controller, [&controller, path, connection] {
        QObject::disconnect(*connection);
        if (!controller.window()->grab().save(path, "PNG"))
            std::fprintf(stderr, "yolvi: could not write the screenshot\n");
    });
}

// YOLVI_OPEN_PANEL=1: the search panel opens at start, as by a click on the open control (for
// the panel's benchmark).
void openPanelAtStart(MainViewController& controller)
{
    if (qEnvironmentVariable("YOLVI_OPEN_PANEL") != u"1")
        return;
    QTimer::singleShot(0, &controller, [&controller] { controller.detailAction(controller.subButton()); });
}

} // namespace

int main(int argc, char** argv)
{
    // Searches run on many short-lived workers; two allocator arenas keep their freed memory
    // from staying resident in one arena per worker.
    mallopt(M_ARENA_MAX, 2);
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("yolvi"));
    quitOnSignals(app);

    int status = 0;
    {
        YolviAppDelegate delegate;
        delegate.awakeFromNib();
        delegate.applicationWillFinishLaunching();
        screenshotOnFirstLines(*delegate.mainController());
        delegate.applicationDidFinishLaunching();
        openPanelAtStart(*delegate.mainController());
        status = app.exec();

        // The loop's worker may be waiting for the player or a service; it is not waited for
        // longer than a moment, and the process then ends without tearing down what it uses.
        if (!delegate.applicationWillTerminate(500)) {
            std::fflush(stdout);
            std::fflush(stderr);
            std::_Exit(status);
        }
    }
    // The player object goes while the application still exists.
    Player::setShared(nullptr);
    return status;
}
