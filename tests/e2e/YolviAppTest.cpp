/*
 * Runs the built programs as separate processes and judges them from outside: by exit codes,
 * output, answers on the session bus, stored settings and installed files. Commands that should
 * end by themselves go through one blocking helper, which returns the exit code and both output
 * streams together. The long-running window is held by YolviProgram instead and driven by bus
 * calls. There the path of the settings file ties everything together: the bus service name is
 * derived from it, and a second start finds the first instance by being given the same path.
 */
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusInterface>
#include <QDBusPendingCallWatcher>
#include <QDBusReply>
#include <QDir>
#include <QFile>
#include <QImageReader>
#include <QProcess>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "support/AudioFiles.h"
#include "support/FakeAlsong.h"
#include "support/FakeHttpServer.h"
#include "support/RunningInstance.h"
#include "support/YolviProgram.h"
#include "ui/BusInterface.h"

using namespace Qt::StringLiterals;

namespace {

// The exit code stays -1 for a program that was killed at the time limit or crashed, so a
// comparison with 0, 1 or 2 fails for it.
struct Finished {
    int exitCode = -1;
    QString out, err;
};

// Blocks until the program ends, 60 seconds at most. On a timeout the output gathered so far is
// dropped, so a failure message built from it is empty.
Finished run(const QString& program, const QStringList& arguments,
             const QProcessEnvironment& environment = QProcessEnvironment::systemEnvironment())
{
    QProcess process;
    process.setProcessEnvironment(environment);
    process.start(program, arguments);
    Finished finished;
    if (!process.waitForFinished(60000)) {
        process.kill();
        process.waitForFinished();
        return finished;
    }
    // After a crash QProcess's exit code means nothing, so it counts only after a normal exit.
    finished.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    finished.out = QString::fromUtf8(process.readAllStandardOutput());
    finished.err = QString::fromUtf8(process.readAllStandardError());
    return finished;
}

using RunningInstance::call;
using RunningInstance::visible;

} // namespace

TEST(YolviApp, AnswersHelpAndVersionWithoutADisplayAndRefusesUnknownArguments)
{
    QProcessEnvironment bare = QProcessEnvironment::systemEnvironment();
    // With neither variable set, a program that opened a window before reading its arguments would
    // have no display to connect to and would fail here.
    bare.remove(u"QT_QPA_PLATFORM"_s);
    bare.remove(u"DISPLAY"_s);
    // The help in the desktop's language: English, and Korean.
    bare.insert(u"LANGUAGE"_s, u"en"_s);
    const Finished help = run(YolviProgram::program(), {u"--help"_s}, bare);
    EXPECT_EQ(help.exitCode, 0);
    EXPECT_TRUE(help.out.startsWith(u"Usage: yolvi"_s)) << help.out.toStdString();
    EXPECT_TRUE(help.out.contains(u"--version"_s));
    bare.insert(u"LANGUAGE"_s, u"ko"_s);
    const Finished korean = run(YolviProgram::program(), {u"--help"_s}, bare);
    EXPECT_EQ(korean.exitCode, 0);
    EXPECT_TRUE(korean.out.startsWith(u"사용법: yolvi"_s)) << korean.out.toStdString();
    EXPECT_TRUE(korean.out.contains(u"--version"_s));
    const Finished version = run(YolviProgram::program(), {u"--version"_s}, bare);
    EXPECT_EQ(version.exitCode, 0);
    EXPECT_TRUE(version.out.startsWith(u"yolvi "_s)) << version.out.toStdString();
    // The output ends in a line break, which has to go before the last character can be the
    // version's digit.
    EXPECT_TRUE(version.out.trimmed().back().isDigit());
    const Finished unknown = run(YolviProgram::program(), {u"--frobnicate"_s});
    EXPECT_EQ(unknown.exitCode, 2);
    EXPECT_TRUE(unknown.err.contains(u"--frobnicate"_s)) << unknown.err.toStdString();
}

// A second start hands over to the running instance, which also answers its bus interface
// (show, hide, toggle the search panel, quit); its quit stores the width and position.
TEST(YolviApp, ASecondStartBringsTheRunningWindowBackAndTheBusDrivesIt)
{
    QTemporaryDir dir;
    const QString config = dir.filePath(u"yolvi.conf"_s);
    const QString service = BusInterface::serviceNameFor(config);
    YolviProgram yolvi(config, {{u"player"_s, u"yolvinobody"_s}, {u"sizX"_s, u"480"_s}});
    ASSERT_TRUE(YolviProgram::waitUntil([&] { return yolvi.eventAt("windowShown").has_value(); }, 20000));
    // The window being shown does not yet prove that the bus interface answers, so this is waited
    // for separately.
    ASSERT_TRUE(YolviProgram::waitUntil([&] { return visible(service).has_value(); }, 10000));
    EXPECT_EQ(visible(service), true);

    // Hidden first, so that being visible after the second start can only come from that start.
    EXPECT_TRUE(call(service, u"Hide"_s));
    EXPECT_EQ(visible(service), false);

    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(u"QT_QPA_PLATFORM"_s, u"offscreen"_s);
    environment.insert(u"YOLVI_CONFIG"_s, config);
    // This returns once the second process has ended. Had it stayed open as a window of its own,
    // it would be killed after 60 seconds and give -1 instead of 0.
    const Finished second = run(YolviProgram::program(), {}, environment);
    EXPECT_EQ(second.exitCode, 0) << second.err.toStdString();
    EXPECT_EQ(visible(service), true);
    EXPECT_EQ(yolvi.process().state(), QProcess::Running);

    EXPECT_TRUE(call(service, u"ToggleSearchPanel"_s));
    EXPECT_TRUE(call(service, u"Quit"_s));
    ASSERT_TRUE(yolvi.process().waitForFinished(10000));
    EXPECT_EQ(yolvi.process().exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(yolvi.process().exitCode(), 0);
    // Read only after the process has ended, since the quit is what stores the position. The width
    // must still be the 480 given at the start.
    QSettings stored(config, QSettings::IniFormat);
    EXPECT_EQ(stored.value(u"sizX"_s).toInt(), 480);
    EXPECT_TRUE(stored.contains(u"posX"_s));
    EXPECT_TRUE(stored.contains(u"posY"_s));
    // The name is free again: the next start is the instance itself.
    QDBusReply<bool> owned = QDBusConnection::sessionBus().interface()->isServiceRegistered(service);
    EXPECT_FALSE(owned.value());
}

// `cmake --install` puts both programs, the desktop entry and the icon into the prefix.
TEST(YolviApp, InstallsTheProgramsTheDesktopEntryAndTheIcon)
{
    QTemporaryDir prefix;
    // Installing copies what the build tree already holds, and the given prefix replaces the
    // configured one, so the files land in the temporary folder.
    const Finished install =
        run(u"cmake"_s, {u"--install"_s, QStringLiteral(YOLVI_BINARY_DIR), u"--prefix"_s, prefix.path()});
    ASSERT_EQ(install.exitCode, 0) << install.err.toStdString();
    QStringList programs{u"bin/yolvi"_s, u"bin/yolvi-cli"_s};
    // The sign-in program is expected only when the build tree contains it.
    if (QFile::exists(QStringLiteral(YOLVI_BINARY_DIR "/src/yolvi-signin")))
        programs << u"bin/yolvi-signin"_s;
    for (const QString& program : programs) {
        const QFileInfo file(prefix.filePath(program));
        EXPECT_TRUE(file.isFile() && file.isExecutable()) << program.toStdString();
    }
    const QString desktop = prefix.filePath(u"share/applications/org.yolvi.Yolvi.desktop"_s);
    ASSERT_TRUE(QFile::exists(desktop));
    // A desktop entry has the group and key layout of an INI file, so QSettings can read it as
    // "group/key".
    QSettings entry(desktop, QSettings::IniFormat);
    EXPECT_EQ(entry.value(u"Desktop Entry/Exec"_s).toString(), u"yolvi"_s);
    EXPECT_EQ(entry.value(u"Desktop Entry/Icon"_s).toString(), u"org.yolvi.Yolvi"_s);
    if (!QStandardPaths::findExecutable(u"desktop-file-validate"_s).isEmpty()) {
        const Finished validate = run(u"desktop-file-validate"_s, {desktop});
        EXPECT_EQ(validate.exitCode, 0) << validate.out.toStdString() << validate.err.toStdString();
    }
    QImageReader icon(prefix.filePath(u"share/icons/hicolor/scalable/apps/org.yolvi.Yolvi.svg"_s));
    // Must be set before reading: the SVG is then rendered at 64x64 rather than at its own size.
    icon.setScaledSize(QSize(64, 64));
    const QImage picture = icon.read();
    ASSERT_FALSE(picture.isNull()) << icon.errorString().toStdString();
    EXPECT_EQ(picture.size(), QSize(64, 64));
    // Alpha runs from 0 to 255. An icon that loads but draws nothing would give 0 at its centre
    // (32, 32).
    EXPECT_GT(qAlpha(picture.pixel(32, 32)), 200);
}
