// Panel: made with the "panel" style and drawn as its frame.

#include "zorgx/gui/panel.h"

namespace zorgx {

int Panel::_PanelCount = 0;

Panel::Panel(gui& owner, int x, int y, int width, int height, const std::wstring& text,
             std::shared_ptr<Control> parent)
    : Control(owner, x, y, width, height, text, std::move(parent)) {
    load_style("panel");
    name_ = L"Panel" + std::to_wstring(_PanelCount++);
}

void Panel::render_control(Graphics& g) {
    renderbounds_ = {position_.x, position_.y, position_.x + size_.x, position_.y + size_.y};
    style_->draw_frame(g, renderbounds_, 1.0f);
    Control::render_control(g);
}

} // namespace zorgx
