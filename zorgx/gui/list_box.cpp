// ListBox: its rows, selection by mouse and keys, the hover highlight, the scroll bar that keeps
// the caret row in view, and drawing.

#include "zorgx/gui/list_box.h"

#include <algorithm>

#include "zorgx/font.h"
#include "zorgx/graphics.h"
#include "zorgx/gui/scroll_bar.h"
#include "zorgx/image.h"

namespace zorgx {

// Gives each list box a number for its default name; this counter is not atomic.
int ListBox::_ListBoxCount = 0;

ListBox::ListBox(gui& owner, int x, int y, int width, int height, std::shared_ptr<Control> parent)
    : Control(owner, x, y, width, height, L"", std::move(parent)) {
    item_style_ = owner.get_style("listItem");
    selected_style_ = item_style_->get_state("selected");
    hover_style_ = item_style_->get_state("hover");
    active_style_ = item_style_->get_state("active");
    // The rows' text height comes from measuring a sample string with the row font; without a font
    // or graphics it stays 0.
    if (ImageFont* font = text_font(*item_style_); font && owner.graphics()) {
        text_size_wjqi_ = font->measureText(owner.graphics()->driver().get(), L"WjqI");
    }
    const Rect o = item_style_->content_offsets();
    // Row height is 3 plus the text height plus the row style's vertical offsets: text 15.6 high
    // with bottom 4 and top 2 gives 18 + 2 = 20.
    item_height_ = static_cast<int>(3.0f + text_size_wjqi_.y) + o.bottom - o.top;
    load_style("listBox");
    auto_size_ = false;
    update_size();
    name_ = L"ListBox" + std::to_wstring(_ListBoxCount++);
}

void ListBox::initialize_component() {
    // The scroll bar is a 20-wide child on the client area's right edge, hidden until
    // update_internal sets its range from any rows already added.
    scrollbar_ = Control::create_new<VerticalScrollBar>(owner_, 0, 0, 20, 50, L"", self());
    scrollbar_->set_visible(false);
    const int cw = clientrect_.right - clientrect_.left;
    const int ch = clientrect_.bottom - clientrect_.top;
    scrollbar_->set_size({20, ch});
    scrollbar_->set_position(cw - 20, 0);
    scrollbar_->set_value(0);
    update_internal();
}

// The scroll bar is re-fitted to the client height and right edge; before initialize_component
// there is none to fit.
void ListBox::set_size(Vec2<int> s) {
    Control::set_size(s);
    if (!scrollbar_) {
        return;
    }
    const int cw = clientrect_.right - clientrect_.left;
    const int ch = clientrect_.bottom - clientrect_.top;
    scrollbar_->set_size({20, ch});
    scrollbar_->set_position(cw - scrollbar_->width(), 0);
}

void ListBox::dispose() {
    scrollbar_.reset();
    Control::dispose();
}

std::wstring ListBox::selected_item() const {
    if (selected_index_ >= 0 && selected_index_ < static_cast<int>(items_.size())) {
        return items_[static_cast<std::size_t>(selected_index_)].text;
    }
    return {};
}

std::wstring ListBox::get_item(int i) const {
    // at() throws std::out_of_range for a bad index; a negative i becomes a huge unsigned value
    // and throws too.
    return items_.at(static_cast<std::size_t>(i)).text;
}

int ListBox::find_item(std::wstring text) const {
    for (std::size_t i = 0; i < items_.size(); ++i) {
        if (items_[i].text == text) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

void ListBox::add_item(const std::wstring& text) {
    add_item(list_item{text, nullptr});
}

void ListBox::add_item(const list_item& item) {
    items_.push_back(item);
    update_internal();
    redraw();
}

void ListBox::remove_item(int i) {
    // Removing a row leaves selected_index_ and hover_index_ unchanged.
    items_.erase(items_.begin() + i);
    update_internal();
    redraw();
}

void ListBox::clear() {
    items_.clear();
    redraw();
}

void ListBox::set_selected_index(int i) {
    if (i == selected_index_) {
        return;
    }
    // Clamping: with 5 rows, 7 gives 4 and -1 gives 0; an empty list gives 0. Pressing up on row 0
    // clamps back to 0 and still raises the event.
    selected_index_ = std::max(std::min(i, static_cast<int>(items_.size()) - 1), 0);
    selected_index_changed(self(), event_args::empty());
}

void ListBox::scroll_to_caret() {
    if (scrollbar_ && scrollbar_->maximum() > 0) {
        // Goes to one below the maximum: maximum 5 gives value 4; a maximum of 0 leaves the value
        // alone.
        scrollbar_->set_value(scrollbar_->maximum() - 1);
    }
    redraw();
}

void ListBox::update_internal() {
    if (!scrollbar_) {
        return;
    }
    const int n = static_cast<int>(items_.size());
    // Clamped to at least 1 so the divisions below stay defined when the row height is 0.
    const int ih = std::max(item_height_, 1);
    const int ch = clientrect_.bottom - clientrect_.top;
    // With rows 20 high and a client area 100 high: 4 rows (80) hide the bar; 5 rows (100) give
    // maximum 0 and the bar stays hidden; 8 rows give maximum 8 - 5 = 3 and show it.
    if (ih * n < ch) {
        scrollbar_->set_visible(false);
        scrollbar_->set_maximum(0);
    } else {
        const int maximum = std::max(0, n - ch / ih);
        scrollbar_->set_maximum(maximum);
        scrollbar_->set_visible(maximum >= 1);
    }
    if (auto_size_) {
        // Tall enough for every row.
        const Rect o = style_->content_offsets();
        const int height = n * ih + o.bottom - o.top;
        if (height != size_.y) {
            set_size({size_.x, height});
        }
    }
}

int ListBox::scroll_value() const {
    // A hidden scroll bar counts as no scrolling.
    return scrollbar_ && scrollbar_->visible() ? scrollbar_->value() : 0;
}

int ListBox::row_at(int my) const {
    const int ih = std::max(item_height_, 1);
    // The offset below the box's top, with negatives clamped to 0, is divided by the row height
    // and added to the scroll value. With top 100, mouse 145, rows 20 high and scroll 3, the row
    // is 3 + 2 = 5. The result is clamped to the last row, or 0 for an empty list.
    const int row = scroll_value() + std::max(0, my - absolute_position().y) / ih;
    return std::max(std::min(row, static_cast<int>(items_.size()) - 1), 0);
}

void ListBox::send_message(Message& m) {
    if (m.target.get() == this) {
        switch (static_cast<MessageType>(m.type)) {
        case MessageType::KeyHit:
            if (m.key == KEY_UP) {
                set_selected_index(selected_index_ - 1);
            } else if (m.key == KEY_DOWN) {
                set_selected_index(selected_index_ + 1);
            }
            break;
        case MessageType::MouseLeave:
            hover_index_ = -1;
            break;
        case MessageType::MouseDown:
            // Selection is set directly only when the message's left field is 0; row_at has
            // already clamped the row.
            if (m.mouse.left == 0) {
                const int row = row_at(m.mouse.y);
                if (row != selected_index_) {
                    selected_index_ = row;
                    selected_index_changed(self(), event_args::empty());
                }
            }
            break;
        case MessageType::MouseMove:
            hover_index_ = row_at(m.mouse.y);
            break;
        case MessageType::WheelUp:
            if (scrollbar_) {
                scrollbar_->set_value(scrollbar_->value() - 1);
            }
            // Wheel messages are marked handled even when there is no scroll bar.
            m.handled = true;
            break;
        case MessageType::WheelDown:
            if (scrollbar_) {
                scrollbar_->set_value(scrollbar_->value() + 1);
            }
            m.handled = true;
            break;
        default:
            break;
        }
    }
    Control::send_message(m);
}

void ListBox::render_control(Graphics& g) {
    const Vec2<int> p = position_;
    const int w = size_.x;
    const int h = size_.y;
    const Rect c = clientrect_;
    g.setAlpha(1.0f);
    renderbounds_ = {p.x, p.y, p.x + w, p.y + h};
    style_->draw_frame(g, renderbounds_, 1.0f);

    const Rect saved = g.scissor();
    const Transform2d t = g.transform();
    // The clip rectangle is moved by the transform's translation and set 1 pixel inside the frame;
    // the previous one is restored after the rows.
    g.setScissor(static_cast<int>(static_cast<float>(p.x) + t.tx + 1.0f),
                 static_cast<int>(static_cast<float>(p.y) + t.ty + 1.0f), w - 2, h - 3);

    const bool bar = scrollbar_ && scrollbar_->visible();
    const int v = bar ? scrollbar_->value() : 0;
    // Rows stop 1 pixel before a visible scroll bar.
    const int bw = bar ? scrollbar_->width() + 1 : 0;
    const int X0 = p.x + c.left;
    const int X1 = p.x + c.right - bw;
    const int Y0 = p.y + c.top;
    const int ih = item_height_;
    const Rect o = item_style_->content_offsets();
    const float th = text_size_wjqi_.y;
    for (std::size_t i = 0; i < items_.size(); ++i) {
        const int index = static_cast<int>(i);
        // Rows before the scroll value get negative offsets and are skipped along with any row
        // entirely outside the client area.
        const int top = Y0 + (index - v) * ih;
        const int bottom = top + ih;
        if (bottom < Y0 || top > p.y + c.bottom) {
            continue;
        }
        // A selected row keeps its style even under the mouse.
        const std::shared_ptr<Style>& s = index == selected_index_ ? selected_style_
                                          : index == hover_index_  ? hover_style_
                                                                   : active_style_;
        s->draw_frame(g, Rect{X0, top, X1, bottom}, 1.0f);
        g.setColor(s->textcolor);
        g.setFont(text_font(*s));
        const list_item& item = items_[i];
        const int text_x = item.image ? X0 + item.image->size().x + 8 : X0;
        const float text_y =
            static_cast<float>(top) + static_cast<float>(ih - o.bottom) * 0.5f - th * 0.5f - 1.0f;
        if (text_font(*s)) {
            g.drawString(item.text, static_cast<float>(text_x), text_y);
        }
        if (item.image) {
            // The colour is set to white before the icon is drawn, left-indented 4 and centred
            // vertically in the row.
            g.setColor(255.0f, 255.0f, 255.0f);
            g.drawImage(*item.image, static_cast<float>(X0 + 4),
                        static_cast<float>(top) + static_cast<float>(bottom - top) * 0.5f -
                            static_cast<float>(item.image->size().y) * 0.5f);
        }
    }
    g.setScissor(saved.left, saved.top, saved.right - saved.left, saved.bottom - saved.top);
}

} // namespace zorgx
