#pragma once

#include <QObject>
#include <QWidget>

#include "platform/SignInProtocol.h"

class QSocketNotifier;
class QWebEnginePage;
class QWebEngineProfile;
class QWebEngineView;

// The sign-in web view of `yolvi-signin`: a small frameless window over the share panel, driven
// by the commands that arrive on standard input and reporting every finished load on standard
// output (see platform/SignInProtocol.h). The browser profile is its own and keeps nothing on
// disk: the tokens that a sign-in yields are stored by `yolvi`, never cookies here.
class SignInWindow : public QWidget {
    Q_OBJECT
public:
    // The user agent the networks' mobile sign-in pages are asked with.
    static const QString userAgent;

    explicit SignInWindow(QWidget* parent = nullptr);
    ~SignInWindow() override;
    Q_DISABLE_COPY_MOVE(SignInWindow)

    // Starts reading commands from the file descriptor (standard input in the program).
    void listen(int fd);

protected:
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void readCommands();
    void handle(const QByteArray& line);
    void reportLoad(bool ok);
    static void send(const QByteArray& line);

    QWebEngineProfile* profile_ = nullptr;
    QWebEnginePage* page_ = nullptr;
    QWebEngineView* view_ = nullptr;
    QSocketNotifier* input_ = nullptr;
    int fd_ = -1;
    SignInProtocol::LineReader reader_;
    bool closing_ = false;
};
