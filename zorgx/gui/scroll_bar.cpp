// VerticalScrollBar: value and range, the arrow boxes and the dragged thumb, and drawing of its
// parts.

#include "zorgx/gui/scroll_bar.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "zorgx/graphics.h"
#include "zorgx/gui/numeric.h"

namespace zorgx {

// Counts instances only to give each scroll bar a distinct default name.
int VerticalScrollBar::_VerticalScrollBarCount = 0;

VerticalScrollBar::VerticalScrollBar(gui& owner, int x, int y, int width, int height,
                                     const std::wstring& text, std::shared_ptr<Control> parent)
    : Control(owner, x, y, width, height, text, std::move(parent)) {
    load_style("verticalScrollBar");
    // The thumb, arrow boxes and chevrons each use a sub-style looked up once here; the render
    // code then picks a state name inside each.
    thumb_style_ = style_->get_state("fader");
    box_style_ = style_->get_state("button");
    chevron_style_ = style_->get_state("arrow");
    update_size();
    name_ = L"VerticalScrollBar" + std::to_wstring(_VerticalScrollBarCount++);
}

void VerticalScrollBar::set_value(int v) {
    if (v == value_) {
        return;
    }
    // Any accepted request raises value_changed, even when clamping gives the old value back.
    value_ = std::max(std::min(v, maximum_), minimum_);
    value_changed(self(), event_args::empty());
}

void VerticalScrollBar::set_maximum(int m) {
    // The minimum is lowered first when needed, so std::clamp always gets minimum_ no greater than
    // m.
    if (m < minimum_) {
        minimum_ = m;
    }
    maximum_ = m;
    set_value(std::clamp(value_, minimum_, m));
}

int VerticalScrollBar::value_from_mouse(Vec2<int> origin) const {
    // Pointer position over the track times the range size: e.g. a client height of 138 gives a
    // 100-pixel track; a pointer 67 below origin with range 0 to 99 gives floor(50/100 * 100) =
    // 50.
    const int track = (clientrect_.bottom - clientrect_.top) - 38;
    if (track <= 0) {
        return value_;
    }
    const float v = static_cast<float>(owner_.mouse().y - origin.y - 17) /
                    static_cast<float>(track) *
                    static_cast<float>(static_cast<double>(maximum_) - minimum_ + 1);
    return gui_numeric::truncate_to_int(std::floor(v)).value_or(value_);
}

// All three parts get the normal state and only the part matching code gets the special one; a
// code matching no part leaves all three normal.
void VerticalScrollBar::SetStates(int code, const std::string& normal, const std::string& special) {
    up_state_ = normal;
    down_state_ = normal;
    thumb_state_ = normal;
    if (code == part_up) {
        up_state_ = special;
    } else if (code == part_down) {
        down_state_ = special;
    } else if (code == part_track) {
        thumb_state_ = special;
    }
}

// E.g. at y 100 with client height 200, pointers up to 116 hit the up arrow, from 283 the down
// arrow, and the rest the track.
int VerticalScrollBar::part_at(int my) const {
    const int ay = absolute_position().y;
    const int ch = clientrect_.bottom - clientrect_.top;
    if (my <= ay + 16) {
        return part_up;
    }
    if (my >= ay + ch - 17) {
        return part_down;
    }
    return part_track;
}

void VerticalScrollBar::send_message(Message& m) {
    // Only a message aimed at this bar and not yet handled changes its state; every message is
    // passed on to Control::send_message.
    if (m.target.get() == this && !m.handled) {
        const int r = part_at(m.mouse.y);
        const Vec2<int> A = absolute_position();
        switch (static_cast<MessageType>(m.type)) {
        case MessageType::MouseEnter:
            SetStates(r, "active", "hover");
            break;
        case MessageType::MouseLeave:
            if (m.mouse.left != 0) {
                SetStates(0, "active", "active");
            }
            break;
        case MessageType::MouseDown:
            // While an arrow is held a further MouseDown is ignored, so one press steps the value
            // by exactly one.
            if (arrow_held_) {
                break;
            }
            SetStates(r, "active", "down");
            if (r == part_up) {
                set_value(value_ - 1);
                arrow_held_ = true;
            } else if (r == part_down) {
                set_value(value_ + 1);
                arrow_held_ = true;
            } else {
                set_value(value_from_mouse(A));
            }
            break;
        case MessageType::MouseUp:
            SetStates(r, "active", "hover");
            arrow_held_ = false;
            dragging_ = false;
            break;
        case MessageType::MouseMove:
            if (m.mouse.left != 0) {
                if (!arrow_held_) {
                    SetStates(r, "active", "hover");
                }
            } else if (!arrow_held_) {
                if (!dragging_) {
                    SetStates(r, "active", "down");
                }
                set_value(value_from_mouse(A));
                dragging_ = true;
            }
            break;
        default:
            break;
        }
    }
    Control::send_message(m);
}

void VerticalScrollBar::DrawArrowUp(Graphics& g, int x, int y) {
    for (int k = -4; k <= 4; ++k) {
        // Nine one-pixel columns, three high; the middle column starts 6 above y and the outer
        // ones 2 above, forming a chevron pointing up.
        g.drawRectangle(x + k, y - 6 + std::abs(k), 1, 3);
    }
}

void VerticalScrollBar::DrawArrowDown(Graphics& g, int x, int y) {
    for (int k = -4; k <= 4; ++k) {
        // Mirror of DrawArrowUp: the middle column starts 1 below y and the outer ones 3 above, so
        // the point is at the bottom.
        g.drawRectangle(x + k, y + 1 - std::abs(k), 1, 3);
    }
}

void VerticalScrollBar::render_control(Graphics& g) {
    const Vec2<int> p = position_;
    const Rect c = clientrect_;
    const int a = arrow_height;
    const int t = thumb_length;
    const int ch = c.bottom - c.top;
    const int cw = c.right - c.left;
    renderbounds_ = {p.x, p.y, p.x + size_.x, p.y + size_.y};
    style_->draw_frame(g, renderbounds_, 1.0f);

    // An empty range gives fraction 0 and puts the thumb at the top of the track.
    const float f = gui_numeric::fraction(static_cast<float>(value_ - minimum_),
                                          static_cast<float>(maximum_ - minimum_));
    // The thumb moves over the client height less both arrow boxes and its own length: e.g. height
    // 200, arrows 16, thumb 20 and value 25 of 0 to 100 give 0.25 * 148 = 37.
    const int offset =
        gui_numeric::truncate_to_int(f * static_cast<float>(ch - 2 * a - t)).value_or(0);
    const int top = p.y + c.top + a + offset;
    thumb_style_->get_state(thumb_state_)
        ->draw_frame(g, Rect{p.x + c.left, top, p.x + c.right, top + t}, 1.0f);

    const int cx = p.x + c.left + cw / 2;
    const int cy = p.y + c.top + a / 2;
    box_style_->get_state(up_state_)->draw_frame(
        g, Rect{p.x + c.left, p.y + c.top, p.x + c.right, p.y + c.top + a}, 1.0f);
    g.setColor(chevron_style_->get_state(up_state_)->skinColor);
    DrawArrowUp(g, cx, cy + 1);

    const int B = p.y + c.bottom;
    box_style_->get_state(down_state_)
        ->draw_frame(g, Rect{p.x + c.left, B - a, p.x + c.right, B}, 1.0f);
    g.setColor(chevron_style_->get_state(down_state_)->skinColor);
    DrawArrowDown(g, cx, B - a + a / 2 + 1);
}

} // namespace zorgx
