#pragma once

// Button, the toolkit's push button with an optional toggled state and image; the base of combo
// boxes, splitters and tool items.

#include <string>

#include "zorgx/gui/control.h"

namespace zorgx {

class Image;

// A push button drawn with the sub-style named by its state ("active" idle, "hover", "down"),
// with an optional toggled state, an optional image above its text and a click event raised on
// mouse release and on Enter. Composite widgets build on it and set its fields directly.
class Button : public Control {
public:
    Button(gui& owner, int x, int y, int width, int height, const std::wstring& text,
           std::shared_ptr<Control> parent);

    // The size limited to max_size (a value below 1 is no limit).
    void set_size(Vec2<int> size) override;
    using Control::send_message;
    void send_message(Message& message) override;
    void render_control(Graphics& g) override;

    std::shared_ptr<Image> image;
    std::string state = "active";
    bool toggles = false;
    bool toggled = false;
    bool show_text = true;
    bool enter_down = false;
    Vec2<int> max_size{-1, -1};
    eventhandler<event_args> click;

    static int _ButtonCount;
    static constexpr int no_limit = 999999;

protected:
    // The sub-style the button is drawn with now.
    std::shared_ptr<Style> state_style() const;
};

} // namespace zorgx
