// Button: size limits, mouse and Enter handling with the click event, and drawing in the state's
// sub-style with an optional image.

#include "zorgx/gui/button.h"

#include <algorithm>

#include "zorgx/font.h"
#include "zorgx/graphics.h"
#include "zorgx/image.h"

namespace zorgx {

// Counts every Button constructed, giving each a distinct default name; never decremented.
int Button::_ButtonCount = 0;

Button::Button(gui& owner, int x, int y, int width, int height, const std::wstring& text,
               std::shared_ptr<Control> parent)
    : Control(owner, x, y, width, height, text, std::move(parent)) {
    text_align_ = ContentAlignment::MiddleCenter;
    auto_size_ = false;
    name_ = L"Button" + std::to_wstring(_ButtonCount++);
    load_style("button");
}

// Caps each axis at max_size, where a value below 1 means no limit. For example, max {-1, 30} with
// a request of {120, 40} gives {120, 30}.
void Button::set_size(Vec2<int> s) {
    const int lx = max_size.x < 1 ? no_limit : max_size.x;
    const int ly = max_size.y < 1 ? no_limit : max_size.y;
    Control::set_size({std::min(s.x, lx), std::min(s.y, ly)});
}

void Button::send_message(Message& m) {
    // Only unhandled messages aimed at this button change its state; every message still reaches
    // Control::send_message.
    if (m.target.get() == this && !m.handled) {
        switch (static_cast<MessageType>(m.type)) {
        case MessageType::KeyDown:
            // enter_down makes repeated KeyDowns do nothing, and the click fires only on a KeyHit
            // that follows the press.
            if (m.key == KEY_ENTER && !enter_down) {
                state = "down";
                enter_down = true;
                m.handled = true;
            }
            break;
        case MessageType::KeyHit:
            if (m.key == KEY_ENTER && enter_down) {
                state = "active";
                enter_down = false;
                click(self(), event_args::empty());
                m.handled = true;
            }
            break;
        case MessageType::MouseDown:
            // A mouse press only changes the look. The click comes on mouse up, where a toggling
            // button also flips toggled.
            state = "down";
            break;
        case MessageType::MouseUp:
            state = "hover";
            if (toggles) {
                toggled = !toggled;
            }
            click(self(), event_args::empty());
            break;
        case MessageType::MouseEnter:
            if (owner_.mouse().left == 1) {
                state = "hover";
            }
            break;
        case MessageType::MouseLeave:
            // On leaving, an idle button or one with the left mouse button still down shows
            // "active"; any other case shows "hover".
            if (state == "active" || m.mouse.left != 0) {
                state = "active";
            } else {
                state = "hover";
            }
            break;
        default:
            break;
        }
    }
    Control::send_message(m);
}

std::shared_ptr<Style> Button::state_style() const {
    // A toggled button is drawn with the "down" sub-style whatever its state is.
    return style_->get_state(toggled ? "down" : state);
}

void Button::render_control(Graphics& g) {
    const std::shared_ptr<Style> S = state_style();
    ImageFont* font = text_font(*S);
    const bool en = enabled_;
    // The text is measured only when it has changed and a font exists; the size is cached in
    // text_size_. Auto size then adds 2 pixels on each axis.
    if (text_changed_ && font) {
        text_size_ = font->measureText(g.driver().get(), text());
        text_changed_ = false;
    }
    if (auto_size_) {
        set_size({static_cast<int>(text_size_.x) + 2, static_cast<int>(text_size_.y) + 2});
    }

    const int x = position_.x;
    const int y = position_.y;
    const int w = size_.x;
    const int h = size_.y;
    const int cl = clientrect_.left;
    const int ct = clientrect_.top;
    const int cr = clientrect_.right;
    const int cb = clientrect_.bottom;
    const float tw = text_size_.x;
    const float th = text_size_.y;

    renderbounds_ = {x, y, x + w, y + h};
    S->draw_frame(g, renderbounds_, 1.0f);

    // The image is drawn with its colour reset to white and at half alpha when disabled, centred
    // horizontally. Without text it is also centred vertically.
    if (image) {
        g.setBlend(BLEND_ALPHA);
        g.setColor(255.0f, 255.0f, 255.0f);
        g.setAlpha(en ? 1.0f : 0.5f);
        const Vec2<int> is = image->size();
        const float ix =
            static_cast<float>(x) + static_cast<float>(w) * 0.5f - static_cast<float>(is.x) * 0.5f;
        float iy;
        if (show_text) {
            iy = static_cast<float>(y + ct +
                                    static_cast<int>(static_cast<float>(ct + (cb - ct) / 2) - th)) -
                 static_cast<float>(is.y) * 0.5f;
        } else {
            iy = static_cast<float>(y) + static_cast<float>(h) * 0.5f -
                 static_cast<float>(is.y) * 0.5f;
        }
        g.drawImage(*image, ix, iy);
    }

    if (show_text) {
        auto trunc = [](float v) { return static_cast<int>(v); };
        int X = x;
        int Y = y;
        const float half_tw = tw * 0.5f;
        const float half_th = th * 0.5f;
        // The alignment value, read as 0 to 8, picks the text position. Values 0 to 2 put the
        // text's bottom on the client bottom, 3 to 5 centre it on half the height, and 6 to 8 put
        // it at the top. Within each row the middle case sits 2 pixels from the left.
        switch (static_cast<int>(text_align_)) {
        case 0:
            X = trunc(static_cast<float>(x + cl + (cr - cl) / 2) - half_tw);
            Y = trunc(static_cast<float>(y + cb) - th);
            break;
        case 1:
            // Bottom-aligned text sits inside the box: its bottom on the client bottom.
            X = x + 2;
            Y = trunc(static_cast<float>(y + cb) - th);
            break;
        case 2:
            X = trunc(static_cast<float>(x + cr - cl) - tw);
            Y = trunc(static_cast<float>(y + cb) - th);
            break;
        case 3:
            X = trunc(static_cast<float>(x + (cr - cl) / 2) - half_tw);
            Y = trunc(static_cast<float>(y + h / 2) - half_th);
            break;
        case 4:
            X = x + 2;
            Y = trunc(static_cast<float>(y + h / 2) - half_th);
            break;
        case 5:
            X = trunc(static_cast<float>(x + cr - cl) - tw);
            Y = trunc(static_cast<float>(y + h / 2) - half_th);
            break;
        case 6:
            X = trunc(static_cast<float>(x + (cr - cl) / 2) - half_tw);
            Y = y;
            break;
        case 7:
            X = x + 2;
            Y = y;
            break;
        case 8:
            X = trunc(static_cast<float>(x + cr - cl) - tw);
            Y = y;
            break;
        default:
            break;
        }
        g.setColor(S->textcolor);
        g.setAlpha(en ? 1.0f : 0.5f);
        g.setFont(font);
        // Text wider than the client area shifts left by the excess: 130-pixel text in a 100-pixel
        // client moves 30 pixels left.
        if (tw > static_cast<float>(cr - cl)) {
            X -= trunc(tw - static_cast<float>(cr - cl));
        }
        if (font) {
            g.drawString(text(), X, Y);
        }
        // Alpha is restored to 1 so later drawing is not faded.
        g.setAlpha(1.0f);
    }
    Control::render_control(g);
}

} // namespace zorgx
