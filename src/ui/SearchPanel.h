#pragma once

#include <QComboBox>
#include <QLabel>
#include <QListView>
#include <QObject>
#include <QPointer>
#include <QPushButton>
#include <atomic>
#include <memory>
#include <optional>

#include "core/Candidate.h"
#include "core/CandidateSaver.h"
#include "core/LyricLine.h"
#include "platform/ProgressCount.h"
#include "ui/CandidateSide.h"
#include "ui/LyricsLinesModel.h"
#include "ui/LyricsTimingView.h"
#include "ui/SearchPanelOverlay.h"
#include "ui/SearchPanelView.h"
#include "ui/SegmentedControl.h"
#include "ui/TimedLyricsSaver.h"

class NowPlayingView;
class QMessageBox;
class SharePanel;
class SocialAccount;
class Song;

// The search panel: the lower part of the now-playing window while it is enlarged. While it is
// open ("loaded") it searches every lyrics and artwork provider for the current song, shows the
// best candidate of each side as the candidates arrive, lets the user pick another one from a
// pop-up, enlarge the artwork, edit the lyrics, and save the chosen lyrics or artwork into the
// track. A side without candidates shows what the track holds (the stored look).
//
// The view: what each side shows and how arrivals change it is its CandidateSide (one for the
// lyrics, one for the artwork), whose searches are CandidateSearches, bounded by the setting
// services/deadlineMs as `yolvi-cli search` is. The share side is the SharePanel. The timed
// lines of the timing mode and of "save as LRC" are saved or published by a TimedLyricsSaver.
//
// search, reset, loaded, showProgressIndicator, showAlbum, showLyrics and the showButtons pair
// may be called from any thread (the sync loop calls search on its worker); they post every
// widget change, and the start of the searches, to the main thread. Everything else runs on the
// main thread.
class SearchPanel : public QObject {
    Q_OBJECT
public:
    static constexpr int closedHeight = 143;
    static constexpr int openHeight = 557;
    // How far the bottom edge (and the top edge) moves when the panel opens.
    static constexpr int edgeMove = 207;

    static QString albumSaveFailedText();
    static QString lyricsSaveFailedText();
    static QString retryText();
    static QString confirmText();

    explicit SearchPanel(NowPlayingView* nowPlayingView, QObject* parent = nullptr);
    ~SearchPanel() override;
    Q_DISABLE_COPY_MOVE(SearchPanel)

    // Restarts both searches for the current song; does nothing while the panel is closed.
    void search();
    // Gives up the searches running and returns both sides to the stored look.
    void reset();
    bool loaded() const { return loaded_; }
    void setLoaded(bool loaded);

    void showAlbumButtons(bool flag);
    void showLyricsButtons(bool flag);
    // Counts a search task in (true) or out (false); the spinner shows while the count is not 0.
    void showProgressIndicator(bool flag);
    // Candidates look (true) or stored look (false) of the current song.
    void showAlbum(bool flag);
    void showLyrics(bool flag);

    // Actions of the widgets (main thread).
    // A side's pop-up: the candidate picked there is shown.
    void pickArtwork(QComboBox* sender);
    void pickLyrics(QComboBox* sender);
    // A side's control: the artwork enlarged or the lyrics editor opened (segment 0), or what the
    // side shows saved into the track (segment 1).
    void enlargeOrSaveArtwork(SegmentedControl* sender);
    void editOrSaveLyrics(SegmentedControl* sender);
    // The close button of an overlay: removes the overlay and the blur, ends a share in progress.
    void closeOverlay();
    // "save as LRC": the timed lines the lyrics side shows (a candidate's), saved as timed
    // lines are; nothing when they have no times.
    void saveShownLinesAsLrc();

    // Opens or closes the panel in the now-playing view's window; the body of its
    // toggleSearchPanel.
    void openOrClose(QAbstractButton* sender);
    // Where the window goes when the panel opens from the closed frame: its top edge up by
    // edgeMove and its bottom edge down by as much, then moved (down when there is no room above,
    // up when none below) to stay inside the screen's available area. Closing moves it back.
    static QRect openFrame(const QRect& closed, const QRect& screenArea);

    // The panel's view, laid over the whole enlarged window, and its widgets.
    QWidget* view() const { return view_; }
    QLabel* albumView() const { return view_ ? view_->albumView() : nullptr; }
    SegmentedControl* albumButton() const { return view_ ? view_->albumButton() : nullptr; }
    QComboBox* albumPopUpButton() const { return view_ ? view_->albumPopUpButton() : nullptr; }
    QListView* lyricsView() const { return view_ ? view_->lyricsView() : nullptr; }
    SegmentedControl* lyricsButton() const { return view_ ? view_->lyricsButton() : nullptr; }
    QComboBox* lyricsPopUpButton() const { return view_ ? view_->lyricsPopUpButton() : nullptr; }
    // Shown while the lyrics side shows a candidate with timed lines.
    QAbstractButton* saveAsLrcButton() const { return view_ ? view_->saveAsLrcButton() : nullptr; }
    // The timing mode's view while it is open, else null.
    LyricsTimingView* timingView() const { return overlay_ ? overlay_->timingView() : nullptr; }
    // Where the timed lines of the timing mode and of "save as LRC" are saved or published.
    TimedLyricsSaver* timedLyricsSaver() { return &timedLyricsSaver_; }
    QWidget* progressIndicator() const { return view_ ? view_->progressIndicator() : nullptr; }
    QLabel* progressText() const { return view_ ? view_->progressText() : nullptr; }
    // What each side shows.
    const CandidateSide& albumSide() const { return albumSide_; }
    const CandidateSide& lyricsSide() const { return lyricsSide_; }
    // The place of the share control in the panel, and the share side itself.
    QWidget* shareArea() const { return view_ ? view_->shareArea() : nullptr; }
    SharePanel* sharePanel() const { return share_; }
    // The account of the share in progress (null when none); quick share from the menu sets it.
    std::shared_ptr<SocialAccount> socialAccount() const;
    void setSocialAccount(std::shared_ptr<SocialAccount> control);
    // Quick share with the attached account: posts at once with a stored login, else signs in.
    void shareQuickly();
    // The lines of the selected rows of the lyrics list in row order, joined by line feeds;
    // none when no line is selected.
    std::optional<QString> selectedLyrics() const;
    // The overlay shown now (enlarged artwork or the lyrics editor), or none.
    QWidget* overlay() const { return overlay_ ? overlay_->widget() : nullptr; }
    // The picture the album view shows now, whole (none for "noartwork").
    std::optional<QImage> albumImage() const { return albumImage_; }
    // The source of the lyrics list now.
    const LyricsLinesModel* dataSource() const { return dataSource_.get(); }
    qint64 progressCount() const { return progress_.value(); }
    // The searches started by the panel whose providers have not all ended, those it gave up on
    // included.
    int searchesRunning() const { return albumSide_.searchesRunning() + lyricsSide_.searchesRunning(); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

signals:
    // A side has shown a new look (for tests and screenshots): "album" or "lyrics".
    void lookShown(const QString& side, bool candidates);
    // A save has ended, with its outcome.
    void saveEnded(const QString& side, bool ok);
    // An alert is up (it does not block; it closes itself with "확인"), the timed lines' too.
    void alertShown(QMessageBox* alert);
    // An overlay was closed by its close button (a share in progress ends then).
    void overlayClosed();

private:
    void buildView();
    void connectSide(CandidateSide& side);
    // Places the widgets for the window's width.
    void layoutView();
    void setSpinning(bool on);
    // The segmented control and pop-up of one side: shown and enabled, or hidden and disabled.
    void showControls(CandidateSide& side, bool flag);
    // A side's look, entries and preview as the side says.
    void showPresented(CandidateSide& side);
    // The lyrics side after a search that found nothing: the 편집/저장 control without a pop-up.
    void showNothingFound(CandidateSide& side);
    void fillPopUp(const CandidateSide& side);
    void showPreview(const CandidateSide& side, const Candidate& candidate, bool picked);
    void showLook(CandidateSide& side, bool candidates);
    // The picture to show, and the bytes it was fetched as when it is a candidate's cover.
    void setAlbumImage(const std::optional<QImage>& image, const std::optional<QByteArray>& bytes = std::nullopt);
    // The text of the lyrics list; `record` is the candidate it comes from, whose times a
    // "save as LRC" takes.
    void setDataSource(const std::optional<QString>& text, const Candidate* record = nullptr);
    // Saves what the side shows into the track of the side's song.
    void save(CandidateSide& side);
    void showAlert(const QString& message);
    // The window's timing offset of the song while it is the current one, else 0.
    int offsetOf(const std::shared_ptr<Song>& song) const;

    NowPlayingView* nowPlayingView_;
    CandidateSide lyricsSide_{CandidateSide::Kind::Lyrics};
    CandidateSide albumSide_{CandidateSide::Kind::Artwork};
    // Saves what a side shows into the track.
    CandidateSaver saver_;
    // Its tag writes wait in the saver's queue too.
    TimedLyricsSaver timedLyricsSaver_;
    std::atomic<bool> loaded_{false};
    // The search tasks in progress, the panel's and its caller's; the spinner shows while any is.
    ProgressCount progress_;
    QPointer<SearchPanel> self_;

    std::unique_ptr<LyricsLinesModel> dataSource_;
    // The picture the album view shows, whole (the view shows it scaled), and, for a candidate's
    // cover, the bytes it was fetched as, which a save stores unchanged.
    std::optional<QImage> albumImage_;
    std::optional<QByteArray> albumBytes_;

    QPointer<SearchPanelView> view_;
    SharePanel* share_ = nullptr;
    QPointer<QAbstractButton> saveAsLrcButton_;
    // Made over the view once it is built.
    std::unique_ptr<SearchPanelOverlay> overlay_;
};
