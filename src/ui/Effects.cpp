/*
 * Applies graphics effects to widgets and animates changes of their content. The filter and
 * transition descriptions are made on first use and shared, while each application builds its own
 * effect or cover widget from them. A transition grabs the widget's current picture, lays it over
 * the widget as a child and lets an animation drive its repainting until the cover deletes itself.
 * So a transition has to be added before the content changes, or the picture would already show
 * the new content.
 */
#include "ui/Effects.h"

#include <QGraphicsBlurEffect>
#include <QGraphicsColorizeEffect>
#include <QGraphicsDropShadowEffect>
#include <QLinearGradient>
#include <QPainter>
#include <QVariantAnimation>
#include <QWidget>

using namespace Qt::StringLiterals;

namespace {

// Kept on the widget as a dynamic property, because the effect made from a filter does not carry
// the filter's name.
const char* const filterNameProperty = "yvFilterName";
const char* const coverName = "yvTransitionCover";

// Lies over a widget during a transition, painting the picture of its old content as the
// transition reveals the new content beneath.
class TransitionCover : public QWidget {
public:
    TransitionCover(QWidget* target, const ViewTransition& transition, QPixmap before)
        : QWidget(target)
        , transition_(transition)
        , before_(std::move(before))
    {
        // This name is how addTransition and runningTransition find the cover among the target's
        // children.
        setObjectName(QLatin1String(coverName));
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setAttribute(Qt::WA_NoSystemBackground);
        setGeometry(target->rect());
        auto* animation = new QVariantAnimation(this);
        animation->setDuration(transition_.durationMs);
        animation->setEasingCurve(transition_.easing);
        animation->setStartValue(0.0);
        animation->setEndValue(1.0);
        connect(animation, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
            progress_ = value.toDouble();
            update();
        });
        // Deletion is deferred because the signal comes from the animation, a child of the cover
        // that is destroyed with it.
        connect(animation, &QAbstractAnimation::finished, this, &QObject::deleteLater);
        // A child added to a widget already on screen stays hidden until shown, and must be raised
        // to lie above its siblings.
        show();
        raise();
        animation->start();
    }

    QString transitionName() const { return transition_.name; }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        const double w = width();
        const double h = height();
        switch (transition_.kind) {
        case ViewTransition::Kind::Fade:
            painter.setOpacity(1.0 - progress_);
            painter.drawPixmap(0, 0, before_);
            break;
        case ViewTransition::Kind::CopyMachine: {
            const double line = progress_ * h;
            const double dpr = before_.devicePixelRatio();
            const QRectF below(0, line, w, h - line);
            // The target rectangle is in widget coordinates, the source in the pixmap's own
            // pixels, hence the factor. With a height of 100, progress 0.25 and a ratio of 2, the
            // 75 rows from y = 25 are drawn from the 150 pixel rows starting at 50.
            painter.drawPixmap(below, before_, QRectF(0, line * dpr, w * dpr, (h - line) * dpr));
            // The copier's light: a bright band trailing above the line.
            constexpr double band = 14;
            QLinearGradient light(0, line - band, 0, line);
            light.setColorAt(0, QColor(255, 255, 255, 0));
            light.setColorAt(1, QColor(255, 255, 255, 200));
            painter.fillRect(QRectF(0, line - band, w, band), light);
            break;
        }
        }
    }

private:
    ViewTransition transition_;
    QPixmap before_;
    double progress_ = 0;
};

} // namespace

// Returns a new effect without a parent on each call, so the caller must hand it to a widget or
// delete it. Blur reads only the radius, monochrome only the colour.
QGraphicsEffect* ImageFilter::makeEffect() const
{
    switch (kind) {
    case Kind::GaussianBlur: {
        auto* blur = new QGraphicsBlurEffect;
        blur->setBlurRadius(inputRadius);
        blur->setBlurHints(QGraphicsBlurEffect::QualityHint);
        return blur;
    }
    case Kind::ColorMonochrome: {
        auto* colorize = new QGraphicsColorizeEffect;
        colorize->setColor(inputColor);
        colorize->setStrength(1.0);
        return colorize;
    }
    }
    return nullptr;
}

Effects& Effects::instance()
{
    static Effects manager;
    return manager;
}

const QColor& Effects::greenColor()
{
    if (!greenColor_)
        greenColor_ = std::make_unique<QColor>(QColor::fromRgbF(0, 1, 0, 1));
    return *greenColor_;
}

const QColor& Effects::whiteColor()
{
    if (!whiteColor_)
        whiteColor_ = std::make_unique<QColor>(QColor::fromRgbF(0, 0, 0, 1));
    return *whiteColor_;
}

const ViewTransition& Effects::copyTransition()
{
    // InQuad squares the elapsed fraction: after 750 of the 1500 ms progress is 0.25, so the line
    // is a quarter of the way down.
    if (!copyTransition_)
        copyTransition_ = std::make_unique<ViewTransition>(ViewTransition{
            ViewTransition::Kind::CopyMachine, u"copyMachine"_s, 1500, QEasingCurve(QEasingCurve::InQuad)});
    return *copyTransition_;
}

const ViewTransition& Effects::fadeTransition()
{
    // A fade of the default length and pace.
    if (!fadeTransition_)
        fadeTransition_ = std::make_unique<ViewTransition>(
            ViewTransition{ViewTransition::Kind::Fade, u"fade"_s, 250, QEasingCurve(QEasingCurve::Linear)});
    return *fadeTransition_;
}

const ImageFilter& Effects::blurFilter()
{
    if (!blurFilter_)
        blurFilter_ =
            std::make_unique<ImageFilter>(ImageFilter{ImageFilter::Kind::GaussianBlur, u"blur"_s, 8, QColor()});
    return *blurFilter_;
}

const ImageFilter& Effects::redFilter()
{
    if (!redFilter_)
        redFilter_ = std::make_unique<ImageFilter>(
            ImageFilter{ImageFilter::Kind::ColorMonochrome, u"red"_s, 0, QColor::fromRgbF(1, 0, 0)});
    return *redFilter_;
}

void Effects::setFilters(QWidget* widget, const ImageFilter* filter)
{
    if (!widget)
        return;
    // A widget holds one effect, so this also deletes a shadow set earlier; a null effect just
    // clears it.
    widget->setGraphicsEffect(filter ? filter->makeEffect() : nullptr);
    // Setting an invalid QVariant removes the dynamic property.
    widget->setProperty(filterNameProperty, filter ? QVariant(filter->name) : QVariant());
}

QString Effects::filterName(const QWidget* widget)
{
    // A widget given only a shadow has an effect but no name property, which also gives an empty
    // string.
    return widget && widget->graphicsEffect() ? widget->property(filterNameProperty).toString() : QString();
}

void Effects::setShadow(QWidget* widget, const QColor& color, double radius, QPointF offset)
{
    if (!widget)
        return;
    // An existing shadow is updated in place. Any other effect, such as a filter's, is deleted
    // when the new shadow takes its slot.
    auto* shadow = qobject_cast<QGraphicsDropShadowEffect*>(widget->graphicsEffect());
    if (!shadow) {
        shadow = new QGraphicsDropShadowEffect;
        widget->setGraphicsEffect(shadow);
    }
    shadow->setColor(color);
    shadow->setBlurRadius(radius);
    shadow->setOffset(offset);
}

void Effects::addTransition(QWidget* widget, const ViewTransition& transition)
{
    if (!widget || !widget->isVisible() || widget->size().isEmpty())
        return;
    // The picture includes a cover still running, so that a new transition starts from what
    // is on screen.
    QPixmap before = widget->grab();
    // Must come after the grab, and deletes at once so that the widget has a single cover when the
    // new one is added. Covers on nested widgets are not direct children and keep running.
    qDeleteAll(widget->findChildren<QWidget*>(QLatin1String(coverName), Qt::FindDirectChildrenOnly));
    new TransitionCover(widget, transition, std::move(before));
}

QString Effects::runningTransition(const QWidget* widget)
{
    if (!widget)
        return {};
    // Only covers carry the name, so the cast is safe.
    const auto* cover = widget->findChild<QWidget*>(QLatin1String(coverName), Qt::FindDirectChildrenOnly);
    return cover ? static_cast<const TransitionCover*>(cover)->transitionName() : QString();
}
