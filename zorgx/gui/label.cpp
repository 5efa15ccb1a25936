// Label: one-line and wrapped or line-broken text in nine alignments, fitting to its text, and
// dragging with the mouse.

#include "zorgx/gui/label.h"

#include <vector>

#include "zorgx/font.h"
#include "zorgx/graphics.h"

namespace zorgx {

// Counts constructed labels; the constructor's post-increment names the first label Label0 and the
// next Label1, and the atomic increment keeps the numbers distinct even when labels are built on
// several threads.
std::atomic<int> Label::_LabelCount{0};

namespace {

// The nine alignments come in groups of three: value 7 gives row 7 / 3 = 2 (top) and column 7 % 3
// = 1 (left), so top left.
int row_of(ContentAlignment a) {
    return static_cast<int>(a) / 3; // 0 bottom, 1 middle, 2 top
}
int column_of(ContentAlignment a) {
    return static_cast<int>(a) % 3; // 0 centre, 1 left, 2 right
}
// Out-of-range values skip both alignment switches in the render code, which leaves the text at
// that code's starting position.
bool valid(ContentAlignment a) {
    return static_cast<int>(a) >= 0 && static_cast<int>(a) <= 8;
}

// An empty text gives no lines; a trailing line feed adds no empty last line ("a\n" gives one line
// "a"), while two line feeds in a row keep the empty line between them.
std::vector<std::wstring> split_at_line_feeds(const std::wstring& text) {
    std::vector<std::wstring> lines;
    std::size_t start = 0;
    while (start < text.size()) {
        const std::size_t end = text.find(L'\n', start);
        if (end == std::wstring::npos) {
            lines.push_back(text.substr(start));
            break;
        }
        lines.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return lines;
}

} // namespace

Label::Label(gui& owner, int x, int y, int width, int height, const std::wstring& text,
             std::shared_ptr<Control> parent)
    : Control(owner, x, y, width, height, text, std::move(parent)) {
    // Label styles are loaded before update_size runs; auto_size_ starts off, so the label keeps
    // the width and height it was given.
    load_style("label");
    auto_size_ = false;
    update_size();
    name_ = L"Label" + std::to_wstring(_LabelCount++);
}

// Drag handling only reacts to messages addressed to this label; the base handler runs afterwards
// in every case.
void Label::send_message(Message& m) {
    if (draggable && m.target.get() == this) {
        const int mx = m.mouse.x;
        const int my = m.mouse.y;
        if (dragging_) {
            if (m.is(MessageType::MouseMove)) {
                // dx is the previous mouse x minus the current one, so shift_position(-dx) moves
                // the label with the mouse: previous 100, now 104 gives dx = -4 and a shift of +4.
                const int dx = drag_position_.x - mx;
                const int dy = drag_position_.y - my;
                const Vec2<int> a = absolute_position();
                // A step follows the mouse only while the previous mouse position lies over the
                // label on that axis: a caller that clamps the label stops it there.
                if (a.x - dx <= mx && mx <= a.x - dx + size_.x) {
                    shift_position(-dx, 0);
                    drag_position_.x = mx;
                    drag_move(self(), event_args::empty());
                } else {
                    // The stored position still follows the mouse, so the next step is measured
                    // from here and missed movement does not pile up.
                    drag_position_.x = mx;
                }
                if (a.y - dy <= my && my <= a.y - dy + size_.y) {
                    shift_position(0, -dy);
                    drag_position_.y = my;
                    drag_move(self(), event_args::empty());
                } else {
                    drag_position_.y = my;
                }
            } else if (m.is(MessageType::MouseUp) ||
                       (m.is(MessageType::MouseLeave) && m.mouse.left != 0)) {
                // Dragging also stops when the mouse leaves while the message's left field is
                // non-zero.
                dragging_ = false;
                drag_end(self(), event_args::empty());
            }
        } else if (m.is(MessageType::MouseDown)) {
            // Any mouse-down starts a drag; the message does not check which button was pressed.
            dragging_ = true;
            drag_position_ = {mx, my};
            drag_begin(self(), event_args::empty());
        } else if (m.is(MessageType::MouseLeave)) {
            dragging_ = false;
            drag_end(self(), event_args::empty());
        }
    }
    Control::send_message(m);
}

Rect Label::text_rect() const {
    return Style::inset(
        Rect{position_.x, position_.y, position_.x + size_.x, position_.y + size_.y},
        style_->content_offsets());
}

void Label::render_control(Graphics& g) {
    const std::shared_ptr<Style> s = style_;
    ImageFont* font = text_font(*s);
    const bool en = enabled();
    // Without a font, renderbounds_ is copied from bounds_ instead of being built from position
    // and size.
    if (!font) {
        // No style sheet and no default font: only the frame.
        g.setBlend(BLEND_ALPHA);
        renderbounds_ = bounds_;
        s->draw_frame(g, renderbounds_, s->alpha);
        return;
    }
    // This whole-text measure is used only by the single-line path; the multiline path measures
    // each line itself.
    const Vec2<float> measured = font->measureText(g.driver().get(), text());
    if (multiline) {
        render_multiline(g, *font, en);
    } else {
        render_single_line(g, *font, measured.x, measured.y, en);
    }
}

void Label::render_multiline(Graphics& g, ImageFont& font, bool en) {
    const std::shared_ptr<Style> s = style_;
    GraphicsDriver* driver = g.driver().get();
    Rect r = text_rect();
    std::vector<std::wstring> lines;
    float tw = 0.0f;
    float th = 0.0f;
    if (explicit_line_breaks) {
        lines = split_at_line_feeds(text());
        const float f = lines.size() >= 2 ? 1.1f : 1.0f;
        for (const auto& line : lines) {
            const Vec2<float> m = font.measureText(driver, line);
            tw = std::max(tw, m.x);
            th += m.y * f;
        }
    } else {
        // Wrapping mode lets the font break the text to the text rectangle's width and fill lines.
        const Vec2<float> m =
            font.measureText(driver, text(), r.right - r.left, HorizontalTextAlignment::Left,
                             VerticalTextAlignment::Top, lines);
        tw = m.x;
        th = m.y;
    }
    if (auto_size_) {
        const Rect& p = s->padding;
        const Rect& b = s->border;
        const Rect& mg = s->margin;
        // The width is the text width plus the right offsets minus the left ones. With tw 100,
        // each right offset 3 and each left offset 2, it is 100 + 9 - 6 = 103. The text rectangle
        // is then taken again from the new size.
        set_size({static_cast<int>(tw) + p.right + b.right + mg.right - b.left - mg.left - p.left,
                  static_cast<int>(th) + mg.bottom + b.bottom + p.bottom - mg.top - b.top - p.top});
        r = text_rect();
    }
    g.setBlend(BLEND_ALPHA);
    renderbounds_ = {position_.x, position_.y, position_.x + size_.x, position_.y + size_.y};
    s->draw_frame(g, renderbounds_, s->alpha);
    g.setColor(s->textcolor);
    g.setAlpha(s->alpha * (en ? 1.0f : 0.5f));
    g.setFont(&font);

    const float L = static_cast<float>(r.left);
    const float R = static_cast<float>(r.right);
    const float T = static_cast<float>(r.top);
    const float B = static_cast<float>(r.bottom);
    float y = 0.0f;
    // With an invalid alignment, y stays 0 and every x below stays 0.
    if (valid(text_align_)) {
        switch (row_of(text_align_)) {
        case 2:
            y = T;
            break;
        case 1:
            y = T + (B - T) * 0.5f - th * 0.5f;
            break;
        default:
            y = B - th;
            break;
        }
    }
    for (const auto& line : lines) {
        // Each line is measured again so that it is aligned on its own within the text rectangle.
        const Vec2<float> m = font.measureText(driver, line);
        float x = 0.0f;
        if (valid(text_align_)) {
            switch (column_of(text_align_)) {
            case 0:
                x = L + (R - L) * 0.5f - m.x * 0.5f;
                break;
            case 1:
                x = L;
                break;
            default:
                x = R - m.x;
                break;
            }
        }
        g.drawString(line, x, y);
        y += 1.1f * m.y;
    }
}

void Label::render_single_line(Graphics& g, ImageFont& font, float tw, float th, bool en) {
    const std::shared_ptr<Style> s = style_;
    GraphicsDriver* driver = g.driver().get();
    std::wstring t = text();
    // An auto-sized label takes the text width plus 2, the room for the left alignment's indent,
    // and keeps its height.
    if (auto_size_) {
        set_size({static_cast<int>(tw) + 2, size_.y});
    } else {
        // Otherwise, characters are dropped from the end and the text re-measured until it fits
        // the label's full width, not the text rectangle's, or nothing is left.
        while (tw > static_cast<float>(size_.x) && !t.empty()) {
            t.pop_back();
            const Vec2<float> m = font.measureText(driver, t);
            tw = m.x;
            th = m.y;
        }
    }
    g.setBlend(BLEND_ALPHA);
    renderbounds_ = {position_.x, position_.y, position_.x + size_.x, position_.y + size_.y};
    s->draw_frame(g, renderbounds_, s->alpha);

    const Rect r = text_rect();
    // An invalid alignment puts the text at the text rectangle's top-left corner, without the
    // 2-pixel indent.
    int x = r.left;
    int y = r.top;
    if (valid(text_align_)) {
        switch (column_of(text_align_)) {
        case 0:
            // Centre: with left 10, right 111 and tw 40, the integer midpoint is 10 + 50 = 60 and
            // x = 40.
            x = static_cast<int>(static_cast<float>(r.left + (r.right - r.left) / 2) - tw * 0.5f);
            break;
        case 1:
            x = r.left + 2;
            break;
        default:
            x = static_cast<int>(static_cast<float>(r.right) - tw);
            break;
        }
        switch (row_of(text_align_)) {
        case 2:
            y = r.top;
            break;
        case 1:
            y = static_cast<int>(static_cast<float>(r.top + (r.bottom - r.top) / 2) - th * 0.5f);
            break;
        default:
            // The whole line inside the box: its bottom on the text rectangle's bottom.
            y = static_cast<int>(static_cast<float>(r.bottom) - th);
            break;
        }
    }
    g.setColor(s->textcolor);
    g.setAlpha(s->alpha * (en ? 1.0f : 0.5f));
    g.setFont(&font);
    // If cutting left nothing, only the frame is drawn.
    if (!t.empty()) {
        g.drawString(t, x, y);
    }
}

} // namespace zorgx
