// Style: copies, named state styles, and drawing a control's frame rings in the style's colours.

#include "zorgx/gui/style.h"

#include "zorgx/graphics.h"

namespace zorgx {

std::shared_ptr<Style> Style::copy() const {
    auto c = std::make_shared<Style>();
    c->name = name + "_";
    c->padding = padding;
    c->border = border;
    c->margin = margin;
    c->borderColor = borderColor;
    c->backgroundColor = backgroundColor;
    c->skinColor = skinColor;
    c->textcolor = textcolor;
    c->font = font;
    for (const auto& [state_name, state] : states) {
        c->states.emplace(state_name, state->copy());
    }
    return c;
}

std::shared_ptr<Style> Style::get_state(const std::string& state_name) {
    auto it = states.find(state_name);
    if (it != states.end()) {
        return it->second;
    }
    auto state = copy();
    states[state_name] = state;
    return state;
}

void Style::set_state(const std::string& state_name, std::shared_ptr<Style> style) {
    if (style) {
        states[state_name] = std::move(style);
    }
}

namespace {

void set_colour(Graphics& g, Color c, float opacity) {
    g.setColor(c);
    g.setAlpha(static_cast<float>(c.a) * opacity / 255.0f);
}

// The four strips of a ring of edge offsets inside o. With offsets {-n, -n, n, n} they cover
// the ring exactly once, so a translucent ring has an even tone.
void fill_ring(Graphics& g, Rect o, Rect ring) {
    const int w = o.right - o.left;
    const int h = o.bottom - o.top;
    g.drawRectangle(o.left, o.top, -ring.left, h - ring.bottom);
    g.drawRectangle(o.left - ring.left, o.top, w + ring.left, -ring.top);
    g.drawRectangle(o.right - ring.right, o.top - ring.top, ring.right, h + ring.top);
    g.drawRectangle(o.left, o.bottom - ring.bottom, w - ring.right, ring.bottom);
}

} // namespace

void Style::draw_frame(Graphics& g, Rect bounds, float opacity) const {
    const Rect o = inset(bounds, margin);
    const bool empty_border = border.left == border.right && border.top == border.bottom;
    if (!empty_border && borderColor.a != 0) {
        set_colour(g, borderColor, opacity);
        fill_ring(g, o, border);
    }
    const Rect i = inset(o, border);
    if (backgroundColor.a != 0) {
        set_colour(g, backgroundColor, opacity);
        fill_ring(g, i, padding);
    }
    if (skinColor.a != 0) {
        set_colour(g, skinColor, opacity);
        const Rect c = inset(i, padding);
        g.drawRectangle(c.left, c.top, c.right - c.left, c.bottom - c.top);
    }
}

} // namespace zorgx
