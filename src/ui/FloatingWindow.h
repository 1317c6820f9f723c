#pragma once

#include <QImage>
#include <QList>
#include <QPoint>
#include <QPointer>
#include <QRect>
#include <QVariantAnimation>
#include <QWidget>

class QPropertyAnimation;

// The now-playing window: a frameless, translucent floating panel without title bar that may
// still become the active window. It paints its own black background at the given opacity
// (0 to 1) with rounded corners; everything else on it is the content of its child widgets.
//
// The window also owns its geometry: a drag on its background moves it, wider and narrower
// animate its width, it comes back where the last run left it (on a screen that exists), and
// it opens taller for the search panel and closes back to where it was ("expanded"). What it
// stores at quit is the closed window's frame, on a screen, also while the panel is open.
//
// On Wayland the compositor places the window and never says where: the window keeps a fixed
// height (so that tiling compositors float it), stores and restores only its width, and opens
// for the panel by showing itself anew at the taller size, which the compositor places on the
// screen.
class FloatingWindow : public QWidget {
    Q_OBJECT
    // What the geometry animation sets: the frame, or on Wayland its size alone.
    Q_PROPERTY(QRect frame READ geometry WRITE setFrame)
public:
    static constexpr int defaultWidth = 400;
    static constexpr int defaultHeight = 143;
    // Narrower never makes the window narrower than this; wider has no limit.
    static constexpr int narrowestWidth = 432;
    static constexpr int widthStep = 40;
    static constexpr int widthAnimationMs = 200;
    static constexpr int geometryAnimationMs = 220;

    explicit FloatingWindow(QWidget* parent = nullptr);
    ~FloatingWindow() override;

    double backgroundAlpha() const { return backgroundAlpha_; }
    void setBackgroundAlpha(double alpha);
    // Locked, the window lets every click through to what lies beneath it
    // (Qt::WindowTransparentForInput); a shown window stays shown.
    void setLocked(bool locked);
    bool isLocked() const { return windowFlags().testFlag(Qt::WindowTransparentForInput); }
    // The background's colour (black unless set), at the background's opacity.
    void setBackgroundColor(const QColor& color);
    QColor backgroundColor() const { return backgroundColor_; }

    // The panel's shadow: a dark rim along its rounded edge that sets it off a light desktop.
    // A frameless translucent window gets no shadow of its own from the window manager.
    bool hasShadow() const { return hasShadow_; }
    void setHasShadow(bool shadow);

    // A frameless tool window is still allowed to become the active window (it takes the
    // keyboard when shown), so that the search panel's fields can be typed in.
    bool canBecomeKeyWindow() const { return true; }

    // The width one step wider or narrower, animated; presses in a row add up (each starts
    // from the width the running animation heads for).
    void widen();
    void narrow();
    // The width the window has, or heads for while its width animates.
    int targetWidth() const;
    // The width narrower and wider make of a width.
    static int narrowerWidth(int width);
    static int widerWidth(int width);
    // The width stored at quit: cut to a whole number toward zero.
    static int storedWidth(double width);

    // The stored width ("sizX") and position ("posX", "posY"), the position moved onto a
    // screen; without a stored position (a first start) the window goes to firstPosition on
    // the primary screen.
    void restoreGeometry();
    // Stores the width and the closed window's position (see closedGeometry), on a screen.
    void saveGeometry() const;

    // Opens the window to a taller frame (the search panel's), animated. It remembers where the
    // window was relative to that frame, so that a drag while it is open carries the closed
    // place along; collapse animates back to that place at the height it had.
    void expandTo(const QRect& frame);
    void collapse();
    bool expanded() const { return expanded_; }
    // The window's frame with the panel closed: its frame while closed, while expanded the
    // frame collapse goes back to.
    QRect closedGeometry() const;
    // The frame the window has, or heads for while its geometry animates.
    QRect targetGeometry() const;
    // Ends a running geometry animation at its end frame at once.
    void finishGeometryAnimation();
    bool geometryAnimating() const;
    // The available area of the screen the window overlaps most (the primary one when none).
    QRect screenArea() const;

    // The available areas of the screens, the primary one first (it is the fallback).
    static QList<QRect> screenAreas();
    // Where a window of the given frame goes so that it lies on one of the screens' areas: on the
    // screen it overlaps most (the first screen when it overlaps none), moved inside it.
    static QPoint keptOnScreens(const QRect& frame, const QList<QRect>& screens);
    // Where a first start puts a window of this size on the screen area: centred, near the top.
    static QPoint firstPosition(const QSize& size, const QRect& area);

protected:
    void paintEvent(QPaintEvent* event) override;
    // A press that no child took (the background, the labels) moves the window.
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void setFrame(const QRect& frame);
    void animateWidthTo(int width);
    void animateGeometryTo(const QRect& frame);

    double backgroundAlpha_ = 0.8;
    QColor backgroundColor_ = Qt::black;
    bool hasShadow_ = true;
    // The background drawn once for the current size and opacity: a change of a label repaints
    // only a copy of the part beneath it.
    QImage background_;
    bool firstPaintSeen_ = false;

    QVariantAnimation widthAnimation_;
    int targetWidth_ = 0;
    QPointer<QPropertyAnimation> geometryAnimation_;

    bool expanded_ = false;
    // While expanded: the closed frame's top left relative to the window's, and its height.
    QPoint closedOffset_;
    int closedHeight_ = defaultHeight;

    // A drag by hand where the window system cannot move the window itself.
    bool dragging_ = false;
    QPoint dragOffset_;
};
