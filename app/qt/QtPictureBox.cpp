// The picture box's paint: a QPainter graphics object over the widget, handed to the callback.

#include "app/qt/QtPictureBox.h"

#include <QPainter>

#include "app/qt/QtGraphics.h"
#include "app/qt/QtGraphicsContext.h"
#include "app/qt/QtSlotGuard.h"
#include "zorgx/graphics.h"

namespace app::QtView {

QtPictureBox::QtPictureBox(QWidget* parent)
    : QWidget(parent), context_(std::make_shared<QtGraphicsContext>(this)) {
    setBackgroundRole(QPalette::Base);
    setAutoFillBackground(true);
}

QtPictureBox::~QtPictureBox() = default;

void QtPictureBox::paintEvent(QPaintEvent* event) {
    (void)event;
    QPainter painter(this);
    if (!paintCallback) {
        return;
    }
    runGuarded("QtPictureBox", [&] {
        auto driver = std::make_shared<QtGraphicsDriver>(&painter, QRect(0, 0, width(), height()));
        zorgx::Graphics graphics(driver, context_);
        paintCallback(&graphics);
    });
}

} // namespace app::QtView
