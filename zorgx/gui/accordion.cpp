// Accordion and AccordionPage: page layout, collapsing and expanding, the scroll bar for pages
// taller than the accordion, and their drawing.

#include "zorgx/gui/accordion.h"

#include <algorithm>

#include "zorgx/graphics.h"
#include "zorgx/gui/label.h"
#include "zorgx/gui/scroll_bar.h"

namespace zorgx {

// Counts every Accordion ever constructed and is never decremented, so each one gets a distinct
// default name: Accordion0, Accordion1, and so on.
int Accordion::_AccordionCount = 0;
// Counts every AccordionPage ever constructed, giving each page a distinct default name until
// add_page renames it to its title.
int AccordionPage::_AccordionPageCount = 0;

namespace {

// Keeps a child pinned to its parent's top while it stretches with the parent's width. Used for
// the content panel, the pages, and each page's header, title and content.
constexpr int top_left_right = AnchorTop | AnchorLeft | AnchorRight;

// Width of the client rectangle; for example, left 2 and right 198 give 196. Used to size children
// that fill the accordion or a page.
int client_width(const Control& c) {
    return c.clientrect().right - c.clientrect().left;
}
int client_height(const Control& c) {
    return c.clientrect().bottom - c.clientrect().top;
}

} // namespace

Accordion::Accordion(gui& owner, int x, int y, int width, int height,
                     std::shared_ptr<Control> parent)
    : Control(owner, x, y, width, height, L"", std::move(parent)) {
    load_style("accordion");
    name_ = L"Accordion" + std::to_wstring(_AccordionCount++);
    update_size();
}

// Creates the content panel on the first call as a child of the accordion, two pixels narrower
// than the client area. Later calls return the same panel. The pages live in it, and scrolling
// moves it up.
std::shared_ptr<Panel> Accordion::content() {
    if (!_content) {
        auto panel = Control::create_new<Panel>(owner_, 0, 0, client_width(*this) - 2,
                                                client_height(*this), L"", self());
        // Stored before anything sends a message: the accordion's send_message asks for it.
        _content = panel;
        panel->set_anchor(top_left_right);
        // Clears the border on the panel's own style copy, so the pages are framed only by the
        // accordion.
        auto style = panel->style()->copy();
        style->border = Rect{};
        style->borderColor = Color{255, 0, 0, style->borderColor.a};
        panel->set_style(style);
    }
    return _content;
}

// Creates the scroll bar on the first call at the accordion's right edge. It stays hidden until
// update_internal finds the pages taller than the accordion.
std::shared_ptr<VerticalScrollBar> Accordion::scrollbar() {
    if (!_scrollbar) {
        auto bar =
            Control::create_new<VerticalScrollBar>(owner_, client_width(*this) - scrollbar_width, 0,
                                                   scrollbar_width, size_.y, L"", self());
        _scrollbar = bar;
        bar->set_anchor(AnchorTop | AnchorBottom | AnchorRight);
        bar->set_visible(false);
        bar->set_size({scrollbar_width, client_height(*this)});
        // The handler holds only a weak pointer, so the bar's event does not keep the accordion
        // alive. Once the accordion is gone or disposed (which resets _scrollbar), the handler
        // does nothing.
        const std::weak_ptr<Accordion> weak_me = std::static_pointer_cast<Accordion>(self());
        bar->value_changed += [weak_me](std::shared_ptr<Control>, const event_args&) {
            const auto me = weak_me.lock();
            if (!me || !me->_scrollbar) {
                return;
            }
            // Each scroll step moves the content panel up by 24 pixels; a value of 3 puts the
            // panel at y = -72.
            me->content()->set_position(0, -scroll_step * me->_scrollbar->value());
        };
        bar->set_value(0);
    }
    return _scrollbar;
}

// Makes sure the scroll bar and content panel exist, then adds a page filling the panel's client
// size. update_internal then fits the page to its header and content and restacks all pages.
std::shared_ptr<AccordionPage> Accordion::add_page(const std::wstring& title, int header_height,
                                                   bool show_marker) {
    scrollbar();
    const auto panel = content();
    auto page = Control::create_new<AccordionPage>(owner_, 0, 0, client_width(*panel),
                                                   client_height(*panel), header_height,
                                                   show_marker, title, panel);
    page->set_anchor(top_left_right);
    // The title becomes the page's name, which is the key remove_page searches by.
    page->set_name(title);
    _pages.push_back(page);
    update_internal();
    return page;
}

// Disposes and drops only the first page whose name matches. It returns at once because erasing
// invalidates the loop. No match does nothing, and the remaining pages are not re-laid out here.
void Accordion::remove_page(const std::wstring& name) {
    for (const auto& page : _pages) {
        if (page->name() == name) {
            const auto victim = page;
            victim->dispose();
            std::erase(_pages, victim);
            return;
        }
    }
}

void Accordion::clear() {
    // Iterates over a copy of the list so disposing pages cannot disturb the loop. Each page is
    // also detached from the content panel.
    const auto pages = _pages;
    for (const auto& page : pages) {
        page->dispose();
        page->set_parent(nullptr);
    }
    _pages.clear();
}

// Each page first fits itself, then is stacked below the previous one. An expanded page adds its
// full height, a collapsed one only its header. With 20-pixel headers and one expanded 120-pixel
// page among three: 20 + 120 + 20 = 160.
int Accordion::update_internal() {
    const auto panel = content();
    const auto bar = scrollbar();
    int y = 0;
    for (const auto& page : _pages) {
        page->update_internal();
        page->set_position(0, y);
        y += page->is_expanded() ? page->height() : page->header_height();
    }
    // When the pages are taller than the accordion, the panel is narrowed by the bar's width and
    // the bar is shown. The maximum counts scroll steps: a 160-pixel panel in a 100-pixel
    // accordion gives (160 - 100 + 24) / 24 = 3 steps, a 72-pixel shift that covers the 60 hidden
    // pixels.
    if (size_.y < y) {
        panel->set_size({client_width(*this) - bar->width(), y});
        bar->set_visible(true);
        bar->set_enabled(true);
        bar->set_maximum((panel->height() - size_.y + scroll_step) / scroll_step);
    } else {
        panel->set_size({client_width(*this), y});
        bar->set_visible(false);
        bar->set_enabled(false);
        bar->set_maximum(0);
    }
    return y;
}

// Re-runs the layout so the scroll bar's visibility and maximum follow the new height.
void Accordion::set_size(Vec2<int> size) {
    Control::set_size(size);
    update_internal();
}

// A hidden accordion skips drawing itself and all its children.
void Accordion::render(Graphics& g, int x, int y) {
    if (visible_) {
        Control::render(g, x, y);
    }
}

// Releases the accordion's own references before the base disposal. Resetting _scrollbar also
// turns the value_changed handler into a no-op.
void Accordion::dispose() {
    _scrollbar.reset();
    _content.reset();
    _pages.clear();
    Control::dispose();
}

// While the bar is shown, each unhandled wheel notch moves it one step (24 pixels). Every message,
// handled or not, still goes on to Control::send_message. Calling scrollbar() here creates the bar
// if it does not exist yet.
void Accordion::send_message(Message& m) {
    if (!m.handled && scrollbar()->visible()) {
        if (m.is(MessageType::WheelDown)) {
            _scrollbar->set_value(_scrollbar->value() + 1);
            m.handled = true;
        } else if (m.is(MessageType::WheelUp)) {
            _scrollbar->set_value(_scrollbar->value() - 1);
            m.handled = true;
        }
    }
    Control::send_message(m);
}

// The frame covers the accordion's bounds in its parent's coordinates and is drawn before the
// children.
void Accordion::render_control(Graphics& g) {
    renderbounds_ = {position_.x, position_.y, position_.x + size_.x, position_.y + size_.y};
    style_->draw_frame(g, renderbounds_, 1.0f);
    Control::render_control(g);
}

// Header height and the marker flag are stored before the style is loaded, because
// initialize_component builds the header from them.
AccordionPage::AccordionPage(gui& owner, int x, int y, int width, int height, int header_height,
                             bool show_marker, const std::wstring& title,
                             std::shared_ptr<Control> parent)
    : Panel(owner, x, y, width, height, title, std::move(parent)), _show_marker(show_marker),
      _header_height(header_height) {
    load_style("accordionPage");
    name_ = L"AccordionPage" + std::to_wstring(_AccordionPageCount++);
    update_size();
}

// The header runs across the top, and the title sits to the right of a square of header-height
// side kept for the marker. The content panel goes below the header and stays hidden until expand.
void AccordionPage::initialize_component() {
    const int cw = client_width(*this);
    const int ch = client_height(*this);
    const std::weak_ptr<AccordionPage> weak_me = std::static_pointer_cast<AccordionPage>(self());
    // Shared click handler for the header and the marker. It holds a weak pointer, so these
    // children do not keep the page alive.
    auto toggle_on_click = [weak_me](std::shared_ptr<Control>, const mouse_event_args&) {
        if (const auto me = weak_me.lock()) {
            me->toggle();
        }
    };

    _header = Control::create_new<Panel>(owner_, 0, 0, cw, _header_height, L"", self());
    _header->set_anchor(top_left_right);
    _header->load_style("accordionHeader");
    _header->mouse_click += toggle_on_click;

    // With a 24-pixel header in a 200-pixel page, the label is placed at x 24 and is 174 wide by
    // 22 tall.
    _title_label = Control::create_new<Label>(owner_, _header_height, 0, cw - _header_height - 2,
                                              _header_height - 2, L"", _header);
    _title_label->set_anchor(top_left_right);
    _title_label->set_text(text_);
    _title_label->set_auto_size(false);
    _title_label->set_text_align(ContentAlignment::MiddleLeft);
    // The label's style copy takes the header's skin colour, so the title blends into the strip.
    auto title_style = _title_label->style()->copy();
    title_style->skinColor = _header->style()->skinColor;
    _title_label->set_style(title_style);
    // With multi_expand set, a title click toggles the page like a header click does. Otherwise it
    // collapses every page, including this one, then expands this one and lays out once, so
    // clicking an already open title leaves it open.
    _title_label->mouse_click += [weak_me](std::shared_ptr<Control>, const mouse_event_args&) {
        const auto me = weak_me.lock();
        if (!me) {
            return;
        }
        const auto acc = me->accordion();
        if (!acc) {
            return;
        }
        if (acc->multi_expand) {
            me->toggle();
            return;
        }
        for (const auto& page : acc->pages()) {
            page->collapse();
        }
        me->expand();
        acc->update_internal();
    };

    if (_show_marker) {
        _marker = Control::create_new<Control>(owner_, 0, 0, _header_height, _header_height, L"",
                                               _header);
        auto marker_style = _title_label->style()->copy();
        marker_style->skinColor = _header->style()->skinColor;
        _marker->set_style(marker_style);
        _marker->mouse_click += toggle_on_click;
        _marker->paint += [weak_me](std::shared_ptr<Control>, const paint_event_args& e) {
            if (const auto me = weak_me.lock()) {
                me->draw_marker(e.graphics);
            }
        };
    }

    _content =
        Control::create_new<Panel>(owner_, 0, _header_height, cw, ch - _header_height, L"", self());
    _content->set_anchor(top_left_right);
    _content->load_style("accordionContent");
    _content->set_visible(false);
}

// Draws a triangle from five one-pixel bars of lengths 9, 7, 5, 3 and 1. When expanded, horizontal
// bars step down and it points down. When collapsed, vertical bars step right and it points right.
// In a 24 by 24 marker, the first expanded bar spans x 6 to 14 at y 10.
void AccordionPage::draw_marker(Graphics& g) const {
    if (!_marker) {
        return;
    }
    g.setColor(128.0f, 128.0f, 128.0f);
    const int cx = _marker->width() / 2;
    const int cy = _marker->height() / 2;
    for (int k = 0; k <= 4; ++k) {
        const int d = 9 - 2 * k;
        if (_expanded) {
            g.drawRectangle(cx - 6 + k, cy - 2 + k, d, 1);
        } else {
            g.drawRectangle(cx - 3 + k, cy - 5 + k, 1, d);
        }
    }
}

// A page's parent is the accordion's content panel, whose parent is the accordion. Returns null if
// the page has no parent or the grandparent is not an Accordion.
std::shared_ptr<Accordion> AccordionPage::accordion() const {
    if (!parent_) {
        return nullptr;
    }
    return std::dynamic_pointer_cast<Accordion>(parent_->parent());
}

// Does nothing until initialize_component has made the content panel. It does not re-lay out the
// accordion; toggle and the title handler do that.
void AccordionPage::collapse() {
    if (!_content) {
        return;
    }
    _content->set_size({client_width(*this), 0});
    _content->set_visible(false);
    _expanded = false;
}

void AccordionPage::expand() {
    if (!_content) {
        return;
    }
    // The content fills the page below the header.
    _content->set_size({client_width(*this), size_.y - _header_height});
    _content->set_visible(true);
    _expanded = true;
}

void AccordionPage::toggle() {
    if (_expanded) {
        collapse();
    } else {
        expand();
    }
    if (const auto acc = accordion()) {
        acc->update_internal();
    }
}

// The content height comes from its lowest child's bottom, adjusted by the style's offsets: a
// bottom of 80 with offsets top 2 and bottom 4 gives 82. With a 24-pixel header the page becomes
// 106. This holds even for a collapsed page; the accordion then counts only its header.
void AccordionPage::update_internal() {
    if (!_content || !_header) {
        return;
    }
    const Rect o = _content->style()->content_offsets();
    int m = 0;
    for (const auto& c : _content->controls()) {
        m = std::max(m, c->position().y + c->height());
    }
    _content->set_size({_content->width(), m - o.top + o.bottom});
    set_size({size_.x, _content->height() + _header->height()});
}

// Drops the page's child references before the base disposal.
void AccordionPage::dispose() {
    _content.reset();
    _header.reset();
    _title_label.reset();
    _marker.reset();
    Panel::dispose();
}

// Frames the page's bounds in its parent's coordinates before its children draw.
void AccordionPage::render_control(Graphics& g) {
    renderbounds_ = {position_.x, position_.y, position_.x + size_.x, position_.y + size_.y};
    style_->draw_frame(g, renderbounds_, 1.0f);
    Control::render_control(g);
}

} // namespace zorgx
