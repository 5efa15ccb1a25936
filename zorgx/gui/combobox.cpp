// Combobox: its items, the drop-down list it opens and closes, the selection it copies back, and
// its drawing with the chevron.

#include "zorgx/gui/combobox.h"

#include <algorithm>
#include <cstdlib>

#include "zorgx/font.h"
#include "zorgx/graphics.h"
#include "zorgx/gui/list_box.h"
#include "zorgx/gui/scroll_bar.h"

namespace zorgx {

int Combobox::_ComboboxCount = 0;

Combobox::Combobox(gui& owner, int x, int y, int width, int height, std::shared_ptr<Control> parent)
    : Button(owner, x, y, width, height, L"", std::move(parent)) {
    // The height is capped at max_height both now and, through max_size, on every later set_size;
    // the width is unlimited.
    knob_style_ = owner.get_style("comboKnob");
    max_size = {-1, max_height};
    Control::set_size({std::min(width, no_limit), std::min(height, max_height)});
    update_size();
    auto_size_ = false;
    update_size();
    name_ = L"Combobox" + std::to_wstring(_ComboboxCount++);
}

void Combobox::initialize_component() {
    // The list starts 200 pixels tall and hidden as a child of the combo box; send_message opens
    // it.
    auto list =
        Control::create_new<ListBox>(owner_, position_.x, position_.y, size_.x, 200, self());
    list->set_visible(false);
    // Handlers hold weak references: the list lives in the tree, not in the combo box.
    const std::weak_ptr<Combobox> weak_me = std::static_pointer_cast<Combobox>(self());
    const std::weak_ptr<ListBox> weak_list = list;
    // Hides the list unless focus moved to its scroll bar. If the combo box itself now has focus,
    // reopen_guard_ stops the same click from reopening the list.
    list->lost_focus += [weak_me, weak_list](std::shared_ptr<Control>, const event_args&) {
        auto me = weak_me.lock();
        auto l = weak_list.lock();
        if (!me || !l) {
            return;
        }
        const auto bar = l->scrollbar();
        if (l->visible() && !(bar && bar->focus())) {
            l->set_visible(false);
        }
        if (me->focus()) {
            me->reopen_guard_ = true;
        }
    };
    // Picking an item copies its text, closes the list and raises the combo box's own event.
    list->selected_index_changed +=
        [weak_me, weak_list](std::shared_ptr<Control>, const event_args&) {
            auto me = weak_me.lock();
            auto l = weak_list.lock();
            if (!me || !l) {
                return;
            }
            me->set_text(l->selected_item());
            l->set_visible(false);
            me->selected_index_changed(me, event_args::empty());
        };
    if (const auto bar = list->scrollbar()) {
        // Losing focus from the bar closes the list unless the list itself took focus, with the
        // same guard.
        bar->lost_focus += [weak_me, weak_list](std::shared_ptr<Control>, const event_args&) {
            auto me = weak_me.lock();
            auto l = weak_list.lock();
            if (!me || !l) {
                return;
            }
            if (!l->focus()) {
                l->set_visible(false);
            }
            if (me->focus()) {
                me->reopen_guard_ = true;
            }
        };
    }
    // Only a weak reference is kept; every accessor does nothing or returns a default once the
    // list is gone.
    listbox_ = list;
}

void Combobox::add_item(const std::wstring& text) {
    const auto list = listbox_.lock();
    if (!list) {
        return;
    }
    if (ImageFont* font = text_font(*owner_.get_style("listBox")); font && owner_.graphics()) {
        const Vec2<float> m = font->measureText(owner_.graphics()->driver().get(), text);
        // The drop-down width grows to the widest item plus 28 pixels, measured with the "listBox"
        // font, and only while a graphics context exists.
        dropdown_width_ = std::max(dropdown_width_, static_cast<int>(m.x) + 28);
    }
    list->add_item(text);
    const int n = static_cast<int>(list->item_count());
    const int ih = list->item_height();
    // The list grows by item height plus 2 per item while the total stays at or below 199 pixels.
    // With 18-pixel items it reaches 180 after 9 items, and the 10th leaves it at that height.
    if (n * (ih + 2) <= 199) {
        list->set_size({list->width(), n * (ih + 2)});
        list->update_size();
        list->update_internal();
    }
    if (n == 1 && list->selected_index() == 0) {
        set_text(list->selected_item());
    }
}

void Combobox::clear() {
    if (const auto list = listbox_.lock()) {
        list->clear();
    }
}

int Combobox::selected_index() const {
    const auto list = listbox_.lock();
    // Returns 0 when the list is gone.
    return list ? list->selected_index() : 0;
}

void Combobox::set_selected_index(int i) {
    if (const auto list = listbox_.lock()) {
        list->set_selected_index(i);
    }
}

std::wstring Combobox::selected_item() const {
    const auto list = listbox_.lock();
    return list ? list->selected_item() : std::wstring{};
}

std::vector<std::wstring> Combobox::items() const {
    std::vector<std::wstring> out;
    if (const auto list = listbox_.lock()) {
        for (std::size_t i = 0; i < list->item_count(); ++i) {
            out.push_back(list->get_item(static_cast<int>(i)));
        }
    }
    return out;
}

void Combobox::dispose() {
    if (const auto list = listbox_.lock()) {
        list->dispose();
    }
    Control::dispose();
}

void Combobox::send_message(Message& m) {
    const auto list = listbox_.lock();
    // A click on the combo box toggles the list; any such click also clears the guard. On opening,
    // the list moves to the root and is placed just below the combo box in absolute coordinates.
    // It is made at least as wide as the combo box and takes focus.
    if (list && m.is(MessageType::MouseClick) && m.target.get() == this) {
        if (!reopen_guard_) {
            if (list->visible()) {
                list->set_visible(false);
            } else {
                dropdown_opening(list, event_args::empty());
                list->set_parent(owner_.get_root());
                const Vec2<int> A = absolute_position();
                list->set_position(A.x - clientrect_.left, A.y + clientrect_.bottom);
                list->set_size({std::max(size_.x, dropdown_width_), list->height()});
                list->set_visible(true);
                list->set_focus(true);
            }
        }
        reopen_guard_ = false;
    }
    Button::send_message(m);
}

void Combobox::render_control(Graphics& g) {
    // The text is drawn in the knob style's text colour, 5 pixels from the left and centred
    // vertically.
    const std::shared_ptr<Style> S = style_->get_state(state);
    const std::shared_ptr<Style> K = knob_style_->get_state(state);
    const Vec2<int> p = position_;
    const int w = size_.x;
    const int h = size_.y;
    renderbounds_ = {p.x, p.y, p.x + w, p.y + h};
    S->draw_frame(g, renderbounds_, 1.0f);
    g.setColor(K->textcolor);
    g.setAlpha(1.0f);
    ImageFont* font = text_font(*style_);
    g.setFont(font);
    if (font) {
        const Vec2<float> t = font->measureText(g.driver().get(), text());
        g.drawString(
            text(), static_cast<int>(static_cast<float>(p.x) + 5.0f),
            static_cast<int>(static_cast<float>(p.y) + static_cast<float>(h) * 0.5f - t.y * 0.5f));
    }
    g.setColor(K->skinColor);
    if (!listbox_.expired()) {
        const int R = p.x + w;
        const int y0 = p.y + h / 2 - 3;
        // Nine one-pixel-wide, three-tall bars, with k from -4 to 4, each start 1 pixel lower as
        // |k| shrinks. They form a downward chevron centred 12 pixels from the right edge.
        for (int k = -4; k <= 4; ++k) {
            g.drawRectangle(R - 12 + k, y0 + 4 - std::abs(k), 1, 3);
        }
    }
}

} // namespace zorgx
