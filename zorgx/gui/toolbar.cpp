// Toolbar, its separators and drop-down tool buttons, and the ribbon groups and tabs: layout of
// the items and their drawing.

#include "zorgx/gui/toolbar.h"

#include <algorithm>

#include "zorgx/font.h"
#include "zorgx/graphics.h"
#include "zorgx/image.h"

namespace zorgx {

namespace {

// Uses the style's font, or the owner's default font if the style has none. Returns 0 when there
// is no font or no graphics, so the button is then just the 32-pixel margin wide.
float measure_width(gui& owner, const Style& style, const std::wstring& text) {
    ImageFont* font = style.font ? style.font : owner.default_font();
    if (!font || !owner.graphics()) {
        return 0.0f;
    }
    return font->measureText(owner.graphics()->driver().get(), text).x;
}

} // namespace

ToolButton::ToolButton(gui& owner, const std::wstring& text)
    : Button(owner, 0, 0, 72, 90, text, nullptr) {
    load_style("toolButton");
    const int tw = static_cast<int>(measure_width(owner, *style_, text));
    // A max_size below 1 means no limit. Example: text 40 wide with max_size {0,100} gives the
    // size {72,100}, replacing the 72x90 passed to Button.
    const int lx = max_size.x < 1 ? no_limit : max_size.x;
    const int ly = max_size.y < 1 ? no_limit : max_size.y;
    Control::set_size({std::min(tw + 32, lx), std::min(128, ly)});
    text_align_ = ContentAlignment::BottomCenter;
    update_size();
}

ToolSeperator::ToolSeperator(gui& owner) : Button(owner, 0, 0, 1, 64, L"", nullptr) {
    update_size();
}

// Draws only its own rectangle in a fixed grey, with no frame, text or base-class drawing.
void ToolSeperator::render_control(Graphics& g) {
    g.setColor(63.0f, 63.0f, 70.0f);
    g.drawRectangle(position_.x, position_.y, size_.x, size_.y);
}

ToolButtonList::ToolButtonList(gui& owner, const std::wstring& text)
    : Combobox(owner, 0, 0, 72, 90, nullptr) {
    load_style("toolButton");
    const int tw = static_cast<int>(measure_width(owner, *style_, text));
    // Unlike ToolButton, max_size is not applied. Auto-size is switched off so this size stays.
    // _text is stored after set_text, and text() returns _text, so the caption stays the same
    // whatever item is chosen.
    Control::set_size({tw + 32, 128});
    auto_size_ = false;
    text_align_ = ContentAlignment::BottomCenter;
    update_size();
    set_text(text);
    _text = text;
}

void ToolButtonList::render_control(Graphics& g) {
    const std::shared_ptr<Style> S = state_style();
    ImageFont* font = text_font(*S);
    Vec2<float> t{};
    if (font) {
        t = font->measureText(g.driver().get(), _text);
    }
    const int x = position_.x;
    const int y = position_.y;
    const int w = size_.x;
    const int h = size_.y;
    const Rect c = clientrect_;
    g.setColor(255.0f, 255.0f, 255.0f);
    g.setAlpha(enabled() ? 1.0f : 0.5f);
    renderbounds_ = {x, y, x + w, y + h};
    S->draw_frame(g, renderbounds_, 1.0f);
    if (image) {
        g.setBlend(BLEND_ALPHA);
        g.setColor(255.0f, 255.0f, 255.0f);
        g.setAlpha(1.0f);
        // The image centre sits half a client height below the client top, raised by the text
        // height, so the icon stays above the caption.
        const int iy = (c.bottom - c.top) / 2 + c.top - static_cast<int>(t.y) + c.top + y;
        const Vec2<int> is = image->size();
        g.drawImage(*image,
                    static_cast<float>(w) * 0.5f + static_cast<float>(x) -
                        static_cast<float>(is.x) * 0.5f,
                    static_cast<float>(iy) - static_cast<float>(is.y) * 0.5f);
    }
    if (show_text) {
        // The caption's bottom sits 4 pixels above the client bottom, centred horizontally. If it
        // is wider than the client area it shifts left by the overflow. Example: client 40 wide
        // and text 60 wide moves it a further 20 left.
        const int ty = static_cast<int>(static_cast<float>(c.bottom + y) - t.y) - 4;
        int tx =
            static_cast<int>(static_cast<float>(c.left + x + (c.right - c.left) / 2) - t.x * 0.5f);
        if (t.x > static_cast<float>(c.right - c.left)) {
            tx -= static_cast<int>(t.x - static_cast<float>(c.right - c.left));
        }
        ImageFont* own_font = text_font(*style_);
        g.setColor(style_->textcolor);
        g.setAlpha(1.0f);
        g.setFont(own_font);
        if (own_font) {
            g.drawString(_text, tx, ty);
        }
        // Four rows 7, 5, 3 and 1 pixels wide form a small downward arrow at the bottom centre,
        // drawn only when the text is shown.
        const int cx = w / 2 + x;
        const int b = y + h;
        g.drawRectangle(cx - 3, b - 10, 7, 1);
        g.drawRectangle(cx - 2, b - 9, 5, 1);
        g.drawRectangle(cx - 1, b - 8, 3, 1);
        g.drawRectangle(cx, b - 7, 1, 1);
    }
    Control::render_control(g);
}

Toolbar::Toolbar(gui& owner, int x, int y, int width, int height, std::shared_ptr<Control> parent)
    : Control(owner, x, y, width, height, L"", std::move(parent)) {
    set_style(owner.get_style("toolBar"));
    update_size();
}

// Draws only the frame; the base class drawing is not called.
void Toolbar::render_control(Graphics& g) {
    renderbounds_ = {position_.x, position_.y, position_.x + size_.x, position_.y + size_.y};
    style_->draw_frame(g, renderbounds_, 1.0f);
}

// The item must also be a Control and the toolbar must already have a shared self; otherwise
// nothing happens. The item's height is set to the client height before it is laid out.
void Toolbar::add_tool_item(const std::shared_ptr<ToolItem>& item) {
    const auto control = std::dynamic_pointer_cast<Control>(item);
    const auto me = self();
    if (!control || !me) {
        return;
    }
    control->set_parent(me);
    control->set_size({control->width(), clientrect_.bottom - clientrect_.top});
    item->set_index(_next_index++);
    update_layout();
}

// Every child is made visible and placed edge to edge from minus the left padding. The toolbar is
// widened to fit and its height never shrinks. Example: padding 4 each side and widths 72, 1 and
// 72 place the children at -4, 68 and 69, for a width of 145.
void Toolbar::update_layout() {
    int x = -style_->padding.left;
    int tallest = 0;
    // The loop runs over a copy of the children list rather than children_ itself.
    const auto children = children_;
    for (const auto& c : children) {
        c->set_visible(true);
        if (c->position().x != x) {
            c->set_position(x, c->position().y);
        }
        x += c->width();
        tallest = std::max(tallest, c->height());
    }
    set_size({x + style_->padding.right, std::max(size_.y, tallest)});
}

RibbonGroup::RibbonGroup(gui& owner, int x, int y, int width, int height,
                         std::shared_ptr<Control> parent)
    : Toolbar(owner, x, y, width, height, std::move(parent)) {
    set_style(owner.get_style("ribbonGroup"));
}

// After its own layout, a group inside a RibbonTab re-places all of that tab's groups from x 0, so
// a change in one group's width moves the groups after it.
void RibbonGroup::update_layout() {
    Toolbar::update_layout();
    const auto tab = std::dynamic_pointer_cast<RibbonTab>(parent_);
    if (!tab) {
        return;
    }
    int x = 0;
    for (const auto& group : tab->groups()) {
        group->set_position(x, 0);
        x += group->width();
    }
}

// A null group is ignored. The group is pushed before its layout, so the layout already counts it
// among the tab's groups.
void RibbonTab::add_group(const std::shared_ptr<RibbonGroup>& group) {
    if (!group) {
        return;
    }
    group->set_parent(self());
    _groups.push_back(group);
    group->update_layout();
}

} // namespace zorgx
