#pragma once

#include <QTimer>
#include <QWidget>

// The spinning progress indicator: twelve ticks, the brightest one turning; its timer runs only
// while it spins.
class Spinner : public QWidget {
    Q_OBJECT
public:
    explicit Spinner(QWidget* parent = nullptr);
    void setSpinning(bool on);
    bool spinning() const { return timer_.isActive(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    static constexpr int ticks = 12;
    QTimer timer_;
    int step_ = 0;
};
