// PropertyGrid: builds its caption and editor rows (sliders, combo boxes, switches, buttons, text
// and info labels) and connects each editor to its callback.

#include "zorgx/gui/property_grid.h"

#include "zorgx/gui/button.h"
#include "zorgx/gui/combobox.h"
#include "zorgx/gui/label.h"
#include "zorgx/gui/range_slider.h"
#include "zorgx/gui/slider.h"
#include "zorgx/gui/spinner.h"

namespace zorgx {

namespace {

// Where editors are made before the table places them.
constexpr int editor_x = 220;
// The spot where every editor is created, 220 by 56, 256 wide and 32 high; it only matters until
// add_grid_row hands the editor to the table, which then decides its place.
constexpr int editor_y = 56;
constexpr int editor_width = 256;
constexpr int editor_height = 32;

// Sets a step of 1 on both children of a range slider; it does nothing when either weak child is
// gone or not yet made. For an int_slider a step is one value; for an abs_slider it is one of
// slider_steps positions.
template <typename SliderT>
void step_children_by_one(const std::shared_ptr<SliderT>& slider) {
    const auto s = slider->slider();
    const auto sp = slider->spinner();
    if (s && sp) {
        s->set_stepsize(1);
        sp->set_stepsize(1);
    }
}

// The editor's own copy of its style, so changing it does not change every button.
void own_style(const std::shared_ptr<Control>& c) {
    c->set_style(c->style()->copy());
    // Recomputes the size after the swap, since the copied style may differ from the one the size
    // was based on.
    c->update_size();
}

} // namespace

// Builds no columns here; the two column styles are added only in initialize_component.
PropertyGrid::PropertyGrid(gui& owner, int x, int y, int width, int height,
                           std::shared_ptr<Control> parent)
    : TableLayoutPanel(owner, x, y, width, height, std::move(parent)) {}

// Column 0 is a fixed caption_width of 160 pixels and column 1 takes 100 percent of what is left,
// so widening the grid (anchored left and right) widens only the editors.
void PropertyGrid::initialize_component() {
    set_anchor(AnchorTop | AnchorLeft | AnchorRight);
    add_column_style({ColumnStyle::absolute, caption_width});
    add_column_style({ColumnStyle::percent, 100});
    set_focus(true);
    update_layout();
}

// The label's name is always the caption, but its text only when show_text is set. set_param_text
// matches by text, so captions built without text are not found by caption.
std::shared_ptr<Label> PropertyGrid::make_caption(const std::wstring& caption, bool show_text) {
    auto label = Control::create_new<Label>(owner_, 0, 0, 128, 32, L"", nullptr);
    label->set_name(caption);
    if (show_text) {
        label->set_text(caption);
    }
    // Right-aligned so each caption sits against the editor column.
    label->set_text_align(ContentAlignment::MiddleRight);
    return label;
}

// add_row gives the new row's index; the caption goes in column 0 and the editor in column 1, and
// the layout is recomputed after every row.
void PropertyGrid::add_grid_row(int height, const std::shared_ptr<Control>& caption,
                                const std::shared_ptr<Control>& editor) {
    const int row = add_row({0, height});
    add_control(caption, 0, row);
    add_control(editor, 1, row);
    update_layout();
}

// Bounds go in before the value, so the value is clamped to the final range, and value_changed is
// wired only after all three are set, so building the row never calls the callback. For example,
// minimum 0, maximum 10 and value 15 leave the slider at 10.
template <typename Param, typename SliderT, typename V>
std::shared_ptr<Param> PropertyGrid::add_slider_row(const std::wstring& caption, V value, V minimum,
                                                    V maximum, std::function<void(V)> callback) {
    auto label = make_caption(caption, true);
    auto slider = Control::create_new<SliderT>(owner_, editor_x, editor_y, editor_width,
                                               editor_height, nullptr);
    slider->set_minimum(minimum);
    slider->set_maximum(maximum);
    slider->set_value(value);
    step_children_by_one(slider);
    if (callback) {
        slider->value_changed += [callback](std::shared_ptr<Control> sender, const event_args&) {
            // The sender is cast back to SliderT; a sender of another type skips the callback,
            // which receives the slider's clamped value rather than any child position.
            if (const auto s = std::dynamic_pointer_cast<SliderT>(sender)) {
                callback(s->value());
            }
        };
    }
    add_grid_row(slider_row_height, label, slider);
    return std::make_shared<Param>(Param{label, slider});
}

std::shared_ptr<PropertyRangeParam>
PropertyGrid::add_range_parameter(const std::wstring& caption, int value, int minimum, int maximum,
                                  std::function<void(int)> callback) {
    // Integer values: the slider positions are the values themselves.
    return add_slider_row<PropertyRangeParam, int_slider>(caption, value, minimum, maximum,
                                                          std::move(callback));
}

std::shared_ptr<PropertyAbsParam>
PropertyGrid::add_abs_parameter(const std::wstring& caption, float value, float minimum,
                                float maximum, std::function<void(float)> callback) {
    // Float values mapped onto slider positions by abs_slider, linearly unless its scale is
    // changed later.
    return add_slider_row<PropertyAbsParam, abs_slider>(caption, value, minimum, maximum,
                                                        std::move(callback));
}

// The editor is a button showing the text; a click passes the button's current text to the
// callback, which this row never changes itself.
std::shared_ptr<PropertStringParam>
PropertyGrid::add_string_parameter(const std::wstring& caption, const std::wstring& text,
                                   std::function<void(const std::wstring&)> callback) {
    auto label = make_caption(caption, true);
    auto button = Control::create_new<Button>(owner_, editor_x, editor_y, editor_width,
                                              editor_height, text, nullptr);
    own_style(button);
    button->max_size = {-1, editor_height};
    button->set_text_align(ContentAlignment::MiddleLeft);
    // Re-applies the current size once max_size holds the height cap.
    button->set_size(button->size());
    button->update_size();
    if (callback) {
        button->click += [callback](std::shared_ptr<Control> sender, const event_args&) {
            if (const auto b = std::dynamic_pointer_cast<Button>(sender)) {
                callback(b->text());
            }
        };
    }
    add_grid_row(_row_height, label, button);
    return std::make_shared<PropertStringParam>(PropertStringParam{label, button});
}

// The button is named after the caption and capped at 96 pixels wide; the callback runs on every
// click without arguments.
std::shared_ptr<PropertButtonParam>
PropertyGrid::add_push_parameter(const std::wstring& caption, const std::wstring& text,
                                 std::function<void()> callback) {
    auto label = make_caption(caption, true);
    auto button = Control::create_new<Button>(owner_, editor_x, editor_y, editor_width,
                                              editor_height, text, nullptr);
    button->set_name(caption);
    own_style(button);
    button->max_size = {96, editor_height};
    button->set_size(button->size());
    button->update_size();
    button->set_enabled(true);
    if (callback) {
        button->click += [callback](std::shared_ptr<Control> sender, const event_args&) {
            if (std::dynamic_pointer_cast<Button>(sender)) {
                callback();
            }
        };
    }
    add_grid_row(_row_height, label, button);
    return std::make_shared<PropertButtonParam>(PropertButtonParam{label, button});
}

// A combo box with NO at index 0 and YES at index 1; value true selects index 1.
std::shared_ptr<PropertSwitchParam>
PropertyGrid::add_switch_parameter(const std::wstring& caption, bool value,
                                   std::function<void(bool)> callback) {
    auto label = make_caption(caption, true);
    auto combo = Control::create_new<Combobox>(owner_, editor_x, editor_y, editor_width,
                                               editor_height, nullptr);
    combo->max_size = {96, editor_height};
    combo->set_size(combo->size());
    combo->update_size();
    combo->add_item(L"NO");
    combo->add_item(L"YES");
    combo->set_selected_index(value ? 1 : 0);
    if (callback) {
        combo->selected_index_changed +=
            [callback](std::shared_ptr<Control> sender, const event_args&) {
                if (const auto c = std::dynamic_pointer_cast<Combobox>(sender)) {
                    // Reports true only for index 1 and only while the combo box has a list box;
                    // any other index reports false.
                    callback(c->listbox() && c->selected_index() == 1);
                }
            };
    }
    add_grid_row(_row_height, label, combo);
    return std::make_shared<PropertSwitchParam>(PropertSwitchParam{label, combo});
}

// This combo box starts 48 high rather than editor_height, and it stretches with the grid through
// its anchors.
std::shared_ptr<PropertListParam>
PropertyGrid::add_list_paramater(const std::wstring& caption, const std::wstring& selection,
                                 const std::vector<std::wstring>& items,
                                 std::function<void(const std::wstring&)> callback) {
    auto label = make_caption(caption, true);
    auto combo =
        Control::create_new<Combobox>(owner_, editor_x, editor_y, editor_width, 48, nullptr);
    combo->set_anchor(AnchorTop | AnchorLeft | AnchorRight);
    int selected = 0;
    // The last item equal to selection wins, e.g. items a, b, a with selection a select index 2;
    // with no match the first item is selected.
    for (std::size_t i = 0; i < items.size(); ++i) {
        combo->add_item(items[i]);
        if (items[i] == selection) {
            selected = static_cast<int>(i);
        }
    }
    combo->set_selected_index(selected);
    if (callback) {
        combo->selected_index_changed +=
            [callback](std::shared_ptr<Control> sender, const event_args&) {
                if (const auto c = std::dynamic_pointer_cast<Combobox>(sender)) {
                    callback(c->selected_item());
                }
            };
    }
    add_grid_row(_row_height, label, combo);
    return std::make_shared<PropertListParam>(PropertListParam{label, combo});
}

// The caption is built without text, so the row shows only the info label, multiline and top-left
// aligned, in a 48-pixel row.
std::shared_ptr<PropertInfoParam> PropertyGrid::add_info_label(const std::wstring& caption,
                                                               const std::wstring& text) {
    auto label = make_caption(caption, false);
    auto info = Control::create_new<Label>(owner_, editor_x, editor_y, editor_width, editor_height,
                                           text, nullptr);
    info->multiline = true;
    info->set_text_align(ContentAlignment::TopLeft);
    own_style(info);
    info->set_enabled(true);
    add_grid_row(info_row_height, label, info);
    return std::make_shared<PropertInfoParam>(PropertInfoParam{label, info});
}

void PropertyGrid::set_param_text(const std::wstring& caption, const std::wstring& text) {
    // Scans a copy of the cells; column 0 holds weak pointers to the captions, and rows without
    // cells or with expired captions are skipped.
    const auto rows = cells();
    for (const auto& row : rows) {
        if (row.empty()) {
            continue;
        }
        // Every caption whose text equals caption is changed, duplicates included; afterwards the
        // row answers to the new text only.
        if (const auto c = row[0].lock(); c && c->text() == caption) {
            c->set_text(text);
        }
    }
}

} // namespace zorgx
