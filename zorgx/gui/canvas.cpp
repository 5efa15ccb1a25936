// Canvas: drawing handed to the owner's callback.

#include "zorgx/gui/canvas.h"

#include "zorgx/graphics.h"

namespace zorgx {

// Counts every Canvas constructed, giving each a distinct default name.
int Canvas::_Counter = 0;

Canvas::Canvas(gui& owner, int x, int y, int width, int height, const std::wstring& text,
               std::shared_ptr<Control> parent)
    : Control(owner, x, y, width, height, text, std::move(parent)) {
    name_ = L"Canvas" + std::to_wstring(_Counter++);
    text_align_ = ContentAlignment::MiddleCenter;
    auto_size_ = false;
}

void Canvas::render_control(Graphics& g) {
    // Colour, alpha and blend are reset so the callback starts from a known state. Without a
    // callback only the children are drawn.
    if (on_draw) {
        g.setColor(255.0f, 255.0f, 255.0f);
        g.setAlpha(1.0f);
        g.setBlend(BLEND_ALPHA);
        on_draw(g);
    }
    Control::render_control(g);
}

} // namespace zorgx
