// The colour dialog, colours to and from the settings' integers, and colour buttons.

#include "app/qt/QtColorChoice.h"

#include <QColorDialog>
#include <QPushButton>

namespace app::QtView {

// Tests swap this variable for a function that answers at once. The options are Qt's defaults, so
// the alpha channel is not offered, and a cancel gives an invalid QColor.
std::function<QColor(const QColor& initial)> colorDialog = [](const QColor& initial) {
    return QColorDialog::getColor(initial, nullptr, QStringLiteral("Select Color"));
};

// QRgb is 0xAARRGGBB, so the bits carry over unchanged: 0xFF00FF00 (int -16711936) is opaque
// green.
QColor colorFromInt(int color) {
    return QColor::fromRgba(static_cast<QRgb>(color));
}

// The alpha is always set to 0xFF: a half-transparent red 0x80FF0000 comes back as 0xFFFF0000.
int colorToInt(const QColor& color) {
    return static_cast<int>(0xFF000000u | (color.rgb() & 0x00FFFFFFu));
}

void paintColorButton(QPushButton* button, const QColor& color) {
    const QString name = color.name(QColor::HexRgb);
    button->setStyleSheet(QStringLiteral("background-color: ") + name);
    button->setText(name);
    button->setAutoFillBackground(true);
}

} // namespace app::QtView
