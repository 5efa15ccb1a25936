#pragma once

// Window, a framed top-level group of controls with a title band and a close box, modal or not.

#include <string>

#include "zorgx/gui/control.h"

namespace zorgx {

class Image;

// A framed top-level group of controls with a title band (icon, title, close box at its right
// end). The user drags it by any press outside the close box and closes it with the close box.
// A modal window takes all mouse input while it is the top of the gui's modal stack and veils the
// surface behind it.
class Window : public Control {
public:
    Window(gui& owner, int x, int y, int width, int height, const std::wstring& title,
           std::shared_ptr<Control> parent);

    void set_icon(std::shared_ptr<Image> icon) { icon_ = std::move(icon); }
    // true registers the window on the gui's modal stack; false takes it off again.
    void set_modal(bool modal);
    bool modal() const { return modal_; }
    // Raises closing, takes the window off the modal stack and disposes it.
    void close();

    using Control::send_message;
    void send_message(Message& message) override;
    void render_control(Graphics& g) override;

    const std::string& close_state() const { return close_state_; }
    bool dragging() const { return dragging_; }
    // The close box in the parent's client coordinates: {R - 64, T, R, T + b - 1}.
    Rect close_box() const;

    eventhandler<event_args> closing;

    static int _WindowCount;
    static constexpr int close_box_width = 64;

private:
    int title_band_height() const;

    bool modal_ = false;
    bool dragging_ = false;
    Vec2<int> drag_point_{};
    std::shared_ptr<Image> icon_;
    std::shared_ptr<Style> close_style_;
    std::string close_state_ = "active";
};

} // namespace zorgx
