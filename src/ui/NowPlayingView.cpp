#include "ui/NowPlayingView.h"

#include <QTextBoundaryFinder>

#include <QFontDatabase>
#include <QGraphicsOpacityEffect>
#include <QGridLayout>
#include <QIcon>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QToolButton>
#include <QVBoxLayout>
#include "follow/LineProgress.h"
#include "platform/MainThread.h"
#include "ui/ShadowedLabel.h"
#include <algorithm>
#include <cmath>
#include "ui/SearchPanel.h"
#include "ui/Trace.h"
#include "ui/FloatingWindow.h"

using namespace Qt::StringLiterals;
namespace {

// A white picture of the shape with a thin dark edge, as the text has its shadow: unseen on the
// dark panel, it keeps the picture visible on a light background.
QPixmap whiteImage(QSize size, const QPainterPath& shape)
{
    QPixmap pixmap(size);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.strokePath(shape, QPen(QColor(0, 0, 0, 170), 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.fillPath(shape, Qt::white);
    return pixmap;
}

// The status image: a plain note, drawn so that the program needs no picture files.
QPixmap noteImage()
{
    QPainterPath note;
    // The parts overlap: their union, without holes where they do.
    note.setFillRule(Qt::WindingFill);
    note.addEllipse(QRectF(5, 18, 8, 6));
    note.addEllipse(QRectF(15, 16, 8, 6));
    note.addRect(QRectF(11, 5, 2, 16));
    note.addRect(QRectF(21, 3, 2, 16));
    note.moveTo(11, 5);
    note.lineTo(23, 3);
    note.lineTo(23, 7);
    note.lineTo(11, 9);
    note.closeSubpath();
    return whiteImage(QSize(28, 28), note.simplified());
}

// The search button's picture: a triangle pointing down, towards where the panel opens.
QPixmap arrowImage()
{
    QPainterPath arrow;
    arrow.addPolygon(QPolygonF({QPointF(1, 3), QPointF(11, 3), QPointF(6, 9)}));
    arrow.closeSubpath();
    return whiteImage(QSize(12, 12), arrow);
}

// The locked window's sign, in the place of the search button that it cannot offer: a padlock.
QPixmap lockImage()
{
    QPainterPath lock;
    lock.addRoundedRect(QRectF(3, 7, 10, 8), 1.5, 1.5);
    QPainterPath shackle;
    shackle.moveTo(5, 7.5);
    shackle.lineTo(5, 5);
    shackle.arcTo(QRectF(5, 1.5, 6, 6), 180, -180);
    shackle.lineTo(11, 7.5);
    QPainterPathStroker stroker;
    stroker.setWidth(1.6);
    return whiteImage(QSize(16, 16), lock.united(stroker.createStroke(shackle)));
}

const char* const panelButtonStyle = R"(
QToolButton#panelButton { border: none; border-radius: 4px; background: transparent; padding: 0; }
QToolButton#panelButton:hover { background: rgba(255, 255, 255, 45); }
QToolButton#panelButton:pressed { background: rgba(255, 255, 255, 85); }
QToolButton#panelButton:disabled { background: transparent; }
)";

} // namespace

NowPlayingView::NowPlayingView(QObject* parent)
    : QObject(parent)
    , self_(this)
    , follower_(std::make_unique<NowPlayingFollower>(static_cast<NowPlayingListener&>(*this)))
{
    buildView();
}

NowPlayingView::~NowPlayingView()
{
    // The follower reports to this object until its worker has left the loop.
    follower_.reset();
    delete window_.data();
}

void NowPlayingView::buildView()
{
    window_ = new FloatingWindow;
    auto* windowLayout = new QVBoxLayout(window_);
    windowLayout->setContentsMargins(0, 0, 0, 0);
    windowLayout->setSpacing(0);

    view_ = new QWidget(window_);
    view_->setFixedHeight(FloatingWindow::defaultHeight);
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
    button->setObjectName(u"panelButton"_s);
    button->setIcon(QIcon(arrowImage()));
    button->setAutoRaise(true);
    // The white arrow on the dark panel in every look: the platform's own hover and pressed
    // looks fill the button with a light colour, under which the arrow would vanish.
    button->setStyleSheet(QLatin1String(panelButtonStyle));
    button->setFixedSize(sideColumn - 6, sideColumn - 6);
    button->setFocusPolicy(Qt::NoFocus);
    button->setToolTip(tr("가사 검색"));
    auto* buttonOpacity = new QGraphicsOpacityEffect(button);
    buttonOpacity->setOpacity(0);
    button->setGraphicsEffect(buttonOpacity);
    button->setEnabled(false);
    connect(button, &QToolButton::clicked, this, [this] { toggleSearchPanel(panelButton_); });
    panelButton_ = button;
    grid->addWidget(panelButton_, 4, 2, Qt::AlignRight | Qt::AlignBottom);
    lockSign_ = new QLabel(view_);
    lockSign_->setObjectName(u"lockSign"_s);
    lockSign_->setPixmap(lockImage());
    lockSign_->setFixedSize(button->size());
    lockSign_->setAlignment(Qt::AlignCenter);
    auto* lockOpacity = new QGraphicsOpacityEffect(lockSign_);
    lockOpacity->setOpacity(0.6);
    lockSign_->setGraphicsEffect(lockOpacity);
    lockSign_->hide();
    grid->addWidget(lockSign_, 4, 2, Qt::AlignRight | Qt::AlignBottom);

    // The line before, the line being sung, its translation, its reading, the line after; the
    // two under the line take no room while hidden.
    const int sizes[5] = {15, 16, 12, 12, 15};
    QPointer<QLabel>* labels[5] = {&infoText1_, &infoText2_, &translation_, &reading_, &infoText3_};
    for (int row = 0; row < 5; ++row) {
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
        const bool extra = row == 2 || row == 3;
        grid->setRowStretch(row, extra ? 0 : 1);
        if (extra)
            label->hide();
        *labels[row] = label;
    }
    // The line after becomes the line before two lines later, at the same size: drawn once.
    const std::shared_ptr<ShadowedLabel::Shelf> shelf = ShadowedLabel::makeShelf();
    for (QLabel* label : {infoText1_.data(), infoText3_.data()})
        static_cast<ShadowedLabel*>(label)->setShelf(shelf);
    fillTimer_.setSingleShot(true);
    fillTimer_.setTimerType(Qt::PreciseTimer);
    connect(&fillTimer_, &QTimer::timeout, this, &NowPlayingView::fill);
    applyLyricsLook(WindowLook::storedLyricsLook());
    applyLabelShadow(window_->backgroundAlpha());
    setImageViewOpacity(0.4);
}

QFont NowPlayingView::labelFont(int pixelSize)
{
    const QStringList installed = QFontDatabase::families();
    QFont font;
    if (installed.contains(u"NanumGothicExtraBold"_s)) {
        font = QFont(u"NanumGothicExtraBold"_s);
    } else {
        // fonts-nanum ships NanumGothic with a bold face; NanumBarunGothic is the next best.
        const QString family = installed.contains(u"NanumGothic"_s) ? u"NanumGothic"_s
            : installed.contains(u"NanumBarunGothic"_s)             ? u"NanumBarunGothic"_s
                                                                    : QString();
        if (!family.isEmpty())
            font = QFont(family);
        font.setWeight(QFont::ExtraBold);
    }
    font.setPixelSize(pixelSize);
    return font;
}

void NowPlayingView::applyLabelShadow(double backgroundAlpha)
{
    QLabel* const labels[] = {infoText1_, infoText2_, infoText3_, translation_, reading_};
    for (QLabel* label : labels) {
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

void NowPlayingView::applyLyricsLook(const WindowLook::LyricsLook& look)
{
    look_ = look;
    const int size = std::clamp(look.fontSize, 8, 72);
    // The lines around the one sung a pixel smaller, the translation and reading three quarters.
    const int sizes[5] = {size - 1, size, std::max(8, size * 3 / 4), std::max(8, size * 3 / 4), size - 1};
    QLabel* labels[5] = {infoText1_, infoText2_, translation_, reading_, infoText3_};
    for (int row = 0; row < 5; ++row) {
        auto* label = qobject_cast<ShadowedLabel*>(labels[row]);
        if (!label)
            continue;
        QFont font = labelFont(sizes[row]);
        if (!look.fontFamily.isEmpty())
            font.setFamily(look.fontFamily);
        label->setFont(font);
        QPalette palette = label->palette();
        QColor colour = look.textColor;
        // The translation and the reading a little dimmer than the lines: a fifth of the way to
        // the background, opaque, so that an outline under the letters never shows through them.
        if (row == 2 || row == 3) {
            const QColor& back = look.backgroundColor;
            colour = QColor::fromRgbF(colour.redF() * 0.8f + back.redF() * 0.2f,
                                      colour.greenF() * 0.8f + back.greenF() * 0.2f,
                                      colour.blueF() * 0.8f + back.blueF() * 0.2f, colour.alphaF());
        }
        palette.setColor(QPalette::WindowText, colour);
        label->setPalette(palette);
        // The edge grows with the letters: a pixel and a half at 16 pixels, so that the small
        // translation and reading are not drawn heavier than the line.
        label->setOutline(QColor(0, 0, 0, 230), look.outline ? std::clamp(sizes[row] * 1.5 / 16, 0.75, 4.0) : 0);
        label->setSungColor(look.sungColor);
    }
    window_->setBackgroundColor(look.backgroundColor);
    showExtras();
    fill();
}

void NowPlayingView::showCurrentLine(const CurrentLine& line)
{
    MainThread::post([self = self_, line] {
        if (self)
            self->setCurrentLine(line);
    });
}

void NowPlayingView::setIdle(bool idle)
{
    if (idle == idle_)
        return;
    idle_ = idle;
    emit idleChanged(idle);
}

void NowPlayingView::showLines(const std::optional<CurrentLine>& line, const QString& infoText1,
                               const QString& infoText2, const QString& infoText3, Shown what)
{
    const bool firstLines = what == Shown::Lines && lastShown_ != Shown::Lines && lastShown_ != Shown::Offset;
    lastShown_ = what;
    MainThread::post([self = self_, line, infoText1, infoText2, infoText3, firstLines] {
        if (!self)
            return;
        if (line)
            self->takeCurrentLine(line);
        // A new line starts its fill as its label takes it; a new clock on the same label, now.
        if (!self->putTexts(infoText1, infoText2, infoText3) && line)
            self->fill();
        if (firstLines)
            emit self->linesShown();
    });
}

void NowPlayingView::takeCurrentLine(const std::optional<CurrentLine>& line)
{
    // A line that stands still is a paused player's.
    if (line)
        setIdle(line->rate <= 0);
    currentLine_ = line;
    showExtras();
}

void NowPlayingView::setCurrentLine(const std::optional<CurrentLine>& line)
{
    takeCurrentLine(line);
    // After the texts that were posted with the line: its label holds it when the fill starts.
    fillTimer_.start(0);
}

void NowPlayingView::showExtras()
{
    const QString translation = currentLine_ ? currentLine_->translation : QString();
    const QString reading = currentLine_ && look_.romanization ? currentLine_->reading : QString();
    const bool readingInstead = look_.romanizationInstead && !reading.isEmpty();
    const QString shownTranslation = look_.translation && !readingInstead ? translation : QString();
    const std::pair<QLabel*, QString> extras[] = {{translation_, shownTranslation}, {reading_, reading}};
    for (const auto& [label, text] : extras) {
        if (!label)
            continue;
        const QString shown = shownText(text);
        if (label->text() != shown)
            label->setText(shown);
        label->setVisible(!shown.isEmpty());
    }
}

void NowPlayingView::fill()
{
    fillTimer_.stop();
    auto* label = qobject_cast<ShadowedLabel*>(infoText2_.data());
    if (!label)
        return;
    const bool wordsShown = currentLine_ && look_.wordFill && !currentLine_->words.isEmpty()
        && label->text() == shownText(currentLine_->text);
    if (!wordsShown) {
        label->setSung(-1, -1, 0);
        return;
    }
    const LineProgress progress = LineProgress::at(*currentLine_, std::chrono::steady_clock::now());
    const double sung = progress.sung;
    ++fillTicks_;
    if (progress.word < 0) {
        label->setSung(-1, -1, 0);
        if (currentLine_->rate > 0)
            fillTimer_.start(int(std::ceil((progress.start - sung) / currentLine_->rate * 1000)));
        return;
    }
    label->setSung(progress.from, progress.from + progress.length, progress.fraction);
    if (currentLine_->rate <= 0 || (progress.last && progress.fraction >= 1.0))
        return;
    const double span = std::max(progress.end - progress.start, 0.001);
    // Within a word the fill moves when its edge has gone on by a pixel and a half (at most 60
    // times a second); between words it waits for the next.
    const double pixelsPerSecond = label->sungSpanWidth() / span * currentLine_->rate;
    const int frame = pixelsPerSecond > 0 ? std::clamp(int(1500.0 / pixelsPerSecond), 16, 100) : 100;
    const double untilEnd = (progress.end - sung) / currentLine_->rate * 1000;
    fillTimer_.start(progress.fraction >= 1.0 ? std::max(1, int(std::ceil(untilEnd)))
                                              : std::clamp(int(untilEnd), 1, frame));
}

void NowPlayingView::setImageViewOpacity(double opacity)
{
    if (auto* effect = imageView_ ? qobject_cast<QGraphicsOpacityEffect*>(imageView_->graphicsEffect()) : nullptr)
        effect->setOpacity(opacity);
}

void NowPlayingView::nowProcessing(bool flag)
{
    MainThread::post([self = self_, flag] {
        if (self)
            self->setImageViewOpacity(flag ? 0.8 : 0.4);
    });
}

void NowPlayingView::setLocked(bool locked)
{
    window_->setLocked(locked);
    if (panelButton_)
        panelButton_->setVisible(!locked);
    if (lockSign_)
        lockSign_->setVisible(locked);
}

void NowPlayingView::showSubButton(bool flag)
{
    MainThread::post([self = self_, flag] {
        if (!self || !self->panelButton_)
            return;
        if (auto* effect = qobject_cast<QGraphicsOpacityEffect*>(self->panelButton_->graphicsEffect()))
            effect->setOpacity(flag ? 1.0 : 0.0);
        self->panelButton_->setEnabled(flag);
    });
}

void NowPlayingView::setStringOnInfoText1(const QString& infoText1, const QString& infoText2, const QString& infoText3)
{
    MainThread::post([self = self_, infoText1, infoText2, infoText3] {
        if (self)
            self->putTexts(infoText1, infoText2, infoText3);
    });
}

bool NowPlayingView::putTexts(const QString& infoText1, const QString& infoText2, const QString& infoText3)
{
    bool changed = setLabel(1, infoText1_, infoText1);
    // The line being sung fills from the moment it is on its label.
    const bool lineChanged = setLabel(2, infoText2_, infoText2);
    if (lineChanged) {
        changed = true;
        fill();
    }
    changed = setLabel(3, infoText3_, infoText3) || changed;
    if (changed)
        emit infoTextsShown(infoText1, infoText2, infoText3);
    return lineChanged;
}

QString NowPlayingView::shownText(const QString& text)
{
    if (text.size() <= maxShownLength)
        return text;
    // Cut where a character ends (not inside a surrogate pair or between a letter and its
    // accents), at most maxShownLength code units in.
    QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme, text);
    graphemes.setPosition(maxShownLength);
    if (!graphemes.isAtBoundary())
        graphemes.toPreviousBoundary();
    qsizetype end = graphemes.position();
    // One "character" of thousands of accents is cut inside, only not inside a surrogate pair.
    if (end <= 0)
        end = text.at(maxShownLength).isLowSurrogate() ? maxShownLength - 1 : maxShownLength;
    return text.left(end) + u'…';
}

bool NowPlayingView::setLabel(int number, QLabel* label, const QString& line)
{
    // Laying out a line of hundreds of thousands of characters would hold the window for seconds.
    const QString text = shownText(line);
    if (!label || label->text() == text)
        return false;
    label->setText(text);
    Trace::labelChanged(number, text);
    emit labelTextChanged(number, text);
    return true;
}

void NowPlayingView::toggleSearchPanel(QAbstractButton* sender)
{
    if (!searchPanel_ && searchPanelMaker_)
        searchPanel_ = searchPanelMaker_();
    if (!searchPanel_)
        return;
    searchPanel_->openOrClose(sender);
    emit searchPanelToggled();
}

void NowPlayingView::setSearchPanelMaker(std::function<SearchPanel*()> maker)
{
    searchPanelMaker_ = std::move(maker);
}

void NowPlayingView::setSearchPanel(SearchPanel* searchPanel)
{
    searchPanel_ = searchPanel;
}

SearchPanel* NowPlayingView::searchPanel() const
{
    return searchPanel_;
}

void NowPlayingView::show(const QString& infoText1, const QString& infoText2, const QString& infoText3, Shown what)
{
    setStringOnInfoText1(infoText1, infoText2, infoText3);
    // Only lines have a line being sung.
    if (what != Shown::Lines && what != Shown::Offset) {
        const bool idle = what == Shown::PlayerAbsent || what == Shown::PlayerStopped || what == Shown::NotFound
            || what == Shown::Album;
        MainThread::post([self = self_, idle] {
            if (!self)
                return;
            self->setCurrentLine(std::nullopt);
            // Lines end an idle time once they are sung (setCurrentLine); loading does not.
            if (idle)
                self->setIdle(true);
        });
    }
    // The offset's notice stands on the lines: it neither starts nor ends their showing.
    if (what == Shown::Lines && lastShown_ != Shown::Lines && lastShown_ != Shown::Offset) {
        MainThread::post([self = self_] {
            if (self)
                emit self->linesShown();
        });
    }
    lastShown_ = what;
}

void NowPlayingView::realtimeSync()
{
    follower_->start();
}

void NowPlayingView::stop()
{
    follower_->stop();
}

bool NowPlayingView::waitUntilStopped(int timeoutMs)
{
    return follower_->waitUntilStopped(timeoutMs);
}
