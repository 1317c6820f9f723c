#pragma once

#include <QImage>
#include <QWidget>

// The now-playing window: a frameless, translucent floating panel without title bar that may
// still become the active window. It paints its own black background at the given opacity
// (0 to 1) with rounded corners; everything else on it is the content of its child widgets.
class FloatingWindow : public QWidget {
    Q_OBJECT
public:
    static constexpr int defaultWidth = 400;
    static constexpr int defaultHeight = 143;

    explicit FloatingWindow(QWidget* parent = nullptr);

    double backgroundAlpha() const { return backgroundAlpha_; }
    void setBackgroundAlpha(double alpha);

    // The panel's shadow: a dark rim along its rounded edge that sets it off a light desktop.
    // A frameless translucent window gets no shadow of its own from the window manager.
    bool hasShadow() const { return hasShadow_; }
    void setHasShadow(bool shadow);

    // A frameless tool window is still allowed to become the active window (it takes the
    // keyboard when shown), so that the search panel's fields can be typed in.
    bool canBecomeKeyWindow() const { return true; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    double backgroundAlpha_ = 0.8;
    bool hasShadow_ = true;
    // The background drawn once for the current size and opacity: a change of a label repaints
    // only a copy of the part beneath it.
    QImage background_;
};
