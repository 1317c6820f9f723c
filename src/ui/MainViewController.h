#pragma once

#include <QAbstractButton>
#include <QFont>
#include <QLabel>
#include <QObject>
#include <QPointer>
#include <QString>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>

#include "platform/WorkQueue.h"
#include "ui/YVPanel.h"

class SubViewController;
class YVSong;
struct YVResult;

// The now-playing view and the real-time sync loop. The loop runs forever on a queue of its
// own: it watches the player, makes a song record for every new track, asks Alsong and then Gom
// for timed lyrics, and shows the line before, the line being sung and the line after in the
// three labels. The loop never touches a widget: every change goes through nowProcessing,
// showSubButton and setStringOnInfoText1, which post to the main thread.
class MainViewController : public QObject {
    Q_OBJECT
public:
    // What the search panel offers the loop: when it is loaded, a new track also starts its
    // search. Both are called on the loop's worker.
    struct SearchPanelHook {
        std::function<bool()> loaded;
        std::function<void()> search;
    };

    // The texts the loop shows.
    static const QString playerAbsentText;
    static const QString playerStoppedText;
    static const QString loadingText;
    static const QString notFoundText;

    explicit MainViewController(QObject* parent = nullptr);
    // Stops the loop and waits for its worker to leave it.
    ~MainViewController() override;
    Q_DISABLE_COPY_MOVE(MainViewController)

    // Adds the endless loop to realtimeSyncQueue (call once).
    void realtimeSync();
    // One cycle of the loop (runs on the loop's worker).
    void realtimeSyncProcess();

    // Posted to the main thread.
    void nowProcessing(bool flag);
    void showSubButton(bool flag);
    void setStringOnInfoText1(const QString& infoText1, const QString& infoText2, const QString& infoText3);

    // Opens or closes the search panel by resizing the window. With a sender (the search
    // button) the panel opens loaded and searches; without, the window area opens for sharing.
    void detailAction(QAbstractButton* sender = nullptr);
    void setSubController(SubViewController* subController);
    SubViewController* subController() const;

    void setSearchPanel(SearchPanelHook hook);

    // Asks the loop to end (from any thread); a worker blocked in a request to the player or a
    // service leaves at the end of that request.
    void stop();
    // Waits up to timeoutMs (forever when negative) for the loop to have ended.
    bool waitUntilStopped(int timeoutMs);

    YVPanel* window() const { return window_; }
    QLabel* infoText1() const { return infoText1_; }
    QLabel* infoText2() const { return infoText2_; }
    QLabel* infoText3() const { return infoText3_; }
    QLabel* imageView() const { return imageView_; }
    QAbstractButton* subButton() const { return subButton_; }

    // Main thread: the opacity of the status image.
    void setImageViewOpacity(double opacity);
    // Main thread: the labels' shadow for the given background opacity.
    void applyLabelShadow(double backgroundAlpha);
    // A bold Korean font of the given pixel size: the Nanum families first, then the default.
    static QFont labelFont(int pixelSize);

    // The index from which entries i, i+1, i+2 of the lines are shown at position t. Past the
    // last sentinel the display stays as it was after the last line started.
    static int displayIndex(const QList<float>& sync, float position);
    // The entry k of the lines, or an empty text outside them.
    static QString lineAt(const QStringList& lines, int k);

signals:
    // A label's text was changed (label 1, 2 or 3), on the main thread.
    void labelTextChanged(int label, const QString& text);
    // The three labels after a change made by one setStringOnInfoText1.
    void infoTextsShown(const QString& infoText1, const QString& infoText2, const QString& infoText3);
    // The first lines of a followed track have just been put on the labels.
    void linesShown();

private:
    struct LoopControl {
        std::mutex mutex;
        std::condition_variable wake;
        bool stop = false;
        bool alive = false;
    };

    void buildView();
    bool setLabel(int number, QLabel* label, const QString& text);
    bool stopRequested() const;
    // Sleeps; false when the loop is asked to end.
    bool sleepFor(std::chrono::steady_clock::duration duration);
    bool sleepUntil(std::chrono::steady_clock::time_point when);
    void follow(const std::shared_ptr<YVSong>& song, const YVResult& result);
    void startSearchOfPanel();

    WorkQueue realtimeSyncQueue_ { 1 };
    std::shared_ptr<LoopControl> control_ = std::make_shared<LoopControl>();
    QPointer<MainViewController> self_;
    std::mutex hookMutex_;
    SearchPanelHook searchPanel_;
    // Set after a prompt: the next track the player has counts as new, also when it is the one
    // held, so that its lines come back. Worker only.
    bool forgetHeldTrack_ = false;

    QPointer<SubViewController> subController_;
    QPointer<YVPanel> window_;
    QPointer<QWidget> view_;
    QPointer<QLabel> imageView_;
    QPointer<QAbstractButton> subButton_;
    QPointer<QLabel> infoText1_;
    QPointer<QLabel> infoText2_;
    QPointer<QLabel> infoText3_;
};
