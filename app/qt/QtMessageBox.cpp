// The main window's message boxes, placed once they know their size.

#include "app/qt/QtMessageBox.h"

#include <QScreen>
#include <QShowEvent>
#include <QWindow>

namespace app::QtView {

namespace {

// Moves `r` into `area` on one axis: the far edge first, so that a rectangle larger than the area
// keeps its near edge inside.
void moveInto(QRect& r, const QRect& area) {
    if (r.right() > area.right()) {
        r.moveRight(area.right());
    }
    if (r.left() < area.left()) {
        r.moveLeft(area.left());
    }
    if (r.bottom() > area.bottom()) {
        r.moveBottom(area.bottom());
    }
    if (r.top() < area.top()) {
        r.moveTop(area.top());
    }
}

} // namespace

QPoint placeInside(QSize box, const QRect& window, const QRect& screen) {
    QRect placed(QPoint(0, 0), box);
    placed.moveCenter(window.center());
    moveInto(placed, window);
    if (!screen.isEmpty()) {
        moveInto(placed, screen);
    }
    return placed.topLeft();
}

QtMessageBox::QtMessageBox(Icon icon, const QString& title, const QString& text,
                           StandardButtons buttons, QWidget* window)
    : QMessageBox(icon, title, text, buttons, window) {}

void QtMessageBox::showEvent(QShowEvent* event) {
    QMessageBox::showEvent(event); // the box takes its final size here
    const QWidget* window = parentWidget() ? parentWidget()->window() : nullptr;
    if (!window) {
        return;
    }
    const QScreen* screen = window->screen();
    move(placeInside(frameGeometry().size(), window->frameGeometry(),
                     screen ? screen->availableGeometry() : QRect()));
}

} // namespace app::QtView
