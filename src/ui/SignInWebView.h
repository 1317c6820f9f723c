#pragma once

#include <QObject>
#include <QProcess>
#include <QRect>
#include <QString>

#include "platform/SignInProtocol.h"

// The sign-in web view as the share panel sees it: a `yolvi-signin` helper process started for
// one sign-in and ended after it (see platform/SignInProtocol.h). Main thread only; the signals
// come from the event loop.
class SignInWebView : public QObject {
    Q_OBJECT
public:
    // The helper program beside the running program.
    static QString defaultProgram();

    explicit SignInWebView(QString program = defaultProgram(), QObject* parent = nullptr);
    // Ends the helper if it still runs.
    ~SignInWebView() override;
    Q_DISABLE_COPY_MOVE(SignInWebView)

    // Starts the helper (when it is not running yet), places its window over the given screen
    // rectangle and loads the address. False when the helper cannot be started.
    bool load(const QString& url, const QRect& screenGeometry);
    // Closes the helper's window and ends it.
    void close();
    bool isRunning() const;
    // The helper's process id while it runs, else 0 (for the benchmarks).
    qint64 processId() const { return process_ ? process_->processId() : 0; }

signals:
    // A load of the web view finished: the main frame's address and the body's HTML.
    void loadFinished(bool ok, const QString& url, const QString& html);
    // The user closed the helper's window, or the helper ended by itself.
    void closed();

private:
    void readEvents();
    void write(const QByteArray& line);

    QString program_;
    QProcess* process_ = nullptr;
    SignInProtocol::LineReader reader_;
    bool closing_ = false;
};
