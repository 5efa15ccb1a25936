// Window: modality, closing, the title band and close box, dragging, and drawing with the veil
// of a modal window.

#include "zorgx/gui/window.h"

#include "zorgx/font.h"
#include "zorgx/graphics.h"
#include "zorgx/image.h"

namespace zorgx {

// Counter shared by all windows, used to name them "Window0", "Window1" and so on.
int Window::_WindowCount = 0;

Window::Window(gui& owner, int x, int y, int width, int height, const std::wstring& title,
               std::shared_ptr<Control> parent)
    : Control(owner, x, y, width, height, title, std::move(parent)) {
    name_ = L"Window" + std::to_wstring(_WindowCount++);
    load_style("window");
    // Its states ("active", "hover", "down") supply the close box frame that matches close_state_.
    close_style_ = owner.get_style("close_button");
}

// If the window has no shared self yet, modal_ is set but nothing is pushed onto the stack.
void Window::set_modal(bool modal) {
    modal_ = modal;
    if (modal) {
        if (auto me = self()) {
            owner_.modal_stack().push_back(me);
        }
    } else {
        owner_.remove_modal(this);
    }
}

void Window::close() {
    // Holds a reference to the window for the rest of the call, across the closing handlers and
    // dispose.
    const std::shared_ptr<Control> keep = self();
    closing(keep, event_args::empty());
    modal_ = false;
    owner_.remove_modal(this);
    dispose();
}

// Example: top padding 4 and bottom padding 30 give a band 26 high.
int Window::title_band_height() const {
    return style_->padding.bottom - style_->padding.top;
}

// Example: position (100,50), width 400, margins 0, borders 2 and band 26 give the box
// {434,48,498,73}.
Rect Window::close_box() const {
    const int b = title_band_height();
    const int T = position_.y - style_->margin.top - style_->border.top;
    const int R = position_.x + size_.x - style_->margin.right - style_->border.right;
    return {R - close_box_width, T, R, T + b - 1};
}

void Window::send_message(Message& m) {
    // Only messages aimed at this window are handled here; all messages still reach the base class
    // at the end.
    if (m.target.get() == this) {
        const int mx = m.mouse.x;
        const int my = m.mouse.y;
        const Rect box = close_box();
        // Edges count as inside.
        const bool in_close_zone =
            box.top <= my && my <= box.bottom && box.left <= mx && mx <= box.right;
        if (in_close_zone) {
            if (m.is(MessageType::MouseDown)) {
                close_state_ = "down";
            } else if (m.is(MessageType::MouseUp)) {
                // The window closes only on a release that follows a press inside the box; a
                // release without that press just shows hover.
                if (close_state_ == "down") {
                    close();
                } else {
                    close_state_ = "hover";
                }
            } else if (close_state_ == "active") {
                close_state_ = "hover";
            }
            if (m.is(MessageType::MouseLeave)) {
                close_state_ = "active";
            }
        } else {
            close_state_ = "active";
            // Any press outside the box starts a drag. Each move then shifts the window by the
            // mouse delta since the last point, and a release ends the drag.
            if (dragging_) {
                if (m.is(MessageType::MouseMove)) {
                    shift_position(mx - drag_point_.x, my - drag_point_.y);
                    drag_point_ = {mx, my};
                } else if (m.is(MessageType::MouseUp)) {
                    dragging_ = false;
                }
            } else if (m.is(MessageType::MouseDown)) {
                dragging_ = true;
                drag_point_ = {mx, my};
            }
        }
    }
    Control::send_message(m);
}

void Window::render_control(Graphics& g) {
    const auto& stack = owner_.modal_stack();
    // Only the topmost modal window veils. It lifts the scissor to cover the whole surface in 50%
    // black, then restores the scissor before drawing itself.
    if (!stack.empty() && stack.back().get() == this) {
        const Rect saved = g.scissor();
        g.setScissor(0, 0, g.width(), g.height());
        g.setBlend(BLEND_ALPHA);
        g.setColor(0.0f, 0.0f, 0.0f);
        g.setAlpha(0.5f);
        g.drawRectangle(0, 0, g.width(), g.height());
        g.setScissor(saved.left, saved.top, saved.right - saved.left, saved.bottom - saved.top);
    }
    const Vec2<int> p = position_;
    renderbounds_ = {p.x, p.y, p.x + size_.x, p.y + size_.y};
    style_->draw_frame(g, renderbounds_, 1.0f);

    const Rect box = close_box();
    close_style_->get_state(close_state_)->draw_frame(g, box, 1.0f);
    g.setColor(255.0f, 255.0f, 255.0f);
    g.setAlpha(1.0f);
    const int b = title_band_height();
    // The cross is two diagonals of 2x2 squares, 13 each for k from -6 to 6, centred 32 pixels
    // left of the box's right edge and in the middle of the band.
    const int middle = box.right - close_box_width / 2;
    const int cy = box.top + (b - 1) / 2;
    for (int k = -6; k <= 6; ++k) {
        g.drawRectangle(middle + k, cy + k, 2, 2);
        g.drawRectangle(middle + k, cy - k, 2, 2);
    }

    ImageFont* font = text_font(*style_);
    // The title uses the text colour's own alpha. It is centred vertically in the band and placed
    // 5 pixels right of a band-high square kept for the icon.
    g.setAlpha(static_cast<float>(style_->textcolor.a) / 255.0f);
    g.setColor(style_->textcolor);
    g.setFont(font);
    if (font) {
        const Vec2<float> t = font->measureText(g.driver().get(), text());
        g.setBlend(BLEND_ALPHA);
        g.drawString(text(), static_cast<float>(p.x + b + 5),
                     static_cast<float>(p.y) + static_cast<float>(b) * 0.5f - t.y * 0.5f);
    }
    if (icon_) {
        g.setColor(255.0f, 255.0f, 255.0f);
        g.setAlpha(static_cast<float>(style_->backgroundColor.a) / 255.0f);
        const Vec2<int> s = icon_->size();
        // The handle is set at the icon's centre, so the icon is centred in that square; its alpha
        // comes from the background colour.
        icon_->setHandle(static_cast<float>(s.x) * 0.5f, static_cast<float>(s.y) * 0.5f);
        g.drawImage(*icon_, static_cast<float>(p.x) + static_cast<float>(b) * 0.5f,
                    static_cast<float>(p.y) + static_cast<float>(b) * 0.5f, 1.0f, 1.0f, 0.0f);
    }
}

} // namespace zorgx
