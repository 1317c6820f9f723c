#include "ui/FloatingWindow.h"

#include <QPaintEvent>
#include <QPainter>
#include <QPainterPath>
#include <algorithm>

FloatingWindow::FloatingWindow(QWidget* parent)
    : QWidget(parent, Qt::Tool | Qt::FramelessWindowHint)
{
    setAttribute(Qt::WA_TranslucentBackground);
    setAttribute(Qt::WA_ShowWithoutActivating, !canBecomeKeyWindow());
    resize(defaultWidth, defaultHeight);
}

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
        painter.fillPath(path, QColor::fromRgbF(0, 0, 0, float(backgroundAlpha_)));
        if (hasShadow_) {
            QPainterPath rim;
            rim.addRoundedRect(QRectF(rect()).adjusted(0.75, 0.75, -0.75, -0.75), 8, 8);
            painter.strokePath(rim, QPen(QColor(0, 0, 0, 110), 1.5));
        }
    }
    QPainter painter(this);
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    const QRect area = event->rect();
    painter.drawImage(area, background_, QRectF(QPointF(area.topLeft()) * ratio, QSizeF(area.size()) * ratio));
}
