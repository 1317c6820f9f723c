/*
 * Shared building blocks for the panels: coordinates counted from the bottom are turned into Qt's
 * top-left ones, a child widget is laid over a panel's area, and the pictures are painted with
 * QPainter instead of being loaded. No state is kept between calls; created widgets belong to a Qt
 * parent and pictures are returned by value. The close button is put together from the others,
 * taking its place from fromBottom and its icon from closeButtonImage. An alert reports through a
 * callback, so its caller runs on before the user has answered.
 */
#include "ui/PanelWidgets.h"

#include <QCoreApplication>
#include <QFontDatabase>
#include <QKeySequence>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QShortcut>
#include <QToolButton>
#include <QWidget>

using namespace Qt::StringLiterals;

namespace PanelWidgets {

QRect fromBottom(int x, int y, int width, int height, int parentHeight)
{
    // A 42 high button at y = 10 in a parent 300 high gets the top 300 - 10 - 42 = 248.
    return QRect(x, parentHeight - y - height, width, height);
}

QWidget* makeOverlay(QWidget* covered, const QString& objectName)
{
    QWidget* window = covered->window();
    auto* overlay = new QWidget(window);
    overlay->setObjectName(objectName);
    // mapTo turns the covered widget's corner into window coordinates, which are the overlay's
    // parent coordinates. The area is taken once, so a later resize needs a new setGeometry.
    overlay->setGeometry(QRect(covered->mapTo(window, QPoint(0, 0)), covered->size()));
    overlay->setFocusPolicy(Qt::StrongFocus);
    return overlay;
}

QToolButton* makeCloseButton(QWidget* overlay, int x, int y)
{
    auto* close = new QToolButton(overlay);
    close->setObjectName(u"closeButton"_s);
    close->setIcon(closeButtonImage());
    close->setIconSize(QSize(42, 42));
    close->setToolTip(QCoreApplication::translate("PanelWidgets", "닫기"));
    close->setAutoRaise(true);
    close->setStyleSheet(u"QToolButton { border: none; background: transparent; }"_s);
    close->setGeometry(fromBottom(x, y, 42, 42, overlay->height()));
    // The context limits Esc to times when the focus is in the overlay or one of its children. It
    // goes through click(), so both ways of closing run the same handlers.
    auto* escape =
        new QShortcut(QKeySequence(Qt::Key_Escape), overlay, nullptr, nullptr, Qt::WidgetWithChildrenShortcut);
    QObject::connect(escape, &QShortcut::activated, close, &QToolButton::click);
    close->raise();
    return close;
}

QMessageBox* showAlert(QWidget* window, QMessageBox::Icon icon, const QString& title, const QString& text,
                       const QString& informativeText, const QStringList& buttons, std::function<void(int)> answered)
{
    auto* box = new QMessageBox(icon, title, text, QMessageBox::NoButton, window);
    if (!informativeText.isEmpty())
        box->setInformativeText(informativeText);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowModality(Qt::WindowModal);
    QList<QAbstractButton*> added;
    for (int i = 0; i < buttons.size(); ++i) {
        QPushButton* button = box->addButton(buttons[i], i == 0 ? QMessageBox::AcceptRole : QMessageBox::RejectRole);
        added.append(button);
        if (i == 0)
            box->setDefaultButton(button);
    }
    // The index is looked up in `added`, which follows the order of `buttons` and not the order in
    // which the platform lays them out.
    QObject::connect(box, &QMessageBox::finished, box, [box, added, answered] {
        if (answered)
            answered(static_cast<int>(added.indexOf(box->clickedButton())));
    });
    // open() returns at once: the window's events, and with them the lines, go on meanwhile.
    box->open();
    return box;
}

QFont panelFont(int pixelSize)
{
    QFont font;
    if (QFontDatabase::families().contains(u"NanumGothic"_s))
        font = QFont(u"NanumGothic"_s);
    // Set after the family is chosen, because assigning a new QFont replaces the size as well.
    font.setPixelSize(pixelSize);
    return font;
}

QPixmap noArtworkImage(int side)
{
    QPixmap pixmap(side, side);
    pixmap.fill(QColor(60, 60, 60));
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(120, 120, 120));
    // The note is drawn on a grid of 12 by 12 units, so it scales with the side: at side 120 a
    // unit is 10 pixels and the left head starts at (30, 76).
    const double u = side / 12.0;
    painter.drawEllipse(QRectF(3 * u, 7.6 * u, 3 * u, 2.4 * u));
    painter.drawEllipse(QRectF(6.6 * u, 6.8 * u, 3 * u, 2.4 * u));
    painter.drawRect(QRectF(5.2 * u, 2.8 * u, 0.8 * u, 6 * u));
    painter.drawRect(QRectF(8.8 * u, 2 * u, 0.8 * u, 6 * u));
    painter.drawPolygon(QPolygonF(
        {QPointF(5.2 * u, 2.8 * u), QPointF(9.6 * u, 2 * u), QPointF(9.6 * u, 3.4 * u), QPointF(5.2 * u, 4.2 * u)}));
    return pixmap;
}

QIcon closeButtonImage()
{
    QPixmap pixmap(42, 42);
    // A new pixmap's contents are undefined, so it is cleared before anything is painted on it.
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(Qt::white, 2));
    painter.setBrush(QColor(20, 20, 20, 230));
    // The disc is centred: 8 + 26 + 8 = 42. The cross runs from 16 to 26 around the same centre,
    // 21.
    painter.drawEllipse(QRectF(8, 8, 26, 26));
    painter.setPen(QPen(Qt::white, 2.5, Qt::SolidLine, Qt::RoundCap));
    painter.drawLine(QPointF(16, 16), QPointF(26, 26));
    painter.drawLine(QPointF(26, 16), QPointF(16, 26));
    return QIcon(pixmap);
}

QPixmap roundedPicture(const QPixmap& source, int side, double radius)
{
    QPixmap rounded(side, side);
    rounded.fill(Qt::transparent);
    QPainter painter(&rounded);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    QPainterPath clip;
    clip.addRoundedRect(QRectF(0, 0, side, side), radius, radius);
    painter.setClipPath(clip);
    // The source is stretched to the whole square whatever its proportions; the clip set before it
    // cuts the corners.
    painter.drawPixmap(QRect(0, 0, side, side), source);
    return rounded;
}

} // namespace PanelWidgets
