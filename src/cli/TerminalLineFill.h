#pragma once

#include <QByteArray>
#include <QString>
#include <QtGlobal>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <thread>

#include "follow/NowPlayingListener.h"

// The line being sung, filled word by word in a terminal, as `yolvi-cli now --follow` prints it
// there: once the lines are printed, the row of the line being sung is drawn again in place with
// its sung part in the sung colour (bold), when a word starts and at each character sung within
// it. Nothing runs between two such steps, nor while the player is paused.
//
// The row is reached by moving the cursor up over the rows printed after it, counted as the
// terminal wraps them (East Asian wide characters take two columns). A line whose rows cannot be
// counted so (a control character in what was printed, rows gone out of sight, a terminal whose
// size changed since) is left as it was printed. Each drawing is one write that ends with the
// attributes reset and the cursor back where it was, so an interrupt never leaves a colour on.
//
// Everything the follower prints goes through it, from the follower's worker; its own thread
// draws the steps.
class TerminalLineFill {
public:
    // The escape sequence that starts the sung part, when standard output is a terminal that
    // can show it and the setting "wordFill" is on: bold in the setting "sungColor" (in 24-bit
    // colour where COLORTERM says so, else the nearest of 256), bold alone under NO_COLOR.
    // None when the output is no terminal, TERM is unset or "dumb", or its size is not known.
    static std::optional<QByteArray> sungStyle();

    explicit TerminalLineFill(QByteArray sungStyle);
    ~TerminalLineFill();
    Q_DISABLE_COPY_MOVE(TerminalLineFill)

    // Prints the text; the line that was filling stays as it is.
    void print(const QString& text);
    // Prints `before`, then `prefix` and the line's text on a row of their own, then `below`
    // (whole lines, each ending in a newline); the line fills as its words and its clock say.
    void printLine(const QString& before, const QString& prefix, const NowPlayingListener::CurrentLine& line,
                   const QString& below);
    // Prints whole lines under the line that is filling, which goes on filling.
    void printBelow(const QString& text);
    // The line's clock changed (a pause, a resume, a seek); the clock of another line changes
    // nothing.
    void setClock(const NowPlayingListener::CurrentLine& line);

private:
    struct Step {
        // Code units of the text that are sung, and when (seconds after the line's start) the
        // next step is due; none when no step follows.
        qsizetype sung = 0;
        std::optional<double> next;
    };
    static Step stepAt(const NowPlayingListener::CurrentLine& line, std::chrono::steady_clock::time_point when);
    void run();
    // Draws the line with `sung` code units in the sung style; false when the row can no longer
    // be reached.
    bool draw(qsizetype sung);
    void write(const QByteArray& bytes);

    const QByteArray style_;
    std::mutex mutex_;
    std::condition_variable changed_;
    bool stopping_ = false;
    // The line filling, as printed, and the rows the terminal holds for it and under it.
    std::optional<NowPlayingListener::CurrentLine> line_;
    QString prefix_;
    int lineRows_ = 0;
    int rowsBelow_ = 0;
    int columns_ = 0;
    qsizetype drawn_ = 0;
    std::thread thread_;
};
