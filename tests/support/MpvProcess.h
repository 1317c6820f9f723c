#pragma once

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <QStringList>

// The real mpv with its MPRIS plug-in (Debian's mpv-mpris), as every end-to-end test runs it: no
// configuration, no terminal, no sound or picture out, the plug-in loaded. A test skips itself
// where missing() says why it cannot run; an mpv still running when the object goes is killed.
class MpvProcess {
public:
    MpvProcess()
        : plugin_(mprisPlugin())
    {
        process_.setStandardOutputFile(QProcess::nullDevice());
        process_.setStandardErrorFile(QProcess::nullDevice());
    }

    ~MpvProcess()
    {
        if (process_.state() != QProcess::NotRunning) {
            process_.kill();
            process_.waitForFinished(20000);
        }
    }

    MpvProcess(const MpvProcess&) = delete;
    MpvProcess& operator=(const MpvProcess&) = delete;

    // Why mpv cannot be run here; empty when it can.
    QString missing() const
    {
        if (QStandardPaths::findExecutable(QStringLiteral("mpv")).isEmpty())
            return QStringLiteral("mpv is not installed");
        if (plugin_.isEmpty())
            return QStringLiteral("the mpv MPRIS plug-in (mpv-mpris) is not installed");
        return {};
    }

    // The arguments for the files: the fixed options, then `extra` ("--end=12"), the plug-in and
    // the files.
    QStringList arguments(const QStringList& files, const QStringList& extra = {}) const
    {
        QStringList arguments{QStringLiteral("--no-config"), QStringLiteral("--no-terminal"),
                              QStringLiteral("--ao=null"), QStringLiteral("--vo=null")};
        arguments << extra << QStringLiteral("--script=") + plugin_ << files;
        return arguments;
    }

    // The whole command as one line, for the setting "playerCommand" (no argument may hold a space).
    QString command(const QStringList& files, const QStringList& extra = {}) const
    {
        return (QStringList{QStringLiteral("mpv")} + arguments(files, extra)).join(u' ');
    }

    // Starts mpv on the files, on the session bus of the environment (the test's own by default).
    bool start(const QStringList& files, const QStringList& extra = {},
               const QProcessEnvironment& environment = QProcessEnvironment::systemEnvironment())
    {
        process_.setProcessEnvironment(environment);
        process_.start(QStringLiteral("mpv"), arguments(files, extra));
        return process_.waitForStarted(20000);
    }

    // Keeps mpv's output (both channels in one) for the test to read, instead of dropping it.
    void keepOutput()
    {
        process_.setStandardOutputFile(QString());
        process_.setStandardErrorFile(QString());
        process_.setProcessChannelMode(QProcess::MergedChannels);
    }

    // The process, for a test that waits for its end or reads its output.
    QProcess& process() { return process_; }

    // The plug-in, wherever the system keeps it; empty when it is not installed.
    static QString mprisPlugin()
    {
        QStringList candidates{QStringLiteral("/usr/lib/mpv-mpris/mpris.so"),
                               QStringLiteral("/etc/mpv/scripts/mpris.so"),
                               QStringLiteral("/usr/lib/mpv/scripts/mpris.so")};
        const QStringList arches =
            QDir(QStringLiteral("/usr/lib")).entryList({QStringLiteral("*-linux-gnu*")}, QDir::Dirs);
        for (const QString& arch : arches)
            candidates << QStringLiteral("/usr/lib/%1/mpv/scripts/mpris.so").arg(arch);
        QProcess dpkg;
        dpkg.start(QStringLiteral("dpkg"), {QStringLiteral("-L"), QStringLiteral("mpv-mpris")});
        if (dpkg.waitForFinished(10000))
            candidates << QString::fromUtf8(dpkg.readAllStandardOutput()).split(u'\n');
        for (const QString& candidate : candidates) {
            if (candidate.endsWith(QStringLiteral("/mpris.so")) && QFileInfo(candidate).isFile())
                return candidate;
        }
        return {};
    }

private:
    QString plugin_;
    QProcess process_;
};
