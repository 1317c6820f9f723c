/*
 * Presents lyrics and artwork candidates for the current song and lets the user pick, enlarge,
 * edit, save or share them. Two CandidateSide members, one for each kind, report by signals; the
 * handlers here update the view and keep what it shows in dataSource_ and albumImage_, from which
 * saving, the overlay and sharing then read. openOrClose drives the cycle: a click that opens the
 * panel marks it loaded and starts a search, one that closes it resets both sides. Work that has
 * to run on the main thread goes through onMain with a guarded pointer, so a task that arrives
 * after the panel is gone does nothing.
 */
#include "ui/SearchPanel.h"

#include <QEvent>
#include <QMessageBox>
#include <algorithm>
#include <malloc.h>

#include "core/CurrentSong.h"
#include "core/Song.h"
#include "platform/MainThread.h"
#include "ui/Effects.h"
#include "ui/FloatingWindow.h"
#include "ui/NowPlayingView.h"
#include "ui/PanelWidgets.h"
#include "ui/SharePanel.h"
#include "ui/Trace.h"

using namespace Qt::StringLiterals;

// The texts are functions and not constants, so that tr looks them up with the translator
// installed at the time of the call.
QString SearchPanel::albumSaveFailedText()
{
    return tr("앨범 사진 저장 실패");
}
QString SearchPanel::lyricsSaveFailedText()
{
    return tr("가사 저장 실패");
}
QString SearchPanel::retryText()
{
    return tr("다시 시도하여 주십시오.");
}
QString SearchPanel::confirmText()
{
    return tr("확인");
}

namespace {

// Runs the task now on the main thread, else posts it there.
void onMain(std::function<void()> task)
{
    // On the main thread the task is done when this returns; from another thread it is merely
    // queued. Callers therefore must not count on its effect, and each task checks again that the
    // panel still exists.
    if (MainThread::isMainThread())
        task();
    else
        MainThread::post(std::move(task));
}

} // namespace

// saver_ has to be declared before timedLyricsSaver_, whose construction already calls
// saver_.writes(). In the body the view comes before the overlay, which is built on it, and the
// sides are connected last, once both are there to receive their signals.
SearchPanel::SearchPanel(NowPlayingView* nowPlayingView, QObject* parent)
    : QObject(parent)
    , nowPlayingView_(nowPlayingView)
    , timedLyricsSaver_(nowPlayingView ? nowPlayingView->window() : nullptr, saver_.writes(),
                        [this](const std::shared_ptr<Song>& song) { return offsetOf(song); })
    , progress_([self = QPointer<SearchPanel>(this)](bool inProgress) {
        if (self)
            self->setSpinning(inProgress);
    })
    , self_(this)
{
    connect(&timedLyricsSaver_, &TimedLyricsSaver::alertShown, this, &SearchPanel::alertShown);
    buildView();
    overlay_ = std::make_unique<SearchPanelOverlay>(view_, nowPlayingView_, timedLyricsSaver_);
    connect(overlay_.get(), &SearchPanelOverlay::alertShown, this, &SearchPanel::alertShown);
    connect(overlay_.get(), &SearchPanelOverlay::closeClicked, this, &SearchPanel::closeOverlay);
    connect(overlay_.get(), &SearchPanelOverlay::linesEdited, this, [this](const QString& text) {
        // Passed without a candidate record: the edited text no longer belongs to any of the found
        // entries.
        setDataSource(text);
        // The edited text stays in the list: later candidates no longer replace it.
        lyricsSide_.keepPreview();
    });
    connectSide(lyricsSide_);
    connectSide(albumSide_);
}

SearchPanel::~SearchPanel()
{
    // Started searches and saves hold only shared state and a guarded pointer to the panel.
    overlay_.reset();
    delete view_.data();
}

void SearchPanel::buildView()
{
    // Without a now-playing view there is no window; the panel's view is then made without a
    // parent, and layoutView falls back to a default width.
    FloatingWindow* window = nowPlayingView_ ? nowPlayingView_->window() : nullptr;
    view_ = new SearchPanelView(window);
    // activated is emitted for the user's choices and not for setCurrentIndex, so refilling a
    // pop-up does not pick an entry.
    connect(view_->albumPopUpButton(), &QComboBox::activated, this, [this] { pickArtwork(albumPopUpButton()); });
    connect(view_->albumButton(), &SegmentedControl::clicked, this, [this] { enlargeOrSaveArtwork(albumButton()); });
    connect(view_->lyricsPopUpButton(), &QComboBox::activated, this, [this] { pickLyrics(lyricsPopUpButton()); });
    connect(view_->lyricsButton(), &SegmentedControl::clicked, this, [this] { editOrSaveLyrics(lyricsButton()); });
    connect(view_->saveAsLrcButton(), &QAbstractButton::clicked, this, [this] { saveShownLinesAsLrc(); });
    // The callbacks give the share panel, in this order, the loaded state, a way to toggle the
    // search panel without a sender, the selected lyrics, and the blur of this view while it needs
    // it.
    share_ = new SharePanel(
        view_, view_->shareArea(),
        {[this] { return loaded(); },
         [this] {
             if (nowPlayingView_)
                 nowPlayingView_->toggleSearchPanel(nullptr);
         },
         [this] { return selectedLyrics(); },
         [this](bool blurred) { Effects::setFilters(view_, blurred ? &Effects::instance().blurFilter() : nullptr); }},
        this);

    if (window)
        window->installEventFilter(this);
    // The starting look, with no text, no picture and no buttons. It needs the view created above.
    setDataSource(std::nullopt);
    view_->setLyricsFramed(false);
    setAlbumImage(std::nullopt);
    showAlbumButtons(false);
    showLyricsButtons(false);
}

// Capturing the side by reference holds because the sides are members and also the senders: a
// connection ends with its side.
void SearchPanel::connectSide(CandidateSide& side)
{
    connect(&side, &CandidateSide::presented, this, [this, &side] { showPresented(side); });
    connect(&side, &CandidateSide::entriesChanged, this, [this, &side] {
        fillPopUp(side);
        showLook(side, true);
    });
    connect(&side, &CandidateSide::previewChanged, this,
            [this, &side](const Candidate& candidate, bool picked) { showPreview(side, candidate, picked); });
    // Both sides report to the same progress_, whose callback turns the one spinner on and off.
    connect(&side, &CandidateSide::searchingChanged, this, [this](bool searching) { progress_.count(searching); });
    connect(&side, &CandidateSide::nothingFound, this, [this, &side] { showNothingFound(side); });
}

void SearchPanel::showNothingFound(CandidateSide& side)
{
    // No source knows the track: the editor stays in reach, to type or paste its lyrics and time
    // them. The pop-up has no entry to show and stays hidden.
    if (side.kind() == CandidateSide::Kind::Artwork)
        return;
    view_->setLyricsFramed(true);
    view_->lyricsButton()->setVisible(true);
    view_->lyricsButton()->setEnabled(true);
}

bool SearchPanel::eventFilter(QObject* watched, QEvent* event)
{
    // The event is observed and not consumed, so the window still handles its own resize.
    if (event->type() == QEvent::Resize && nowPlayingView_ && watched == nowPlayingView_->window())
        layoutView();
    return QObject::eventFilter(watched, event);
}

void SearchPanel::layoutView()
{
    const FloatingWindow* window = nowPlayingView_ ? nowPlayingView_->window() : nullptr;
    // The second argument is also true when a search found nothing, in step with showNothingFound,
    // which keeps the editor's button in reach.
    view_->layOut(window ? window->width() : FloatingWindow::defaultWidth,
                  lyricsSide_.candidates() || lyricsSide_.foundNothing());
    // The first layout can come from buildView, through setDataSource, before the overlay exists.
    if (overlay_)
        overlay_->fitToPanel();
}

void SearchPanel::setLoaded(bool loaded)
{
    // Done for opening as well as closing, so searches of an earlier opening are abandoned before
    // the new state is set.
    reset();
    loaded_ = loaded;
}

void SearchPanel::search()
{
    if (!loaded_)
        return;
    // Must come before the start below: its abandon calls would otherwise hit the new searches.
    reset();
    // The searches start on the main thread, which alone touches them.
    onMain([self = self_] {
        // Asked again inside the task, because when it was posted the panel may have been closed,
        // or the song may have gone, by the time it runs.
        const std::shared_ptr<Song> song = CurrentSong::instance().song();
        if (!self || !self->loaded_ || !song)
            return;
        Trace::panelChanged(u"search"_s);
        self->lyricsSide_.search(song);
        self->albumSide_.search(song);
    });
}

// Ends the running searches and puts both sides back to the song's own artwork and lyrics. With no
// current song the sides are abandoned but the look is left as it is.
void SearchPanel::reset()
{
    onMain([self = self_] {
        if (!self)
            return;
        self->lyricsSide_.abandon();
        self->albumSide_.abandon();
    });
    showAlbum(false);
    showLyrics(false);
    showProgressIndicator(false);
}

void SearchPanel::showProgressIndicator(bool flag)
{
    progress_.count(flag);
}

void SearchPanel::setSpinning(bool on)
{
    // The searches' workers leave freed memory in their own allocator arenas; with the searches
    // over it goes back to the system instead of staying resident while the panel stands open.
    if (!on)
        malloc_trim(0);
    view_->setSpinning(on);
}

void SearchPanel::showAlbumButtons(bool flag)
{
    showControls(albumSide_, flag);
}

void SearchPanel::showLyricsButtons(bool flag)
{
    showControls(lyricsSide_, flag);
}

void SearchPanel::showControls(CandidateSide& side, bool flag)
{
    // The reference to the side stays valid as long as the panel does, which the check of `self`
    // covers.
    onMain([self = self_, &side, flag] {
        if (!self)
            return;
        self->view_->showControls(side.kind(), flag);
    });
}

void SearchPanel::showAlbum(bool flag)
{
    onMain([self = self_, flag] {
        const std::shared_ptr<Song> song = CurrentSong::instance().song();
        if (!self || !song)
            return;
        const CandidateListPtr list = song->artworkCandidates();
        // The side gets an empty list both when candidates are switched off and when the song has
        // none yet.
        self->albumSide_.present(song, flag, flag && list ? list->items() : QList<Candidate>());
    });
}

void SearchPanel::showLyrics(bool flag)
{
    onMain([self = self_, flag] {
        const std::shared_ptr<Song> song = CurrentSong::instance().song();
        if (!self || !song)
            return;
        const CandidateListPtr list = song->lyricsCandidates();
        self->lyricsSide_.present(song, flag, flag && list ? list->items() : QList<Candidate>());
    });
}

// Brings the view in line with a side. With candidates it shows the first one, a green shadow and
// the controls; without them it shows the song's own artwork or lyrics under a white shadow.
void SearchPanel::showPresented(CandidateSide& side)
{
    Effects& effects = Effects::instance();
    const bool candidates = side.candidates();
    const bool album = side.kind() == CandidateSide::Kind::Artwork;
    showControls(side, candidates);
    Effects::setShadow(view_->preview(side.kind()), candidates ? effects.greenColor() : effects.whiteColor());
    if (!album)
        view_->setLyricsFramed(candidates);
    // Candidates can be on while the list is empty. The picture is then cleared, and the lyrics
    // show the line that says there are none.
    const std::optional<Candidate> first = side.items().isEmpty() ? std::nullopt : std::optional(side.items().first());
    if (!candidates && album) {
        setAlbumImage(side.song()->artwork());
    } else if (!candidates) {
        setDataSource(side.song()->lyrics());
    } else if (album) {
        // The transition is added first and the content changed after it, as in showPreview.
        Effects::addTransition(view_->albumView(), effects.copyTransition());
        setAlbumImage(first ? first->artwork : std::nullopt, first ? first->artworkBytes : std::nullopt);
    } else {
        Effects::addTransition(view_->lyricsView()->viewport(), effects.copyTransition());
        const std::optional<QString> text = first ? first->lyricsString : std::nullopt;
        // The pointer into `first` is needed for the call alone, since setDataSource copies the
        // record into its model.
        setDataSource(text ? text : std::optional<QString>(LyricsLinesModel::noLyricsText()),
                      first ? &*first : nullptr);
    }
    // A hidden pop-up keeps no entries of candidates no longer shown.
    fillPopUp(side);
    showLook(side, candidates);
}

void SearchPanel::fillPopUp(const CandidateSide& side)
{
    QComboBox* popUp = view_->popUp(side.kind());
    // addItems appends, so the old entries have to go first.
    popUp->clear();
    popUp->addItems(side.entryTexts());
    if (!side.items().isEmpty())
        popUp->setCurrentIndex(std::max(side.currentIndex(), 0));
}

void SearchPanel::showPreview(const CandidateSide& side, const Candidate& candidate, bool picked)
{
    if (side.kind() == CandidateSide::Kind::Artwork) {
        Effects::addTransition(view_->albumView(), Effects::instance().fadeTransition());
        setAlbumImage(candidate.artwork, candidate.artworkBytes);
    } else {
        Effects::addTransition(view_->lyricsView(), Effects::instance().fadeTransition());
        // A picked entry shows its text as it is; the best one after an arrival says when it has none.
        setDataSource(picked || candidate.lyricsString ? candidate.lyricsString
                                                       : std::optional<QString>(LyricsLinesModel::noLyricsText()),
                      &candidate);
    }
}

void SearchPanel::showLook(CandidateSide& side, bool candidates)
{
    // The trace line holds the side's name and the number of entries, such as 5, or a dash when no
    // candidates are shown.
    Trace::panelChanged(side.name() + u' ' + (candidates ? QString::number(side.items().size()) : u"-"_s));
    emit lookShown(side.name(), candidates);
}

void SearchPanel::setAlbumImage(const std::optional<QImage>& image, const std::optional<QByteArray>& bytes)
{
    // A null image counts as no picture, so albumImage_ is either empty or something that can be
    // drawn. The bytes are kept just along with a picture, so a save cannot pair them with a
    // missing one.
    albumImage_ = image && !image->isNull() ? image : std::nullopt;
    albumBytes_ = albumImage_ ? bytes : std::nullopt;
    view_->showAlbumPicture(albumImage_);
}

void SearchPanel::setDataSource(const std::optional<QString>& text, const Candidate* record)
{
    auto source = std::make_unique<LyricsLinesModel>(text, record ? std::optional(*record) : std::nullopt);
    // Only lines with times can be saved as LRC.
    const bool timed = source->timedLines().has_value();
    // isVisibleTo tells whether the button would show once the view does. isVisible would be false
    // for as long as the panel is hidden, and a button already shown would look like a change.
    if (timed != view_->saveAsLrcButton()->isVisibleTo(view_)) {
        view_->saveAsLrcButton()->setVisible(timed);
        layoutView();
    }
    // setModel gives the view a new selection model and does not delete the old one, so it has to
    // be fetched before the switch.
    QItemSelectionModel* oldSelection = view_->lyricsView()->selectionModel();
    view_->lyricsView()->setModel(source.get());
    // The view does not own its models; the old ones go once the new ones are in.
    delete oldSelection;
    // Destroys the previous model, which the view has stopped using by now. Moving this before
    // setModel would leave the view pointing at a deleted model for a moment.
    dataSource_ = std::move(source);
    view_->lyricsView()->scrollToTop();
}

void SearchPanel::pickArtwork(QComboBox* sender)
{
    // No sender gives -1, the same index an empty combo box reports.
    albumSide_.pick(sender ? sender->currentIndex() : -1);
}

void SearchPanel::pickLyrics(QComboBox* sender)
{
    lyricsSide_.pick(sender ? sender->currentIndex() : -1);
}

// Segment 0 enlarges the picture on show and segment 1 saves it; with no sender or no selected
// segment nothing happens.
void SearchPanel::enlargeOrSaveArtwork(SegmentedControl* sender)
{
    const int segment = sender ? sender->selectedSegment() : -1;
    if (segment == 0)
        overlay_->showArtwork(albumImage_);
    else if (segment == 1)
        save(albumSide_);
}

void SearchPanel::editOrSaveLyrics(SegmentedControl* sender)
{
    const int segment = sender ? sender->selectedSegment() : -1;
    // With no text on show the editor opens empty, which is how lyrics get typed in after a search
    // that found nothing.
    if (segment == 0)
        overlay_->showEditor(dataSource_ ? dataSource_->string().value_or(QString()) : QString());
    else if (segment == 1)
        save(lyricsSide_);
}

// Gives nullopt while there is no list, model or selection model to ask. An empty selection is
// still passed on, and the model's excerpt decides what it yields.
std::optional<QString> SearchPanel::selectedLyrics() const
{
    QListView* list = lyricsView();
    if (!list || !dataSource_ || !list->selectionModel())
        return std::nullopt;
    QList<int> rows;
    for (const QModelIndex& index : list->selectionModel()->selectedRows())
        rows.append(index.row());
    return dataSource_->excerpt(rows);
}

std::shared_ptr<SocialAccount> SearchPanel::socialAccount() const
{
    return share_ ? share_->socialAccount() : nullptr;
}

void SearchPanel::setSocialAccount(std::shared_ptr<SocialAccount> control)
{
    if (share_)
        share_->setSocialAccount(std::move(control));
}

void SearchPanel::shareQuickly()
{
    if (share_)
        share_->shareQuickly();
}

// If the panel is not loaded, openOrClose finds the window still expanded and takes its closing
// branch. The null sender makes it bring back the sub button instead of resetting the sides.
void SearchPanel::closeOverlay()
{
    // Any overlay's close ends a share in progress.
    setSocialAccount(nullptr);
    overlay_->close();
    // The window area that a share opened without the panel closes with its overlay.
    if (!loaded_)
        openOrClose(nullptr);
    emit overlayClosed();
}

void SearchPanel::save(CandidateSide& side)
{
    // What to write and where are taken here, on the main thread: what the side shows and the
    // song whose candidates it shows.
    const std::shared_ptr<Song> song = side.song();
    const bool album = side.kind() == CandidateSide::Kind::Artwork;
    // Holds the song until the write has ended and compares it with the song the side then has. If
    // the user has moved on to another track in the meantime, that track's candidates stay on
    // show.
    auto ended = [self = self_, song, album](bool ok) {
        if (!self)
            return;
        CandidateSide& savedSide = album ? self->albumSide_ : self->lyricsSide_;
        // After a failure the candidates are left in place, so the same save can be tried again.
        // After a success the side goes back to the song's own look.
        if (!ok)
            self->showAlert(album ? albumSaveFailedText() : lyricsSaveFailedText());
        else if (savedSide.song() == song)
            savedSide.present(song, false, {});
        emit self->saveEnded(savedSide.name(), ok);
    };
    if (album)
        saver_.saveArtwork(song, ArtworkData{albumImage_, albumBytes_}, ended);
    else
        saver_.saveLyrics(song, dataSource_ ? dataSource_->string() : std::nullopt, ended);
}

void SearchPanel::showAlert(const QString& message)
{
    // No callback is passed, because a single button leaves no choice to act on.
    QMessageBox* alert =
        PanelWidgets::showAlert(nowPlayingView_ ? nowPlayingView_->window() : nullptr, QMessageBox::Warning, QString(),
                                message, retryText(), {confirmText()});
    emit alertShown(alert);
}

// Works out the opened window from the closed one: same left edge and width, top raised by
// edgeMove, height openHeight. On a screen whose bottom is 1079, a frame ending at 1200 is shifted
// up to end at 1079 with its size unchanged. An invalid screen area skips the corrections.
QRect SearchPanel::openFrame(const QRect& closed, const QRect& screenArea)
{
    QRect to(closed.x(), closed.y() - edgeMove, closed.width(), openHeight);
    if (screenArea.isValid()) {
        if (to.bottom() > screenArea.bottom())
            to.moveBottom(screenArea.bottom());
        // The top edge, with the title and the close control, wins on a screen too low for both.
        if (to.top() < screenArea.top())
            to.moveTop(screenArea.top());
    }
    return to;
}

// Serves two kinds of caller. With a button as sender it loads the panel and searches, or unloads
// it; without one it merely opens or closes the window area and toggles the sub button. The button
// is disabled on entry and enabled again at the end of either branch.
void SearchPanel::openOrClose(QAbstractButton* sender)
{
    if (sender)
        sender->setEnabled(false);
    FloatingWindow* window = nowPlayingView_ ? nowPlayingView_->window() : nullptr;
    // A click during the window's animation acts on the size it is going to.
    if (window)
        window->finishGeometryAnimation();
    // Read after the animation is finished, since a height caught halfway could choose the wrong
    // branch. Without a window the height is 0, and loaded_ alone decides.
    const QRect frame = window ? window->geometry() : QRect();
    // The height also counts because the area can be open with loaded_ false, as after a share. A
    // frame 148 high is still closed, one of 149 is open.
    if (loaded_ || frame.height() > 148) {
        view_->hide();
        if (window)
            window->collapse();
        if (sender) {
            setLoaded(false);
            sender->setEnabled(true);
        } else if (nowPlayingView_) {
            nowPlayingView_->showSubButton(true);
        }
    } else {
        if (window)
            window->expandTo(openFrame(frame, window->screenArea()));
        // Laid out before it is shown, so the view does not appear in its old arrangement first.
        layoutView();
        view_->show();
        // Beneath the now-playing view, whose search button stays in reach.
        view_->lower();
        if (sender) {
            // Set before search(), which returns at once while the panel is not loaded.
            setLoaded(true);
            search();
            sender->setEnabled(true);
        } else if (nowPlayingView_) {
            nowPlayingView_->showSubButton(false);
        }
    }
}

// The view's offset belongs to the song it is following, so it is given for the current song
// alone; another song, or a missing view, gets 0.
int SearchPanel::offsetOf(const std::shared_ptr<Song>& song) const
{
    return nowPlayingView_ && CurrentSong::instance().song() == song ? nowPlayingView_->follower().offsetMs() : 0;
}

void SearchPanel::saveShownLinesAsLrc()
{
    const std::optional<QList<LyricLine>> lines = dataSource_ ? dataSource_->timedLines() : std::nullopt;
    // The side's song comes first, since the lines on show are its candidates; the current song
    // stands in when the side has none. Text without times leaves `lines` empty and saves nothing.
    if (lines)
        timedLyricsSaver_.save(lyricsSide_.song() ? lyricsSide_.song() : CurrentSong::instance().song(), *lines);
}
