#pragma once

// TableLayoutPanel, a grid container of rows and pixel or percentage columns.

#include <vector>

#include "zorgx/gui/control.h"

namespace zorgx {

// A column's width: kind 1 is a percentage of the width still free, any other kind pixels.
struct ColumnStyle {
    static constexpr int absolute = 0;
    static constexpr int percent = 1;
    int kind = absolute;
    int width = 0;
};

// A row's height in pixels (the kind is stored, not read).
struct RowStyle {
    int kind = 0;
    int height = 0;
};

// A grid container: children sit in cells of rows and absolute or percentage columns; at every
// drawing each cell's control is placed and sized inside the cell ("tableElement" insets) and
// centred vertically when it keeps a height of its own. Style "tableLayoutPanel".
class TableLayoutPanel : public Control {
public:
    TableLayoutPanel(gui& owner, int x, int y, int width, int height,
                     std::shared_ptr<Control> parent);

    void set_focus(bool focus) override { Control::set_focus(focus); }
    void render_control(Graphics& g) override;
    void render_children(Graphics& g, int x, int y) override;

    std::uint64_t column_count() const { return column_styles_.size(); }
    std::uint64_t row_count() const { return cells_.size(); }
    void add_column_style(ColumnStyle style) { column_styles_.push_back(style); }
    // A new row with one empty cell per existing column; returns its index.
    int add_row(RowStyle style);
    // Puts the control into a cell and makes the panel its parent; out-of-range cells are
    // ignored.
    void add_control(const std::shared_ptr<Control>& control, int column, int row);
    // Sizes the cell controls to their cells and the panel to its rows.
    void update_layout();
    // Empties the table; the controls stay children of the panel but are no longer laid out or
    // drawn by it.
    void clear();

    int selected_row() const { return selected_row_; }
    void set_selected_row(int row) { selected_row_ = row; }
    std::shared_ptr<Control> cell(int column, int row) const;
    std::vector<std::vector<std::weak_ptr<Control>>> cells() const { return cells_; }
    // Left edges and widths of the columns for the current client width.
    std::vector<std::pair<int, int>> column_extents() const;

    static int _TableLayoutPanelCount;

private:
    std::vector<std::vector<std::weak_ptr<Control>>> cells_;
    std::shared_ptr<Style> element_style_;
    std::vector<ColumnStyle> column_styles_;
    std::vector<RowStyle> row_styles_;
    int selected_row_ = -1;
};

} // namespace zorgx
