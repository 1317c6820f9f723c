#include "ui/ShadowedLabel.h"

#include <QEvent>
#include <QGraphicsDropShadowEffect>
#include <QGraphicsPixmapItem>
#include <QGraphicsScene>
#include <QPainter>
#include <QStyle>
#include <algorithm>
#include <cmath>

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

void ShadowedLabel::setOutline(const QColor& color, qreal width)
{
    if (color == outlineColor_ && width == outlineWidth_)
        return;
    outlineColor_ = color;
    outlineWidth_ = std::max<qreal>(0, width);
    dropImage();
    update();
}

void ShadowedLabel::setSungColor(const QColor& color)
{
    if (color == sungColor_)
        return;
    sungColor_ = color;
    sungImage_ = QPixmap();
    update();
}

void ShadowedLabel::setSung(qsizetype from, qsizetype to, qreal fraction)
{
    const std::optional<qreal> before = sungEdge();
    sungFrom_ = from;
    sungTo_ = to;
    sungFraction_ = std::clamp<qreal>(fraction, 0, 1);
    const std::optional<qreal> after = sungEdge();
    if (before == after)
        return;
    // Only the strip between the two edges changes.
    const qreal left = std::min(before.value_or(after.value_or(0)), after.value_or(before.value_or(0)));
    const qreal right = std::max(before.value_or(0), after.value_or(0));
    const int pad = int(std::ceil(outlineWidth_ + std::abs(offset_.x()) + blurRadius_)) + 2;
    update(QRect(int(std::floor(left)) - pad, 0, int(std::ceil(right - left)) + 2 * pad, height()));
}

std::optional<qreal> ShadowedLabel::sungEdge() const
{
    if (sungFrom_ < 0 || text().isEmpty())
        return std::nullopt;
    const qsizetype from = std::min(sungFrom_, text().size());
    const qsizetype to = std::clamp(sungTo_, from, text().size());
    if (from != edgeFrom_ || to != edgeTo_ || text() != edgeText_) {
        edgeStart_ = textX(from);
        edgeEnd_ = textX(to);
        edgeFrom_ = from;
        edgeTo_ = to;
        edgeText_ = text();
    }
    return edgeStart_ + (edgeEnd_ - edgeStart_) * sungFraction_;
}

qreal ShadowedLabel::sungSpanWidth() const
{
    return sungEdge() ? edgeEnd_ - edgeStart_ : 0;
}

qreal ShadowedLabel::textX(qsizetype index) const
{
    const QFontMetricsF metrics(font());
    const QRect area = contentsRect().adjusted(margin(), margin(), -margin(), -margin());
    const qreal whole = metrics.horizontalAdvance(text());
    const Qt::Alignment horizontal = QStyle::visualAlignment(layoutDirection(), alignment()) & Qt::AlignHorizontal_Mask;
    qreal left = area.left();
    if (horizontal & Qt::AlignHCenter)
        left += (area.width() - whole) / 2;
    else if (horizontal & Qt::AlignRight)
        left += area.width() - whole;
    return left + metrics.horizontalAdvance(text().left(index));
}

void ShadowedLabel::dropImage()
{
    image_ = QPixmap();
    sungImage_ = QPixmap();
    // A new font, size or layout lays the text out anew.
    edgeFrom_ = -1;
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

void ShadowedLabel::drawOutlinedText(QPainter& painter, const QRect& area, const QColor& color) const
{
    if (outlineWidth_ > 0 && outlineColor_.alpha() > 0) {
        // The text in the outline's colour moved around a circle of the outline's width: an
        // edge of even width around each letter, drawn once into the image.
        const int steps = 16;
        for (int step = 0; step < steps; ++step) {
            const qreal angle = 2 * M_PI * step / steps;
            const QPointF by(outlineWidth_ * std::cos(angle), outlineWidth_ * std::sin(angle));
            painter.save();
            painter.translate(by);
            drawText(painter, area, outlineColor_);
            painter.restore();
        }
    }
    drawText(painter, area, color);
}

QPixmap ShadowedLabel::renderImage(qreal pixelRatio, const QColor& textColour) const
{
    QPixmap image(size() * pixelRatio);
    image.setDevicePixelRatio(pixelRatio);
    image.fill(Qt::transparent);
    const QRect area = contentsRect().adjusted(margin(), margin(), -margin(), -margin());
    const bool shadowed = color_.alpha() > 0;

    if (shadowed && !crisp()) {
        // The soft shadow as Qt's drop shadow effect draws it, made once off screen: the text
        // layer goes through the effect in a scene of its own.
        QPixmap text(image.size());
        text.setDevicePixelRatio(pixelRatio);
        text.fill(Qt::transparent);
        {
            QPainter painter(&text);
            drawOutlinedText(painter, area, textColour);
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
    drawOutlinedText(painter, area, textColour);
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
        const QColor textColour =
            palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, foregroundRole());
        image_ = renderImage(ratio, textColour);
        sungImage_ = QPixmap();
        imageText_ = text();
        ++renderCount_;
    }
    const std::optional<qreal> edge = sungEdge();
    if (!edge || *edge <= 0) {
        painter.drawPixmap(0, 0, image_);
        return;
    }
    if (sungImage_.isNull()) {
        sungImage_ = renderImage(ratio, sungColor_);
        ++renderCount_;
    }
    // The sung image left of the edge, the other right of it.
    const QRectF sung(0, 0, std::min<qreal>(*edge, width()), height());
    const QRectF rest(sung.right(), 0, width() - sung.width(), height());
    painter.drawPixmap(sung, sungImage_, QRectF(sung.topLeft() * ratio, sung.size() * ratio));
    if (rest.width() > 0)
        painter.drawPixmap(rest, image_, QRectF(rest.topLeft() * ratio, rest.size() * ratio));
}
