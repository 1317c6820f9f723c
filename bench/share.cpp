// What a sign-in costs the desktop program: the resident memory of the window's process before,
// during and after a sign-in, the sign-in helper's own, and the time from "공유..." to the
// sign-in page shown.
//
// The real now-playing window and search panel (offscreen) run in this process, as in `yolvi`;
// the sign-in helper `yolvi-signin` is the real program with its browser engine, loading a local
// sign-in page (one without a PIN, so that the sign-in stays open while it is measured). Each
// round chooses "공유..." for Twitter, waits for the page, samples the memory of both processes,
// closes the overlay and waits for the helper to end.
//
// Run it inside a private session bus: bench/share.sh <build dir>.

#include <QApplication>
#include <QElapsedTimer>
#include <QThread>
#include <algorithm>
#include <cstdio>
#include <unistd.h>

#include "core/Song.h"
#include "core/CurrentSong.h"
#include "platform/Settings.h"
#include "social/SocialFakes.h"
#include "support/FakeTrack.h"
#include "support/ProcessStats.h"
#include "support/TestSettings.h"
#include "ui/NowPlayingView.h"
#include "ui/SharePanel.h"
#include "ui/SignInWebView.h"
#include "ui/SearchPanel.h"
#include "ui/FloatingWindow.h"

using namespace Qt::StringLiterals;
using ProcessStats::statusField;

namespace {

constexpr int rounds = 5;

template <typename Condition> bool runUntil(Condition condition, int timeoutMs)
{
    QElapsedTimer timer;
    timer.start();
    while (!condition()) {
        if (timer.elapsed() > timeoutMs)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::usleep(500);
    }
    return true;
}

void idle(int ms)
{
    runUntil([] { return false; }, ms);
}

double megabytes(qint64 pid, const QByteArray& field)
{
    // "12345 kB"
    return statusField(pid, field).split(' ').value(0).toDouble() / 1024.0;
}

double median(QList<double> values)
{
    std::sort(values.begin(), values.end());
    return values.isEmpty() ? 0 : values[values.size() / 2];
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    TestSettings settings;
    FakeHttpServer server;
    pointSocialServicesAt(server.baseUrl());
    FakeOAuthNetwork twitter(server, true);
    FakeShortener shortener(server);
    server.on("GET", "/oauth/authorize",
              {200,
               "<html><body><h3>Sign in</h3><form><input name=\"user\"><input type=\"password\"></form></body></html>",
               "text/html",
               {},
               0,
               false,
               false});

    std::shared_ptr<Song> song =
        Song::fromTrack(FakeTrack::fixed(u"bench-1"_s, u"Afterglow"_s, u"Hush!"_s, u"The Marlows"_s));
    CurrentSong::instance().setSong(song);
    NowPlayingView main;
    SearchPanel panel(&main);
    main.setSearchPanel(&panel);
    SharePanel* share = panel.sharePanel();
    share->setSignInProgram(QStringLiteral(YOLVI_BINARY_DIR "/src/yolvi-signin"));
    main.window()->show();
    main.toggleSearchPanel(nullptr);
    idle(2000);

    const qint64 self = QCoreApplication::applicationPid();
    const double before = megabytes(self, "VmRSS");
    // The first account reads the keyring: its libraries load once, before any sign-in.
    share->setSocialAccount(SharePanel::accountForSegment(SharePanel::TwitterSegment));
    share->setSocialAccount(nullptr);
    idle(1000);
    const double withKeyring = megabytes(self, "VmRSS");
    QList<double> pageMs;
    QList<double> during;
    QList<double> helper;
    QList<double> after;
    for (int round = 0; round < rounds; ++round) {
        share->setSocialAccount(SharePanel::accountForSegment(SharePanel::TwitterSegment));
        bool shown = false;
        QMetaObject::Connection connection;
        QElapsedTimer timer;
        timer.start();
        share->startShare();
        if (!runUntil(
                [&] {
                    if (!connection && share->webView())
                        connection =
                            QObject::connect(share->webView(), &SignInWebView::loadFinished, [&] { shown = true; });
                    return shown;
                },
                60000)) {
            std::fprintf(stderr, "the sign-in page did not show\n");
            return 1;
        }
        pageMs.append(timer.nsecsElapsed() / 1e6);
        QObject::disconnect(connection);
        idle(1000);
        during.append(megabytes(self, "VmRSS"));
        helper.append(megabytes(share->webView()->processId(), "VmRSS"));
        share->endShare();
        runUntil([&] { return !share->webView()->isRunning(); }, 10000);
        idle(2000);
        after.append(megabytes(self, "VmRSS"));
    }

    std::printf("sign-in page shown after \"공유...\": median %.0f ms (first %.0f ms, %d rounds)\n", median(pageMs),
                pageMs.value(0), rounds);
    std::printf("window process RSS: before %.1f MB, with the keyring read %.1f MB, during a sign-in %.1f MB "
                "(median), after %.1f MB (median), peak %.1f MB\n",
                before, withKeyring, median(during), median(after), megabytes(self, "VmHWM"));
    std::printf("sign-in helper RSS while the page is shown: %.1f MB (median)\n", median(helper));
    return 0;
}
