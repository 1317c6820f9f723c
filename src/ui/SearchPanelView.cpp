/*
 * Creates the widgets of the search panel and places them, leaving what they show to the caller.
 * The constructor builds everything hidden; layOut then sets the geometry for a given window
 * width, and setLyricsFramed alone switches the lyrics list between its two heights. The preview,
 * button and popUp accessors map a side to its widgets, so callers can treat artwork and lyrics
 * alike. Positions count from the bottom of the open panel, with a fixed left column and a lyrics
 * column that takes the remaining width.
 */
#include "ui/SearchPanelView.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QLabel>
#include <QListView>
#include <QToolButton>
#include <algorithm>

#include "ui/Effects.h"
#include "ui/PanelWidgets.h"
#include "ui/SearchPanel.h"
#include "ui/SegmentedControl.h"
#include "ui/Spinner.h"

using namespace Qt::StringLiterals;
using PanelWidgets::panelFont;

namespace {

// The panel is laid out bottom-up, as the window grows downwards from the now-playing view.
QRect fromBottom(int x, int y, int width, int height)
{
    return PanelWidgets::fromBottom(x, y, width, height, SearchPanel::openHeight);
}

// The left column runs from 14 to 146 (leftX + albumExtent), which leaves 10 pixels before the
// lyrics column at 156.
constexpr int lyricsX = 156;
constexpr int rightMargin = 14;
constexpr int albumExtent = 132;
constexpr int leftX = 14;

// Set on the panel, the sheet reaches its child widgets by type, so a new combo box or tool button
// is styled too. The last rule matches by object name and needs the name given to the label in the
// constructor.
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

// The texts keep the panel's translation context.
QString SearchPanelView::searchingText()
{
    return QCoreApplication::translate("SearchPanel", "검색 중...");
}
QString SearchPanelView::saveAsLrcText()
{
    return QCoreApplication::translate("SearchPanel", "LRC로 저장");
}

SearchPanelView::SearchPanelView(QWidget* window)
    : QWidget(window)
{
    setObjectName(u"searchPanel"_s);
    setStyleSheet(QLatin1String(panelStyle));
    // An explicit hide() keeps a child hidden when its window is shown; without it the panel could
    // appear along with the window.
    hide();

    albumView_ = new QLabel(this);
    albumView_->setAlignment(Qt::AlignCenter);
    Effects::setShadow(albumView_, Effects::instance().whiteColor());

    // The controls' texts keep the panel's translation context.
    albumPopUpButton_ = new QComboBox(this);
    albumPopUpButton_->setFont(panelFont(10));
    albumButton_ = new SegmentedControl(
        {QCoreApplication::translate("SearchPanel", "확대"), QCoreApplication::translate("SearchPanel", "저장")}, this);
    albumButton_->setFont(panelFont(11));

    lyricsView_ = new QListView(this);
    lyricsView_->setFont(panelFont(12));
    lyricsView_->setSelectionMode(QAbstractItemView::ExtendedSelection);
    lyricsView_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    lyricsView_->setWordWrap(true);
    // Wrapped lines differ in height, so the list must measure each row rather than reuse the size
    // of the first.
    lyricsView_->setUniformItemSizes(false);
    lyricsView_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    Effects::setShadow(lyricsView_, Effects::instance().whiteColor());

    lyricsPopUpButton_ = new QComboBox(this);
    lyricsPopUpButton_->setFont(panelFont(10));
    lyricsButton_ = new SegmentedControl(
        {QCoreApplication::translate("SearchPanel", "편집"), QCoreApplication::translate("SearchPanel", "저장")}, this);
    lyricsButton_->setFont(panelFont(11));
    auto* saveAsLrc = new QToolButton(this);
    saveAsLrc->setObjectName(u"saveAsLrcButton"_s);
    saveAsLrc->setText(saveAsLrcText());
    saveAsLrc->setFont(panelFont(10));
    // Hidden explicitly, so isVisibleTo() in layOut reports false and the pop-up gets the full
    // room until the button is shown.
    saveAsLrc->hide();
    saveAsLrcButton_ = saveAsLrc;

    progressIndicator_ = new Spinner(this);
    progressIndicator_->hide();
    progressText_ = new QLabel(searchingText(), this);
    progressText_->setObjectName(u"progressText"_s);
    progressText_->setFont(panelFont(11));
    progressText_->hide();

    shareArea_ = new QWidget(this);
    shareArea_->setObjectName(u"shareArea"_s);
}

SearchPanelView::~SearchPanelView() = default;

QWidget* SearchPanelView::progressIndicator() const
{
    return progressIndicator_;
}

QWidget* SearchPanelView::preview(CandidateSearch::Kind side) const
{
    // The cast gives the conditional a common type; QLabel* and QListView* do not convert to each
    // other.
    return side == CandidateSearch::Kind::Artwork ? static_cast<QWidget*>(albumView_) : lyricsView_;
}

SegmentedControl* SearchPanelView::button(CandidateSearch::Kind side) const
{
    return side == CandidateSearch::Kind::Artwork ? albumButton_ : lyricsButton_;
}

QComboBox* SearchPanelView::popUp(CandidateSearch::Kind side) const
{
    return side == CandidateSearch::Kind::Artwork ? albumPopUpButton_ : lyricsPopUpButton_;
}

void SearchPanelView::showControls(CandidateSearch::Kind side, bool shown)
{
    // The braced list needs elements of one type, hence the casts to QWidget*. Disabling along
    // with hiding also covers code that checks only whether a control is enabled.
    for (QWidget* control : {static_cast<QWidget*>(button(side)), static_cast<QWidget*>(popUp(side))}) {
        control->setVisible(shown);
        control->setEnabled(shown);
    }
}

void SearchPanelView::layOut(int width, bool lyricsFramed)
{
    // Must come first: setLyricsFramed reads the panel's own width, and the lyrics controls below
    // are placed from the list width it sets.
    setGeometry(0, 0, width, SearchPanel::openHeight);
    albumView_->setGeometry(fromBottom(leftX, 260, albumExtent, albumExtent));
    albumPopUpButton_->setGeometry(fromBottom(leftX, 236, albumExtent, 20));
    albumButton_->setGeometry(fromBottom(leftX, 212, albumExtent, 20));
    progressIndicator_->setGeometry(fromBottom(leftX, 184, 16, 16));
    progressText_->setGeometry(fromBottom(leftX + 22, 184, albumExtent - 22, 16));
    shareArea_->setGeometry(fromBottom(leftX, 20, albumExtent, 24));
    setLyricsFramed(lyricsFramed);
    // For a panel 600 wide the list is 600 - 156 - 14 = 430, and the segmented control spans 516
    // to 586, ending level with the list.
    const int lyricsWidth = lyricsView_->width();
    lyricsButton_->setGeometry(fromBottom(lyricsX + lyricsWidth - 70, 20, 70, 17));
    // "save as LRC" takes its room from the pop-up while it shows.
    const int lrcWidth = saveAsLrcButton_->isVisibleTo(this) ? 66 : 0;
    // isVisibleTo(this) ignores whether the panel itself is shown, so the layout is right while it
    // is still hidden. The state is read only here, so layOut has to run again after this button
    // is shown or hidden.
    saveAsLrcButton_->setGeometry(fromBottom(lyricsX + lyricsWidth - 74 - lrcWidth, 20, lrcWidth - 4, 17));
    // With a list 430 wide the pop-up gets 356, or 290 while the LRC button takes its 66.
    lyricsPopUpButton_->setGeometry(fromBottom(lyricsX, 20, lyricsWidth - 74 - lrcWidth, 17));
}

void SearchPanelView::setLyricsFramed(bool framed)
{
    // Never narrower than 60: a panel 200 wide would leave only 30.
    const int width = std::max(60, this->width() - lyricsX - rightMargin);
    // Both shapes end at the same top edge (39 + 353 = 20 + 372 = 392), level with the album
    // picture. The framed one starts at 39 to clear the control row, which reaches from 20 to 37.
    lyricsView_->setGeometry(framed ? fromBottom(lyricsX, 39, width, 353) : fromBottom(lyricsX, 20, width, 372));
}

void SearchPanelView::setSpinning(bool on)
{
    // The animation is switched along with the visibility, so it does not keep running while
    // hidden.
    progressIndicator_->setSpinning(on);
    progressIndicator_->setVisible(on);
    progressText_->setVisible(on);
}

void SearchPanelView::showAlbumPicture(const std::optional<QImage>& image)
{
    // Falls back to the layout's extent when the label has no width, as scaling to 0 would give an
    // empty picture. The aspect ratio is kept, so a 1000 by 500 cover becomes 132 by 66 and the
    // label centres it.
    const int side = albumView_->width() > 0 ? albumView_->width() : albumExtent;
    albumView_->setPixmap(
        image ? QPixmap::fromImage(image->scaled(side, side, Qt::KeepAspectRatio, Qt::SmoothTransformation))
              : PanelWidgets::noArtworkImage(side));
}
