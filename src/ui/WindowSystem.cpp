/*
 * Picks Qt's platform before the application object exists and later answers what a window may do
 * on it. chooseBeforeStart gathers the environment and the arguments, lets startPlatform decide
 * and exports an answer that is not empty; Qt reads the variable while QGuiApplication is
 * constructed, so a later call changes nothing. givesPositions and canKeepOnTop both rest on
 * isWayland, which a test can override through the file-local optional.
 */
#include "ui/WindowSystem.h"

#include <QByteArray>
#include <QGuiApplication>
#include <cstring>

using namespace Qt::StringLiterals;

namespace WindowSystem {

QString startPlatform(const StartEnvironment& environment)
{
    if (environment.platformArgument || !environment.qpaPlatform.isEmpty())
        return {};
    // Either sign of Wayland is enough: WAYLAND_DISPLAY=wayland-0 with DISPLAY=:0 gives xcb, while
    // the same without DISPLAY gives an empty answer, since there is no X server to connect to.
    const bool wayland = !environment.waylandDisplay.isEmpty() || environment.sessionType == u"wayland";
    if (wayland && !environment.display.isEmpty())
        return u"xcb"_s;
    return {};
}

StartEnvironment startEnvironment(int argc, char** argv)
{
    StartEnvironment environment;
    environment.qpaPlatform = qEnvironmentVariable("QT_QPA_PLATFORM");
    environment.waylandDisplay = qEnvironmentVariable("WAYLAND_DISPLAY");
    environment.display = qEnvironmentVariable("DISPLAY");
    environment.sessionType = qEnvironmentVariable("XDG_SESSION_TYPE");
    // Qt reads "-platform NAME" and "--platform NAME".
    for (int i = 1; i < argc; ++i) {
        const char* argument = argv[i];
        if (std::strcmp(argument, "-platform") == 0 || std::strcmp(argument, "--platform") == 0)
            environment.platformArgument = true;
    }
    return environment;
}

void chooseBeforeStart(int argc, char** argv)
{
    const QString platform = startPlatform(startEnvironment(argc, argv));
    if (!platform.isEmpty())
        qputenv("QT_QPA_PLATFORM", platform.toUtf8());
}

namespace {

std::optional<bool> waylandForTests;

} // namespace

bool isWayland()
{
    if (waylandForTests)
        return *waylandForTests;
    return QGuiApplication::platformName().startsWith(u"wayland"_s);
}

void setWaylandForTests(std::optional<bool> wayland)
{
    waylandForTests = wayland;
}

bool givesPositions()
{
    return !isWayland();
}

bool canKeepOnTop()
{
    return !isWayland();
}

} // namespace WindowSystem
