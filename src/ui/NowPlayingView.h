#pragma once

#include <QAbstractButton>
#include <QFont>
#include <QLabel>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <functional>
#include <optional>
#include <memory>

#include "follow/NowPlayingFollower.h"
#include "ui/FloatingWindow.h"
#include "ui/WindowLook.h"

class SearchPanel;

// The now-playing view: three labels that show what the follower of the player reports (the
// prompts, the title card, the line before, the line being sung and the line after), a status
// image that brightens while lyrics load, and the button that opens the search panel. The view
// owns its follower (src/follow), whose reports arrive on the follower's worker and are posted
// to the main thread here, in the order they came.
//
// The line being sung fills from left to right in the sung colour as its words are sung (when
// it has word times), smoothly within each word: a timer runs only while a line fills, and each
// of its ticks repaints the strip of the label that the fill crossed. Under it, smaller, its
// translation and its Latin reading (or the reading in place of the translation), as the
// settings say (WindowLook::LyricsLook).
class NowPlayingView
    : public QObject
    , private NowPlayingListener {
    Q_OBJECT
public:
    // The longest text a label shows: a longer line is cut at a character's end and given "…".
    static constexpr qsizetype maxShownLength = 2000;
    static QString shownText(const QString& text);

    explicit NowPlayingView(QObject* parent = nullptr);
    // Stops the follower and waits for its worker to leave it.
    ~NowPlayingView() override;
    Q_DISABLE_COPY_MOVE(NowPlayingView)

    // Starts following the player (call once).
    void realtimeSync();
    NowPlayingFollower& follower() { return *follower_; }

    // Posted to the main thread.
    void nowProcessing(bool flag) override;
    void showSubButton(bool flag) override;
    void setStringOnInfoText1(const QString& infoText1, const QString& infoText2, const QString& infoText3);

    // Opens or closes the search panel by resizing the window. With a sender (the search
    // button) the panel opens loaded and searches; without, the window area opens for sharing.
    void toggleSearchPanel(QAbstractButton* sender = nullptr);
    void setSearchPanel(SearchPanel* searchPanel);
    SearchPanel* searchPanel() const;
    // Where the panel comes from when none is set: it is made at the first toggle.
    void setSearchPanelMaker(std::function<SearchPanel*()> maker);

    // Asks the follower to end (from any thread).
    void stop();
    // Waits up to timeoutMs (forever when negative) for the follower to have ended.
    bool waitUntilStopped(int timeoutMs);

    FloatingWindow* window() const { return window_; }
    QLabel* infoText1() const { return infoText1_; }
    QLabel* infoText2() const { return infoText2_; }
    QLabel* infoText3() const { return infoText3_; }
    // Under the line being sung: its translation and its Latin reading (hidden while empty).
    QLabel* translationLabel() const { return translation_; }
    QLabel* readingLabel() const { return reading_; }
    // Main thread: the look of the lines (colours, font, outline, what shows), applied at once.
    void applyLyricsLook(const WindowLook::LyricsLook& look);
    const WindowLook::LyricsLook& lyricsLook() const { return look_; }
    // Main thread: the line being sung as the follower reports it (none: no line is sung), its
    // translation and reading under it, and its fill.
    void setCurrentLine(const std::optional<NowPlayingListener::CurrentLine>& line);
    // Whether the line being sung is filling now (its timer runs).
    bool isFilling() const { return fillTimer_.isActive(); }
    // How many times the fill has moved (for the benchmarks and the tests).
    int fillTicks() const { return fillTicks_; }
    QLabel* imageView() const { return imageView_; }
    QAbstractButton* panelButton() const { return panelButton_; }
    // Main thread: locks the window (every click goes through it) or unlocks it; while locked a
    // padlock stands where the search button was, which a click could not reach.
    void setLocked(bool locked);
    QLabel* lockSign() const { return lockSign_; }

    // Main thread: the opacity of the status image.
    void setImageViewOpacity(double opacity);
    // Main thread: the labels' shadow for the given background opacity.
    void applyLabelShadow(double backgroundAlpha);
    // A bold Korean font of the given pixel size: the Nanum families first, then the default.
    static QFont labelFont(int pixelSize);

signals:
    // A label's text was changed (label 1, 2 or 3), on the main thread.
    void labelTextChanged(int label, const QString& text);
    // The three labels after a change made by one setStringOnInfoText1.
    void infoTextsShown(const QString& infoText1, const QString& infoText2, const QString& infoText3);
    // The first lines of a followed track have just been put on the labels.
    void linesShown();
    // The search panel was opened or closed.
    void searchPanelToggled();
    // Whether there is nothing to follow: no player, the player stopped or paused, or the track
    // without lyrics (told on each change, on the main thread).
    void idleChanged(bool idle);

private:
    void buildView();
    bool setLabel(int number, QLabel* label, const QString& text);
    // From the follower's worker.
    void show(const QString& infoText1, const QString& infoText2, const QString& infoText3, Shown what) override;
    void showCurrentLine(const CurrentLine& line) override;
    // The line and the texts in one task, so that a line change wakes the main thread once.
    void showLines(const std::optional<CurrentLine>& line, const QString& infoText1, const QString& infoText2,
                   const QString& infoText3, Shown what) override;
    // Main thread: the texts on the three labels (the line being sung filling from the moment it
    // is on its label); true when the middle label changed.
    bool putTexts(const QString& infoText1, const QString& infoText2, const QString& infoText3);
    // Main thread: the line being sung and what shows under it, without moving its fill.
    void takeCurrentLine(const std::optional<NowPlayingListener::CurrentLine>& line);
    void showExtras();
    void setIdle(bool idle);
    // Moves the fill to where the clock says and sets the timer for the next move.
    void fill();

    QPointer<NowPlayingView> self_;
    // What the follower showed last (its worker only), to tell the first lines of a track.
    Shown lastShown_ = Shown::Loading;
    std::unique_ptr<NowPlayingFollower> follower_;
    QPointer<SearchPanel> searchPanel_;
    std::function<SearchPanel*()> searchPanelMaker_;
    QPointer<FloatingWindow> window_;
    QPointer<QWidget> view_;
    QPointer<QLabel> imageView_;
    QPointer<QAbstractButton> panelButton_;
    QPointer<QLabel> lockSign_;
    QPointer<QLabel> infoText1_;
    QPointer<QLabel> infoText2_;
    QPointer<QLabel> infoText3_;
    QPointer<QLabel> translation_;
    QPointer<QLabel> reading_;
    WindowLook::LyricsLook look_;
    std::optional<CurrentLine> currentLine_;
    QTimer fillTimer_;
    int fillTicks_ = 0;
    bool idle_ = false;
};
