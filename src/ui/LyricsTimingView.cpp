/*
 * Lets the user give each lyrics line a time while the song plays. Keys and buttons end in the
 * same methods, which change timing_, redraw only the rows concerned and, except for a stamp, move
 * the player, then emit linesChanged. timing_ holds the times and the current line; the list
 * merely mirrors it, row for index. The constructor leaves the player alone, so start must be
 * called to play from the beginning and take the keyboard focus. Without a player, stamping does
 * nothing, while the seeks are skipped.
 */
#include "ui/LyricsTimingView.h"

#include <QGridLayout>
#include <QKeyEvent>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>
#include <functional>

#include "core/Player.h"
#include "platform/Settings.h"
#include "ui/PanelWidgets.h"

using namespace Qt::StringLiterals;

QString LyricsTimingView::stampText()
{
    return tr("찍기 (Space)");
}
QString LyricsTimingView::takeBackText()
{
    return tr("되돌리기 (⌫)");
}
QString LyricsTimingView::earlierText()
{
    return tr("0.1초 당기기 (←)");
}
QString LyricsTimingView::laterText()
{
    return tr("0.1초 늦추기 (→)");
}
QString LyricsTimingView::playText()
{
    return tr("재생 (P)");
}
QString LyricsTimingView::pauseText()
{
    return tr("일시정지 (P)");
}
QString LyricsTimingView::rewindText()
{
    return tr("5초 되감기 (R)");
}
QString LyricsTimingView::saveText()
{
    return tr("저장...");
}
QString LyricsTimingView::publishText()
{
    return tr("LRCLIB에 올리기...");
}
QString LyricsTimingView::untimedMark()
{
    return u"[--:--.--]"_s;
}

namespace {

// Rounds to whole hundredths before splitting, so that a carry reaches the minutes: 59.999 becomes
// 6000 hundredths and reads [01:00.00], never 60 seconds. Negative times read as zero.
QString timeText(double seconds)
{
    const long hundredths = std::lround(std::max(0.0, seconds) * 100.0);
    return u"[%1:%2.%3]"_s.arg(hundredths / 6000, 2, 10, QChar(u'0'))
        .arg((hundredths / 100) % 60, 2, 10, QChar(u'0'))
        .arg(hundredths % 100, 2, 10, QChar(u'0'));
}

// The #stampButton rule matches the object name given in the constructor; the two must change
// together.
const char* const timingStyle = R"(
QListWidget { background: rgb(34, 34, 34); color: white; border: none; border-radius: 4px; }
QListWidget::item { padding: 1px 4px; }
QListWidget::item:selected { background: rgba(255, 255, 255, 70); color: white; }
QPushButton { color: white; background: rgba(255, 255, 255, 36); border: none; border-radius: 3px; padding: 3px 6px; }
QPushButton:hover { background: rgba(255, 255, 255, 60); }
QPushButton:pressed { background: rgba(255, 255, 255, 90); }
QPushButton:disabled { color: rgba(255, 255, 255, 120); background: rgba(255, 255, 255, 18); }
QPushButton#stampButton { background: rgba(90, 200, 120, 120); font-weight: bold; }
QLabel { color: rgba(255, 255, 255, 200); }
)";

} // namespace

double LyricsTimingView::storedAllowance()
{
    bool ok = false;
    const double stored = Settings::value(u"timingAllowance"_s).toDouble(&ok);
    // NaN has to be caught here, because std::clamp would let it through.
    if (!ok || !std::isfinite(stored))
        return LyricsTiming::defaultAllowanceSeconds;
    return std::clamp(stored, 0.0, LyricsTiming::maxAllowanceSeconds);
}

// The allowance is read once, here; a setting changed later does not reach a view already open.
LyricsTimingView::LyricsTimingView(const QString& text, std::shared_ptr<Player> player, QWidget* parent)
    : QWidget(parent)
    , player_(std::move(player))
    , timing_(text, storedAllowance())
{
    setObjectName(u"lyricsTiming"_s);
    setStyleSheet(QLatin1String(timingStyle));
    // The view takes every key; its children never take the focus from it.
    setFocusPolicy(Qt::StrongFocus);

    list_ = new QListWidget(this);
    list_->setObjectName(u"timingLines"_s);
    list_->setFont(PanelWidgets::panelFont(12));
    list_->setFocusPolicy(Qt::NoFocus);
    list_->setSelectionMode(QAbstractItemView::SingleSelection);
    list_->setWordWrap(true);
    list_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);

    // Makes one button wired to an action. NoFocus matters: a clicked button that took the focus
    // would receive the next Space itself, and the keys would no longer stamp lines.
    auto button = [this](const QString& name, const QString& title, std::function<void()> action) {
        auto* made = new QPushButton(title, this);
        made->setObjectName(name);
        made->setFont(PanelWidgets::panelFont(11));
        made->setFocusPolicy(Qt::NoFocus);
        connect(made, &QPushButton::clicked, this, [action = std::move(action)] { action(); });
        return made;
    };
    // The label is provisional; showPlaying sets it from the player's real state.
    play_ = button(u"playButton"_s, pauseText(), [this] { playOrPause(); });
    rewind_ = button(u"rewindButton"_s, rewindText(), [this] { rewind(); });
    stamp_ = button(u"stampButton"_s, stampText(), [this] { stampCurrent(); });
    takeBack_ = button(u"takeBackButton"_s, takeBackText(), [this] { takeBack(); });
    earlier_ = button(u"earlierButton"_s, earlierText(), [this] { nudge(-LyricsTiming::nudgeStepSeconds); });
    later_ = button(u"laterButton"_s, laterText(), [this] { nudge(LyricsTiming::nudgeStepSeconds); });
    save_ = button(u"saveTimedButton"_s, saveText(), [this] { emit saveRequested(); });
    publish_ = button(u"publishButton"_s, publishText(), [this] { emit publishRequested(); });

    hint_ = new QLabel(this);
    hint_->setFont(PanelWidgets::panelFont(10));
    hint_->setWordWrap(true);
    hint_->setText(tr("줄이 시작할 때 Space를 누르십시오. 찍은 시간에서 %1초(반응 시간)를 뺍니다.")
                       .arg(timing_.allowanceSeconds(), 0, 'f', 2));

    auto* controls = new QGridLayout;
    controls->setSpacing(4);
    controls->addWidget(play_, 0, 0);
    controls->addWidget(rewind_, 0, 1);
    controls->addWidget(stamp_, 0, 2);
    controls->addWidget(earlier_, 1, 0);
    controls->addWidget(later_, 1, 1);
    controls->addWidget(takeBack_, 1, 2);
    controls->addWidget(save_, 2, 0);
    controls->addWidget(publish_, 2, 1, 1, 2);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(4);
    layout->addWidget(list_, 1);
    layout->addWidget(hint_);
    layout->addLayout(controls);
    showLines();
}

LyricsTimingView::~LyricsTimingView() = default;

void LyricsTimingView::start()
{
    seekTo(0);
    if (player_)
        player_->play();
    showPlaying();
    // Needed for the keys: keyPressEvent gets nothing while another widget has the focus.
    setFocus();
}

void LyricsTimingView::stampCurrent()
{
    if (!player_ || timing_.finished())
        return;
    // The position is read afresh: a view of the player a moment old would stamp late.
    const int index = timing_.stamp(player_->playerPosition());
    // Two rows change with a stamp: the stamped one gains its time and loses the highlight, the
    // new current one gains the highlight. After the last line current() is negative and only the
    // first needs drawing.
    showRow(index);
    if (timing_.current() >= 0)
        showRow(timing_.current());
    if (timing_.current() >= 0)
        list_->scrollToItem(list_->item(timing_.current()), QAbstractItemView::PositionAtCenter);
    stamp_->setEnabled(!timing_.finished());
    emit linesChanged();
}

void LyricsTimingView::takeBack()
{
    // Both indices are read before the take-back, which moves them; afterwards the row that was
    // highlighted could no longer be found.
    const int index = timing_.lastStamped();
    const int before = timing_.current();
    const std::optional<double> time = timing_.takeBack();
    if (!time)
        return;
    if (before >= 0)
        showRow(before);
    showRow(index);
    list_->scrollToItem(list_->item(index), QAbstractItemView::PositionAtCenter);
    // The line taken back is open again, so stamping is possible even if all lines had been done.
    stamp_->setEnabled(true);
    // Back to a little before the line, whose start the next stamp gives again.
    seekTo(*time - replayLeadSeconds);
    emit linesChanged();
}

void LyricsTimingView::nudge(double deltaSeconds)
{
    const QList<QListWidgetItem*> selected = list_->selectedItems();
    // A selected row without a time cannot be moved, so the last stamped line stands in for it, as
    // it does when nothing is selected.
    int index = selected.isEmpty() ? -1 : list_->row(selected.first());
    if (index < 0 || !timing_.lines().at(index).seconds)
        index = timing_.lastStamped();
    // No time back means nothing was moved: the list and the play position stay as they are, and
    // no change is announced.
    const std::optional<double> time = timing_.nudge(index, deltaSeconds);
    if (!time)
        return;
    showRow(index);
    // A line moved to 12.3 s replays from 10.3 s; one at 1.2 s replays from 0, since seekTo stops
    // at zero.
    seekTo(*time - replayLeadSeconds);
    emit linesChanged();
}

void LyricsTimingView::rewind()
{
    if (player_)
        seekTo(player_->playerPosition() - rewindSeconds);
}

void LyricsTimingView::playOrPause()
{
    if (!player_)
        return;
    // Paused and stopped are treated alike: both lead to play.
    if (player_->playerState() == PlaybackState::Playing)
        player_->pause();
    else
        player_->play();
    showPlaying();
}

void LyricsTimingView::showPlaying()
{
    const bool playing = player_ && player_->playerState() == PlaybackState::Playing;
    play_->setText(playing ? pauseText() : playText());
}

void LyricsTimingView::seekTo(double seconds)
{
    if (player_)
        player_->setPosition(std::max(0.0, seconds));
}

void LyricsTimingView::keyPressEvent(QKeyEvent* event)
{
    // Shortcuts with these modifiers are left to the parent widgets. Shift is not among them, so
    // Shift with Space still stamps.
    if (event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) {
        QWidget::keyPressEvent(event);
        return;
    }
    switch (event->key()) {
    case Qt::Key_Space:
        // A held Space would otherwise stamp line after line at nearly the same position. The
        // repeats are still accepted below, so they do not travel on to the parent. The arrows do
        // repeat: holding one moves the line step by step.
        if (!event->isAutoRepeat())
            stampCurrent();
        break;
    case Qt::Key_Backspace:
        takeBack();
        break;
    case Qt::Key_Left:
        nudge(-LyricsTiming::nudgeStepSeconds);
        break;
    case Qt::Key_Right:
        nudge(LyricsTiming::nudgeStepSeconds);
        break;
    case Qt::Key_P:
        playOrPause();
        break;
    case Qt::Key_R:
        rewind();
        break;
    default:
        // Esc and the rest go to the overlay (Esc closes it).
        QWidget::keyPressEvent(event);
        return;
    }
    event->accept();
}

void LyricsTimingView::showLines()
{
    list_->clear();
    // Blank lines get an item too. That keeps list rows equal to indices in timing_.lines(), on
    // which showRow, nudge and the scrolling rely.
    for (int i = 0; i < timing_.lines().size(); ++i) {
        list_->addItem(QString());
        showRow(i);
    }
    stamp_->setEnabled(!timing_.finished());
}

void LyricsTimingView::showRow(int index)
{
    // Callers may pass a negative index for "no line"; it is ignored, as is one past the end.
    QListWidgetItem* item = index >= 0 ? list_->item(index) : nullptr;
    if (!item)
        return;
    const LyricLine& line = timing_.lines().at(index);
    if (line.text.isEmpty()) {
        item->setText(QString());
        // Without flags a blank line cannot be selected, so the user cannot pick it for a nudge.
        item->setFlags(Qt::NoItemFlags);
        return;
    }
    item->setText((line.seconds ? timeText(*line.seconds) : untimedMark()) + u"  "_s + line.text);
    const bool current = index == timing_.current();
    QFont font = list_->font();
    font.setBold(current);
    item->setFont(font);
    // The empty brush clears the highlight left from when this row was current. Text is full white
    // for timed and current lines, dimmed for those still to come.
    item->setBackground(current ? QBrush(QColor(90, 200, 120, 110)) : QBrush());
    item->setForeground(line.seconds || current ? QBrush(Qt::white) : QBrush(QColor(255, 255, 255, 150)));
}
