#pragma once

#include <QColor>
#include <QLabel>
#include <QPixmap>
#include <QPointF>

// A plain-text label with a shadow, painted from an image made once for each text: the shadow
// (crisp: the text once more in the shadow's colour at the offset; soft, with a blur radius above
// 0: the drop shadow Qt's effect would draw) and the text over it. A change of text costs one
// rendering of that image and one paint of the label; every other paint (an expose, a repaint of
// the window beneath) only draws the image. No graphics effect is involved.
//
// What the image holds is made in renderImage(), layer by layer, so that more layers (an
// outline, colours) join there.
class ShadowedLabel : public QLabel {
    Q_OBJECT
public:
    explicit ShadowedLabel(QWidget* parent = nullptr);

    void setShadow(const QColor& color, const QPointF& offset, qreal blurRadius);

    QColor shadowColor() const { return color_; }
    QPointF shadowOffset() const { return offset_; }
    qreal shadowBlurRadius() const { return blurRadius_; }

    // How many times the image has been made (for the benchmarks and the tests).
    int renderCount() const { return renderCount_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    bool crisp() const { return blurRadius_ <= 0; }
    // The label's text and shadow at the label's size and the screen's pixel ratio.
    QPixmap renderImage(qreal pixelRatio) const;
    // The text as QLabel lays plain text out, in the given colour, within area.
    void drawText(QPainter& painter, const QRect& area, const QColor& color) const;
    void dropImage();

    QColor color_ { 0, 0, 0, 200 };
    QPointF offset_ { 0, 1 };
    qreal blurRadius_ = 0;

    // The image and the text it was made for; null when it must be made again.
    QPixmap image_;
    QString imageText_;
    int renderCount_ = 0;
};
