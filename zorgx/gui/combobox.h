#pragma once

// Combobox, a drop-down selection: a one-line button that opens a list box of rows.

#include <vector>

#include "zorgx/gui/button.h"

namespace zorgx {

class ListBox;

// A drop-down selection: closed it is a one-line button with the chosen text and a chevron
// (style "comboKnob"); a click opens a list box below it, at least as wide as its widest row.
// Picking a row copies its text, closes the list and raises selected_index_changed; the list
// also closes when it loses the focus.
class Combobox : public Button {
public:
    Combobox(gui& owner, int x, int y, int width, int height, std::shared_ptr<Control> parent);

    void dispose() override;
    using Control::send_message;
    void send_message(Message& message) override;
    void render_control(Graphics& g) override;
    void initialize_component() override;

    std::shared_ptr<ListBox> listbox() const { return listbox_.lock(); }
    void add_item(const std::wstring& text);
    void clear();
    int selected_index() const;
    void set_selected_index(int i);
    std::wstring selected_item() const;
    std::vector<std::wstring> items() const;
    int dropdown_width() const { return dropdown_width_; }

    // Raised after a row was picked, with the combo box as sender.
    eventhandler<event_args> selected_index_changed;
    // Raised just before the list opens, with the list box as sender.
    eventhandler<event_args> dropdown_opening;

    static int _ComboboxCount;
    static constexpr int max_height = 32;

private:
    std::weak_ptr<ListBox> listbox_;
    std::shared_ptr<Style> knob_style_;
    // Set when the list closed because the combo box itself took the focus: the click that did
    // it must not open the list again.
    bool reopen_guard_ = false;
    int dropdown_width_ = 0;
};

} // namespace zorgx
