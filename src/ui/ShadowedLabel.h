#pragma once

#include <QColor>
#include <QLabel>
#include <QPointF>

// A text label with a shadow. A soft shadow (a blur radius above 0) is a
// QGraphicsDropShadowEffect; a crisp one (radius 0) is the text drawn once more in the shadow's
// colour at the offset, beneath the text. The crisp one is the common case (every dark
// background) and this way a change of text costs two text draws instead of rendering the label
// off screen and blurring it.
class ShadowedLabel : public QLabel {
    Q_OBJECT
public:
    explicit ShadowedLabel(QWidget* parent = nullptr);

    void setShadow(const QColor& color, const QPointF& offset, qreal blurRadius);

    QColor shadowColor() const { return color_; }
    QPointF shadowOffset() const { return offset_; }
    qreal shadowBlurRadius() const { return blurRadius_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    bool crisp() const { return blurRadius_ <= 0; }

    QColor color_ { 0, 0, 0, 200 };
    QPointF offset_ { 0, 1 };
    qreal blurRadius_ = 0;
};
