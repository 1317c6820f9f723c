// What `yolvi-cli now --follow` costs while it fills the line being sung in a terminal.
//
// The real yolvi-cli follows the fake MPRIS player through an enhanced LRC file beside the track
// (a line every 3 s, each of four timed words), writing into a pseudo-terminal that this bench
// reads. It samples the program's CPU time (the schedstat of its threads) while the lines fill
// and while the player is paused, and counts the drawings of the line in place: one a character
// sung, none while paused.
//
// Run it inside a private session bus: bench/terminal_fill.sh <build dir>.

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QSettings>
#include <QTemporaryDir>
#include <QUrl>
#include <cstdio>

#include "BenchSetup.h"
#include "support/CliRun.h"
#include "support/FakeHttpServer.h"
#include "support/FakeMprisPlayer.h"
#include "support/ProcessStats.h"
#include "support/PseudoTerminal.h"

using namespace Qt::StringLiterals;

namespace {

constexpr int lineCount = 40;
constexpr double firstLine = 3.0;
constexpr double step = 3.0;
// "달빛이 같이 걸어요 오늘도": 3 + 2 + 3 + 3 characters lit one by one.
constexpr int charactersPerLine = 11;

QByteArray timeTag(double seconds, char open, char close)
{
    const int hundredths = int(seconds * 100 + 0.5);
    return open + QByteArray::number(hundredths / 6000).rightJustified(2, '0') + ':'
        + QByteArray::number(hundredths / 100 % 60).rightJustified(2, '0') + '.'
        + QByteArray::number(hundredths % 100).rightJustified(2, '0') + close;
}

// Reads the terminal for `seconds`, as a terminal would, and gives what the program wrote then.
QByteArray readFor(PseudoTerminal& terminal, double seconds)
{
    const qsizetype from = terminal.read(0).size();
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < qint64(seconds * 1000))
        terminal.read(50);
    return terminal.read(0).mid(from);
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    const QString audio = dir.filePath(u"bench.mp3"_s);
    if (!BenchSetup::makeAudio(audio, 10, "bench_terminal_fill"))
        return 1;
    QByteArray lrc;
    const QList<QByteArray> words{"달빛이 ", "같이 ", "걸어요 ", "오늘도"};
    for (int k = 0; k < lineCount; ++k) {
        const double start = firstLine + step * k;
        lrc += timeTag(start, '[', ']');
        for (int w = 0; w < words.size(); ++w)
            lrc += timeTag(start + 0.5 * w, '<', '>') + words.at(w);
        lrc += timeTag(start + 2.0, '<', '>') + '\n';
    }
    QFile file(dir.filePath(u"bench.lrc"_s));
    if (!file.open(QIODevice::WriteOnly) || file.write(lrc) != lrc.size())
        return 1;
    file.close();

    FakeHttpServer services;
    const QString config = dir.filePath(u"cli.conf"_s);
    {
        QSettings settings(config, QSettings::IniFormat);
        for (const QString& key : {u"alsong"_s, u"gom"_s, u"lrclib"_s})
            settings.setValue(u"services/"_s + key, services.baseUrl());
        settings.setValue(u"player"_s, u"yolvibenchfill"_s);
    }
    FakeMprisPlayer player(u"yolvibenchfill"_s);
    BenchSetup::play(player, u"달빛"_s, audio, u"Playing"_s, 1.0);

    PseudoTerminal terminal(80, 40);
    QProcess cli;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(u"YOLVI_CONFIG"_s, config);
    env.insert(u"TERM"_s, u"xterm-256color"_s);
    cli.setProcessEnvironment(env);
    cli.setStandardOutputFile(terminal.path());
    cli.start(cliProgram(), {u"now"_s, u"--follow"_s});
    if (!terminal.isValid() || !cli.waitForStarted(10000)) {
        std::fprintf(stderr, "bench_terminal_fill: yolvi-cli did not start in a terminal\n");
        return 1;
    }
    const qint64 pid = cli.processId();
    // From the first drawing of a line on.
    if (!terminal.readUntil(u"\x1b[?25l"_s).contains(u"\x1b[?25l"_s)) {
        std::fprintf(stderr, "bench_terminal_fill: no line filled\n");
        return 1;
    }

    const double filling = 45.0;
    double cpu = ProcessStats::threadCpuSeconds(pid);
    const QByteArray drawn = readFor(terminal, filling);
    cpu = ProcessStats::threadCpuSeconds(pid) - cpu;
    const double lines = filling / step;
    std::printf("yolvi-cli now --follow in a terminal, a line every 3 s, its 4 words (11 characters) filling:\n");
    std::printf("  CPU: %.4f s over %.1f s = %.3f %% of one core (target <= 1 %%)\n", cpu, filling,
                cpu / filling * 100.0);
    std::printf("  drawings of the line in place: %lld, %.1f a line (one a character: %d)\n",
                qlonglong(drawn.count("\x1b[?25l")), double(drawn.count("\x1b[?25l")) / lines, charactersPerLine);

    player.setPlaybackStatus(u"Paused"_s);
    readFor(terminal, 1.0);
    const double paused = 20.0;
    cpu = ProcessStats::threadCpuSeconds(pid);
    const QByteArray drawnPaused = readFor(terminal, paused);
    cpu = ProcessStats::threadCpuSeconds(pid) - cpu;
    std::printf("paused:\n  CPU: %.4f s over %.1f s = %.3f %% of one core\n  drawings: %lld\n", cpu, paused,
                cpu / paused * 100.0, qlonglong(drawnPaused.count("\x1b[?25l")));
    std::printf("peak resident memory (VmHWM): %s\n", ProcessStats::statusField(pid, "VmHWM").constData());
    cli.kill();
    cli.waitForFinished(5000);
    return 0;
}
