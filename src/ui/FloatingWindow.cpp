#include "ui/FloatingWindow.h"

#include <QGuiApplication>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPropertyAnimation>
#include <QScreen>
#include <QWindow>
#include <algorithm>
#include <cmath>

#include "platform/Settings.h"
#include "ui/Trace.h"
#include "ui/WindowSystem.h"

using namespace Qt::StringLiterals;

FloatingWindow::FloatingWindow(QWidget* parent)
    : QWidget(parent, Qt::Tool | Qt::FramelessWindowHint)
{
    setAttribute(Qt::WA_TranslucentBackground);
    setAttribute(Qt::WA_ShowWithoutActivating, !canBecomeKeyWindow());
    // Sway floats a window whose height is fixed (and whose width has a lower bound); others
    // do not mind. Each change of height fixes the new one.
    if (!WindowSystem::givesPositions()) {
        setMinimumWidth(1);
        setFixedHeight(defaultHeight);
    }
    resize(defaultWidth, defaultHeight);
    targetWidth_ = width();

    widthAnimation_.setDuration(widthAnimationMs);
    widthAnimation_.setEasingCurve(QEasingCurve::OutCubic);
    connect(&widthAnimation_, &QVariantAnimation::valueChanged, this,
            [this](const QVariant& value) { resize(value.toInt(), height()); });
}

FloatingWindow::~FloatingWindow() = default;

void FloatingWindow::setBackgroundAlpha(double alpha)
{
    // A value that is not a number counts as fully transparent rather than as garbage.
    const double clamped = alpha == alpha ? std::clamp(alpha, 0.0, 1.0) : 0.0;
    if (clamped == backgroundAlpha_)
        return;
    backgroundAlpha_ = clamped;
    background_ = QImage();
    update();
}

void FloatingWindow::setBackgroundColor(const QColor& color)
{
    if (!color.isValid() || color.rgb() == backgroundColor_.rgb())
        return;
    backgroundColor_ = QColor(color.rgb());
    background_ = QImage();
    update();
}

void FloatingWindow::setLocked(bool locked)
{
    if (locked == isLocked())
        return;
    // A change of the window's flags hides it: shown again at once, where it was.
    const bool shown = isVisible();
    setWindowFlag(Qt::WindowTransparentForInput, locked);
    if (shown)
        show();
}

void FloatingWindow::setHasShadow(bool shadow)
{
    if (shadow == hasShadow_)
        return;
    hasShadow_ = shadow;
    background_ = QImage();
    update();
}

void FloatingWindow::paintEvent(QPaintEvent* event)
{
    if (!firstPaintSeen_) {
        firstPaintSeen_ = true;
        Trace::event("windowShown");
    }
    const qreal ratio = devicePixelRatioF();
    const QSize pixels = (QSizeF(size()) * ratio).toSize();
    if (background_.size() != pixels || background_.devicePixelRatio() != ratio) {
        background_ = QImage(pixels, QImage::Format_ARGB32_Premultiplied);
        background_.setDevicePixelRatio(ratio);
        background_.fill(Qt::transparent);
        QPainter painter(&background_);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath path;
        path.addRoundedRect(QRectF(rect()), 8, 8);
        QColor fill = backgroundColor_;
        fill.setAlphaF(float(backgroundAlpha_));
        QPainterPath rim;
        rim.addRoundedRect(QRectF(rect()).adjusted(0.75, 0.75, -0.75, -0.75), 8, 8);
        // In bands of 8 rows of pixels, which come out the same as the whole at once: Qt's raster
        // engine hands the fill of more rows to its thread pool, whose threads would end after an
        // idle half minute (and come again at the next resize).
        const int bandRows = std::max(1, int(8 / ratio));
        for (int top = 0; top < height(); top += bandRows) {
            painter.setClipRect(QRect(0, top, width(), bandRows));
            painter.fillPath(path, fill);
            if (hasShadow_)
                painter.strokePath(rim, QPen(QColor(0, 0, 0, 110), 1.5));
        }
    }
    QPainter painter(this);
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    // Only what is to be painted, rectangle by rectangle and in bands of at most 64 rows of
    // pixels: Qt's raster engine hands a blend of more rows through a clip of several rectangles
    // (a line change repaints three labels) to its thread pool, whose threads then wake for a
    // copy of a few kilobytes, and end and start again after each idle half minute.
    const int bandRows = std::max(1, int(64 / ratio));
    for (const QRect& rect : event->region()) {
        for (int top = rect.top(); top <= rect.bottom(); top += bandRows) {
            const QRect band(rect.left(), top, rect.width(), std::min(bandRows, rect.bottom() + 1 - top));
            painter.drawImage(band, background_, QRectF(QPointF(band.topLeft()) * ratio, QSizeF(band.size()) * ratio));
        }
    }
}

void FloatingWindow::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        QWidget::mousePressEvent(event);
        return;
    }
    event->accept();
    // The drag starts from where the opening or closing was heading, and is not fought by it.
    finishGeometryAnimation();
    if (windowHandle() && windowHandle()->startSystemMove())
        return;
    dragging_ = true;
    dragOffset_ = event->globalPosition().toPoint() - pos();
}

void FloatingWindow::mouseMoveEvent(QMouseEvent* event)
{
    if (!dragging_) {
        QWidget::mouseMoveEvent(event);
        return;
    }
    event->accept();
    move(event->globalPosition().toPoint() - dragOffset_);
}

void FloatingWindow::mouseReleaseEvent(QMouseEvent* event)
{
    if (!dragging_) {
        QWidget::mouseReleaseEvent(event);
        return;
    }
    event->accept();
    dragging_ = false;
}

int FloatingWindow::widerWidth(int width)
{
    return width + widthStep;
}

int FloatingWindow::narrowerWidth(int width)
{
    // A window already narrower than the limit is left as it is rather than made wider.
    return std::max(width - widthStep, std::min(width, narrowestWidth));
}

int FloatingWindow::storedWidth(double width)
{
    return int(std::trunc(width));
}

int FloatingWindow::targetWidth() const
{
    return widthAnimation_.state() == QAbstractAnimation::Running ? targetWidth_ : width();
}

void FloatingWindow::widen()
{
    animateWidthTo(widerWidth(targetWidth()));
}

void FloatingWindow::narrow()
{
    animateWidthTo(narrowerWidth(targetWidth()));
}

void FloatingWindow::animateWidthTo(int to)
{
    widthAnimation_.stop();
    targetWidth_ = to;
    widthAnimation_.setStartValue(width());
    widthAnimation_.setEndValue(to);
    widthAnimation_.start();
}

void FloatingWindow::restoreGeometry()
{
    const int stored = Settings::value(u"sizX"_s, 0).toInt();
    // 0 (or nothing usable) keeps the layout's width.
    if (stored > 0)
        resize(stored, height());
    targetWidth_ = width();

    // Where the compositor places the window, a stored position means nothing.
    if (!WindowSystem::givesPositions())
        return;
    const QList<QRect> screens = screenAreas();
    bool okX = false;
    bool okY = false;
    const QPoint position(Settings::value(u"posX"_s).toInt(&okX), Settings::value(u"posY"_s).toInt(&okY));
    if (Settings::contains(u"posX"_s) && Settings::contains(u"posY"_s) && okX && okY)
        move(keptOnScreens(QRect(position, size()), screens));
    else if (!screens.isEmpty())
        move(firstPosition(size(), screens.first()));
}

void FloatingWindow::saveGeometry() const
{
    const QRect closed = closedGeometry();
    Settings::setValue(u"sizX"_s, storedWidth(closed.width()));
    // The position of the last run under X11 is kept for the next one there.
    if (!WindowSystem::givesPositions())
        return;
    const QPoint position = keptOnScreens(closed, screenAreas());
    Settings::setValue(u"posX"_s, position.x());
    Settings::setValue(u"posY"_s, position.y());
}

QList<QRect> FloatingWindow::screenAreas()
{
    QList<QRect> areas;
    for (const QScreen* screen : QGuiApplication::screens())
        areas.append(screen->availableGeometry());
    // The primary screen is the fallback for a position on a screen that is gone.
    if (const QScreen* primary = QGuiApplication::primaryScreen())
        areas.prepend(primary->availableGeometry());
    return areas;
}

QRect FloatingWindow::screenArea() const
{
    const QList<QRect> areas = screenAreas();
    if (areas.isEmpty())
        return {};
    const QRect frame = closedGeometry();
    const QPoint kept = keptOnScreens(frame, areas);
    const QRect placed(kept, frame.size());
    for (const QRect& area : areas) {
        if (area.contains(placed.topLeft()))
            return area;
    }
    return areas.first();
}

QPoint FloatingWindow::keptOnScreens(const QRect& frame, const QList<QRect>& screens)
{
    if (screens.isEmpty())
        return frame.topLeft();
    QRect best = screens.first();
    qint64 bestArea = 0;
    for (const QRect& screen : screens) {
        const QRect overlap = screen.intersected(frame);
        const qint64 area = overlap.isEmpty() ? 0 : qint64(overlap.width()) * overlap.height();
        if (area > bestArea) {
            bestArea = area;
            best = screen;
        }
    }
    // Inside the screen; a window larger than the screen keeps its top left corner on it.
    const int x = std::max(best.left(), std::min(frame.left(), best.right() + 1 - frame.width()));
    const int y = std::max(best.top(), std::min(frame.top(), best.bottom() + 1 - frame.height()));
    return {x, y};
}

QPoint FloatingWindow::firstPosition(const QSize& size, const QRect& area)
{
    // A fifth of the way down: near the top, where such windows go, with room above it for the
    // search panel to open on a common screen.
    const QRect frame(QPoint(area.left() + (area.width() - size.width()) / 2, area.top() + area.height() / 5), size);
    return keptOnScreens(frame, {area});
}

void FloatingWindow::expandTo(const QRect& frame)
{
    const QRect closed = closedGeometry();
    expanded_ = true;
    closedOffset_ = closed.topLeft() - frame.topLeft();
    closedHeight_ = closed.height();
    if (WindowSystem::givesPositions() || !isVisible()) {
        animateGeometryTo(frame);
        return;
    }
    // Grown in place the panel may run off the screen, and the window cannot move itself: shown
    // anew at its open size, the compositor places it whole on the screen.
    finishGeometryAnimation();
    hide();
    setFrame(frame);
    show();
    raise();
    activateWindow();
}

void FloatingWindow::collapse()
{
    const QRect closed = closedGeometry();
    expanded_ = false;
    animateGeometryTo(closed);
}

QRect FloatingWindow::closedGeometry() const
{
    if (!expanded_)
        return targetGeometry();
    const QRect frame = targetGeometry();
    return {frame.topLeft() + closedOffset_, QSize(frame.width(), closedHeight_)};
}

QRect FloatingWindow::targetGeometry() const
{
    if (geometryAnimating())
        return geometryAnimation_->endValue().toRect();
    return geometry();
}

bool FloatingWindow::geometryAnimating() const
{
    return geometryAnimation_ && geometryAnimation_->state() == QAbstractAnimation::Running;
}

void FloatingWindow::finishGeometryAnimation()
{
    if (!geometryAnimating())
        return;
    const QRect end = geometryAnimation_->endValue().toRect();
    geometryAnimation_->stop();
    setFrame(end);
}

void FloatingWindow::setFrame(const QRect& frame)
{
    if (WindowSystem::givesPositions()) {
        setGeometry(frame);
        return;
    }
    setFixedHeight(frame.height());
    resize(frame.size());
}

void FloatingWindow::animateGeometryTo(const QRect& frame)
{
    if (!geometryAnimation_) {
        geometryAnimation_ = new QPropertyAnimation(this, "frame", this);
        geometryAnimation_->setDuration(geometryAnimationMs);
        geometryAnimation_->setEasingCurve(QEasingCurve::InOutQuad);
    }
    geometryAnimation_->stop();
    geometryAnimation_->setStartValue(geometry());
    geometryAnimation_->setEndValue(frame);
    geometryAnimation_->start();
}
