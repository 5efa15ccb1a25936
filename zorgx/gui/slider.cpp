// Slider: value and range, dragging and the wheel, and drawing of track and fader.

#include "zorgx/gui/slider.h"

#include <algorithm>
#include <cmath>

#include "zorgx/graphics.h"
#include "zorgx/gui/numeric.h"

namespace zorgx {

// Loads the base "slider" style first, then fetches the track and fader styles by name from the
// owner.
Slider::Slider(gui& owner, int x, int y, int width, int height, std::shared_ptr<Control> parent)
    : Control(owner, x, y, width, height, L"", std::move(parent)) {
    load_style("slider");
    range_style_ = owner.get_style("sliderrange");
    fader_style_ = owner.get_style("fader");
    // Auto sizing is switched off before update_size, so that call works with the width and height
    // given here.
    auto_size_ = false;
    update_size();
}

// value_changed fires only when range_ reports a change. The bound setters below follow the same
// pattern, because moving a bound may move the value too.
void Slider::set_value(int v) {
    if (range_.set_value(v)) {
        value_changed(self(), event_args::empty());
    }
}

void Slider::set_minimum(int m) {
    if (range_.set_minimum(m)) {
        value_changed(self(), event_args::empty());
    }
}

void Slider::set_maximum(int m) {
    if (range_.set_maximum(m)) {
        value_changed(self(), event_args::empty());
    }
}

// Takes the value's fraction of the range, scales it by the client width, and adds the absolute x.
// It then steps back by fader_width / 2 + 1, which is integer 7 + 1 = 8. Example: width 200, x 10,
// range 0..10, value 5 gives 0.5 * 200 + 10 - 8 = 102.
float Slider::slider_position() const {
    const float W = static_cast<float>(clientrect_.right - clientrect_.left);
    const float A = static_cast<float>(absolute_position().x);
    const float f = gui_numeric::fraction(static_cast<float>(range_.value - range_.minimum),
                                          static_cast<float>(range()));
    return f * W + A - static_cast<float>(fader_width / 2 + 1);
}

// Only messages aimed at this slider change it. Every message, including wheel messages marked
// handled, still goes on to Control::send_message afterwards.
void Slider::send_message(Message& m) {
    if (m.target.get() == this) {
        const int W = clientrect_.right - clientrect_.left;
        const int A = absolute_position().x;
        switch (static_cast<MessageType>(m.type)) {
        case MessageType::MouseMove:
            // With mouse.left at 0 the pointer's x sets the value and the state becomes "down".
            // Any other left value falls through to the hover test.
            if (m.mouse.left == 0) {
                // A track without length has no position to follow.
                if (W != 0) {
                    // Rounds to the nearest step. With x 10, width 200 and range 0..10, pointer
                    // 115 gives floor(5.25 + 0.5) = 5 and pointer 120 gives floor(5.5 + 0.5) = 6.
                    // A pointer beyond the track gives a value outside the range.
                    const float v =
                        std::floor(static_cast<float>(range()) *
                                       ((static_cast<float>(m.mouse.x) - static_cast<float>(A)) /
                                        static_cast<float>(W)) +
                                   0.5f + static_cast<float>(range_.minimum));
                    // When the float yields no integer, the value stays as it was.
                    if (const auto i = gui_numeric::truncate_to_int(v)) {
                        set_value(*i);
                    }
                }
                state_ = "down";
                break;
            }
            [[fallthrough]];
        case MessageType::MouseUp: {
            const float p = slider_position();
            const float x = static_cast<float>(m.mouse.x);
            // The hover zone is half open. With a position of 102 it is 102 up to 116, and 117 is
            // already "active".
            state_ = p <= x && x < p + static_cast<float>(fader_width) ? "hover" : "active";
            break;
        }
        case MessageType::MouseLeave:
            // Leaving the control resets the state only when left is 1.
            if (m.mouse.left == 1) {
                state_ = "active";
            }
            break;
        case MessageType::WheelUp:
            // Each wheel step moves by step_ and marks the message handled before the base class
            // sees it.
            set_value(range_.value + step_);
            m.handled = true;
            break;
        case MessageType::WheelDown:
            set_value(range_.value - step_);
            m.handled = true;
            break;
        default:
            break;
        }
    }
    Control::send_message(m);
}

void Slider::render_control(Graphics& g) {
    const float alpha = enabled() ? 1.0f : 0.5f;
    const Vec2<int> p = position_;
    const Rect c = clientrect_;
    // The frame is drawn at position_, not at the absolute position that the hit test and dragging
    // use.
    renderbounds_ = {p.x, p.y, p.x + size_.x, p.y + size_.y};
    style_->get_state(state_)->draw_frame(g, renderbounds_, alpha);

    const float px = static_cast<float>(p.x);
    const float py = static_cast<float>(p.y);
    const int left = static_cast<int>(px + static_cast<float>(c.left));
    // The track is 6 pixels high, starting 4 above the client's vertical middle. Example: position
    // y 100 and client 0..20 give a top of 106.
    const int top = static_cast<int>(py + static_cast<float>(c.top) +
                                     static_cast<float>(c.bottom - c.top) * 0.5f - 4.0f);
    const int right =
        static_cast<int>(static_cast<float>(c.right - c.left) + (px + static_cast<float>(c.left)));
    range_style_->draw_frame(g, Rect{left, top, right, top + 6}, alpha);

    const float f = gui_numeric::fraction(static_cast<float>(range_.value - range_.minimum),
                                          static_cast<float>(range()));
    // Centres the 15 pixel fader on the value's x, so half a fader width is subtracted.
    const float x = f * static_cast<float>(c.right - c.left) + static_cast<float>(c.left + p.x) -
                    static_cast<float>(fader_width) * 0.5f;
    // Centres the 32 pixel tall fader on the client's vertical middle.
    const float y =
        static_cast<float>(c.bottom - c.top) * 0.5f + static_cast<float>(c.top + p.y) - 16.0f;
    // If a coordinate yields no integer, the fader falls back to the track's left edge or top.
    const int fx = gui_numeric::truncate_to_int(x).value_or(left);
    const int fy = gui_numeric::truncate_to_int(y).value_or(top);
    fader_style_->get_state(state_)->draw_frame(g, Rect{fx, fy, fx + fader_width, fy + 32}, alpha);
}

} // namespace zorgx
