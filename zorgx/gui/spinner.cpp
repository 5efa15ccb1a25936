// Spinner: value and range, the arrow buttons that step it, its height rule and drawing.

#include "zorgx/gui/spinner.h"

#include <algorithm>

#include "zorgx/font.h"
#include "zorgx/graphics.h"
#include "zorgx/gui/button.h"

namespace zorgx {

// The counter is shared by all spinners and only ever grows, giving names Spinner0, Spinner1 and
// so on.
int Spinner::_SpinnerCount = 0;

Spinner::Spinner(gui& owner, int x, int y, int width, int height, std::shared_ptr<Control> parent)
    : Control(owner, x, y, width, height, L"", std::move(parent)) {
    load_style("spinner");
    name_ = L"Spinner" + std::to_wstring(_SpinnerCount++);
    auto_size_ = false;
    update_size();
}

void Spinner::set_value(int v) {
    if (range_.set_value(v)) {
        value_changed(self(), event_args::empty());
    }
}

void Spinner::set_minimum(int m) {
    if (range_.set_minimum(m)) {
        value_changed(self(), event_args::empty());
    }
}

void Spinner::set_maximum(int m) {
    if (range_.set_maximum(m)) {
        value_changed(self(), event_args::empty());
    }
}

int Spinner::height_for_line(int line_height) {
    int H = line_height + 8;
    if (H <= 30) {
        H = 31;
    } else if (H % 2 == 0) {
        ++H;
    }
    return H;
}

// The height is measured on digits, comma and percent. Without a font or graphics, line_height_
// keeps its last value; at first that is -1, which leads to height 31.
void Spinner::initialize_component() {
    font_ = text_font(*style_);
    if (font_ && owner_.graphics()) {
        line_height_ = static_cast<int>(
            font_->measureText(owner_.graphics()->driver().get(), L"0123456789,%").y);
    }
    const int H = height_for_line(line_height_);
    set_size({size_.x, H});
    update_size();
    renderbounds_ = {0, 0, size_.x, H};
    // Splits the client height minus the one gap pixel. Example: client height 31 gives bh 15, so
    // the up button covers 0..14, pixel 15 stays free, and the down button starts at 16.
    const int bh = (clientrect_.bottom - clientrect_.top - 1) / 2;
    up_ = make_button(0, bh, true);
    down_ = make_button(bh + 1, bh, false);
}

// Each button sits at the right edge of the client area, button_width wide, as a child of this
// spinner.
std::shared_ptr<Button> Spinner::make_button(int y, int height, bool up) {
    auto b =
        Control::create_new<Button>(owner_, clientrect_.right - clientrect_.left - button_width, y,
                                    button_width, height, L"", self());
    b->load_style("spinnerButton");
    b->show_text = false;
    // The handlers hold only a weak reference and do nothing once the spinner or the sender cast
    // fails.
    const std::weak_ptr<Spinner> weak_me = std::static_pointer_cast<Spinner>(self());
    b->paint += [weak_me, up](std::shared_ptr<Control> sender, const paint_event_args& e) {
        const auto me = weak_me.lock();
        const auto button = std::dynamic_pointer_cast<Button>(sender);
        if (!me || !button) {
            return;
        }
        Graphics& g = e.graphics;
        // The chevron colour comes from the spinner's own style, in the state named after the
        // button's state. get_state creates a state that is missing.
        g.setColor(me->style_->get_state(button->state)->skinColor);
        const int cx = button->width() / 2 + button->position().x;
        const int cy = button->height() / 2 + button->position().y;
        // Each chevron is three rows of 1, 3 and 5 pixels centred on the button. The up chevron
        // widens downward and the down chevron narrows downward.
        if (up) {
            g.drawRectangle(cx, cy - 1, 1, 1);
            g.drawRectangle(cx - 1, cy, 3, 1);
            g.drawRectangle(cx - 2, cy + 1, 5, 1);
        } else {
            g.drawRectangle(cx - 2, cy - 1, 5, 1);
            g.drawRectangle(cx - 1, cy, 3, 1);
            g.drawRectangle(cx, cy + 1, 1, 1);
        }
    };
    b->click += [weak_me, up](std::shared_ptr<Control>, const event_args&) {
        if (const auto me = weak_me.lock()) {
            // A click steps by step_, upward or downward, through set_value, so value_changed
            // follows its rule.
            me->set_value(me->range_.value + (up ? me->step_ : -me->step_));
        }
    };
    return b;
}

void Spinner::render_control(Graphics& g) {
    const Vec2<int> p = position_;
    renderbounds_ = {p.x, p.y, p.x + size_.x, p.y + size_.y};
    style_->draw_frame(g, renderbounds_, 1.0f);
    GraphicsDriver* driver = g.driver().get();
    // Fitting runs once per text change. Characters are added one by one until the measured width
    // reaches the client width minus 20, and the text is cut to the last prefix that stayed below
    // that limit.
    if (text_changed_ && font_) {
        const float limit = static_cast<float>(clientrect_.right - clientrect_.left - 20);
        std::wstring accepted;
        std::wstring candidate;
        for (wchar_t c : display_text_) {
            candidate += c;
            const Vec2<float> m = font_->measureText(driver, candidate);
            if (m.x >= limit) {
                break;
            }
            accepted = candidate;
            text_size_ = m;
            line_height_ = static_cast<int>(m.y);
        }
        display_text_ = accepted;
        text_size_ = font_->measureText(driver, display_text_);
        text_changed_ = false;
    }
    // After fitting, the line height follows the stored text size on every drawing.
    line_height_ = static_cast<int>(text_size_.y);
    g.setColor(style_->textcolor);
    g.setAlpha(enabled() ? 1.0f : 0.5f);
    g.setFont(font_);
    const int x = p.x + 2;
    const int y = p.y + size_.y / 2 - line_height_ / 2;
    // An empty display text shows the number instead.
    const std::wstring shown =
        display_text_.empty() ? std::to_wstring(range_.value) : display_text_;
    // Without a font only the frame is drawn.
    if (font_) {
        g.drawString(shown, x, y);
    }
}

} // namespace zorgx
