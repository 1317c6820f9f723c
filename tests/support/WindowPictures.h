#pragma once

// Pictures of the program's windows for a person to look at (the tests write them; nothing
// compares them).

#include <QColor>
#include <QImage>
#include <QMenu>
#include <QPainter>
#include <QWidget>

// The window and its open menu as they stand on the screen, over a grey-blue desktop.
inline QImage windowWithMenu(QWidget* window, QMenu* menu)
{
    const QRect area = window->frameGeometry().united(menu->geometry());
    QImage shot(area.size(), QImage::Format_ARGB32_Premultiplied);
    shot.fill(QColor(90, 110, 140));
    QPainter painter(&shot);
    painter.drawPixmap(window->pos() - area.topLeft(), window->grab());
    painter.drawPixmap(menu->pos() - area.topLeft(), menu->grab());
    painter.end();
    return shot;
}
