#include "ui/SearchPanel.h"

#include <QAbstractAnimation>
#include <QEvent>
#include <QFontDatabase>
#include <QMessageBox>
#include <QPainter>
#include <QPainterPath>
#include <QPlainTextEdit>
#include <QShortcut>
#include <QTimer>
#include <QToolButton>
#include <algorithm>
#include <malloc.h>

#include "core/Song.h"
#include "core/CurrentSong.h"
#include "core/TrackWriter.h"
#include "platform/MainThread.h"
#include "providers/ProviderLists.h"
#include "search/SearchJob.h"
#include "ui/NowPlayingView.h"
#include "ui/SharePanel.h"
#include "ui/Trace.h"
#include "ui/Effects.h"
#include "ui/FloatingWindow.h"

using namespace Qt::StringLiterals;

const QString SearchPanel::albumSaveFailedText = u"앨범 사진 저장 실패"_s;
const QString SearchPanel::lyricsSaveFailedText = u"가사 저장 실패"_s;
const QString SearchPanel::retryText = u"다시 시도하여 주십시오."_s;
const QString SearchPanel::confirmText = u"확인"_s;
const QString SearchPanel::searchingText = u"검색 중..."_s;

namespace {

// The panel's geometry is laid out bottom-up, as the window grows downwards from the
// now-playing view: a rectangle (x, y, width, height) with y measured from the panel's bottom
// edge becomes a widget rectangle measured from its top.
QRect fromBottom(int x, int y, int width, int height)
{
    return QRect(x, SearchPanel::openHeight - y - height, width, height);
}

constexpr int lyricsX = 156;
constexpr int rightMargin = 14;
constexpr int albumSide = 132;
constexpr int leftX = 14;
// What an entry shows for a value the candidate does not have.
const QString unknownValue = u"알 수 없음"_s;

// The spinning indicator: twelve ticks, the brightest one turning; its timer runs only while
// it spins.
class Spinner : public QWidget {
public:
    explicit Spinner(QWidget* parent)
        : QWidget(parent)
    {
        timer_.setInterval(80);
        QObject::connect(&timer_, &QTimer::timeout, this, [this] {
            step_ = (step_ + 1) % ticks;
            update();
        });
    }
    void setSpinning(bool on)
    {
        if (on)
            timer_.start();
        else
            timer_.stop();
    }
    bool spinning() const { return timer_.isActive(); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.translate(width() / 2.0, height() / 2.0);
        const double radius = std::min(width(), height()) / 2.0;
        QPen pen(Qt::white, std::max(1.5, radius / 5), Qt::SolidLine, Qt::RoundCap);
        for (int i = 0; i < ticks; ++i) {
            const int age = (step_ - i + ticks) % ticks;
            QColor colour = Qt::white;
            colour.setAlphaF(float(1.0 - age / double(ticks)));
            pen.setColor(colour);
            painter.setPen(pen);
            painter.drawLine(QPointF(0, -radius * 0.45), QPointF(0, -radius * 0.95));
            painter.rotate(-360.0 / ticks);
        }
    }

private:
    static constexpr int ticks = 12;
    QTimer timer_;
    int step_ = 0;
};

// "noartwork": a grey square with a note, drawn so that the program needs no picture files.
QPixmap noArtworkImage(int side)
{
    QPixmap pixmap(side, side);
    pixmap.fill(QColor(60, 60, 60));
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(120, 120, 120));
    const double u = side / 12.0;
    painter.drawEllipse(QRectF(3 * u, 7.6 * u, 3 * u, 2.4 * u));
    painter.drawEllipse(QRectF(6.6 * u, 6.8 * u, 3 * u, 2.4 * u));
    painter.drawRect(QRectF(5.2 * u, 2.8 * u, 0.8 * u, 6 * u));
    painter.drawRect(QRectF(8.8 * u, 2 * u, 0.8 * u, 6 * u));
    painter.drawPolygon(QPolygonF({ QPointF(5.2 * u, 2.8 * u), QPointF(9.6 * u, 2 * u), QPointF(9.6 * u, 3.4 * u), QPointF(5.2 * u, 4.2 * u) }));
    return pixmap;
}

// "close_button": a dark disc with a white cross.
QIcon closeButtonImage()
{
    QPixmap pixmap(42, 42);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(Qt::white, 2));
    painter.setBrush(QColor(20, 20, 20, 230));
    painter.drawEllipse(QRectF(8, 8, 26, 26));
    painter.setPen(QPen(Qt::white, 2.5, Qt::SolidLine, Qt::RoundCap));
    painter.drawLine(QPointF(16, 16), QPointF(26, 26));
    painter.drawLine(QPointF(26, 16), QPointF(16, 26));
    return QIcon(pixmap);
}

// The picture cut to a rounded square of the given side.
QPixmap roundedPicture(const QPixmap& source, int side, double radius)
{
    QPixmap rounded(side, side);
    rounded.fill(Qt::transparent);
    QPainter painter(&rounded);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    QPainterPath clip;
    clip.addRoundedRect(QRectF(0, 0, side, side), radius, radius);
    painter.setClipPath(clip);
    painter.drawPixmap(QRect(0, 0, side, side), source);
    return rounded;
}

QString valueOr(const std::optional<QString>& value)
{
    return value && !value->isEmpty() ? *value : unknownValue;
}

// The entry of a candidate in its pop-up: the title, then where it comes from and how well it
// matched.
QString entryText(const QString& title, const Candidate& candidate)
{
    return u"%1  (%2, %3)"_s.arg(title, valueOr(candidate.source), QString::number(candidate.accuracy.value_or(0)));
}

bool sameCandidate(const Candidate& a, const Candidate& b)
{
    return a.source == b.source && a.name == b.name && a.artist == b.artist && a.album == b.album;
}

qsizetype indexOf(const QList<Candidate>& items, const Candidate& candidate)
{
    for (qsizetype i = 0; i < items.size(); ++i) {
        if (sameCandidate(items.at(i), candidate))
            return i;
    }
    return -1;
}

// Runs the task now on the main thread, else posts it there.
void onMain(std::function<void()> task)
{
    if (MainThread::isMainThread())
        task();
    else
        MainThread::post(std::move(task));
}

const char* const panelStyle = R"(
QListView { background: rgb(34, 34, 34); color: white; border: none; border-radius: 4px; }
QListView::item { padding: 1px 4px; }
QListView::item:hover { background: rgba(255, 255, 255, 35); color: white; }
QListView::item:selected { background: rgba(255, 255, 255, 70); color: white; }
QComboBox { color: white; background: rgba(255, 255, 255, 36); border: none; border-radius: 3px; padding: 0 4px; }
QComboBox:hover { background: rgba(255, 255, 255, 60); }
QComboBox:on { background: rgba(255, 255, 255, 90); }
QComboBox:disabled { color: rgba(255, 255, 255, 120); background: rgba(255, 255, 255, 18); }
QComboBox QAbstractItemView { background: #2a2a2a; color: white; selection-background-color: #4a4a4a; }
QToolButton { color: white; background: rgba(255, 255, 255, 36); border: none; border-radius: 3px; }
QToolButton:hover { background: rgba(255, 255, 255, 60); }
QToolButton:pressed { background: rgba(255, 255, 255, 90); }
QToolButton:disabled { color: rgba(255, 255, 255, 120); background: rgba(255, 255, 255, 18); }
QLabel#progressText { color: rgba(255, 255, 255, 200); }
)";

} // namespace

SearchPanel::SearchPanel(NowPlayingView* nowPlayingView, QObject* parent)
    : QObject(parent)
    , nowPlayingView_(nowPlayingView)
    , self_(this)
{
    buildView();
}

SearchPanel::~SearchPanel()
{
    // Started searches and saves hold only shared state and a guarded pointer to the panel;
    // what has not started is dropped.
    searchLyricsQueue_.cancelPending();
    searchAlbumQueue_.cancelPending();
    delete overlay_.data();
    delete view_.data();
}

QFont SearchPanel::panelFont(int pixelSize)
{
    QFont font;
    if (QFontDatabase::families().contains(u"NanumGothic"_s))
        font = QFont(u"NanumGothic"_s);
    font.setPixelSize(pixelSize);
    return font;
}

void SearchPanel::buildView()
{
    FloatingWindow* window = nowPlayingView_ ? nowPlayingView_->window() : nullptr;
    view_ = new QWidget(window);
    view_->setObjectName(u"searchPanel"_s);
    view_->setStyleSheet(QLatin1String(panelStyle));
    view_->hide();

    albumView_ = new QLabel(view_);
    albumView_->setAlignment(Qt::AlignCenter);
    Effects::setShadow(albumView_, Effects::instance().whiteColor());

    albumPopUpButton_ = new QComboBox(view_);
    albumPopUpButton_->setFont(panelFont(10));
    connect(albumPopUpButton_, &QComboBox::activated, this, [this] { albumPopUpButtonClicked(albumPopUpButton_); });
    albumButton_ = new SegmentedControl({ u"확대"_s, u"저장"_s }, view_);
    albumButton_->setFont(panelFont(11));
    connect(albumButton_, &SegmentedControl::clicked, this, [this] { albumButtonClicked(albumButton_); });

    lyricsView_ = new QListView(view_);
    lyricsView_->setFont(panelFont(12));
    lyricsView_->setSelectionMode(QAbstractItemView::ExtendedSelection);
    lyricsView_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    lyricsView_->setWordWrap(true);
    lyricsView_->setUniformItemSizes(false);
    lyricsView_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    Effects::setShadow(lyricsView_, Effects::instance().whiteColor());

    lyricsPopUpButton_ = new QComboBox(view_);
    lyricsPopUpButton_->setFont(panelFont(10));
    connect(lyricsPopUpButton_, &QComboBox::activated, this, [this] { lyricsPopUpButtonClicked(lyricsPopUpButton_); });
    lyricsButton_ = new SegmentedControl({ u"편집"_s, u"저장"_s }, view_);
    lyricsButton_->setFont(panelFont(11));
    connect(lyricsButton_, &SegmentedControl::clicked, this, [this] { lyricsButtonClicked(lyricsButton_); });

    progressIndicator_ = new Spinner(view_);
    progressIndicator_->hide();
    progressText_ = new QLabel(searchingText, view_);
    progressText_->setObjectName(u"progressText"_s);
    progressText_->setFont(panelFont(11));
    progressText_->hide();

    shareArea_ = new QWidget(view_);
    shareArea_->setObjectName(u"shareArea"_s);
    share_ = new SharePanel(view_, shareArea_,
                            {[this] { return loaded(); },
                             [this] {
                                 if (nowPlayingView_)
                                     nowPlayingView_->toggleSearchPanel(nullptr);
                             },
                             [this] { return selectedLyrics(); },
                             [this](bool blurred) {
                                 Effects::setFilters(
                                     view_, blurred ? &Effects::instance().blurFilter() : nullptr);
                             }},
                            this);

    if (window)
        window->installEventFilter(this);
    setDataSource(std::nullopt);
    applyLyricsFrame(false);
    setAlbumImage(std::nullopt);
    showAlbumButtons(false);
    showLyricsButtons(false);
}

bool SearchPanel::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::Resize && nowPlayingView_ && watched == nowPlayingView_->window())
        layoutView();
    return QObject::eventFilter(watched, event);
}

void SearchPanel::layoutView()
{
    const int width = nowPlayingView_ && nowPlayingView_->window() ? nowPlayingView_->window()->width() : FloatingWindow::defaultWidth;
    view_->setGeometry(0, 0, width, openHeight);
    if (overlay_)
        overlay_->setGeometry(view_->geometry());
    albumView_->setGeometry(fromBottom(leftX, 260, albumSide, albumSide));
    albumPopUpButton_->setGeometry(fromBottom(leftX, 236, albumSide, 20));
    albumButton_->setGeometry(fromBottom(leftX, 212, albumSide, 20));
    progressIndicator_->setGeometry(fromBottom(leftX, 184, 16, 16));
    progressText_->setGeometry(fromBottom(leftX + 22, 184, albumSide - 22, 16));
    shareArea_->setGeometry(fromBottom(leftX, 20, albumSide, 24));
    applyLyricsFrame(lyrics_.candidates);
    const int lyricsWidth = lyricsView_->width();
    lyricsButton_->setGeometry(fromBottom(lyricsX + lyricsWidth - 70, 20, 70, 17));
    lyricsPopUpButton_->setGeometry(fromBottom(lyricsX, 20, lyricsWidth - 74, 17));
}

void SearchPanel::applyLyricsFrame(bool candidates)
{
    const int width = std::max(60, view_->width() - lyricsX - rightMargin);
    // With candidates the list gives up 19 points at its bottom to the controls; its top edge
    // stays where it was.
    lyricsView_->setGeometry(candidates ? fromBottom(lyricsX, 39, width, 353) : fromBottom(lyricsX, 20, width, 372));
}

void SearchPanel::setLoaded(bool loaded)
{
    reset();
    loaded_ = loaded;
}

void SearchPanel::search()
{
    if (!loaded_)
        return;
    reset();
    const std::shared_ptr<Song> song = CurrentSong::instance().song();
    if (!song)
        return;
    Trace::panelChanged(u"search"_s);
    startSide(Side::Lyrics, song);
    startSide(Side::Album, song);
}

void SearchPanel::startSide(Side side, const std::shared_ptr<Song>& song)
{
    WorkQueue& queue = side == Side::Lyrics ? searchLyricsQueue_ : searchAlbumQueue_;
    queue.enqueue([progress = progress_, self = self_, song, side] {
        countProgress(progress, self, true);
        const auto report = [self, side, song](const QList<Candidate>& ranked, bool ended) {
            MainThread::post([self, side, song, ranked, ended] {
                if (self)
                    self->candidatesArrived(side, song, ranked, ended);
            });
        };
        const CandidateListPtr list = side == Side::Lyrics ? song->lyricsCandidates() : song->artworkCandidates();
        // Candidates found before for this song stay in its record and show at once; a record
        // without lists cannot keep any, so nobody is asked for it.
        if (!list || !list->isEmpty()) {
            report(list ? list->items() : QList<Candidate>(), true);
            countProgress(progress, self, false);
            return;
        }
        SearchJob::Listener listener;
        // Each candidate goes into the song's record and onto the panel as its provider ends.
        listener.found = [list, report](const Candidate& candidate, int order, const QList<Candidate>& ranked) {
            list->append(candidate, order);
            report(ranked, false);
        };
        SearchJob job(song, side == Side::Lyrics ? ProviderLists::lyricsProviders() : ProviderLists::artworkProviders(),
                        std::move(listener));
        job.start();
        // The side stays in progress until every provider of it has ended.
        while (!job.waitUntilFinished(std::chrono::milliseconds(50))) {
            if (WorkQueue::isCancelled()) {
                job.stopStarting();
                break;
            }
        }
        list->sortByAccuracy();
        report(job.ranked(), true);
        countProgress(progress, self, false);
    });
}

void SearchPanel::reset()
{
    searchLyricsQueue_.cancelPending();
    searchAlbumQueue_.cancelPending();
    showAlbum(false);
    showLyrics(false);
    showProgressIndicator(false);
}

void SearchPanel::showProgressIndicator(bool flag)
{
    countProgress(progress_, self_, flag);
}

void SearchPanel::countProgress(const std::shared_ptr<Progress>& progress, const QPointer<SearchPanel>& self, bool flag)
{
    qint64 now = 0;
    if (flag) {
        now = ++progress->count;
    } else {
        qint64 before = progress->count.load();
        do {
            now = std::max<qint64>(before - 1, 0);
        } while (!progress->count.compare_exchange_weak(before, now));
    }
    if (now != 0 && now != 1)
        return;
    // Changes posted from two threads may arrive in either order, so what is shown follows the
    // count at the time the change runs.
    MainThread::post([self, progress] {
        if (self)
            self->setSpinning(progress->count.load() > 0);
    });
}

void SearchPanel::setSpinning(bool on)
{
    // The searches' workers leave freed memory in their own allocator arenas; with the searches
    // over it goes back to the system instead of staying resident while the panel stands open.
    if (!on)
        malloc_trim(0);
    static_cast<Spinner*>(progressIndicator_.data())->setSpinning(on);
    progressIndicator_->setVisible(on);
    progressText_->setVisible(on);
}

void SearchPanel::showAlbumButtons(bool flag)
{
    showControls(Side::Album, flag);
}

void SearchPanel::showLyricsButtons(bool flag)
{
    showControls(Side::Lyrics, flag);
}

void SearchPanel::showControls(Side side, bool flag)
{
    onMain([self = self_, side, flag] {
        if (!self)
            return;
        const bool album = side == Side::Album;
        QWidget* button = album ? static_cast<QWidget*>(self->albumButton_) : self->lyricsButton_;
        QWidget* popUp = album ? self->albumPopUpButton_ : self->lyricsPopUpButton_;
        for (QWidget* control : { button, popUp }) {
            control->setVisible(flag);
            control->setEnabled(flag);
        }
    });
}

void SearchPanel::showAlbum(bool flag)
{
    onMain([self = self_, flag] {
        const std::shared_ptr<Song> song = CurrentSong::instance().song();
        if (!self || !song)
            return;
        const CandidateListPtr list = song->artworkCandidates();
        self->presentAlbum(song, flag, flag && list ? list->items() : QList<Candidate>());
    });
}

void SearchPanel::showLyrics(bool flag)
{
    onMain([self = self_, flag] {
        const std::shared_ptr<Song> song = CurrentSong::instance().song();
        if (!self || !song)
            return;
        const CandidateListPtr list = song->lyricsCandidates();
        self->presentLyrics(song, flag, flag && list ? list->items() : QList<Candidate>());
    });
}

void SearchPanel::candidatesArrived(Side side, const std::shared_ptr<Song>& song, const QList<Candidate>& items, bool ended)
{
    // An outcome belongs to the song it was searched for: after a track change it is dropped.
    if (!loaded_ || song != CurrentSong::instance().song())
        return;
    Shown& shown = side == Side::Album ? album_ : lyrics_;
    const bool showingThese = shown.song == song && shown.candidates;
    if (items.isEmpty()) {
        if (ended && !(shown.song == song && !shown.candidates)) {
            if (side == Side::Album)
                presentAlbum(song, false, {});
            else
                presentLyrics(song, false, {});
        }
        return;
    }
    if (!showingThese) {
        if (side == Side::Album)
            presentAlbum(song, true, items);
        else
            presentLyrics(song, true, items);
        return;
    }

    // More candidates for what is shown: the pop-up grows and re-ranks. The preview follows the
    // best one until the user has picked an entry.
    QComboBox* popUp = side == Side::Album ? albumPopUpButton_ : lyricsPopUpButton_;
    const qsizetype previewed = popUp->currentIndex();
    const std::optional<Candidate> before = previewed >= 0 && previewed < shown.items.size()
        ? std::optional<Candidate>(shown.items.at(previewed))
        : std::nullopt;
    shown.items = items;
    popUp->clear();
    for (const Candidate& candidate : items) {
        popUp->addItem(side == Side::Album ? entryText(valueOr(candidate.album), candidate)
                                           : entryText(valueOr(candidate.name) + u" - "_s + valueOr(candidate.artist), candidate));
    }
    const qsizetype keep = before && shown.picked ? indexOf(items, *before) : 0;
    popUp->setCurrentIndex(int(std::max<qsizetype>(keep, 0)));
    if (!shown.picked && before && !sameCandidate(*before, items.first())) {
        if (side == Side::Album) {
            Effects::addTransition(albumView_, Effects::instance().fadeTransition());
            setAlbumImage(items.first().artwork, items.first().artworkBytes);
        } else {
            Effects::addTransition(lyricsView_, Effects::instance().fadeTransition());
            setDataSource(items.first().lyricsString ? items.first().lyricsString : std::optional<QString>(LyricsLinesModel::noLyricsText));
        }
    }
    shownLook(side == Side::Album ? u"album"_s : u"lyrics"_s, true, items.size());
}

void SearchPanel::presentAlbum(const std::shared_ptr<Song>& song, bool candidates, const QList<Candidate>& items)
{
    Effects& effects = Effects::instance();
    album_ = Shown { song, candidates, items, false };
    showAlbumButtons(candidates);
    Effects::setShadow(albumView_, candidates ? effects.greenColor() : effects.whiteColor());
    if (!candidates) {
        setAlbumImage(song->artwork());
        // A hidden pop-up keeps no entries of candidates no longer shown.
        albumPopUpButton_->clear();
    } else {
        Effects::addTransition(albumView_, effects.copyTransition());
        setAlbumImage(items.isEmpty() ? std::nullopt : items.first().artwork,
                      items.isEmpty() ? std::nullopt : items.first().artworkBytes);
        albumPopUpButton_->clear();
        for (const Candidate& candidate : items)
            albumPopUpButton_->addItem(entryText(valueOr(candidate.album), candidate));
    }
    shownLook(u"album"_s, candidates, items.size());
}

void SearchPanel::presentLyrics(const std::shared_ptr<Song>& song, bool candidates, const QList<Candidate>& items)
{
    Effects& effects = Effects::instance();
    lyrics_ = Shown { song, candidates, items, false };
    showLyricsButtons(candidates);
    Effects::setShadow(lyricsView_, candidates ? effects.greenColor() : effects.whiteColor());
    applyLyricsFrame(candidates);
    if (!candidates) {
        setDataSource(song->lyrics());
        lyricsPopUpButton_->clear();
    } else {
        Effects::addTransition(lyricsView_->viewport(), effects.copyTransition());
        const std::optional<QString> first = items.isEmpty() ? std::nullopt : items.first().lyricsString;
        setDataSource(first ? first : std::optional<QString>(LyricsLinesModel::noLyricsText));
        lyricsPopUpButton_->clear();
        for (const Candidate& candidate : items)
            lyricsPopUpButton_->addItem(entryText(valueOr(candidate.name) + u" - "_s + valueOr(candidate.artist), candidate));
    }
    shownLook(u"lyrics"_s, candidates, items.size());
}

void SearchPanel::shownLook(const QString& side, bool candidates, qsizetype count)
{
    Trace::panelChanged(side + u' ' + (candidates ? QString::number(count) : u"-"_s));
    emit lookShown(side, candidates);
}

void SearchPanel::setAlbumImage(const std::optional<QImage>& image, const std::optional<QByteArray>& bytes)
{
    albumImage_ = image && !image->isNull() ? image : std::nullopt;
    albumBytes_ = albumImage_ ? bytes : std::nullopt;
    const int side = albumView_->width() > 0 ? albumView_->width() : albumSide;
    albumView_->setPixmap(albumImage_ ? QPixmap::fromImage(albumImage_->scaled(side, side, Qt::KeepAspectRatio, Qt::SmoothTransformation))
                                      : noArtworkImage(side));
}

void SearchPanel::setDataSource(const std::optional<QString>& text)
{
    auto source = std::make_unique<LyricsLinesModel>(text);
    QItemSelectionModel* oldSelection = lyricsView_->selectionModel();
    lyricsView_->setModel(source.get());
    // The view does not own its models; the old ones go once the new ones are in.
    delete oldSelection;
    dataSource_ = std::move(source);
    lyricsView_->scrollToTop();
}

void SearchPanel::albumPopUpButtonClicked(QComboBox* sender)
{
    const int index = sender ? sender->currentIndex() : -1;
    // An index that names no candidate of the current song (the song changed) changes nothing.
    if (index < 0 || index >= album_.items.size() || album_.song != CurrentSong::instance().song())
        return;
    album_.picked = true;
    Effects::addTransition(albumView_, Effects::instance().fadeTransition());
    setAlbumImage(album_.items.at(index).artwork, album_.items.at(index).artworkBytes);
}

void SearchPanel::lyricsPopUpButtonClicked(QComboBox* sender)
{
    const int index = sender ? sender->currentIndex() : -1;
    if (index < 0 || index >= lyrics_.items.size() || lyrics_.song != CurrentSong::instance().song())
        return;
    lyrics_.picked = true;
    Effects::addTransition(lyricsView_, Effects::instance().fadeTransition());
    setDataSource(lyrics_.items.at(index).lyricsString);
}

QWidget* SearchPanel::makeOverlay()
{
    removeOverlay(overlay_);
    Effects::setFilters(view_, &Effects::instance().blurFilter());
    auto* overlay = new QWidget(view_->parentWidget());
    overlay->setObjectName(u"overlay"_s);
    overlay->setGeometry(view_->geometry());
    overlay->setFocusPolicy(Qt::StrongFocus);
    overlay_ = overlay;
    return overlay;
}

QAbstractButton* SearchPanel::makeCloseButton(QWidget* overlay, int x, int y)
{
    auto* close = new QToolButton(overlay);
    close->setObjectName(u"closeButton"_s);
    close->setIcon(closeButtonImage());
    close->setIconSize(QSize(42, 42));
    close->setAutoRaise(true);
    close->setStyleSheet(u"QToolButton { border: none; background: transparent; }"_s);
    close->setGeometry(fromBottom(x, y, 42, 42));
    connect(close, &QToolButton::clicked, this, [this, close] { closeButtonClicked(close); });
    // Esc closes the overlay as its close button does.
    auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), overlay, nullptr, nullptr, Qt::WidgetWithChildrenShortcut);
    connect(escape, &QShortcut::activated, close, &QToolButton::click);
    return close;
}

void SearchPanel::removeOverlay(QWidget* overlay)
{
    if (!overlay)
        return;
    overlay->hide();
    // The overlay holds the button whose click is being handled.
    overlay->deleteLater();
    if (overlay == overlay_)
        overlay_ = nullptr;
}

void SearchPanel::albumButtonClicked(SegmentedControl* sender)
{
    const int segment = sender ? sender->selectedSegment() : -1;
    if (segment == 0) {
        QWidget* overlay = makeOverlay();
        auto* image = new QLabel(overlay);
        image->setObjectName(u"enlargedArtwork"_s);
        image->setGeometry(fromBottom(56, 47, 320, 320));
        image->setPixmap(roundedPicture(albumImage_ ? QPixmap::fromImage(*albumImage_) : noArtworkImage(320), 320, 10));
        Effects::setShadow(image, Effects::instance().whiteColor(), 4);
        makeCloseButton(overlay, 34, 345);
        overlay->show();
        overlay->raise();
        overlay->setFocus();
    } else if (segment == 1) {
        saveAlbum();
    }
}

void SearchPanel::lyricsButtonClicked(SegmentedControl* sender)
{
    const int segment = sender ? sender->selectedSegment() : -1;
    if (segment == 0) {
        QWidget* overlay = makeOverlay();
        auto* editor = new QPlainTextEdit(overlay);
        editor->setObjectName(u"lyricsEditor"_s);
        editor->setGeometry(fromBottom(60, 99, 320, 258));
        editor->setFrameShape(QFrame::NoFrame);
        editor->setFont(panelFont(11));
        editor->setLineWrapMode(QPlainTextEdit::WidgetWidth);
        editor->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        // The first line sits a little lower than the top edge.
        editor->document()->setDocumentMargin(5);
        editor->setPlainText(dataSource_ ? dataSource_->string().value_or(QString()) : QString());
        Effects::setShadow(editor, Effects::instance().whiteColor(), 4);
        auto* confirm = new QPushButton(confirmText, overlay);
        confirm->setObjectName(u"confirmButton"_s);
        confirm->setGeometry(fromBottom(318, 60, 70, 42));
        connect(confirm, &QPushButton::clicked, this, [this, confirm] { confirmButtonClicked(confirm); });
        makeCloseButton(overlay, 40, 338);
        overlay->show();
        overlay->raise();
        editor->setFocus();
    } else if (segment == 1) {
        saveLyrics();
    }
}

void SearchPanel::confirmButtonClicked(QAbstractButton* sender)
{
    QWidget* overlay = sender ? sender->parentWidget() : nullptr;
    auto* editor = overlay ? overlay->findChild<QPlainTextEdit*>() : nullptr;
    if (!editor)
        return;
    setDataSource(editor->toPlainText());
    // The edited text stays in the list: later candidates no longer replace it.
    lyrics_.picked = true;
    removeOverlay(overlay);
    Effects::setFilters(view_, nullptr);
}

std::optional<QString> SearchPanel::selectedLyrics() const
{
    if (!lyricsView_ || !dataSource_ || !lyricsView_->selectionModel())
        return std::nullopt;
    // The single "no lyrics" row stands for no line: it gives no excerpt.
    const std::optional<QStringList> lines = dataSource_->array();
    if (!lines)
        return std::nullopt;
    QList<int> rows;
    for (const QModelIndex& index : lyricsView_->selectionModel()->selectedRows())
        rows.append(index.row());
    std::sort(rows.begin(), rows.end());
    QStringList excerpt;
    for (int row : rows) {
        if (row >= 0 && row < lines->size())
            excerpt.append(lines->at(row));
    }
    if (excerpt.isEmpty())
        return std::nullopt;
    return excerpt.join(u'\n');
}

std::shared_ptr<SocialAccount> SearchPanel::socialControl() const
{
    return share_ ? share_->socialControl() : nullptr;
}

void SearchPanel::setSocialControl(std::shared_ptr<SocialAccount> control)
{
    if (share_)
        share_->setSocialControl(std::move(control));
}

void SearchPanel::fastShareMenuClicked()
{
    if (share_)
        share_->fastShareMenuClicked();
}

void SearchPanel::closeButtonClicked(QAbstractButton* sender)
{
    // Any overlay's close ends a share in progress.
    setSocialControl(nullptr);
    removeOverlay(sender ? sender->parentWidget() : nullptr);
    Effects::setFilters(view_, nullptr);
    // The window area that a share opened without the panel closes with its overlay.
    if (!loaded_)
        openOrClose(nullptr);
    emit overlayClosed();
}

void SearchPanel::saveAlbum()
{
    // What to write and where are taken here, on the main thread: the picture shown and the song
    // whose candidates the panel shows. The write refuses a song that is no longer the player's
    // track, so a track change never receives another song's picture.
    const std::shared_ptr<Song> song = album_.song;
    // A candidate's cover goes in as the bytes it was fetched as, so the save loses nothing.
    const ArtworkData artwork{albumImage_, albumBytes_};
    saveQueue_.enqueue([self = self_, song, artwork] {
        const bool ok = song && artwork.image && TrackWriter().writeAlbum(artwork, song, true);
        if (ok)
            song->refresh();
        MainThread::post([self, song, ok] {
            if (!self)
                return;
            if (!ok)
                self->showAlert(albumSaveFailedText);
            else if (self->album_.song == song)
                self->presentAlbum(song, false, {});
            emit self->saveEnded(u"album"_s, ok);
        });
    });
}

void SearchPanel::saveLyrics()
{
    const std::shared_ptr<Song> song = lyrics_.song;
    const std::optional<QString> text = dataSource_ ? dataSource_->string() : std::nullopt;
    saveQueue_.enqueue([self = self_, song, text] {
        const bool ok = song && TrackWriter().writeLyrics(text, song);
        if (ok)
            song->refresh();
        MainThread::post([self, song, ok] {
            if (!self)
                return;
            if (!ok)
                self->showAlert(lyricsSaveFailedText);
            else if (self->lyrics_.song == song)
                self->presentLyrics(song, false, {});
            emit self->saveEnded(u"lyrics"_s, ok);
        });
    });
}

void SearchPanel::showAlert(const QString& message)
{
    auto* alert = new QMessageBox(QMessageBox::Warning, QString(), message, QMessageBox::NoButton,
                                  nowPlayingView_ ? nowPlayingView_->window() : nullptr);
    alert->setInformativeText(retryText);
    alert->addButton(confirmText, QMessageBox::AcceptRole);
    alert->setAttribute(Qt::WA_DeleteOnClose);
    // open() returns at once: the window's events, and with them the lines, go on meanwhile.
    alert->open();
    emit alertShown(alert);
}

void SearchPanel::openOrClose(QAbstractButton* sender)
{
    if (sender)
        sender->setEnabled(false);
    searchLyricsQueue_.cancelPending();
    searchAlbumQueue_.cancelPending();
    FloatingWindow* window = nowPlayingView_ ? nowPlayingView_->window() : nullptr;
    // A click during the window's animation acts on the size it is going to.
    if (window)
        window->finishGeometryAnimation();
    const QRect frame = window ? window->geometry() : QRect();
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
            window->expandTo(QRect(frame.x(), frame.y() - edgeMove, frame.width(), openHeight));
        layoutView();
        view_->show();
        // Beneath the now-playing view, whose search button stays in reach.
        view_->lower();
        if (sender) {
            setLoaded(true);
            search();
            sender->setEnabled(true);
        } else if (nowPlayingView_) {
            nowPlayingView_->showSubButton(false);
        }
    }
}
