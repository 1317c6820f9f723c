/*
 * Draws a frameless, translucent tool window as a black rounded rectangle whose opacity is the
 * stored background alpha. setBackgroundAlpha brings the value into 0 to 1 and schedules a
 * repaint, which paintEvent carries out with it.
 */
#include "ui/YVPanel.h"

#include <QPainter>
#include <QPainterPath>
#include <algorithm>

YVPanel::YVPanel(QWidget* parent)
    : QWidget(parent, Qt::Tool | Qt::FramelessWindowHint)
{
    setAttribute(Qt::WA_TranslucentBackground);
    resize(defaultWidth, defaultHeight);
}

void YVPanel::setBackgroundAlpha(double alpha)
{
    // A value that is not a number counts as fully transparent rather than as garbage.
    const double clamped = alpha == alpha ? std::clamp(alpha, 0.0, 1.0) : 0.0;
    if (clamped == backgroundAlpha_)
        return;
    backgroundAlpha_ = clamped;
    update();
}

void YVPanel::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Source mode overwrites instead of blending, so the pixels outside the rounded corners become
    // transparent; a transparent fill in SourceOver would leave them as they were.
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.fillRect(rect(), Qt::transparent);
    painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    QPainterPath path;
    path.addRoundedRect(QRectF(rect()), 8, 8);
    painter.fillPath(path, QColor::fromRgbF(0, 0, 0, float(backgroundAlpha_)));
}
