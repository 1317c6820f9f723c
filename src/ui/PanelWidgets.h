#pragma once

#include <QFont>
#include <QIcon>
#include <QMessageBox>
#include <QPixmap>
#include <QRect>
#include <QStringList>
#include <functional>

class QToolButton;
class QWidget;

// What both panels of the window (search and share) build their views from: the geometry
// measured from a parent's bottom edge, the overlay laid over a panel, its round close button,
// the alert that never blocks the event loop, and the pictures the program draws itself.
namespace PanelWidgets {

// A rectangle given with its origin at the bottom left of a parent of the given height (as the
// panels are laid out), as a widget rectangle measured from the parent's top.
QRect fromBottom(int x, int y, int width, int height, int parentHeight);

// An empty widget in the window of `covered`, over exactly its area, that takes the focus; the
// caller fills it, shows it and removes it.
QWidget* makeOverlay(QWidget* covered, const QString& objectName);

// The round close button of an overlay ("closeButton", tip "닫기") at (x, y) from the overlay's
// bottom left; Esc in the overlay clicks it.
QToolButton* makeCloseButton(QWidget* overlay, int x, int y);

// An alert over the window: the text, an optional informative text, the buttons (the first one
// accepts and is the default). It is window-modal but returns at once; it deletes itself when
// closed and then calls `answered` with the index of the button clicked (-1 for none).
QMessageBox* showAlert(QWidget* window, QMessageBox::Icon icon, const QString& title, const QString& text,
                       const QString& informativeText, const QStringList& buttons,
                       std::function<void(int)> answered = {});

// A font of the panels (the Nanum family on this system) at a pixel size.
QFont panelFont(int pixelSize);

// "noartwork": a grey square with a note.
QPixmap noArtworkImage(int side);
// "close_button": a dark disc with a white cross.
QIcon closeButtonImage();
// The picture cut to a rounded square of the given side.
QPixmap roundedPicture(const QPixmap& source, int side, double radius);

} // namespace PanelWidgets
