#pragma once

// Spinner, a number field with two arrow buttons that step the value.

#include <string>

#include "zorgx/gui/control.h"
#include "zorgx/gui/numeric.h"

namespace zorgx {

class Button;
class ImageFont;

// A number field: the value (or a display text) at the left and two small arrow buttons at the
// right that step it up and down. Style "spinner", buttons "spinnerButton".
class Spinner : public Control {
public:
    Spinner(gui& owner, int x, int y, int width, int height, std::shared_ptr<Control> parent);

    int value() const { return range_.value; }
    int minimum() const { return range_.minimum; }
    int maximum() const { return range_.maximum; }
    int range() const { return range_.maximum - range_.minimum; }
    int get_stepsize() const { return step_; }
    void set_stepsize(int step) { step_ = step; }
    void set_value(int v);
    void set_minimum(int m);
    void set_maximum(int m);
    std::wstring display_text() const { return display_text_; }
    // Replaces the display text; it is fitted to the width at the next drawing after set_text.
    void set_display_text(const std::wstring& text) { display_text_ = text; }
    int line_height() const { return line_height_; }
    // The smallest odd height not below line_height + 8, at least 31: both buttons get the same
    // height with one pixel between them.
    static int height_for_line(int line_height);
    std::shared_ptr<Button> up_button() const { return up_.lock(); }
    std::shared_ptr<Button> down_button() const { return down_.lock(); }

    void render_control(Graphics& g) override;
    void initialize_component() override;

    eventhandler<event_args> value_changed;

    static int _SpinnerCount;
    static constexpr int button_width = 18;

private:
    std::shared_ptr<Button> make_button(int y, int height, bool up);

    std::weak_ptr<Button> up_;
    std::weak_ptr<Button> down_;
    gui_numeric::bounded_int range_{0, 0, 100};
    std::wstring display_text_;
    int line_height_ = -1;
    ImageFont* font_ = nullptr;
    int step_ = 1;
};

} // namespace zorgx
