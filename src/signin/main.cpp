// `yolvi-signin`: the sign-in web view that `yolvi` starts for a sign-in to a social network and
// ends after it. It is the only program that loads the browser engine, so that `yolvi` stays
// small while it follows the player. It speaks the line protocol of platform/SignInProtocol.h on
// its standard input and output.

#include <QApplication>
#include <QCommandLineParser>
#include <csignal>
#include <unistd.h>

#include "platform/Translation.h"
#include "signin/SignInWindow.h"

using namespace Qt::StringLiterals;

int main(int argc, char* argv[])
{
    // A broken pipe (yolvi gone) must end the helper quietly through the read of its input.
    std::signal(SIGPIPE, SIG_IGN);
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    QApplication::setApplicationName(u"yolvi-signin"_s);
    QApplication::setApplicationVersion(QStringLiteral(YOLVI_VERSION));
    QApplication::setQuitOnLastWindowClosed(false);
    Translation::install();

    QCommandLineParser parser;
    parser.setApplicationDescription(QCoreApplication::translate(
        "SignIn", "Yolvi의 로그인 창입니다. yolvi가 소셜 네트워크 로그인을 위해 실행합니다."));
    parser.addHelpOption();
    parser.addVersionOption();
    parser.process(app);

    SignInWindow window;
    window.listen(STDIN_FILENO);
    return app.exec();
}
