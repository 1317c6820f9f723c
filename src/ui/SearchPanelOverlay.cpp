/*
 * Builds the enlarged artwork, the lyrics editor and the timing mode as children of a single
 * overlay widget, and takes them down again. Each of the three gets its widget from open(), which
 * first closes the overlay in place and then blurs the panel, so two never show together. The
 * editor leads on to the timing mode through its timing button. New text leaves through
 * linesEdited, while timed lines to be saved or published go straight to the saver. A close button
 * only emits closeClicked; the overlay stays until the receiver calls close().
 */
#include "ui/SearchPanelOverlay.h"

#include <QLabel>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QToolButton>
#include <algorithm>

#include "core/CurrentSong.h"
#include "core/Song.h"
#include "core/TimedLyrics.h"
#include "ui/Effects.h"
#include "ui/FloatingWindow.h"
#include "ui/LyricsTimingView.h"
#include "ui/NowPlayingView.h"
#include "ui/PanelWidgets.h"
#include "ui/SearchPanel.h"
#include "ui/TimedLyricsSaver.h"

using namespace Qt::StringLiterals;

namespace {

// Laid out bottom-up, as the panel is.
QRect fromBottom(int x, int y, int width, int height)
{
    return PanelWidgets::fromBottom(x, y, width, height, SearchPanel::openHeight);
}

} // namespace

// The texts keep the panel's translation context.
QString SearchPanelOverlay::timingText()
{
    return QCoreApplication::translate("SearchPanel", "싱크 맞추기");
}
QString SearchPanelOverlay::editorRefusedText()
{
    return QCoreApplication::translate("SearchPanel", "이 가사는 편집기에서 열 수 없습니다.");
}

// The saver is held by reference and the now-playing view by plain pointer, so both must outlive
// this object. SearchPanel declares its saver before overlay_, which destroys the overlay first.
SearchPanelOverlay::SearchPanelOverlay(QWidget* panelView, NowPlayingView* nowPlayingView,
                                       TimedLyricsSaver& timedLyricsSaver, QObject* parent)
    : QObject(parent)
    , panelView_(panelView)
    , nowPlayingView_(nowPlayingView)
    , timedLyricsSaver_(timedLyricsSaver)
{
}

SearchPanelOverlay::~SearchPanelOverlay()
{
    // The QPointer reads null once its widget has been destroyed, so an overlay that is already
    // gone is not deleted twice.
    delete overlay_.data();
}

QWidget* SearchPanelOverlay::open()
{
    close();
    Effects::setFilters(panelView_, &Effects::instance().blurFilter());
    overlay_ = PanelWidgets::makeOverlay(panelView_, u"overlay"_s);
    return overlay_;
}

void SearchPanelOverlay::close()
{
    if (QWidget* overlay = overlay_) {
        // Deletion waits for the event loop, so the widget is hidden now to vanish at once.
        overlay->hide();
        // The overlay holds the button whose click is being handled.
        overlay->deleteLater();
        // Cleared by hand because the QPointer would keep pointing at the hidden widget until the
        // deferred deletion, and widget() would still report an overlay.
        overlay_ = nullptr;
    }
    Effects::setFilters(panelView_, nullptr);
}

void SearchPanelOverlay::fitToPanel()
{
    // Only the overlay's own rectangle follows the panel; the widgets inside keep the geometry
    // they got when they were built.
    if (overlay_ && panelView_)
        overlay_->setGeometry(panelView_->geometry());
}

QAbstractButton* SearchPanelOverlay::addCloseButton(QWidget* overlay, int x, int y)
{
    QToolButton* close = PanelWidgets::makeCloseButton(overlay, x, y);
    connect(close, &QToolButton::clicked, this, &SearchPanelOverlay::closeClicked);
    return close;
}

void SearchPanelOverlay::showArtwork(const std::optional<QImage>& picture)
{
    QWidget* overlay = open();
    auto* image = new QLabel(overlay);
    image->setObjectName(u"enlargedArtwork"_s);
    image->setGeometry(fromBottom(56, 47, 320, 320));
    image->setPixmap(PanelWidgets::roundedPicture(
        picture ? QPixmap::fromImage(*picture) : PanelWidgets::noArtworkImage(320), 320, 10));
    Effects::setShadow(image, Effects::instance().whiteColor(), 4);
    addCloseButton(overlay, 34, 345);
    // Children made before show() appear together with the overlay; one added to a visible parent
    // would need its own show().
    overlay->show();
    overlay->raise();
    overlay->setFocus();
}

void SearchPanelOverlay::showEditor(const QString& text)
{
    // The texts keep the panel's translation context.
    // Laying out one huge line holds the window up for many seconds; cutting it would shorten
    // the lyrics when saved. Such text is not opened, and the user is told why.
    qsizetype longest = 0;
    // Finds the longest line in UTF-16 units without splitting the text. "ab\ncde" gives 2, then
    // 3, and start becomes 7, past the size of 6, which ends the loop. The <= lets an empty text
    // or a trailing line feed count as a line of length 0.
    for (qsizetype start = 0; start <= text.size();) {
        qsizetype end = text.indexOf(u'\n', start);
        if (end < 0)
            end = text.size();
        longest = std::max(longest, end - start);
        start = end + 1;
    }
    // A line of exactly 5000 units still opens. Refusing happens before open(), so whatever
    // overlay is up stays as it is. When both limits are exceeded, the alert gives the line
    // length.
    if (longest > editorLineLimit || TimedLyrics::utf8Size(text) > TimedLyrics::maxBytes) {
        QMessageBox* alert = PanelWidgets::showAlert(
            nowPlayingView_ ? nowPlayingView_->window() : nullptr, QMessageBox::Warning, QString(), editorRefusedText(),
            longest > editorLineLimit
                ? QCoreApplication::translate("SearchPanel",
                                              "한 줄이 %1자로, 편집기가 여는 한 줄의 최대 길이(%2자)보다 깁니다.")
                      .arg(longest)
                      .arg(editorLineLimit)
                : QCoreApplication::translate("SearchPanel", "가사가 1 MiB보다 큽니다."),
            {SearchPanel::confirmText()});
        emit alertShown(alert);
        return;
    }
    QWidget* overlay = open();
    auto* editor = new QPlainTextEdit(overlay);
    editor->setObjectName(u"lyricsEditor"_s);
    editor->setGeometry(fromBottom(60, 99, 320, 258));
    editor->setFrameShape(QFrame::NoFrame);
    editor->setFont(PanelWidgets::panelFont(11));
    editor->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    editor->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The first line sits a little lower than the top edge.
    editor->document()->setDocumentMargin(5);
    editor->setPlainText(text);
    Effects::setShadow(editor, Effects::instance().whiteColor(), 4);
    auto* confirm = new QPushButton(SearchPanel::confirmText(), overlay);
    confirm->setObjectName(u"confirmButton"_s);
    confirm->setGeometry(fromBottom(318, 60, 70, 42));
    // The plain editor pointer is good for as long as the button can be clicked, since both are
    // children of the same overlay.
    connect(confirm, &QPushButton::clicked, this, [this, editor] {
        // The edited text stays in the list: later candidates no longer replace it.
        emit linesEdited(editor->toPlainText());
        close();
    });
    auto* timing = new QPushButton(timingText(), overlay);
    timing->setObjectName(u"timingButton"_s);
    timing->setGeometry(fromBottom(60, 60, 110, 42));
    connect(timing, &QPushButton::clicked, this, [this, editor] { startTiming(editor); });
    addCloseButton(overlay, 40, 338);
    overlay->show();
    overlay->raise();
    editor->setFocus();
}

void SearchPanelOverlay::startTiming(QPlainTextEdit* editor)
{
    // The song is fixed here and the slots below share its ownership, so lines timed for it are
    // saved to it even if another song becomes current meanwhile. Without a song the editor stays
    // open.
    const std::shared_ptr<Song> song = CurrentSong::instance().song();
    if (!song)
        return;
    // Read before open(), which closes the editor's overlay.
    const QString text = editor->toPlainText();
    QWidget* overlay = open();
    auto* view = new LyricsTimingView(text, Player::shared(), overlay);
    // Below the now-playing view, whose lines show the timing as it goes.
    view->setGeometry(fromBottom(20, 14, std::max(200, panelView_->width() - 40), 380));
    timingView_ = view;
    QAbstractButton* close = addCloseButton(overlay, 4, 378);
    // Without a record an empty one is passed, so the now-playing view is updated on every change
    // instead of keeping lines that no longer hold.
    connect(view, &LyricsTimingView::linesChanged, this, [this, view, song] {
        if (nowPlayingView_)
            nowPlayingView_->follower().showOwnLines(song->trackId(),
                                                     view->timing().record().value_or(TimedLyrics::record({}, {})));
    });
    connect(view, &LyricsTimingView::saveRequested, this,
            [this, view, song] { timedLyricsSaver_.save(song, view->timing().timedLines()); });
    connect(view, &LyricsTimingView::publishRequested, this,
            [this, view, song] { timedLyricsSaver_.publish(song, view->timing().timedLines()); });
    // Closed with stamps, the list shows the lines as timed (a save from the panel keeps them).
    connect(close, &QAbstractButton::clicked, this, [this, view, song] {
        // Qt calls slots in the order they were connected, so closeClicked, connected in
        // addCloseButton, has been emitted by now. If its receiver closed the overlay, the
        // deferred deletion still keeps the view alive for this read.
        const QList<LyricLine> timed = view->timing().timedLines();
        if (!timed.isEmpty())
            emit linesEdited(TimedLyricsSaver::lrcText(song, timed, 0));
    });
    overlay->show();
    overlay->raise();
    view->show();
    // Started last, when all connections are in place, so signals sent from within start() are
    // received.
    view->start();
}
