#pragma once

// The desktop program `yolvi` started as a user would (offscreen, with its own settings file
// and YOLVI_TRACE=1), and what it showed, read back from its label trace. Unless the settings
// name one, a local connectivity page answers the program's network test at launch.

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QList>
#include <QProcess>
#include <QSettings>
#include <QTest>
#include <QString>
#include <QThread>
#include <ctime>
#include <functional>
#include <memory>
#include <optional>

#include "support/FakeHttpServer.h"

#include "support/TestSettings.h"

struct TraceEvent {
    double seconds = 0; // CLOCK_MONOTONIC
    int label = 0; // 1, 2 or 3
    QString text;
};

class YolviProgram {
public:
    // Writes the settings (player and service hosts) and starts the program; `adjust` may change
    // its environment (offscreen by default) before it starts.
    YolviProgram(const QString& configPath, const QMap<QString, QString>& settings, const QString& screenshotPath = {},
                 const QStringList& arguments = {}, const std::function<void(QProcessEnvironment&)>& adjust = {})
    {
        {
            QSettings file(configPath, QSettings::IniFormat);
            // A lyrics service of the follower that the test does not name is refused, never
            // reached.
            for (const char* key : {"alsong", "gom", "lrclib"})
                file.setValue(QStringLiteral("services/") + QLatin1StringView(key), TestSettings::refusedAddress());
            for (auto it = settings.begin(); it != settings.end(); ++it)
                file.setValue(it.key(), it.value());
            if (!settings.contains(QStringLiteral("services/connectivity"))) {
                connectivity_ = std::make_unique<FakeHttpServer>();
                connectivity_->on("GET", "/library/test/success.html",
                                  FakeHttpAnswer{200, "Success", "text/html", {}, 0, false, false});
                file.setValue(QStringLiteral("services/connectivity"), connectivity_->baseUrl());
            }
        }
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        environment.insert(QStringLiteral("YOLVI_CONFIG"), configPath);
        environment.insert(QStringLiteral("YOLVI_TRACE"), QStringLiteral("1"));
        if (!screenshotPath.isEmpty())
            environment.insert(QStringLiteral("YOLVI_SCREENSHOT"), screenshotPath);
        if (adjust)
            adjust(environment);
        process_.setProcessEnvironment(environment);
        QObject::connect(&process_, &QProcess::readyReadStandardError, [this] { readTrace(); });
        timespec now{};
        clock_gettime(CLOCK_MONOTONIC, &now);
        startedAt_ = double(now.tv_sec) + double(now.tv_nsec) / 1e9;
        process_.start(program(), arguments);
        process_.waitForStarted(10000);
    }
    ~YolviProgram()
    {
        if (process_.state() != QProcess::NotRunning) {
            process_.terminate();
            if (!process_.waitForFinished(5000)) {
                process_.kill();
                process_.waitForFinished();
            }
        }
    }

    // The build's own program, or the one YOLVI_PROGRAM names: a benchmark of this build then
    // measures another build's program the same way (before-and-after figures).
    static QString program()
    {
        const QString other = qEnvironmentVariable("YOLVI_PROGRAM");
        return other.isEmpty() ? QStringLiteral(YOLVI_BINARY_DIR "/src/yolvi") : other;
    }

    QProcess& process() { return process_; }
    // CLOCK_MONOTONIC seconds just before the process was started (its settings already written).
    double startedAt() const { return startedAt_; }
    const QList<TraceEvent>& events() const { return events_; }
    // The search panel's lines ("search", "lyrics 2", "album -", ...), label 0.
    const QList<TraceEvent>& panelEvents() const { return panelEvents_; }
    QString label(int number) const { return labels_[number - 1]; }
    // The lines of standard error that are not trace lines (the program's messages).
    const QStringList& messages() const { return messages_; }
    // Reads what the program wrote until now.
    void readOutput()
    {
        process_.waitForReadyRead(0);
        readTrace();
    }

    // Index of the first event at or after `from` that sets the label to the text, or -1.
    qsizetype find(int label, const QString& text, qsizetype from = 0) const
    {
        for (qsizetype i = from; i < events_.size(); ++i) {
            if (events_.at(i).label == label && events_.at(i).text == text)
                return i;
        }
        return -1;
    }

    // When the program wrote the event line "yolvi-event <seconds> <name>" first, if it did.
    std::optional<double> eventAt(const QByteArray& name) const
    {
        const auto found = programEvents_.constFind(name);
        return found == programEvents_.constEnd() ? std::nullopt : std::optional<double>(*found);
    }

    // Runs events until the label has been set to the text at or after `from`; its index or -1.
    qsizetype waitFor(int label, const QString& text, qsizetype from = 0, int timeoutMs = 20000)
    {
        qsizetype found = -1;
        waitUntil([&] { return (found = find(label, text, from)) >= 0; }, timeoutMs);
        return found;
    }

    static bool waitUntil(const std::function<bool()>& condition, int timeoutMs)
    {
        return QTest::qWaitFor(condition, timeoutMs);
    }

    QString dump() const
    {
        QString out;
        for (const TraceEvent& event : events_)
            out += QString::number(event.seconds, 'f', 3) + u' ' + QString::number(event.label) + u' ' + event.text
                + u'\n';
        return out;
    }

private:
    void readTrace()
    {
        pending_ += process_.readAllStandardError();
        qsizetype end;
        while ((end = pending_.indexOf('\n')) >= 0) {
            const QByteArray line = pending_.left(end);
            pending_.remove(0, end + 1);
            // yolvi-event <seconds> <name>
            if (line.startsWith("yolvi-event ")) {
                const QList<QByteArray> fields = line.split(' ');
                if (fields.size() == 3 && !programEvents_.contains(fields.at(2)))
                    programEvents_.insert(fields.at(2), fields.at(1).toDouble());
                continue;
            }
            // yolvi-trace <seconds> infoText<n> <text>
            if (!line.startsWith("yolvi-trace ")) {
                messages_.append(QString::fromUtf8(line));
                continue;
            }
            const qsizetype timeEnd = line.indexOf(' ', 12);
            const qsizetype labelEnd = line.indexOf(' ', timeEnd + 1);
            if (timeEnd < 0 || labelEnd < 0)
                continue;
            TraceEvent event;
            event.seconds = line.mid(12, timeEnd - 12).toDouble();
            event.text = QString::fromUtf8(line.mid(labelEnd + 1));
            const QByteArray what = line.mid(timeEnd + 1, labelEnd - timeEnd - 1);
            if (what == "panel") {
                panelEvents_.append(event);
                continue;
            }
            if (!what.startsWith("infoText"))
                continue;
            event.label = what.sliced(8).toInt();
            if (event.label >= 1 && event.label <= 3) {
                labels_[event.label - 1] = event.text;
                events_.append(event);
            }
        }
    }

    std::unique_ptr<FakeHttpServer> connectivity_;
    QProcess process_;
    double startedAt_ = 0;
    QByteArray pending_;
    QMap<QByteArray, double> programEvents_;
    QList<TraceEvent> events_;
    QList<TraceEvent> panelEvents_;
    QStringList messages_;
    QString labels_[3];
};
