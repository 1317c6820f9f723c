#pragma once

#include <QLabel>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QWidget>
#include <memory>

#include "core/LyricsTiming.h"

class Player;

// The timing mode of the lyrics editor: the lines of the edited text in a list, the line to be
// timed highlighted, and the player driven through MPRIS while the song plays. Space (or the
// stamp button) stamps the current line with the play position and moves on; Backspace takes
// the last stamp back and plays again from a little before it; ← and → move the selected line
// (else the last one stamped) 0.1 s earlier or later and replay it; P plays or pauses, R goes
// back a few seconds. Every change is announced (linesChanged), so that the window follows the
// lines as stamped. Main thread only.
class LyricsTimingView : public QWidget {
    Q_OBJECT
public:
    static QString stampText();
    static QString takeBackText();
    static QString earlierText();
    static QString laterText();
    static QString playText();
    static QString pauseText();
    static QString rewindText();
    static QString saveText();
    static QString publishText();
    static QString untimedMark();

    // How far back R goes, and how long before a stamp a take-back or a nudge replays from.
    static constexpr double rewindSeconds = 5.0;
    static constexpr double replayLeadSeconds = 2.0;
    // The reaction allowance stored in the settings ("timingAllowance", seconds), bounded.
    static double storedAllowance();

    LyricsTimingView(const QString& text, std::shared_ptr<Player> player, QWidget* parent);
    ~LyricsTimingView() override;
    Q_DISABLE_COPY_MOVE(LyricsTimingView)

    // Plays the track from its start.
    void start();
    void stampCurrent();
    void takeBack();
    // Moves the selected line (else the last one stamped) by delta seconds and replays it.
    void nudge(double deltaSeconds);
    void rewind();
    void playOrPause();

    const LyricsTiming& timing() const { return timing_; }
    QListWidget* list() const { return list_; }
    QPushButton* stampButton() const { return stamp_; }
    QPushButton* takeBackButton() const { return takeBack_; }
    QPushButton* earlierButton() const { return earlier_; }
    QPushButton* laterButton() const { return later_; }
    QPushButton* playButton() const { return play_; }
    QPushButton* rewindButton() const { return rewind_; }
    QPushButton* saveButton() const { return save_; }
    QPushButton* publishButton() const { return publish_; }

signals:
    // A stamp was given, taken back or moved.
    void linesChanged();
    void saveRequested();
    void publishRequested();

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void showLines();
    void showRow(int index);
    void seekTo(double seconds);
    void showPlaying();

    std::shared_ptr<Player> player_;
    LyricsTiming timing_;
    QPointer<QListWidget> list_;
    QPointer<QLabel> hint_;
    QPointer<QPushButton> stamp_;
    QPointer<QPushButton> takeBack_;
    QPointer<QPushButton> earlier_;
    QPointer<QPushButton> later_;
    QPointer<QPushButton> play_;
    QPointer<QPushButton> rewind_;
    QPointer<QPushButton> save_;
    QPointer<QPushButton> publish_;
};
