#pragma once

// Slider, a horizontal slider over an integer range.

#include <string>

#include "zorgx/gui/control.h"
#include "zorgx/gui/numeric.h"

namespace zorgx {

// A horizontal slider: an integer value between a minimum and a maximum, shown as a fader on a
// track ("slider", "sliderrange", "fader"), changed by dragging with the left button and by the
// wheel.
class Slider : public Control {
public:
    Slider(gui& owner, int x, int y, int width, int height, std::shared_ptr<Control> parent);

    int value() const { return range_.value; }
    int minimum() const { return range_.minimum; }
    int maximum() const { return range_.maximum; }
    int range() const { return range_.maximum - range_.minimum; }
    int get_stepsize() const { return step_; }
    void set_stepsize(int step) { step_ = step; }
    // Clamped to [minimum, maximum] (the maximum wins when the bounds cross); raises
    // value_changed whenever v differs from the value, also when clamping gives it back.
    void set_value(int v);
    void set_minimum(int m);
    void set_maximum(int m);
    // Surface x of the fader's left edge as the hit test uses it.
    float slider_position() const;
    const std::string& state() const { return state_; }

    using Control::send_message;
    void send_message(Message& message) override;
    void render_control(Graphics& g) override;

    eventhandler<event_args> value_changed;

    static constexpr int fader_width = 15;

private:
    std::shared_ptr<Style> range_style_;
    std::shared_ptr<Style> fader_style_;
    std::string state_ = "active";
    gui_numeric::bounded_int range_{5, 0, 10};
    int step_ = 1;
};

} // namespace zorgx
