#include "ui/ShadowedLabel.h"

#include <QEvent>
#include <QGraphicsDropShadowEffect>
#include <QGraphicsPixmapItem>
#include <QGraphicsScene>
#include <QPainter>
#include <QStyle>

ShadowedLabel::ShadowedLabel(QWidget* parent)
    : QLabel(parent)
{
}

void ShadowedLabel::setShadow(const QColor& color, const QPointF& offset, qreal blurRadius)
{
    if (color == color_ && offset == offset_ && blurRadius == blurRadius_)
        return;
    color_ = color;
    offset_ = offset;
    blurRadius_ = blurRadius;
    dropImage();
    update();
}

void ShadowedLabel::dropImage()
{
    image_ = QPixmap();
}

void ShadowedLabel::changeEvent(QEvent* event)
{
    switch (event->type()) {
    case QEvent::FontChange:
    case QEvent::PaletteChange:
    case QEvent::StyleChange:
    case QEvent::EnabledChange:
    case QEvent::LayoutDirectionChange:
        dropImage();
        break;
    default:
        break;
    }
    QLabel::changeEvent(event);
}

void ShadowedLabel::resizeEvent(QResizeEvent* event)
{
    dropImage();
    QLabel::resizeEvent(event);
}

void ShadowedLabel::drawText(QPainter& painter, const QRect& area, const QColor& color) const
{
    // Laid out as QLabel lays out plain text, so that the layers sit exactly on one another.
    // A painter on an image starts with the application's font, not the label's.
    painter.setFont(font());
    QPalette colours = palette();
    colours.setColor(foregroundRole(), color);
    const int flags = int(QStyle::visualAlignment(layoutDirection(), alignment()));
    style()->drawItemText(&painter, area, flags, colours, isEnabled(), text(), foregroundRole());
}

QPixmap ShadowedLabel::renderImage(qreal pixelRatio) const
{
    QPixmap image(size() * pixelRatio);
    image.setDevicePixelRatio(pixelRatio);
    image.fill(Qt::transparent);
    const QRect area = contentsRect().adjusted(margin(), margin(), -margin(), -margin());
    const QColor textColour = palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, foregroundRole());
    const bool shadowed = color_.alpha() > 0;

    if (shadowed && !crisp()) {
        // The soft shadow as Qt's drop shadow effect draws it, made once off screen: the text
        // layer goes through the effect in a scene of its own.
        QPixmap text(image.size());
        text.setDevicePixelRatio(pixelRatio);
        text.fill(Qt::transparent);
        {
            QPainter painter(&text);
            drawText(painter, area, textColour);
        }
        QGraphicsScene scene;
        QGraphicsPixmapItem* item = scene.addPixmap(text);
        auto* effect = new QGraphicsDropShadowEffect;
        effect->setColor(color_);
        effect->setOffset(offset_);
        effect->setBlurRadius(blurRadius_);
        item->setGraphicsEffect(effect);
        QPainter painter(&image);
        const QRectF whole(QPointF(0, 0), QSizeF(size()));
        scene.render(&painter, whole, whole);
        return image;
    }

    QPainter painter(&image);
    if (shadowed)
        drawText(painter, QRectF(area).translated(offset_).toRect(), color_);
    drawText(painter, area, textColour);
    return image;
}

void ShadowedLabel::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    drawFrame(&painter);
    if (text().isEmpty())
        return;
    const qreal ratio = devicePixelRatioF();
    if (image_.isNull() || image_.devicePixelRatio() != ratio || imageText_ != text()) {
        // Made while painting, so that texts set between two paints cost one image.
        image_ = renderImage(ratio);
        imageText_ = text();
        ++renderCount_;
    }
    painter.drawPixmap(0, 0, image_);
}
