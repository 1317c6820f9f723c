#pragma once

#include <QImage>
#include <QObject>
#include <QPointer>
#include <optional>

class LyricsTimingView;
class NowPlayingView;
class QAbstractButton;
class QMessageBox;
class QPlainTextEdit;
class QWidget;
class TimedLyricsSaver;

// The one overlay laid over the search panel at a time, with the panel blurred under it: the
// enlarged artwork, the lyrics editor with its 확인 and timing buttons (it refuses, with an alert,
// a text it would hold the window up laying out), and the timing mode, whose lines the
// now-playing view follows as they are stamped and which the panel's TimedLyricsSaver saves or
// publishes. Each overlay has a round close button (Esc clicks it); what closing does is the
// panel's. Main thread only.
class SearchPanelOverlay : public QObject {
    Q_OBJECT
public:
    // The longest line the editor opens: a longer one would hold the window up while it is laid
    // out (far beyond any line of lyrics), so the editor says why it does not open instead.
    static constexpr qsizetype editorLineLimit = 5000;
    // The editor's button that starts timing the edited lines.
    static QString timingText();
    // Why the editor does not open on some text.
    static QString editorRefusedText();

    // Laid over `panelView`; the alerts go over the now-playing view's window.
    SearchPanelOverlay(QWidget* panelView, NowPlayingView* nowPlayingView, TimedLyricsSaver& timedLyricsSaver,
                       QObject* parent = nullptr);
    ~SearchPanelOverlay() override;
    Q_DISABLE_COPY_MOVE(SearchPanelOverlay)

    // The overlay shown now, or null.
    QWidget* widget() const { return overlay_; }
    // The timing mode's view while it is open, else null.
    LyricsTimingView* timingView() const { return timingView_; }

    // The picture whole (the drawn "noartwork" without one).
    void showArtwork(const std::optional<QImage>& image);
    // The editor over the text, or the alert that says why not.
    void showEditor(const QString& text);
    // Removes the overlay shown and the blur.
    void close();
    // Over the panel's area again, after the window's width changed.
    void fitToPanel();

signals:
    // A close button was clicked (or Esc pressed) in the overlay shown.
    void closeClicked();
    // The user gave the lyrics a new text: the editor's 확인 (the editor closes then), or the
    // timing mode closed with stamps (its lines as LRC).
    void linesEdited(const QString& text);
    // An alert is up (it does not block; it closes itself with "확인").
    void alertShown(QMessageBox* alert);

private:
    // A new, empty overlay in place of the one shown, the panel blurred.
    QWidget* open();
    QAbstractButton* addCloseButton(QWidget* overlay, int x, int y);
    // The editor's timing button: the edited text in the timing mode, the track played from its
    // start, the lines as stamped followed in the window.
    void startTiming(QPlainTextEdit* editor);

    QPointer<QWidget> panelView_;
    NowPlayingView* nowPlayingView_;
    TimedLyricsSaver& timedLyricsSaver_;
    QPointer<QWidget> overlay_;
    QPointer<LyricsTimingView> timingView_;
};
