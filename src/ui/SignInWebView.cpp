/*
 * Runs a sign-in through a helper process: commands go to its standard input as lines, and its
 * events come back as lines on its standard output. A load starts the process when none is running
 * and then writes the place and load commands, and readEvents turns the answers into the signals.
 * The closing_ flag is shared by the paths on which a session ends and keeps one end from being
 * announced twice.
 */
#include "ui/SignInWebView.h"

#include <QCoreApplication>
#include <QJsonObject>
#include <QProcessEnvironment>
#include <unistd.h>

#include "platform/SystemLog.h"

using namespace Qt::StringLiterals;

QString SignInWebView::defaultProgram()
{
    return QCoreApplication::applicationDirPath() + u"/yolvi-signin"_s;
}

SignInWebView::SignInWebView(QString program, QObject* parent)
    : QObject(parent)
    , program_(std::move(program))
{
}

SignInWebView::~SignInWebView()
{
    if (process_) {
        // Disconnecting comes before the waits, which can emit the process's signals while they
        // block; otherwise those would call into an object being destroyed.
        closing_ = true;
        process_->disconnect(this);
        write(SignInProtocol::closeCommand());
        process_->closeWriteChannel();
        if (!process_->waitForFinished(1000))
            process_->kill();
        // After a kill this collects the ended process; when it had already finished, the call
        // returns at once.
        process_->waitForFinished(1000);
    }
}

bool SignInWebView::isRunning() const
{
    return process_ && process_->state() != QProcess::NotRunning;
}

bool SignInWebView::load(const QString& url, const QRect& screenGeometry)
{
    if (!isRunning()) {
        // A process that has ended is kept until the next load, and goes here together with the
        // reader's state, so output of the old session cannot mix with the new one's.
        delete process_;
        reader_ = SignInProtocol::LineReader();
        closing_ = false;
        process_ = new QProcess(this);
        // The helper's diagnostics (the browser engine is talkative) go to our standard error.
        process_->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        // The browser engine refuses to start its sandbox as root; only then does it go without.
        if (::geteuid() == 0) {
            QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
            environment.insert(u"QTWEBENGINE_DISABLE_SANDBOX"_s, u"1"_s);
            process_->setProcessEnvironment(environment);
        }
        connect(process_, &QProcess::readyReadStandardOutput, this, &SignInWebView::readEvents);
        connect(process_, &QProcess::finished, this, [this] {
            if (!closing_)
                emit closed();
        });
        process_->start(program_, {});
        // Blocks for up to five seconds. On failure the pointer goes back to null, so the next
        // load starts afresh.
        if (!process_->waitForStarted(5000)) {
            SystemLog::log(u"The sign-in helper could not be started: "_s + process_->errorString());
            delete process_;
            process_ = nullptr;
            return false;
        }
    }
    write(SignInProtocol::placeCommand(screenGeometry));
    write(SignInProtocol::loadCommand(url));
    return true;
}

void SignInWebView::close()
{
    if (!process_)
        return;
    // Set before the command goes out, so neither the helper's answer nor its exit is reported as
    // closed() when this side asked for the end.
    closing_ = true;
    write(SignInProtocol::closeCommand());
    process_->closeWriteChannel();
}

void SignInWebView::write(const QByteArray& line)
{
    // A line is dropped unless the process is up; in load() waitForStarted has already seen to
    // that.
    if (process_ && process_->state() == QProcess::Running)
        process_->write(line);
}

void SignInWebView::readEvents()
{
    for (const QByteArray& line : reader_.feed(process_->readAllStandardOutput())) {
        const std::optional<QJsonObject> message = SignInProtocol::parse(line);
        if (!message)
            continue;
        const QString event = message->value(u"event"_s).toString();
        if (event == u"loaded"_s) {
            emit loadFinished(message->value(u"ok"_s).toBool(), message->value(u"url"_s).toString(),
                              message->value(u"html"_s).toString());
        } else if (event == u"closed"_s && !closing_) {
            // Keeps the exit that follows this event from emitting closed() again.
            closing_ = true;
            emit closed();
        }
    }
}
