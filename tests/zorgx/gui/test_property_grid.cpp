// Property grid rows, their callbacks and captions.
#include <gtest/gtest.h>

#include "gui_fixture.h"
#include "zorgx/gui/button.h"
#include "zorgx/gui/combobox.h"
#include "zorgx/gui/label.h"
#include "zorgx/gui/list_box.h"
#include "zorgx/gui/property_grid.h"
#include "zorgx/gui/range_slider.h"
#include "zorgx/gui/slider.h"
#include "zorgx/gui/spinner.h"

namespace {

using zorgx::Control;
using zorgx::PropertyGrid;
using zorgx::Vec2;

class PropertyGridTest : public zorgx_test::GuiTest {
protected:
    void SetUp() override {
        GuiTest::SetUp();
        start();
        // The grid starts only 10 pixels high; ColumnsAndRowHeights expects 122 after three rows,
        // so adding rows is what sets the grid's height.
        grid = Control::create_new<PropertyGrid>(ui, 0, 0, 500, 10, nullptr);
    }
    // Collects the height of the first-column cell of each row, in row order, skipping any row
    // whose cell(0, r) is null.
    std::vector<int> row_heights() {
        std::vector<int> out;
        for (std::size_t r = 0; r < grid->row_count(); ++r) {
            if (auto c = grid->cell(0, static_cast<int>(r))) {
                out.push_back(c->height());
            }
        }
        return out;
    }
    std::shared_ptr<PropertyGrid> grid;
};

TEST_F(PropertyGridTest, ColumnsAndRowHeights) {
    EXPECT_EQ(grid->column_count(), 2u);
    EXPECT_EQ(grid->anchor(), 13);
    // A freshly created grid is expected to hold the focus with no other step.
    EXPECT_EQ(ui.get_focus_ctrl(), grid);
    grid->add_range_parameter(L"Range", 5, 0, 10, nullptr);
    grid->add_string_parameter(L"Text", L"hello", nullptr);
    grid->add_info_label(L"Info", L"some information");
    // The grid height is expected to be the sum of these rows: 40 + 34 + 48 = 122.
    EXPECT_EQ(row_heights(), (std::vector<int>{40, 34, 48}));
    EXPECT_EQ(grid->height(), 122);
}

// The start value 150 lies above the maximum 100. Building the row must not call back; only a
// later user change does.
TEST_F(PropertyGridTest, RangeRowClampsAndReportsOnlyUserChanges) {
    std::vector<int> reported;
    auto row =
        grid->add_range_parameter(L"Gain", 150, 0, 100, [&](int v) { reported.push_back(v); });
    EXPECT_EQ(row->slider->value(), 100);
    EXPECT_TRUE(reported.empty()) << "building the row calls nothing";
    EXPECT_EQ(row->label->text(), L"Gain");
    EXPECT_EQ(row->label->text_align(), zorgx::ContentAlignment::MiddleRight);
    EXPECT_EQ(row->slider->slider()->get_stepsize(), 1);
    // Setting the inner slider reports the new value once and moves the spinner with it, so the
    // two stay in step.
    row->slider->slider()->set_value(40);
    EXPECT_EQ(reported, (std::vector<int>{40}));
    EXPECT_EQ(row->slider->spinner()->value(), 40);
}

TEST_F(PropertyGridTest, AbsRowAndEmptyCallback) {
    auto row = grid->add_abs_parameter(L"Gamma", 0.5f, 0.0f, 1.0f, nullptr);
    EXPECT_FLOAT_EQ(row->slider->value(), 0.5f);
    // With the range 0 to 1, an inner value of 25 reads back as 0.25. The row has a nullptr
    // callback, so the change must be accepted without calling anything.
    row->slider->slider()->set_value(25);
    EXPECT_FLOAT_EQ(row->slider->value(), 0.25f);
    std::vector<float> got;
    auto other =
        grid->add_abs_parameter(L"Other", 0.0f, 0.0f, 2.0f, [&](float v) { got.push_back(v); });
    // Setting the outer slider directly also goes through the callback, once, with 1.0.
    other->slider->set_value(1.0f);
    EXPECT_EQ(got, (std::vector<float>{1.0f}));
}

TEST_F(PropertyGridTest, SwitchRowShowsYesOrNoAndReportsTheChoice) {
    std::vector<bool> reported;
    auto row = grid->add_switch_parameter(L"Enabled", true, [&](bool v) { reported.push_back(v); });
    EXPECT_EQ(row->combobox->text(), L"YES");
    // NO comes before YES, so index 0 means false and index 1 means true, as the next check shows.
    EXPECT_EQ(row->combobox->items(), (std::vector<std::wstring>{L"NO", L"YES"}));
    EXPECT_LE(row->combobox->width(), 96);
    EXPECT_TRUE(reported.empty());
    row->combobox->set_selected_index(0);
    EXPECT_EQ(reported, (std::vector<bool>{false}));
    EXPECT_EQ(row->combobox->text(), L"NO");
    auto off = grid->add_switch_parameter(L"Off", false, nullptr);
    EXPECT_EQ(off->combobox->text(), L"NO");
}

TEST_F(PropertyGridTest, ListRowSelection) {
    // A start value that is not among the items falls back to index 0.
    auto row = grid->add_list_paramater(L"Mode", L"missing", {L"a", L"b"}, nullptr);
    EXPECT_EQ(row->combobox->selected_index(), 0);
    auto twice = grid->add_list_paramater(L"Twice", L"b", {L"b", L"x", L"b"}, nullptr);
    // "b" sits at index 0 and index 2; the expected 2 shows the search keeps the last match.
    EXPECT_EQ(twice->combobox->selected_index(), 2) << "the later equal item";
    auto empty = grid->add_list_paramater(L"Empty", L"", {}, nullptr);
    EXPECT_TRUE(empty->combobox->items().empty());
    std::wstring chosen;
    auto picked = grid->add_list_paramater(L"Pick", L"a", {L"a", L"b", L"c"},
                                           [&](const std::wstring& s) { chosen = s; });
    // The callback receives the item text ("c"), not the index.
    picked->combobox->set_selected_index(2);
    EXPECT_EQ(chosen, L"c");
}

TEST_F(PropertyGridTest, ButtonsReportTheirText) {
    std::wstring got;
    int pushes = 0;
    auto text =
        grid->add_string_parameter(L"Folder", L"/tmp", [&](const std::wstring& s) { got = s; });
    auto push = grid->add_push_parameter(L"Reset", L"Reset", [&] { ++pushes; });
    // The click events are raised directly with empty args. The string row reports its current
    // text, "/tmp".
    text->button->click(text->button, zorgx::event_args::empty());
    push->button->click(push->button, zorgx::event_args::empty());
    EXPECT_EQ(got, L"/tmp");
    EXPECT_EQ(pushes, 1);
    EXPECT_EQ(push->button->name(), L"Reset");
    EXPECT_NE(push->button->style(), ui.get_style("button")) << "its own style copy";
    // Widths and heights are only checked after a render, since the table lays the buttons out
    // while drawing.
    ui.render(g); // the table places and sizes them
    EXPECT_LE(push->button->width(), 96);
    EXPECT_EQ(text->button->width(), 340);
    EXPECT_EQ(text->button->height(), 32);
}

TEST_F(PropertyGridTest, SetParamTextChangesEveryMatchingCaption) {
    grid->add_range_parameter(L"Same", 1, 0, 10, nullptr);
    grid->add_range_parameter(L"Same", 1, 0, 10, nullptr);
    auto info = grid->add_info_label(L"Info", L"text");
    // An info row's caption starts empty; its name carries the given caption.
    EXPECT_EQ(info->label->text(), L"");
    EXPECT_EQ(info->label->name(), L"Info");
    // Both rows with the caption "Same" change, so every match is updated, not just the first.
    grid->set_param_text(L"Same", L"Changed");
    EXPECT_EQ(grid->cell(0, 0)->text(), L"Changed");
    EXPECT_EQ(grid->cell(0, 1)->text(), L"Changed");
    // This reaches the info label, whose caption is still empty, and leaves the two "Changed" rows
    // alone.
    grid->set_param_text(L"", L"Info caption");
    EXPECT_EQ(info->label->text(), L"Info caption");
    EXPECT_EQ(grid->cell(0, 0)->name(), L"Same") << "names stay";
}

// After dispose and dropping the fixture's pointer, the grid and the controls inside its rows must
// all be freed.
TEST_F(PropertyGridTest, DisposingTheGridReleasesEveryRow) {
    std::weak_ptr<Control> weak_grid = grid;
    std::weak_ptr<Control> weak_slider;
    std::weak_ptr<Control> weak_list;
    {
        // The row handles live only inside this block, so no local shared_ptr keeps them alive at
        // the checks.
        auto row = grid->add_range_parameter(L"R", 1, 0, 10, [](int) {});
        auto sw = grid->add_switch_parameter(L"S", true, [](bool) {});
        weak_slider = row->slider;
        weak_list = sw->combobox->listbox();
    }
    grid->dispose();
    grid.reset();
    EXPECT_TRUE(weak_grid.expired());
    EXPECT_TRUE(weak_slider.expired());
    EXPECT_TRUE(weak_list.expired());
}

} // namespace
