// TableLayoutPanel: rows, cells and column widths, placing each cell's control, and drawing of the
// cells' controls.

#include "zorgx/gui/table_layout_panel.h"

#include "zorgx/graphics.h"

namespace zorgx {

// Counter shared by all panels; each constructor takes its current value for the name, so the
// first panel is named "TableLayoutPanel0", the next "TableLayoutPanel1".
int TableLayoutPanel::_TableLayoutPanelCount = 0;

TableLayoutPanel::TableLayoutPanel(gui& owner, int x, int y, int width, int height,
                                   std::shared_ptr<Control> parent)
    : Control(owner, x, y, width, height, L"", std::move(parent)) {
    load_style("tableLayoutPanel");
    name_ = L"TableLayoutPanel" + std::to_wstring(_TableLayoutPanelCount++);
    // The "tableElement" style is used only for its content offsets, which render_children uses to
    // inset each cell's control from the cell edges.
    element_style_ = owner.get_style("tableElement");
    update_size();
}

// The new row gets one empty cell for each column defined so far. Columns added later do not
// lengthen existing rows, so update_layout and render_children check each column index against the
// row's own length.
int TableLayoutPanel::add_row(RowStyle style) {
    row_styles_.push_back(style);
    cells_.emplace_back(column_styles_.size());
    return static_cast<int>(cells_.size()) - 1;
}

// A null control or a cell outside the row's current length is ignored. A valid control replaces
// whatever the cell held, and the cell keeps only a weak reference to it. Auto-size is switched
// off because update_layout and render_children set the control's size themselves.
void TableLayoutPanel::add_control(const std::shared_ptr<Control>& control, int column, int row) {
    if (!control || row < 0 || row >= static_cast<int>(cells_.size()) || column < 0 ||
        column >= static_cast<int>(cells_[static_cast<std::size_t>(row)].size())) {
        return;
    }
    cells_[static_cast<std::size_t>(row)][static_cast<std::size_t>(column)] = control;
    control->set_auto_size(false);
    control->set_parent(self());
}

// Returns null for a row or column out of range, and also when the cell is empty or its control
// has expired.
std::shared_ptr<Control> TableLayoutPanel::cell(int column, int row) const {
    if (row < 0 || row >= static_cast<int>(cells_.size())) {
        return nullptr;
    }
    const auto& r = cells_[static_cast<std::size_t>(row)];
    if (column < 0 || column >= static_cast<int>(r.size())) {
        return nullptr;
    }
    return r[static_cast<std::size_t>(column)].lock();
}

// Absolute columns advance x, but percent columns do not, and their width is truncated to an int.
// Example: client width 300 with columns absolute 100, then percent 50, gives (0,100) and
// (100,100), since (300-100)*0.5 is 100.
std::vector<std::pair<int, int>> TableLayoutPanel::column_extents() const {
    const int W = clientrect_.right - clientrect_.left;
    std::vector<std::pair<int, int>> out;
    int x = 0;
    for (const ColumnStyle& c : column_styles_) {
        if (c.kind == ColumnStyle::percent) {
            const int width = static_cast<int>(static_cast<float>(W - x) *
                                               (static_cast<float>(c.width) / 100.0f));
            out.emplace_back(x, width);
        } else {
            out.emplace_back(x, c.width);
            x += c.width;
        }
    }
    return out;
}

void TableLayoutPanel::update_layout() {
    const Style& s = *style_;
    // Starts below zero by the top margin and border and adds the bottom ones at the end. Example:
    // rows of 20 and 30 with top and bottom margin 2 and border 1 give -3+50+3 = 50.
    int total = -(s.margin.top + s.border.top);
    // With no columns nothing is sized; only the row heights are summed.
    if (column_styles_.empty()) {
        for (const RowStyle& r : row_styles_) {
            total += r.height;
        }
    } else {
        const auto columns = column_extents();
        for (std::size_t row = 0; row < cells_.size(); ++row) {
            const int h = row_styles_[row].height;
            for (std::size_t col = 0; col < columns.size(); ++col) {
                if (col >= cells_[row].size()) {
                    continue;
                }
                // Empty or expired cells are skipped.
                if (const auto c = cells_[row][col].lock()) {
                    c->set_size({columns[col].second, h});
                }
            }
            total += h;
        }
    }
    // Only the height changes; the width is kept.
    set_size({size_.x, total + s.margin.bottom + s.border.bottom});
    update_size();
}

// selected_row_ is left as it is.
void TableLayoutPanel::clear() {
    row_styles_.clear();
    column_styles_.clear();
    cells_.clear();
}

// Sets full-alpha white, records the panel's rectangle as renderbounds_, draws the frame, then
// lets the base class draw.
void TableLayoutPanel::render_control(Graphics& g) {
    g.setAlpha(1.0f);
    g.setColor(255.0f, 255.0f, 255.0f);
    renderbounds_ = {position_.x, position_.y, position_.x + size_.x, position_.y + size_.y};
    style_->draw_frame(g, renderbounds_, 1.0f);
    Control::render_control(g);
}

// Runs at every drawing and re-places each cell's control, so the cells track the current client
// width. With no columns nothing is drawn. y is measured from the top of the client area.
void TableLayoutPanel::render_children(Graphics& g, int a, int b) {
    if (column_styles_.empty()) {
        return;
    }
    const auto columns = column_extents();
    const Rect inset = element_style_->content_offsets();
    int y = 0;
    for (std::size_t row = 0; row < cells_.size(); ++row) {
        const int bottom = y + row_styles_[row].height;
        for (std::size_t col = 0; col < columns.size(); ++col) {
            const auto [x, width] = columns[col];
            const Rect cell_rect{x, y, x + width, bottom};
            // Only the first column of the selected row is highlighted.
            const bool highlighted = static_cast<int>(row) == selected_row_ && col == 0;
            std::shared_ptr<Style> highlight;
            if (highlighted) {
                // The highlight is a copy of the panel style with no spacing, in the "selected"
                // colour with "header" text. It is drawn as the cell's background, even when the
                // cell is empty.
                highlight = style_->copy();
                highlight->padding = highlight->border = highlight->margin = Rect{};
                const Color selected = owner_.get_color("selected");
                highlight->skinColor = highlight->borderColor = highlight->backgroundColor =
                    selected;
                highlight->textcolor = owner_.get_color("header");
                highlight->draw_frame(g, cell_rect, 1.0f);
            }
            const Rect inner = Style::inset(cell_rect, inset);
            if (col >= cells_[row].size()) {
                continue;
            }
            const auto c = cells_[row][col].lock();
            if (!c) {
                continue;
            }
            std::shared_ptr<Style> saved;
            if (highlighted) {
                saved = c->style();
                // The control wears the highlight style only for this draw; its own style is put
                // back below.
                c->set_style(highlight);
            }
            c->set_position(inner.left, inner.top);
            const int ih = inner.bottom - inner.top;
            c->set_size({inner.right - inner.left, ih});
            // When the control does not take the cell's height, it is centred. Example: inner
            // height 30 and control height 20 put its top at inner.top + 15 - 10 = inner.top + 5.
            if (c->height() != ih) {
                c->set_position(inner.left, inner.top + ih / 2 - c->height() / 2);
            }
            // Drawn at the caller's offset plus the control's position plus the client offset.
            c->render(g, a + c->position().x + clientrect_.left,
                      b + c->position().y + clientrect_.top);
            if (highlighted) {
                c->set_style(saved);
            }
        }
        y = bottom;
    }
}

} // namespace zorgx
