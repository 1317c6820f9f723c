/*
 * Draws a ring of fading ticks. Each timeout moves step_ on by one and asks for a repaint, and the
 * paint derives every tick's opacity from its distance to step_; stopping the timer keeps step_.
 */
#include "ui/Spinner.h"

#include <QPainter>
#include <algorithm>

Spinner::Spinner(QWidget* parent)
    : QWidget(parent)
{
    timer_.setInterval(80);
    connect(&timer_, &QTimer::timeout, this, [this] {
        step_ = (step_ + 1) % ticks;
        update();
    });
}

void Spinner::setSpinning(bool on)
{
    if (on)
        timer_.start();
    else
        timer_.stop();
}

void Spinner::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.translate(width() / 2.0, height() / 2.0);
    const double radius = std::min(width(), height()) / 2.0;
    QPen pen(Qt::white, std::max(1.5, radius / 5), Qt::SolidLine, Qt::RoundCap);
    for (int i = 0; i < ticks; ++i) {
        // With step_ at 3, tick 3 has age 0 and is opaque, tick 2 has alpha 11/12 and tick 4, at
        // age 11, has 1/12. Adding ticks keeps the remainder from being negative.
        const int age = (step_ - i + ticks) % ticks;
        QColor colour = Qt::white;
        colour.setAlphaF(float(1.0 - age / double(ticks)));
        pen.setColor(colour);
        painter.setPen(pen);
        painter.drawLine(QPointF(0, -radius * 0.45), QPointF(0, -radius * 0.95));
        painter.rotate(-360.0 / ticks);
    }
}
