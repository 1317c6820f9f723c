#include "ui/ShadowedLabel.h"

#include <QGraphicsDropShadowEffect>
#include <QPainter>
#include <QStyle>

ShadowedLabel::ShadowedLabel(QWidget* parent)
    : QLabel(parent)
{
}

void ShadowedLabel::setShadow(const QColor& color, const QPointF& offset, qreal blurRadius)
{
    color_ = color;
    offset_ = offset;
    blurRadius_ = blurRadius;
    if (crisp()) {
        setGraphicsEffect(nullptr);
    } else {
        auto* effect = qobject_cast<QGraphicsDropShadowEffect*>(graphicsEffect());
        if (!effect) {
            effect = new QGraphicsDropShadowEffect(this);
            setGraphicsEffect(effect);
        }
        effect->setColor(color);
        effect->setOffset(offset);
        effect->setBlurRadius(blurRadius);
    }
    update();
}

void ShadowedLabel::paintEvent(QPaintEvent* event)
{
    if (crisp() && !text().isEmpty() && color_.alpha() > 0) {
        // Laid out as QLabel lays out plain text, so the shadow sits exactly under the text.
        QPainter painter(this);
        QPalette shadow = palette();
        shadow.setColor(foregroundRole(), color_);
        const QRectF area = QRectF(contentsRect()).translated(offset_);
        style()->drawItemText(&painter, area.toRect(), int(QStyle::visualAlignment(layoutDirection(), alignment())),
                              shadow, isEnabled(), text(), foregroundRole());
    }
    QLabel::paintEvent(event);
}
