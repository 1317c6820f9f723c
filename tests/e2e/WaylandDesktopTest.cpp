// The desktop program on a Wayland desktop: a headless sway with XWayland, the window run natively
// and under XWayland, looked at through the compositor's own view of its windows (swaymsg).

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QDBusVariant>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <optional>
#include <pwd.h>
#include <unistd.h>

#include "support/FakeMprisPlayer.h"
#include "support/RunningInstance.h"
#include "support/YolviProgram.h"
#include "ui/BusInterface.h"
#include "ui/SearchPanel.h"
#include "ui/WindowSystem.h"

using namespace Qt::StringLiterals;

namespace {

// sway on the headless backend, with XWayland. Sway refuses to run as root: as root it runs as
// the user nobody, in a folder of its own that nobody owns.
class HeadlessSway {
public:
    static constexpr int outputWidth = 1280;
    static constexpr int outputHeight = 800;

    HeadlessSway()
    {
        if (QStandardPaths::findExecutable(u"sway"_s).isEmpty()
            || QStandardPaths::findExecutable(u"swaymsg"_s).isEmpty()) {
            problem_ = u"sway is not installed (scripts/setup installs it)"_s;
            return;
        }
        runtime_ = dir_.filePath(u"runtime"_s);
        QDir().mkpath(runtime_);
        QFile::setPermissions(runtime_, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        QFile config(dir_.filePath(u"sway.conf"_s));
        config.open(QIODevice::WriteOnly);
        config.write("output HEADLESS-1 resolution 1280x800\nxwayland enable\n");
        config.close();

        QProcessEnvironment environment;
        environment.insert(u"PATH"_s, qEnvironmentVariable("PATH"));
        environment.insert(u"HOME"_s, dir_.path());
        environment.insert(u"XDG_RUNTIME_DIR"_s, runtime_);
        environment.insert(u"SWAYSOCK"_s, socket());
        environment.insert(u"WLR_BACKENDS"_s, u"headless"_s);
        environment.insert(u"WLR_LIBINPUT_NO_DEVICES"_s, u"1"_s);
        environment.insert(u"WLR_RENDERER"_s, u"pixman"_s);
        sway_.setProcessEnvironment(environment);
        sway_.setProcessChannelMode(QProcess::MergedChannels);
        QStringList command{u"sway"_s, u"-c"_s, config.fileName()};
        if (::geteuid() == 0) {
            const QStringList folders{dir_.path(), runtime_, config.fileName()};
            for (const QString& folder : folders) {
                if (::chown(QFile::encodeName(folder).constData(), 65534, 65534) != 0) {
                    problem_ = u"cannot hand the compositor's folder to the user nobody"_s;
                    return;
                }
            }
            command = QStringList{u"setpriv"_s, u"--reuid=65534"_s, u"--regid=65534"_s, u"--clear-groups"_s} + command;
        }
        sway_.start(command.first(), command.mid(1));
        if (!sway_.waitForStarted(10000)) {
            problem_ = u"sway could not be started: "_s + sway_.errorString();
            return;
        }
        const bool ready = YolviProgram::waitUntil(
            [&] { return sway_.state() != QProcess::Running || (QFile::exists(socket()) && !outputs().isEmpty()); },
            20000);
        if (!ready || sway_.state() != QProcess::Running) {
            problem_ = u"sway did not start: "_s + QString::fromUtf8(sway_.readAll()).right(600);
            return;
        }
        // XWayland's display is in sway's own environment: a command it runs writes it down.
        const QString displayFile = dir_.filePath(u"display"_s);
        message({u"exec"_s, u"echo \"$DISPLAY\" > "_s + displayFile});
        YolviProgram::waitUntil([&] { return QFileInfo(displayFile).size() > 0; }, 10000);
        QFile written(displayFile);
        if (written.open(QIODevice::ReadOnly))
            display_ = QString::fromUtf8(written.readAll()).trimmed();
        if (display_.isEmpty()) {
            problem_ = u"sway started no XWayland"_s;
            return;
        }
        // XWayland lets in only the user who runs it: the programs under test may be another.
        const QString allowedFile = dir_.filePath(u"allowed"_s);
        const passwd* user = ::getpwuid(::geteuid());
        const QString name = user ? QString::fromLocal8Bit(user->pw_name) : u"root"_s;
        message({u"exec"_s, u"xhost +si:localuser:"_s + name + u" > "_s + allowedFile});
        YolviProgram::waitUntil([&] { return QFileInfo(allowedFile).size() > 0; }, 10000);
    }
    ~HeadlessSway()
    {
        if (sway_.state() == QProcess::NotRunning)
            return;
        sway_.terminate();
        if (!sway_.waitForFinished(5000)) {
            sway_.kill();
            sway_.waitForFinished();
        }
    }

    // Why the compositor is not there; empty when it runs.
    QString problem() const { return problem_; }
    QString waylandDisplay() const { return runtime_ + u"/wayland-1"_s; }
    QString display() const { return display_; }

    QByteArray message(const QStringList& arguments) const
    {
        QProcess swaymsg;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(u"SWAYSOCK"_s, socket());
        swaymsg.setProcessEnvironment(environment);
        swaymsg.start(u"swaymsg"_s, QStringList{u"-r"_s} + arguments);
        if (!swaymsg.waitForFinished(10000))
            return {};
        return swaymsg.readAllStandardOutput();
    }
    QJsonArray outputs() const { return QJsonDocument::fromJson(message({u"-t"_s, u"get_outputs"_s})).array(); }
    QJsonObject tree() const { return QJsonDocument::fromJson(message({u"-t"_s, u"get_tree"_s})).object(); }

private:
    QString socket() const { return runtime_ + u"/ipc.sock"_s; }

    QTemporaryDir dir_{QDir::tempPath() + u"/yolvi-sway-XXXXXX"_s};
    QString runtime_;
    QProcess sway_;
    QString display_;
    QString problem_;
};

// A window of the compositor's tree as it shows it.
struct ShownWindow {
    QRect rect;
    bool floating = false;
    QString appId;
    QString shell; // "xdg_shell" natively, "xwayland" under XWayland
};

void findWindow(const QJsonObject& node, qint64 pid, bool floating, std::optional<ShownWindow>& found)
{
    if (node.value(u"pid"_s).toInteger() == pid && node.value(u"visible"_s).toBool()) {
        const QJsonObject rect = node.value(u"rect"_s).toObject();
        found = ShownWindow{QRect(rect.value(u"x"_s).toInt(), rect.value(u"y"_s).toInt(),
                                  rect.value(u"width"_s).toInt(), rect.value(u"height"_s).toInt()),
                            floating, node.value(u"app_id"_s).toString(), node.value(u"shell"_s).toString()};
        return;
    }
    for (const QJsonValue child : node.value(u"nodes"_s).toArray())
        findWindow(child.toObject(), pid, false, found);
    for (const QJsonValue child : node.value(u"floating_nodes"_s).toArray())
        findWindow(child.toObject(), pid, true, found);
}

std::optional<ShownWindow> shownWindow(const HeadlessSway& sway, qint64 pid)
{
    std::optional<ShownWindow> found;
    findWindow(sway.tree(), pid, false, found);
    return found;
}

using RunningInstance::call;
using RunningInstance::visible;

} // namespace

// Before the application exists: XWayland on a Wayland desktop that has it, unless chosen.
TEST(WaylandDesktopTest, StartsUnderXWaylandUnlessThePlatformIsChosen)
{
    const struct {
        const char* name;
        WindowSystem::StartEnvironment environment;
        QString platform;
    } cases[] = {
        {"Wayland with XWayland", {{}, u"wayland-0"_s, u":0"_s, u"wayland"_s, false}, u"xcb"_s},
        {"Wayland socket without session type", {{}, u"wayland-1"_s, u":1"_s, {}, false}, u"xcb"_s},
        {"Wayland session, display named elsewhere", {{}, {}, u":0"_s, u"wayland"_s, false}, u"xcb"_s},
        {"Wayland without XWayland", {{}, u"wayland-0"_s, {}, u"wayland"_s, false}, {}},
        {"QT_QPA_PLATFORM chosen", {u"wayland"_s, u"wayland-0"_s, u":0"_s, u"wayland"_s, false}, {}},
        {"-platform argument", {{}, u"wayland-0"_s, u":0"_s, u"wayland"_s, true}, {}},
        {"X11 desktop", {{}, {}, u":0"_s, u"x11"_s, false}, {}},
        {"no desktop", {{}, {}, {}, {}, false}, {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(WindowSystem::startPlatform(c.environment), c.platform) << c.name;

    char program[] = "yolvi";
    char option[] = "-platform";
    char value[] = "wayland";
    char* argv[] = {program, option, value, nullptr};
    EXPECT_TRUE(WindowSystem::startEnvironment(3, argv).platformArgument);
    EXPECT_FALSE(WindowSystem::startEnvironment(1, argv).platformArgument);
}

// The window natively and under XWayland: floating, not filling the screen, the opened panel on
// the screen, hidden and shown again over the bus; natively with the desktop file's name as its
// application id and without a position stored.
TEST(WaylandDesktopTest, TheWindowFloatsKeepsThePanelOnTheScreenAndComesBack)
{
    HeadlessSway sway;
    if (!sway.problem().isEmpty())
        GTEST_SKIP() << "no headless Wayland compositor: " << sway.problem().toStdString();
    const QRect output(0, 0, HeadlessSway::outputWidth, HeadlessSway::outputHeight);

    FakeMprisPlayer player(u"yolviwayland"_s);
    FakeMprisTrack track;
    track.title = u"노래"_s;
    track.artist = u"가수"_s;
    track.lengthUs = 200'000'000;
    player.setTrack(track);
    player.setPlaybackStatus(u"Playing"_s);

    const struct {
        const char* name;
        bool native;
    } cases[] = {{"native Wayland", true}, {"XWayland", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir dir;
        const QString config = dir.filePath(u"yolvi.conf"_s);
        const QString service = BusInterface::serviceNameFor(config);
        YolviProgram yolvi(config, {{u"player"_s, u"yolviwayland"_s}, {u"posX"_s, u"7"_s}, {u"posY"_s, u"9"_s}}, {}, {},
                           [&](QProcessEnvironment& environment) {
                               environment.remove(u"QT_QPA_PLATFORM"_s);
                               if (c.native)
                                   environment.insert(u"QT_QPA_PLATFORM"_s, u"wayland"_s);
                               environment.insert(u"WAYLAND_DISPLAY"_s, sway.waylandDisplay());
                               environment.insert(u"DISPLAY"_s, sway.display());
                               environment.insert(u"XDG_SESSION_TYPE"_s, u"wayland"_s);
                               // Built with a sanitizer, the program's end is checked for leaks
                               // and races; Qt's Wayland and xcb clients, built without it, keep
                               // allocations to the end and touch memory from threads of their
                               // own. This test is about the window on the compositor: the other
                               // program tests check leaks and races, on the offscreen platform.
                               // A memory error still ends the program with a failure here.
                               const auto appendOption = [&](const QString& name, const QString& option) {
                                   const QString options = environment.value(name);
                                   environment.insert(name, options.isEmpty() ? option : options + u":"_s + option);
                               };
                               appendOption(u"ASAN_OPTIONS"_s, u"detect_leaks=0"_s);
                               appendOption(u"TSAN_OPTIONS"_s, u"exitcode=0"_s);
                           });
        const qint64 pid = yolvi.process().processId();
        std::optional<ShownWindow> shown;
        ASSERT_TRUE(YolviProgram::waitUntil([&] { return (shown = shownWindow(sway, pid)).has_value(); }, 20000))
            << yolvi.messages().join(u'\n').toStdString();
        EXPECT_EQ(shown->shell, c.native ? u"xdg_shell"_s : u"xwayland"_s);
        if (c.native) {
            EXPECT_EQ(shown->appId, u"org.yolvi.Yolvi"_s);
        }
        EXPECT_TRUE(shown->floating);
        EXPECT_LT(shown->rect.height(), output.height() / 2);
        EXPECT_TRUE(output.contains(shown->rect)) << shown->rect.x() << ',' << shown->rect.y();

        // The panel opens once the track shows.
        ASSERT_GE(yolvi.waitFor(2, u"노래"_s), 0) << yolvi.dump().toStdString();
        ASSERT_TRUE(YolviProgram::waitUntil(
            [&] {
                call(service, u"ToggleSearchPanel"_s);
                return YolviProgram::waitUntil(
                    [&] {
                        shown = shownWindow(sway, pid);
                        return shown && shown->rect.height() >= SearchPanel::openHeight;
                    },
                    3000);
            },
            15000));
        EXPECT_TRUE(shown->floating);
        EXPECT_TRUE(output.contains(shown->rect))
            << shown->rect.x() << ',' << shown->rect.y() << ' ' << shown->rect.width() << 'x' << shown->rect.height();

        EXPECT_TRUE(call(service, u"Hide"_s));
        EXPECT_EQ(visible(service), false);
        EXPECT_TRUE(YolviProgram::waitUntil([&] { return !shownWindow(sway, pid); }, 10000));
        EXPECT_TRUE(call(service, u"Show"_s));
        EXPECT_EQ(visible(service), true);
        ASSERT_TRUE(YolviProgram::waitUntil([&] { return (shown = shownWindow(sway, pid)).has_value(); }, 10000));
        EXPECT_TRUE(shown->floating);
        EXPECT_TRUE(output.contains(shown->rect));

        EXPECT_TRUE(call(service, u"Quit"_s));
        ASSERT_TRUE(yolvi.process().waitForFinished(10000));
        EXPECT_EQ(yolvi.process().exitCode(), 0);
        QSettings stored(config, QSettings::IniFormat);
        if (c.native) {
            // The compositor gave no position: the one stored stays for the next run under X11.
            EXPECT_EQ(stored.value(u"posX"_s).toInt(), 7);
            EXPECT_EQ(stored.value(u"posY"_s).toInt(), 9);
        } else {
            EXPECT_TRUE(stored.contains(u"posX"_s));
        }
    }
}
