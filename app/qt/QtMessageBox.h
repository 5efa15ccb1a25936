#pragma once

// The main window's message boxes: placed over the window, inside it and inside the screen.

#include <QMessageBox>
#include <QPoint>
#include <QRect>
#include <QSize>

namespace app::QtView {

// Where a box of `box` size goes over `window`: centred on it, then moved inside it, then inside
// `screen` (the screen wins where the two disagree). A box larger than the window is aligned
// with the window's top-left corner as far as the screen allows.
QPoint placeInside(QSize box, const QRect& window, const QRect& screen);

// A modal message box over a window. Qt centres a box before it has laid out its text, and the
// box then grows to the right and down past the window's edge; this one is placed once it knows
// its size.
class QtMessageBox : public QMessageBox {
public:
    QtMessageBox(Icon icon, const QString& title, const QString& text, StandardButtons buttons,
                 QWidget* window);

protected:
    void showEvent(QShowEvent* event) override;
};

} // namespace app::QtView
