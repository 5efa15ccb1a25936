#pragma once

// Colours in the Qt views: the colour dialog (replaced in tests), the settings' 0xAARRGGBB form
// of a colour, and buttons that show a colour.

#include <functional>

#include <QColor>

class QPushButton;

namespace app::QtView {

// The standard colour dialog: modal, no parent window, titled "Select Color", without an alpha
// channel, opened at the given colour; an invalid colour when the user cancels. Tests replace
// it with a function that answers at once.
extern std::function<QColor(const QColor& initial)> colorDialog;

// A colour as the settings store it (0xAARRGGBB) and back; chosen colours are always opaque.
QColor colorFromInt(int color);
int colorToInt(const QColor& color);

// Shows the colour on a button: its background and its text are the colour's #rrggbb.
void paintColorButton(QPushButton* button, const QColor& color);

} // namespace app::QtView
