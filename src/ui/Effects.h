#pragma once

#include <QColor>
#include <QEasingCurve>
#include <QPointF>
#include <QString>
#include <memory>

class QGraphicsEffect;
class QWidget;

// An image filter as the panels apply it: its name, its kind and its numbers. A Qt widget owns
// the one graphics effect it shows (and deletes it when it is replaced), so what is made once
// and shared is this description; applying it gives the widget an effect made from it.
struct ImageFilter {
    enum class Kind { GaussianBlur, ColorMonochrome };
    Kind kind;
    QString name;
    double inputRadius = 0;
    QColor inputColor;

    QGraphicsEffect* makeEffect() const;
};

// A view transition: once added to a view, the view's next content change is animated from the
// old content to the new one.
struct ViewTransition {
    enum class Kind {
        // A bright bar sweeps down the view; the new content shows above it, the old below.
        CopyMachine,
        // The old content fades out over the new one.
        Fade,
    };
    Kind kind;
    QString name;
    int durationMs;
    QEasingCurve easing;
};

// The one holder of the panels' colours, transitions and filters. Each is made on its first
// request and then lives as long as the program; every later request returns the same object.
// Main thread only. Made here: the two colours, the copy-machine and fade transitions, the blur
// and red filters. The bloom filter, the pulse animation and the push and cube transitions are
// left out: nothing shows them.
class Effects {
public:
    static Effects& instance();
    Q_DISABLE_COPY_MOVE(Effects)

    // The shadow of a view that shows candidates.
    const QColor& greenColor();
    // Opaque black despite its name: the ordinary shadow.
    const QColor& whiteColor();
    // New candidates shown: 1.5 s, ease-in.
    const ViewTransition& copyTransition();
    // Another candidate chosen.
    const ViewTransition& fadeTransition();
    // The panel behind an overlay: Gaussian blur of radius 8.
    const ImageFilter& blurFilter();
    // A count over its limit: monochrome red.
    const ImageFilter& redFilter();

    // The widget's filter list becomes the one filter, or is cleared with none.
    static void setFilters(QWidget* widget, const ImageFilter* filter);
    // The filter the widget carries now, or none.
    static QString filterName(const QWidget* widget);
    // The widget casts a shadow of this colour (blur radius and offset as given).
    static void setShadow(QWidget* widget, const QColor& color, double radius = 8, QPointF offset = QPointF(0, 0));
    // Adds the transition to the widget: takes a picture of what it shows now, so that the
    // content change that follows (in the same event-loop turn) is animated. Nothing happens
    // for a widget that is not visible.
    static void addTransition(QWidget* widget, const ViewTransition& transition);
    // The transition running on the widget, or none.
    static QString runningTransition(const QWidget* widget);

private:
    Effects() = default;

    std::unique_ptr<QColor> greenColor_;
    std::unique_ptr<QColor> whiteColor_;
    std::unique_ptr<ViewTransition> copyTransition_;
    std::unique_ptr<ViewTransition> fadeTransition_;
    std::unique_ptr<ImageFilter> blurFilter_;
    std::unique_ptr<ImageFilter> redFilter_;
};
