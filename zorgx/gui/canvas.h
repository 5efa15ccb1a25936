#pragma once

// Canvas, a control whose look its owner draws through a callback.

#include <functional>

#include "zorgx/gui/control.h"

namespace zorgx {

// A control whose look is drawn by its owner's callback, in the parent's client coordinates.
class Canvas : public Control {
public:
    Canvas(gui& owner, int x, int y, int width, int height, const std::wstring& text,
           std::shared_ptr<Control> parent);

    using Control::send_message;
    void send_message(Message& message) override { Control::send_message(message); }
    void render_control(Graphics& g) override;

    std::function<void(Graphics&)> on_draw;

    static int _Counter;
};

} // namespace zorgx
