#include "signin/SignInWindow.h"

#include <QApplication>
#include <QCloseEvent>
#include <QJsonObject>
#include <QSocketNotifier>
#include <QKeySequence>
#include <QShortcut>
#include <QUrl>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineSettings>
#include <QWebEngineView>
#include <cstdio>
#include <unistd.h>

using namespace Qt::StringLiterals;

const QString SignInWindow::userAgent =
    u"Mozilla/5.0 (iPhone; U; CPU iPhone OS 4_3_3 like Mac OS X; en-us) AppleWebKit/533.17.9 "
    u"(KHTML, like Gecko) Version/5.0.2 Mobile/8J2 Safari/6533.18.5"_s;

SignInWindow::SignInWindow(QWidget* parent)
    : QWidget(parent, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint)
{
    setWindowTitle(tr("Yolvi 로그인"));
    // A profile without a storage name is off the record: nothing of the sign-in stays on disk.
    profile_ = new QWebEngineProfile(this);
    profile_->setHttpUserAgent(userAgent);
    profile_->setHttpCacheType(QWebEngineProfile::MemoryHttpCache);
    profile_->setPersistentCookiesPolicy(QWebEngineProfile::NoPersistentCookies);
    page_ = new QWebEnginePage(profile_, this);
    page_->settings()->setAttribute(QWebEngineSettings::PluginsEnabled, false);
    view_ = new QWebEngineView(this);
    view_->setPage(page_);
    connect(page_, &QWebEnginePage::loadFinished, this, &SignInWindow::reportLoad);

    // The panel's close button sits at this window's corner; Esc closes it too.
    auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    connect(escape, &QShortcut::activated, this, &QWidget::close);
    resize(322, 300);
}

SignInWindow::~SignInWindow()
{
    // The page must go before its profile.
    delete view_;
    view_ = nullptr;
    delete page_;
    page_ = nullptr;
}

void SignInWindow::listen(int fd)
{
    fd_ = fd;
    input_ = new QSocketNotifier(fd, QSocketNotifier::Read, this);
    connect(input_, &QSocketNotifier::activated, this, &SignInWindow::readCommands);
    send(SignInProtocol::readyEvent());
}

void SignInWindow::readCommands()
{
    char buffer[65536];
    const ssize_t got = ::read(fd_, buffer, sizeof buffer);
    if (got <= 0) {
        // yolvi went away or closed our input: nothing more can be asked of us.
        input_->setEnabled(false);
        closing_ = true;
        QApplication::quit();
        return;
    }
    for (const QByteArray& line : reader_.feed(QByteArray(buffer, got)))
        handle(line);
}

void SignInWindow::handle(const QByteArray& line)
{
    const std::optional<QJsonObject> message = SignInProtocol::parse(line);
    if (!message)
        return;
    const QString command = message->value(u"command"_s).toString();
    if (command == u"load"_s) {
        const QUrl url(message->value(u"url"_s).toString(), QUrl::StrictMode);
        // Only web pages: the sign-in never needs a local file or another scheme.
        if (!url.isValid() || (url.scheme() != u"https"_s && url.scheme() != u"http"_s))
            return;
        page_->load(url);
        show();
        raise();
        activateWindow();
    } else if (command == u"place"_s) {
        const QRect geometry(message->value(u"x"_s).toInt(), message->value(u"y"_s).toInt(),
                             message->value(u"width"_s).toInt(), message->value(u"height"_s).toInt());
        if (geometry.width() > 0 && geometry.height() > 0)
            setGeometry(geometry);
    } else if (command == u"close"_s) {
        closing_ = true;
        QApplication::quit();
    }
}

void SignInWindow::reportLoad(bool ok)
{
    // The address and the page are read together, in one script call, so that both belong to
    // the same document even when the page moves on (or changes its address) meanwhile.
    page_->runJavaScript(
        u"[document.location.href, document.body ? document.body.innerHTML : '']"_s, [ok](const QVariant& result) {
            const QVariantList pair = result.toList();
            if (pair.size() != 2)
                return;
            const QUrl url(pair.at(0).toString());
            send(SignInProtocol::loadedEvent(ok, url.toString(QUrl::FullyEncoded), pair.at(1).toString()));
        });
}

void SignInWindow::send(const QByteArray& line)
{
    std::fwrite(line.constData(), 1, static_cast<size_t>(line.size()), stdout);
    std::fflush(stdout);
}

void SignInWindow::closeEvent(QCloseEvent* event)
{
    if (!closing_)
        send(SignInProtocol::closedEvent());
    event->accept();
    QApplication::quit();
}

void SignInWindow::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    view_->setGeometry(rect());
}
