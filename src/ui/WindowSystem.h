#pragma once

#include <QString>
#include <QStringList>
#include <optional>

// What the window system lets the now-playing window do. On a Wayland desktop the compositor
// places windows, never tells a client where its window is, and has no "keep above others"
// request; under XWayland (an X server inside the Wayland desktop) those work as under X11.
namespace WindowSystem {

// What decides the platform before the application object exists.
struct StartEnvironment {
    QString qpaPlatform; // QT_QPA_PLATFORM
    QString waylandDisplay; // WAYLAND_DISPLAY
    QString display; // DISPLAY: XWayland's on a Wayland desktop
    QString sessionType; // XDG_SESSION_TYPE
    bool platformArgument = false; // -platform NAME on the command line
};

// The platform Yolvi asks Qt for: "xcb" on a Wayland desktop with XWayland available, unless
// the user chose one (QT_QPA_PLATFORM, -platform); empty leaves the choice to Qt.
QString startPlatform(const StartEnvironment& environment);
// The environment and arguments of this process.
StartEnvironment startEnvironment(int argc, char** argv);
// Sets QT_QPA_PLATFORM to startPlatform's answer, when it has one. Before the QGuiApplication.
void chooseBeforeStart(int argc, char** argv);

// True when the window runs natively on a Wayland compositor (not under XWayland).
bool isWayland();
// Makes isWayland answer this instead of asking Qt's platform (nullopt asks it again), so that a
// test on another platform sees what a native Wayland window does (for tests).
void setWaylandForTests(std::optional<bool> wayland);
// Whether the window's position is the client's to set and read (false on Wayland).
bool givesPositions();
// Whether a window can ask to stay above the others (false on Wayland).
bool canKeepOnTop();

} // namespace WindowSystem
