#pragma once

#include <QColor>
#include <QLabel>
#include <QPixmap>
#include <QPointF>
#include <memory>
#include <optional>

// A plain-text label with a shadow, painted from an image made once for each text: the shadow
// (crisp: the text once more in the shadow's colour at the offset; soft, with a blur radius above
// 0: the drop shadow Qt's effect would draw) and the text over it. A change of text costs one
// rendering of that image and one paint of the label; every other paint (an expose, a repaint of
// the window beneath) only draws the image. No graphics effect is involved.
//
// What the image holds is made in renderImage(), layer by layer: the shadow, an outline (the
// text in the outline's colour around each letter) and the text. A line of text is laid out once
// for its size hint and all of those layers (the same layout, hint and pixels as QLabel's own).
//
// The part of a line already sung (setSung) is drawn from a second image, the same layers with
// the text in the sung colour, over the first up to where the singing is: a move of the fill
// repaints the strip between the old and the new edge, from images made once per text.
class ShadowedLabel : public QLabel {
    Q_OBJECT
public:
    explicit ShadowedLabel(QWidget* parent = nullptr);

    void setShadow(const QColor& color, const QPointF& offset, qreal blurRadius);

    // An outline of `width` pixels around each letter (none at 0), made into the image.
    void setOutline(const QColor& color, qreal width);
    QColor outlineColor() const { return outlineColor_; }
    qreal outlineWidth() const { return outlineWidth_; }

    // The colour of the sung part of the text.
    void setSungColor(const QColor& color);
    QColor sungColor() const { return sungColor_; }
    // How much of the text is sung: the characters before `from` and the share `fraction` (0 to
    // 1) of those from `from` to `to`, as they are laid out on one line. from < 0: nothing.
    void setSung(qsizetype from, qsizetype to, qreal fraction);
    // Where the sung part ends, in the label's pixels from its left; none while nothing is sung.
    std::optional<qreal> sungEdge() const;
    // How wide the characters being sung (from `from` to `to`) are, as laid out; 0 while nothing is.
    qreal sungSpanWidth() const;

    QColor shadowColor() const { return color_; }
    QPointF shadowOffset() const { return offset_; }
    qreal shadowBlurRadius() const { return blurRadius_; }

    // Images that labels of the same look may take from one another instead of making them
    // again: the line after, shown two lines later as the line before, is drawn once. It holds
    // the few images made last by its labels, each for its text and everything else it depends on.
    class Shelf;
    // Shares the labels' images through the shelf (none: the label makes its own).
    void setShelf(std::shared_ptr<Shelf> shelf);
    static std::shared_ptr<Shelf> makeShelf();

    // How many times the image has been made (for the benchmarks and the tests).
    int renderCount() const { return renderCount_; }

    // As QLabel's, from the text laid out once for the hint and every layer of the image.
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    bool crisp() const { return blurRadius_ <= 0; }
    // The label's text, outline and shadow at the label's size and the screen's pixel ratio, the
    // text in textColour.
    QPixmap renderImage(qreal pixelRatio, const QColor& textColour) const;
    // Where character `index` of the text starts, in the label's pixels from its left.
    qreal textX(qsizetype index) const;
    // The text as QLabel lays plain text out, in the given colour, within area.
    void drawText(QPainter& painter, const QRect& area, const QColor& color) const;
    // The outline (when there is one) and the text over it.
    void drawOutlinedText(QPainter& painter, const QRect& area, const QColor& color) const;
    void dropImage();
    // Everything the image of the text depends on, to find it on the shelf.
    struct ImageKey;
    ImageKey imageKey(qreal pixelRatio, const QColor& textColour) const;
    // The text laid out once, as QLabel and QPainter lay out one line of plain text; null when the
    // text or the label needs more (several lines, tabs, wrapping, right alignment, an indent):
    // then QLabel's hint and the style's drawing serve.
    struct Line;
    std::shared_ptr<const Line> line() const;

    QColor color_{0, 0, 0, 200};
    QColor outlineColor_{0, 0, 0, 220};
    qreal outlineWidth_ = 0;
    QColor sungColor_{255, 214, 90};
    QPointF offset_{0, 1};
    qreal blurRadius_ = 0;

    // The image and the text it was made for; null when it must be made again.
    QPixmap image_;
    QPixmap sungImage_;
    QString imageText_;
    // What is sung, and the edge it gives (from the layout of imageText_).
    qsizetype sungFrom_ = -1;
    qsizetype sungTo_ = -1;
    qreal sungFraction_ = 0;
    // Where the characters sungFrom_ and sungTo_ start, laid out once for each word rather than
    // at every move of the fill; edgeFrom_ < 0: not laid out for the text and size there are.
    mutable qsizetype edgeFrom_ = -1;
    mutable qsizetype edgeTo_ = -1;
    mutable QString edgeText_;
    mutable qreal edgeStart_ = 0;
    mutable qreal edgeEnd_ = 0;
    int renderCount_ = 0;
    std::shared_ptr<Shelf> shelf_;
    mutable std::shared_ptr<const Line> line_;
};
