#pragma once

// PropertyGrid, a two-column settings table of captions and editors, and the row records it
// hands back.

#include <functional>
#include <string>
#include <vector>

#include "zorgx/gui/table_layout_panel.h"

namespace zorgx {

class Button;
class Combobox;
class Label;
class abs_slider;
class int_slider;

// The rows a property grid hands back: the caption and the editor of one row.
struct PropertyRangeParam {
    std::shared_ptr<Label> label;
    std::shared_ptr<int_slider> slider;
};
struct PropertyAbsParam {
    std::shared_ptr<Label> label;
    std::shared_ptr<abs_slider> slider;
};
struct PropertStringParam {
    std::shared_ptr<Label> label;
    std::shared_ptr<Button> button;
};
struct PropertButtonParam {
    std::shared_ptr<Label> label;
    std::shared_ptr<Button> button;
};
struct PropertSwitchParam {
    std::shared_ptr<Label> label;
    std::shared_ptr<Combobox> combobox;
};
struct PropertListParam {
    std::shared_ptr<Label> label;
    std::shared_ptr<Combobox> combobox;
};
struct PropertInfoParam {
    std::shared_ptr<Label> label;
    std::shared_ptr<Label> info;
};

// A two-column settings table: a caption in column 0 (160 pixels), an editor in column 1 (the
// rest). Each add_ call builds one row and connects the editor's change event to the callback;
// building a row never calls it.
class PropertyGrid : public TableLayoutPanel {
public:
    PropertyGrid(gui& owner, int x, int y, int width, int height, std::shared_ptr<Control> parent);

    void initialize_component() override;

    std::shared_ptr<PropertyRangeParam> add_range_parameter(const std::wstring& caption, int value,
                                                            int minimum, int maximum,
                                                            std::function<void(int)> callback);
    std::shared_ptr<PropertyAbsParam> add_abs_parameter(const std::wstring& caption, float value,
                                                        float minimum, float maximum,
                                                        std::function<void(float)> callback);
    std::shared_ptr<PropertStringParam>
    add_string_parameter(const std::wstring& caption, const std::wstring& text,
                         std::function<void(const std::wstring&)> callback);
    std::shared_ptr<PropertButtonParam> add_push_parameter(const std::wstring& caption,
                                                           const std::wstring& text,
                                                           std::function<void()> callback);
    std::shared_ptr<PropertSwitchParam> add_switch_parameter(const std::wstring& caption,
                                                             bool value,
                                                             std::function<void(bool)> callback);
    std::shared_ptr<PropertListParam>
    add_list_paramater(const std::wstring& caption, const std::wstring& selection,
                       const std::vector<std::wstring>& items,
                       std::function<void(const std::wstring&)> callback);
    std::shared_ptr<PropertInfoParam> add_info_label(const std::wstring& caption,
                                                     const std::wstring& text);
    // Gives every row whose caption reads caption the new caption text.
    void set_param_text(const std::wstring& caption, const std::wstring& text);

    int row_height() const { return _row_height; }

    static constexpr int caption_width = 160;
    static constexpr int slider_row_height = 40;
    static constexpr int info_row_height = 48;

private:
    template <typename Param, typename SliderT, typename V>
    std::shared_ptr<Param> add_slider_row(const std::wstring& caption, V value, V minimum,
                                          V maximum, std::function<void(V)> callback);
    std::shared_ptr<Label> make_caption(const std::wstring& caption, bool show_text);
    void add_grid_row(int height, const std::shared_ptr<Control>& caption,
                      const std::shared_ptr<Control>& editor);

    int _row_height = 34;
};

} // namespace zorgx
