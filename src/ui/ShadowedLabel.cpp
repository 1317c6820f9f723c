/*
 * Paints a label's text with its shadow and outline from pixmaps kept between paints, so that the
 * text is rasterised only when something it depends on has changed. A change of look does no
 * drawing: it empties the pixmaps, and the next paintEvent() fills them, from the shelf when
 * another label has made the same image and from renderImage() otherwise. The size hints and the
 * drawing share one laid-out Line, which line() hands out or refuses. setSung() moves an edge over
 * the text, and paintEvent() joins two images at that edge.
 */
#include "ui/ShadowedLabel.h"

#include <QEvent>
#include <QGuiApplication>
#include <QGraphicsDropShadowEffect>
#include <QGraphicsPixmapItem>
#include <QGraphicsScene>
#include <QPainter>
#include <QStyle>
#include <QTextLayout>
#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

// Whatever alters a pixel of the first image has to be a field here and a term in operator==, or a
// label would take an image of another look from the shelf. The sung colour is absent because the
// sung image is not shelved.
struct ShadowedLabel::ImageKey {
    QString text;
    QFont font;
    QSize size;
    QRect area;
    int flags = 0;
    bool enabled = true;
    qreal pixelRatio = 1;
    QColor textColour;
    QColor shadowColour;
    QPointF shadowOffset;
    qreal blurRadius = 0;
    QColor outlineColour;
    qreal outlineWidth = 0;

    bool operator==(const ImageKey& other) const
    {
        return text == other.text && size == other.size && area == other.area && flags == other.flags
            && enabled == other.enabled && pixelRatio == other.pixelRatio && textColour == other.textColour
            && shadowColour == other.shadowColour && shadowOffset == other.shadowOffset
            && blurRadius == other.blurRadius && outlineColour == other.outlineColour
            && outlineWidth == other.outlineWidth && font == other.font;
    }
};

// QTextLayout cannot be copied, so a line is built in place and passed around by shared pointer,
// const because several labels may hold it.
struct ShadowedLabel::Line {
    QString text;
    QFont font;
    QTextLayout layout;
    // The bounds of the text as laid out, from its top left corner.
    qreal width = 0;
    qreal height = 0;

    Line(const QString& lineText, const QFont& lineFont)
        : text(lineText)
        , font(lineFont)
        , layout(lineText, lineFont)
    {
        // As QPainter::drawText and QFontMetrics::boundingRect lay out text that does not wrap.
        const QFontMetricsF metrics(font);
        QTextOption option;
        option.setTextDirection(Qt::LeftToRight);
        option.setAlignment(Qt::AlignLeft);
        option.setFlags(option.flags() | QTextOption::IncludeTrailingSpaces);
        layout.setTextOption(option);
        layout.setCacheEnabled(true);
        layout.beginLayout();
        const qreal leading = metrics.leading();
        // Starting at minus the leading makes the first line begin at 0, and the height of a
        // single line ends up as its ascent plus its descent, for example 14.5 + 3.5 = 18.
        height = -leading;
        for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
            line.setLineWidth(0x01000000);
            height = std::ceil(height + leading);
            line.setPosition(QPointF(0, height));
            height += line.ascent() + line.descent();
            width = std::max(width, line.naturalTextWidth());
        }
        layout.endLayout();
    }

    // Draws it with the painter's pen as QPainter::drawText(area, flags, text) would.
    void draw(QPainter& painter, const QRectF& area, int flags) const
    {
        // An area 40 high and text 18 high give a centred top of (40 - 18) / 2 = 11. With neither
        // flag set the text starts at the area's top.
        qreal top = 0;
        if (flags & Qt::AlignBottom)
            top = area.height() - height;
        else if (flags & Qt::AlignVCenter)
            top = (area.height() - height) / 2;
        const qreal left = flags & Qt::AlignHCenter ? (area.width() - width) / 2 : 0;
        // Text that spills out of the area is cut at its edges. `left` serves this test only; the
        // loop below works out the x of each line.
        const bool clipped = !area.contains(QRectF(area.x() + left, area.y() + top, width, height));
        if (clipped) {
            painter.save();
            painter.setClipRect(area, Qt::IntersectClip);
        }
        for (int i = 0; i < layout.lineCount(); ++i) {
            const QTextLine line = layout.lineAt(i);
            const qreal x = flags & Qt::AlignHCenter ? (area.width() - line.horizontalAdvance()) / 2 : 0;
            line.draw(&painter, QPointF(area.x() + x, area.y() + top));
        }
        if (clipped)
            painter.restore();
    }
};

// Both lists hold at most three entries; a fourth drops the one put first, even if it was taken
// lately. What a label has taken stays valid after the shelf drops it.
class ShadowedLabel::Shelf {
public:
    std::shared_ptr<const Line> takeLine(const QString& text, const QFont& font) const
    {
        for (const std::shared_ptr<const Line>& line : lines_) {
            if (line->text == text && line->font == font)
                return line;
        }
        return nullptr;
    }
    void putLine(std::shared_ptr<const Line> line)
    {
        if (lines_.size() >= capacity)
            lines_.erase(lines_.begin());
        lines_.push_back(std::move(line));
    }
    std::optional<QPixmap> take(const ImageKey& key) const
    {
        for (const auto& [held, image] : images_) {
            if (held == key)
                return image;
        }
        return std::nullopt;
    }
    void put(ImageKey key, const QPixmap& image)
    {
        if (images_.size() >= capacity)
            images_.erase(images_.begin());
        images_.emplace_back(std::move(key), image);
    }

private:
    // Enough for the line after to be found again two lines later, when it is the line before.
    static constexpr std::size_t capacity = 3;
    std::vector<std::pair<ImageKey, QPixmap>> images_;
    std::vector<std::shared_ptr<const Line>> lines_;
};

ShadowedLabel::ShadowedLabel(QWidget* parent)
    : QLabel(parent)
{
}

void ShadowedLabel::setShelf(std::shared_ptr<Shelf> shelf)
{
    shelf_ = std::move(shelf);
}

std::shared_ptr<ShadowedLabel::Shelf> ShadowedLabel::makeShelf()
{
    return std::make_shared<Shelf>();
}

ShadowedLabel::ImageKey ShadowedLabel::imageKey(qreal pixelRatio, const QColor& textColour) const
{
    ImageKey key;
    key.text = text();
    key.font = font();
    key.size = size();
    key.area = contentsRect().adjusted(margin(), margin(), -margin(), -margin());
    key.flags = int(QStyle::visualAlignment(layoutDirection(), alignment()));
    key.enabled = isEnabled();
    key.pixelRatio = pixelRatio;
    key.textColour = textColour;
    key.shadowColour = color_;
    key.shadowOffset = offset_;
    key.blurRadius = blurRadius_;
    key.outlineColour = outlineColor_;
    key.outlineWidth = outlineWidth_;
    return key;
}

std::shared_ptr<const ShadowedLabel::Line> ShadowedLabel::line() const
{
    const QString& shown = text();
    if (line_ && line_->text == shown && line_->font == font())
        return line_;
    // Cleared before the tests: without a shelf, the check further down would find the former
    // text's layout and return it for the new text.
    line_ = nullptr;
    // One line of plain text, centred or at the left, as the labels of the lines are; anything
    // else is left to QLabel and the style.
    const int flags = int(QStyle::visualAlignment(layoutDirection(), alignment()));
    const int horizontal = flags & Qt::AlignHorizontal_Mask;
    const bool plainLine = textFormat() == Qt::PlainText && !wordWrap() && indent() <= 0 && frameWidth() == 0
        && (horizontal == Qt::AlignHCenter || horizontal == Qt::AlignLeft)
        && QGuiApplication::layoutDirection() == Qt::LeftToRight && !shown.isEmpty()
        && std::none_of(shown.begin(), shown.end(), [](QChar c) {
                               return c == u'\n' || c == u'\r' || c == u'\t' || c == QChar(0x9c)
                                   || c == QChar::LineSeparator || c == QChar::ParagraphSeparator;
                           });
    if (!plainLine)
        return nullptr;
    if (shelf_)
        line_ = shelf_->takeLine(shown, font());
    if (!line_) {
        line_ = std::make_shared<const Line>(shown, font());
        if (shelf_)
            shelf_->putLine(line_);
    }
    return line_;
}

QSize ShadowedLabel::sizeHint() const
{
    // Polishing may change the font, and the layout must be made with the font the text is painted
    // in.
    ensurePolished();
    const std::shared_ptr<const Line> laidOut = line();
    if (!laidOut)
        return QLabel::sizeHint();
    // QLabel's: the text's bounds in whole pixels, the margin on each side and the contents' margins.
    const QMargins margins = contentsMargins();
    // Rounded up so that the text is not cut: a width of 120.3 with a margin of 2 and no contents
    // margins gives 121 + 4 = 125.
    const QSize size(int(std::ceil(laidOut->width)) + 2 * margin() + margins.left() + margins.right(),
                     int(std::ceil(laidOut->height)) + 2 * margin() + margins.top() + margins.bottom());
    return size.expandedTo(minimumSize());
}

QSize ShadowedLabel::minimumSizeHint() const
{
    // Text that does not wrap is as wide as its hint, as with QLabel.
    ensurePolished();
    return line() ? sizeHint() : QLabel::minimumSizeHint();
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
    // Taken before the fields change, to be compared with the edge after.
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
    // Outline, shadow and blur reach past the letters, and 2 pixels are added to spare. An outline
    // of 1 with no sideways offset or blur gives 3; an edge moving from 40 to 52.5 then repaints
    // from 37 over 13 + 6 = 19 pixels.
    const int pad = int(std::ceil(outlineWidth_ + std::abs(offset_.x()) + blurRadius_)) + 2;
    update(QRect(int(std::floor(left)) - pad, 0, int(std::ceil(right - left)) + 2 * pad, height()));
}

std::optional<qreal> ShadowedLabel::sungEdge() const
{
    if (sungFrom_ < 0 || text().isEmpty())
        return std::nullopt;
    // Indices beyond the text are pulled in: 10 characters with from 4 and to 20 give 4 and 10. An
    // end before the start gives an empty span.
    const qsizetype from = std::min(sungFrom_, text().size());
    const qsizetype to = std::clamp(sungTo_, from, text().size());
    // from is 0 or more here, so the -1 that dropImage() leaves in edgeFrom_ forces a new
    // measurement.
    if (from != edgeFrom_ || to != edgeTo_ || text() != edgeText_) {
        edgeStart_ = textX(from);
        edgeEnd_ = textX(to);
        edgeFrom_ = from;
        edgeTo_ = to;
        edgeText_ = text();
    }
    // A span from 30 to 50 with a fraction of 0.25 puts the edge at 35.
    return edgeStart_ + (edgeEnd_ - edgeStart_) * sungFraction_;
}

qreal ShadowedLabel::sungSpanWidth() const
{
    // sungEdge() is more than a test here: it brings edgeStart_ and edgeEnd_ up to date before
    // they are subtracted.
    return sungEdge() ? edgeEnd_ - edgeStart_ : 0;
}

// Adds the advance of the text before index to the left end of the aligned text: 120 pixels
// centred in an area of 200 start at 40, and 30 pixels of characters before index give 70.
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

// An empty pixmap is the sign for paintEvent() to make a new one. line_ is left alone, since
// line() compares text and font itself.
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
    const int flags = int(QStyle::visualAlignment(layoutDirection(), alignment()));
    if (const std::shared_ptr<const Line> laidOut = line()) {
        painter.setPen(color);
        laidOut->draw(painter, QRectF(area), flags);
        return;
    }
    // Laid out as QLabel lays out plain text, so that the layers sit exactly on one another.
    // A painter on an image starts with the application's font, not the label's.
    painter.setFont(font());
    // drawItemText() takes its pen from a palette role, so the wanted colour goes into a copy of
    // the palette under the label's own role.
    QPalette colours = palette();
    colours.setColor(foregroundRole(), color);
    style()->drawItemText(&painter, area, flags, colours, isEnabled(), text(), foregroundRole());
}

void ShadowedLabel::drawOutlinedText(QPainter& painter, const QRect& area, const QColor& color) const
{
    if (outlineWidth_ > 0 && outlineColor_.alpha() > 0) {
        // The text in the outline's colour moved around a circle of the outline's width: an
        // edge of even width around each letter, drawn once into the image.
        const int steps = 16;
        // Sixteen copies, 22.5 degrees apart: with a width of 2, step 0 moves the text by (2, 0)
        // and step 4 by (0, 2). save() and restore() keep the moves from adding up.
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
    // In device pixels: a label of 200 by 40 at a ratio of 1.5 gets 300 by 60. With the ratio set
    // on the pixmap, the painters still work in the label's coordinates.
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
        // The item owns the effect and the scene owns the item, so both go with the scene.
        auto* effect = new QGraphicsDropShadowEffect;
        effect->setColor(color_);
        effect->setOffset(offset_);
        effect->setBlurRadius(blurRadius_);
        item->setGraphicsEffect(effect);
        QPainter painter(&image);
        const QRectF whole(QPointF(0, 0), QSizeF(size()));
        // Source and target are the same rectangle, so nothing is scaled; without them the scene
        // would fit its whole bounds, shadow included, into the image.
        scene.render(&painter, whole, whole);
        return image;
    }

    QPainter painter(&image);
    // The crisp shadow is the bare text without the outline, and toRect() rounds its offset to
    // whole pixels: 0.4 does not move it.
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
    // QLabel::setText() gives this class no notice, so a changed text is found by comparing. The
    // ratio can change when the label moves to another screen.
    if (image_.isNull() || image_.devicePixelRatio() != ratio || imageText_ != text()) {
        // Made while painting, so that texts set between two paints cost one image.
        const QColor textColour =
            palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, foregroundRole());
        std::optional<ImageKey> key;
        std::optional<QPixmap> shelved;
        if (shelf_) {
            key = imageKey(ratio, textColour);
            shelved = shelf_->take(*key);
        }
        if (shelved) {
            image_ = *shelved;
        } else {
            image_ = renderImage(ratio, textColour);
            ++renderCount_;
            if (shelf_)
                shelf_->put(std::move(*key), image_);
        }
        // It belongs to the former image, and is made again below only if something is sung.
        sungImage_ = QPixmap();
        imageText_ = text();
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
    // Source rectangles count the pixmap's own pixels: at a ratio of 2, an edge at 50 takes the
    // first 100 columns.
    painter.drawPixmap(sung, sungImage_, QRectF(sung.topLeft() * ratio, sung.size() * ratio));
    if (rest.width() > 0)
        painter.drawPixmap(rest, image_, QRectF(rest.topLeft() * ratio, rest.size() * ratio));
}
