/*
 * Shows the playing track's synced lyrics in a small window of three labels. realtimeSync starts
 * one worker loop, whose passes look at the player, load a new track's lyrics and hand them to
 * follow, which stays with the track until it changes or a stop is asked for. The worker does not
 * touch the widgets itself: each display change is posted to the main thread with a guarded
 * pointer to this object. control_ carries the stop and alive flags between the threads, and its
 * condition wakes both a sleeping worker and whoever waits for the loop's end.
 */
#include "ui/MainViewController.h"

#include <QFontDatabase>
#include <QGraphicsOpacityEffect>
#include <QGridLayout>
#include <QIcon>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>
#include <iterator>

#include "core/YVSong.h"
#include "core/YVSongManager.h"
#include "core/Player.h"
#include "platform/MainThread.h"
#include "providers/YVProviderLists.h"
#include "ui/ShadowedLabel.h"
#include "ui/SubViewController.h"
#include "ui/Trace.h"
#include "ui/YVPanel.h"

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

const QString MainViewController::playerAbsentText = u"음악 플레이어를 실행하여 주십시오"_s;
const QString MainViewController::playerStoppedText = u"음악 플레이어에서 음악을 재생하여 주십시오"_s;
const QString MainViewController::loadingText = u"불러오는 중..."_s;
const QString MainViewController::notFoundText = u"싱크 가사를 찾을 수 없습니다."_s;

namespace {

// How long an idle pass sleeps before it looks at the player again, and so how late a new track
// may be noticed. A stop cuts all these sleeps short, as they wait on control_->wake.
constexpr auto promptPause = 3s;
constexpr auto titleCardPause = 1500ms;
constexpr auto followPass = 40ms;
// Never wake again sooner than this after a read: a player whose position moves in steps would
// otherwise be asked in a tight loop just before a line.
constexpr auto shortestSleep = 1ms;

// The status image: a plain white note, drawn so that the program needs no picture files.
QPixmap noteImage()
{
    QPixmap pixmap(28, 28);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(Qt::white);
    // Each stem stands flush with the right edge of its head: 5 + 8 - 2 = 11 and 15 + 8 - 2 = 21.
    painter.drawEllipse(QRectF(5, 18, 8, 6));
    painter.drawEllipse(QRectF(15, 16, 8, 6));
    painter.drawRect(QRectF(11, 5, 2, 16));
    painter.drawRect(QRectF(21, 3, 2, 16));
    QPainterPath beam;
    beam.moveTo(11, 5);
    beam.lineTo(23, 3);
    beam.lineTo(23, 7);
    beam.lineTo(11, 9);
    beam.closeSubpath();
    painter.drawPath(beam);
    return pixmap;
}

// The search button's picture: a white triangle pointing down, towards where the panel opens.
QPixmap arrowImage()
{
    QPixmap pixmap(12, 12);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(Qt::white);
    painter.drawPolygon(QPolygonF({ QPointF(1, 3), QPointF(11, 3), QPointF(6, 9) }));
    return pixmap;
}

// The start times in ascending order, to be searched by nextStart. A start that is not a number
// is left out: it is never after any position.
QList<float> ascendingStarts(const QList<float>& sync)
{
    QList<float> starts;
    starts.reserve(sync.size());
    // NaN must be gone before the sort as well: it compares false with everything, which breaks
    // the ordering std::sort requires.
    std::copy_if(sync.begin(), sync.end(), std::back_inserter(starts), [](float start) { return !std::isnan(start); });
    std::sort(starts.begin(), starts.end());
    return starts;
}

// The smallest start time after t, which is when the display can next change. The times of a
// service's list need not ascend (lines without a time read as zero), hence the sorted copy.
std::optional<float> nextStart(const QList<float>& ascending, float t)
{
    // Strictly after t: with starts 0, 0, 12.5 and 15, a position of 12.5 gives 15, so a line
    // already reached is not waited for again. Past the last start there is none.
    const auto next = std::upper_bound(ascending.begin(), ascending.end(), t);
    if (next == ascending.end())
        return std::nullopt;
    return *next;
}

} // namespace

MainViewController::MainViewController(QObject* parent)
    : QObject(parent)
    , self_(this)
{
    buildView();
}

MainViewController::~MainViewController()
{
    // The order matters. Without the stop the unlimited wait would last as long as the loop does;
    // without the wait the worker could still use this object while it is being destroyed.
    stop();
    waitUntilStopped(-1);
    delete window_.data();
}

void MainViewController::buildView()
{
    window_ = new YVPanel;
    auto* windowLayout = new QVBoxLayout(window_);
    windowLayout->setContentsMargins(0, 0, 0, 0);
    windowLayout->setSpacing(0);

    view_ = new QWidget(window_);
    view_->setFixedHeight(YVPanel::defaultHeight);
    windowLayout->addWidget(view_);
    windowLayout->addStretch(1);

    auto* grid = new QGridLayout(view_);
    grid->setContentsMargins(10, 14, 10, 14);
    grid->setSpacing(0);
    constexpr int sideColumn = 30;
    grid->setColumnMinimumWidth(0, sideColumn);
    grid->setColumnMinimumWidth(2, sideColumn);
    grid->setColumnStretch(1, 1);

    imageView_ = new QLabel(view_);
    imageView_->setPixmap(noteImage());
    imageView_->setFixedSize(sideColumn, sideColumn);
    imageView_->setAlignment(Qt::AlignCenter);
    imageView_->setGraphicsEffect(new QGraphicsOpacityEffect(imageView_));
    grid->addWidget(imageView_, 0, 0, Qt::AlignLeft | Qt::AlignTop);

    auto* button = new QToolButton(view_);
    button->setIcon(QIcon(arrowImage()));
    button->setAutoRaise(true);
    button->setFixedSize(sideColumn - 6, sideColumn - 6);
    button->setFocusPolicy(Qt::NoFocus);
    button->setToolTip(u"가사 검색"_s);
    auto* buttonOpacity = new QGraphicsOpacityEffect(button);
    // Opacity only hides the button, which keeps its place in the grid and would still take
    // clicks, so it is disabled as well. showSubButton switches both together.
    buttonOpacity->setOpacity(0);
    button->setGraphicsEffect(buttonOpacity);
    button->setEnabled(false);
    connect(button, &QToolButton::clicked, this, [this] { detailAction(subButton_); });
    subButton_ = button;
    grid->addWidget(subButton_, 2, 2, Qt::AlignRight | Qt::AlignBottom);

    const int sizes[3] = { 15, 16, 15 };
    QPointer<QLabel>* labels[3] = { &infoText1_, &infoText2_, &infoText3_ };
    for (int row = 0; row < 3; ++row) {
        auto* label = new ShadowedLabel(view_);
        label->setAlignment(Qt::AlignCenter);
        label->setTextFormat(Qt::PlainText);
        // A long line is cut at the label's edges instead of widening the window.
        label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        label->setFont(labelFont(sizes[row]));
        QPalette palette = label->palette();
        palette.setColor(QPalette::WindowText, Qt::white);
        label->setPalette(palette);
        grid->addWidget(label, row, 1);
        grid->setRowStretch(row, 1);
        *labels[row] = label;
    }
    // Has to follow the loop above: applyLabelShadow passes over labels that do not exist yet.
    applyLabelShadow(window_->backgroundAlpha());
    // The idle opacity, the same value nowProcessing(false) returns to.
    setImageViewOpacity(0.4);
}

QFont MainViewController::labelFont(int pixelSize)
{
    const QStringList installed = QFontDatabase::families();
    QFont font;
    // This family is extra bold by itself, so no weight is set for it. The fallbacks are asked for
    // their heaviest face instead; with none of them installed, the default font is used at that
    // weight.
    if (installed.contains(u"NanumGothicExtraBold"_s)) {
        font = QFont(u"NanumGothicExtraBold"_s);
    } else {
        // fonts-nanum ships NanumGothic with a bold face; NanumBarunGothic is the next best.
        const QString family = installed.contains(u"NanumGothic"_s) ? u"NanumGothic"_s
            : installed.contains(u"NanumBarunGothic"_s)            ? u"NanumBarunGothic"_s
                                                                    : QString();
        if (!family.isEmpty())
            font = QFont(family);
        font.setWeight(QFont::ExtraBold);
    }
    font.setPixelSize(pixelSize);
    return font;
}

void MainViewController::applyLabelShadow(double backgroundAlpha)
{
    for (QLabel* label : { infoText1_.data(), infoText2_.data(), infoText3_.data() }) {
        auto* shadowed = qobject_cast<ShadowedLabel*>(label);
        if (!shadowed)
            continue;
        // On a clear background a soft halo keeps white text readable; on a dark one a crisp
        // shadow one pixel below is enough.
        if (backgroundAlpha < 0.4)
            shadowed->setShadow(QColor(0, 0, 0, 200), QPointF(0, 0), 1);
        else
            shadowed->setShadow(QColor(0, 0, 0, 200), QPointF(0, 1), 0);
    }
}

void MainViewController::setImageViewOpacity(double opacity)
{
    if (auto* effect = imageView_ ? qobject_cast<QGraphicsOpacityEffect*>(imageView_->graphicsEffect()) : nullptr)
        effect->setOpacity(opacity);
}

// Brightens the note while lyrics are being looked up. The worker calls this, hence the post; self
// is tested inside the task because the object may be gone by the time it runs.
void MainViewController::nowProcessing(bool flag)
{
    MainThread::post([self = self_, flag] {
        if (self)
            self->setImageViewOpacity(flag ? 0.8 : 0.4);
    });
}

void MainViewController::showSubButton(bool flag)
{
    MainThread::post([self = self_, flag] {
        if (!self || !self->subButton_)
            return;
        if (auto* effect = qobject_cast<QGraphicsOpacityEffect*>(self->subButton_->graphicsEffect()))
            effect->setOpacity(flag ? 1.0 : 0.0);
        self->subButton_->setEnabled(flag);
    });
}

// The three texts travel in one task, so the labels change together and infoTextsShown is emitted
// at most once a call, and not at all when every label already showed its text.
void MainViewController::setStringOnInfoText1(const QString& infoText1, const QString& infoText2, const QString& infoText3)
{
    MainThread::post([self = self_, infoText1, infoText2, infoText3] {
        if (!self)
            return;
        bool changed = self->setLabel(1, self->infoText1_, infoText1);
        // setLabel stands left of the || on purpose: the other way round, a change in the first
        // label would skip the call and leave this one stale.
        changed = self->setLabel(2, self->infoText2_, infoText2) || changed;
        changed = self->setLabel(3, self->infoText3_, infoText3) || changed;
        if (changed)
            emit self->infoTextsShown(infoText1, infoText2, infoText3);
    });
}

// Returns whether the label really changed. An unchanged text passes silently, so the prompts, set
// again on each idle pass, cause no trace entries or signals.
bool MainViewController::setLabel(int number, QLabel* label, const QString& text)
{
    if (!label || label->text() == text)
        return false;
    label->setText(text);
    Trace::labelChanged(number, text);
    emit labelTextChanged(number, text);
    return true;
}

void MainViewController::detailAction(QAbstractButton* sender)
{
    if (subController_)
        subController_->openOrClose(sender);
}

void MainViewController::setSubController(SubViewController* subController)
{
    subController_ = subController;
}

SubViewController* MainViewController::subController() const
{
    return subController_;
}

void MainViewController::setSearchPanel(SearchPanelHook hook)
{
    std::lock_guard lock(hookMutex_);
    searchPanel_ = std::move(hook);
}

void MainViewController::startSearchOfPanel()
{
    SearchPanelHook hook;
    {
        // The hook is copied under the lock and called after its release. A slow search therefore
        // does not block setSearchPanel, and a hook that calls setSearchPanel does not deadlock.
        std::lock_guard lock(hookMutex_);
        hook = searchPanel_;
    }
    if (hook.loaded && hook.search && hook.loaded())
        hook.search();
}

void MainViewController::stop()
{
    // The flag is set under the mutex, so a worker between testing it and falling asleep cannot
    // miss the wake-up. Nothing here clears the flag again: after a stop, realtimeSync refuses to
    // start.
    std::lock_guard lock(control_->mutex);
    control_->stop = true;
    control_->wake.notify_all();
}

// Only waits for the loop's end and does not ask for it, so stop comes first. A negative timeout
// waits without limit; otherwise false means the loop was still alive when the time ran out.
bool MainViewController::waitUntilStopped(int timeoutMs)
{
    std::unique_lock lock(control_->mutex);
    const auto ended = [this] { return !control_->alive; };
    if (timeoutMs < 0) {
        control_->wake.wait(lock, ended);
        return true;
    }
    return control_->wake.wait_for(lock, std::chrono::milliseconds(timeoutMs), ended);
}

bool MainViewController::stopRequested() const
{
    std::lock_guard lock(control_->mutex);
    return control_->stop || WorkQueue::isCancelled();
}

bool MainViewController::sleepUntil(Clock::time_point when)
{
    std::unique_lock lock(control_->mutex);
    // The predicate sends spurious wake-ups back to sleep. It tests the stop flag alone, so a
    // cancelled queue operation is noticed only once the time is up. The result is true when the
    // caller may go on.
    control_->wake.wait_until(lock, when, [this] { return control_->stop; });
    return !control_->stop && !WorkQueue::isCancelled();
}

bool MainViewController::sleepFor(Clock::duration duration)
{
    return sleepUntil(Clock::now() + duration);
}

void MainViewController::realtimeSync()
{
    {
        std::lock_guard lock(control_->mutex);
        if (control_->alive || control_->stop)
            return;
        // Set before the task is queued, not when it runs: a second call meanwhile then adds no
        // second loop, and waitUntilStopped also waits for a loop that has yet to begin.
        control_->alive = true;
    }
    realtimeSyncQueue_.addOperation([this, control = control_] {
        while (!stopRequested())
            realtimeSyncProcess();
        // From here the task uses its own copy of control rather than this: once alive is false, a
        // waiting destructor may go on and the object may vanish.
        std::lock_guard lock(control->mutex);
        control->alive = false;
        control->wake.notify_all();
    });
}

// One pass of the loop. Each return leads back to realtimeSync, which tests for a stop and starts
// again from the player's state, so no case has to loop by itself.
void MainViewController::realtimeSyncProcess()
{
    const std::shared_ptr<Player> player = Player::shared();
    if (!player || !player->isRunning()) {
        // Makes the next pass load the track afresh even if it is the one held. Otherwise the same
        // track, played again, would be taken as already dealt with below and the prompt would
        // stay on the labels.
        forgetHeldTrack_ = true;
        setStringOnInfoText1({}, {}, playerAbsentText);
        sleepFor(promptPause);
        return;
    }
    if (player->playerState() == PlaybackState::Stopped) {
        forgetHeldTrack_ = true;
        setStringOnInfoText1({}, {}, playerStoppedText);
        sleepFor(promptPause);
        return;
    }

    const std::shared_ptr<YVSong> held = YVSongManager::sharedManager().song();
    const std::optional<QString> current = player->currentTrack()->persistentID();
    // Reached when the held track has been dealt with and is still current, for instance after a
    // search without result: it is not looked up again, only watched for a change.
    if (!forgetHeldTrack_ && held && held->trackID() == current) {
        sleepFor(promptPause);
        return;
    }

    const std::shared_ptr<YVSong> song = YVSong::initWithCurrentTrack();
    YVSongManager::sharedManager().setSong(song);
    if (!song) {
        sleepFor(promptPause);
        return;
    }
    // Lowered only once a song has been made. After a failure a raised flag stays raised, so the
    // same track is tried again after the pause.
    forgetHeldTrack_ = false;

    nowProcessing(true);
    showSubButton(true);
    setStringOnInfoText1({}, {}, loadingText);
    startSearchOfPanel();

    // Runs on the worker thread: until it returns, the loading text stays and this loop does not
    // notice a change of track.
    const std::optional<YVResult> result = YVProviderLists::syncedLyrics(song);
    nowProcessing(false);
    if (!result) {
        const QString artist = song->artist().value_or(QString());
        const QString name = song->name().value_or(QString());
        setStringOnInfoText1(artist, name, notFoundText);
        // The message gives way to the album after the pause, leaving a plain title card. The song
        // remains the held one, so the next pass goes to the check for a held track.
        sleepFor(promptPause);
        setStringOnInfoText1(artist, name, song->album().value_or(QString()));
        return;
    }
    follow(song, *result);
}

// Shows the title card, then keeps the labels in step with the play position. Returns when the
// track changes or the sleep is cut short by a stop; the caller's loop then decides what comes
// next. A pause does not end it.
void MainViewController::follow(const std::shared_ptr<YVSong>& song, const YVResult& result)
{
    setStringOnInfoText1(result.artist.value_or(QString()), result.name.value_or(QString()),
                         result.album.value_or(QString()));
    if (!sleepFor(titleCardPause))
        return;

    const QList<float> sync = result.sync.value_or(QList<float>());
    const QList<float> starts = ascendingStarts(sync);
    const QStringList lines = result.lyricsArray.value_or(QStringList());
    const std::shared_ptr<Player> player = Player::shared();
    const std::optional<QString> trackID = song->trackID();
    // Lyrics whose every line is blank leave the title card up rather than three empty labels.
    const bool anyText = std::any_of(lines.begin(), lines.end(), [](const QString& line) { return !line.trimmed().isEmpty(); });
    std::optional<int> previous;
    std::optional<float> previousPosition;

    while (!stopRequested()) {
        // One cheap look a pass: the player's view answers from what its signals told it.
        const Playhead look = player->playhead();
        if (look.persistentID != trackID)
            return;
        // Taken after the look, so that a wake-up reckoned from its position is never early.
        const Clock::time_point readAt = Clock::now();
        const float position = float(look.position);
        if (anyText) {
            const int index = displayIndex(sync, position);
            // previous is empty on the first pass, so the first lines are posted whatever the
            // index. For the same reason linesShown goes out only once for each call of follow.
            if (index != previous) {
                setStringOnInfoText1(lineAt(lines, index), lineAt(lines, index + 1), lineAt(lines, index + 2));
                if (!previous)
                    MainThread::post([self = self_] {
                        if (self)
                            emit self->linesShown();
                    });
            }
            previous = index;
        }

        // Look again after one pass at the latest, or when the next line is due if that comes
        // sooner and the position is moving (a paused player is simply asked every pass).
        Clock::time_point wake = readAt + followPass;
        // The first pass counts as moving, having nothing to compare with. After a jump backwards
        // one pass counts as still and simply sleeps the full 40 ms.
        const bool moving = !previousPosition || position > *previousPosition;
        if (const std::optional<float> next = nextStart(starts, position); next && moving && anyText) {
            const auto due = readAt + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(double(*next) - double(position)));
            wake = std::clamp(due, readAt + shortestSleep, wake);
        }
        previousPosition = position;
        if (!sleepUntil(wake))
            return;
    }
}

// Gives the line for the top label; the other two show the lines after it. With ten entries the
// index stops at 6, so the labels end on 6, 7 and 8 and the last sentinel is not reached. Lists
// shorter than four are not capped.
int MainViewController::displayIndex(const QList<float>& sync, float position)
{
    int index = YVSong::findAppropriateSyncIndex(sync, position);
    // With the two sentinels at the end, n - 4 is the last place the display reaches before
    // them (the line before the last, the last line and the first sentinel).
    if (sync.size() >= 4)
        index = std::min(index, int(sync.size()) - 4);
    return index;
}

QString MainViewController::lineAt(const QStringList& lines, int k)
{
    // Gives an empty text outside the list, so follow can ask for index + 1 and index + 2 near the
    // end, or for a negative index, without checks of its own.
    return k >= 0 && k < lines.size() ? lines.at(k) : QString();
}
