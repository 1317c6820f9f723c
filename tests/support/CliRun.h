#pragma once

// A program run as a user runs it from a terminal, with a settings file of its own: what it
// printed and how it ended. For the tests of yolvi-cli.

#include <QByteArray>
#include <QProcess>
#include <QString>
#include <QStringList>

struct CliRun {
    int code = -1; // -1 when the program did not start or did not end by itself
    QString out;
    QString err;
};

// The yolvi-cli of this build.
inline QString cliProgram()
{
    return QStringLiteral(YOLVI_BINARY_DIR "/src/yolvi-cli");
}

// Starts the program with YOLVI_CONFIG=config, for a test that reads it while it runs.
inline void startCliProgram(QProcess& process, const QString& program, const QStringList& arguments,
                            const QString& config)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("YOLVI_CONFIG"), config);
    process.setProcessEnvironment(env);
    process.start(program, arguments);
}

// Runs the program with YOLVI_CONFIG=config, gives it the input on standard input and waits for
// its end (a minute at most).
inline CliRun runCliProgram(const QString& program, const QStringList& arguments, const QString& config,
                            const QByteArray& input = {})
{
    QProcess process;
    startCliProgram(process, program, arguments, config);
    if (!process.waitForStarted(10000))
        return {};
    process.write(input);
    process.closeWriteChannel();
    process.waitForFinished(60000);
    return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
            QString::fromUtf8(process.readAllStandardOutput()), QString::fromUtf8(process.readAllStandardError())};
}
