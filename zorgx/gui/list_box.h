#pragma once

// ListBox, a vertical list of selectable rows with text and icons, and list_item, one such row.

#include <string>
#include <vector>

#include "zorgx/gui/control.h"

namespace zorgx {

class Image;
class VerticalScrollBar;

// One row of a list box: a text and an optional icon.
struct list_item {
    std::wstring text;
    std::shared_ptr<Image> image;
};

// A vertical list of rows of one height; a row is selected with the mouse or the up and down
// keys, the row under the mouse is highlighted, and a child scroll bar appears when the rows do
// not fit. Styles: "listBox" for the box, "listItem" with the states "selected", "hover" and
// "active" for the rows.
class ListBox : public Control {
public:
    ListBox(gui& owner, int x, int y, int width, int height, std::shared_ptr<Control> parent);

    void set_size(Vec2<int> size) override;
    void dispose() override;
    using Control::send_message;
    void send_message(Message& message) override;
    void render_control(Graphics& g) override;
    void initialize_component() override;

    int item_height() const { return item_height_; }
    void set_item_height(int height) { item_height_ = height; }
    std::shared_ptr<VerticalScrollBar> scrollbar() const { return scrollbar_; }
    int selected_index() const { return selected_index_; }
    int hover_index() const { return hover_index_; }
    // The selected row's text; empty when no row is selected.
    std::wstring selected_item() const;
    // Row i's text; i must be a valid index.
    std::wstring get_item(int i) const;
    std::size_t item_count() const { return items_.size(); }
    // The first row with this text, or -1.
    int find_item(std::wstring text) const;
    void add_item(const std::wstring& text);
    void add_item(const list_item& item);
    // i must be a valid index.
    void remove_item(int i);
    void clear();
    // Clamped to the rows (0 for an empty list); raises selected_index_changed whenever i
    // differs from the selection, also when clamping gives it back.
    void set_selected_index(int i);
    void scroll_to_caret();
    // Sets the scroll range from the rows and shows or hides the scroll bar.
    void update_internal();

    eventhandler<event_args> selected_index_changed;

    static int _ListBoxCount;

private:
    int row_at(int mouse_y) const;
    int scroll_value() const;

    std::vector<list_item> items_;
    std::shared_ptr<VerticalScrollBar> scrollbar_;
    std::shared_ptr<Style> item_style_;
    std::shared_ptr<Style> selected_style_;
    std::shared_ptr<Style> hover_style_;
    std::shared_ptr<Style> active_style_;
    Vec2<float> text_size_wjqi_{};
    int item_height_ = 0;
    int selected_index_ = -1;
    int hover_index_ = -1;
};

} // namespace zorgx
