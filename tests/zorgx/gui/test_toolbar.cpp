// Toolbars, tool items and ribbon groups.
#include <gtest/gtest.h>

#include "gui_fixture.h"
#include "zorgx/font.h"
#include "zorgx/gui/toolbar.h"

namespace {

using zorgx::Control;
using zorgx::Vec2;

class ToolbarTest : public zorgx_test::GuiTest {
protected:
    // Test sheet. The toolBar padding of -4, -2, 6, 2 leaves 4 pixels on the left, 6 on the right
    // and 2 above and below. A toolbar 100 high therefore has a client height of 96.
    std::string sheet() override {
        return R"({"fonts": {"f": {"size": 14, "file": "arial.ttf"}},
                   "styles": {"toolBar": {"padding": [-4, -2, 6, 2]},
                              "ribbonGroup": {"padding": [-3, 0, 3, 0]},
                              "toolButton": {"font": "f"}, "button": {"font": "f"},
                              "listBox": {"font": "f"}, "listItem": {"font": "f"}}})";
    }
    void SetUp() override {
        GuiTest::SetUp();
        start();
        // The bar is created 10 wide and 100 high; 10 equals the left and right padding together.
        bar = Control::create_new<zorgx::Toolbar>(ui, 0, 0, 10, 100, nullptr);
    }
    float text_width(const std::wstring& t) {
        return ui.get_style("toolButton")->font->measureText(driver.get(), t).x;
    }
    std::shared_ptr<zorgx::Toolbar> bar;
};

// With no items the layout keeps the width of the padding alone, 4 + 6 = 10.
TEST_F(ToolbarTest, EmptyToolbarIsAsWideAsItsPadding) {
    bar->update_layout();
    EXPECT_EQ(bar->size(), (Vec2<int>{10, 100}));
}

// Before they are added, buttons and button lists are their text width + 32 wide and 128 high, and
// a separator is 1 by 64. Adding items gives them indexes in order and lines them up edge to edge
// from x 4. Each item's height becomes the client height of 96, and the bar grows to the last
// item's right edge + 6.
TEST_F(ToolbarTest, ItemsStandEdgeToEdgeWithTheirIndexes) {
    auto open = Control::create_new<zorgx::ToolButton>(ui, L"Open");
    EXPECT_EQ(open->size(), (Vec2<int>{static_cast<int>(text_width(L"Open")) + 32, 128}));
    EXPECT_EQ(open->text_align(), zorgx::ContentAlignment::BottomCenter);
    auto sep = Control::create_new<zorgx::ToolSeperator>(ui);
    EXPECT_EQ(sep->size(), (Vec2<int>{1, 64}));
    auto list = Control::create_new<zorgx::ToolButtonList>(ui, L"Choose");
    EXPECT_EQ(list->size(), (Vec2<int>{static_cast<int>(text_width(L"Choose")) + 32, 128}));
    EXPECT_EQ(list->text(), L"Choose");
    bar->add_tool_item(open);
    bar->add_tool_item(sep);
    bar->add_tool_item(list);
    EXPECT_EQ(open->index(), 0);
    EXPECT_EQ(sep->index(), 1);
    EXPECT_EQ(list->index(), 2);
    EXPECT_EQ(open->position().x, 4);
    EXPECT_EQ(sep->position().x, 4 + open->width());
    EXPECT_EQ(list->position().x, 4 + open->width() + 1);
    EXPECT_EQ(bar->width(), list->bounds().right + 6);
    EXPECT_EQ(open->height(), 96) << "the toolbar's client height";
    EXPECT_EQ(sep->height(), 96);
    EXPECT_EQ(list->height(), 96) << "no combo box maximum";
    EXPECT_EQ(bar->height(), 100);
}

// A child taller than the bar raises the bar to the child's height of 150. Shrinking the child
// afterwards leaves the bar at 150.
TEST_F(ToolbarTest, ATallerChildMakesTheToolbarTaller) {
    auto tall = Control::create_new<Control>(ui, 0, 0, 20, 150, L"", bar);
    bar->update_layout();
    EXPECT_EQ(bar->height(), 150);
    tall->set_size({20, 50});
    bar->update_layout();
    EXPECT_EQ(bar->height(), 150) << "never shorter";
}

// The separator at x 4 of a bar placed at 0,0 draws a single 1-pixel bar in 63,63,70 over the full
// client height of 96.
TEST_F(ToolbarTest, SeparatorDrawsAGreyBar) {
    auto sep = Control::create_new<zorgx::ToolSeperator>(ui);
    bar->add_tool_item(sep);
    driver->clearCalls();
    sep->render_control(g);
    EXPECT_EQ(driver->callsNamed("setColor"), (std::vector<std::string>{"setColor(63,63,70)"}));
    EXPECT_EQ(driver->callsNamed("drawRectangle"),
              (std::vector<std::string>{"drawRectangle(4,0,1,96)"}));
}

// Selecting an item changes selected_item but not text, and rendering draws only the list's own
// text, once.
TEST_F(ToolbarTest, ToolButtonListKeepsShowingItsOwnText) {
    auto list = Control::create_new<zorgx::ToolButtonList>(ui, L"Zoom");
    list->add_item(L"50 %");
    list->add_item(L"100 %");
    bar->add_tool_item(list);
    list->set_selected_index(1);
    EXPECT_EQ(list->selected_item(), L"100 %");
    EXPECT_EQ(list->text(), L"Zoom");
    driver->clearCalls();
    list->render_control(g);
    const auto strings = driver->callsNamed("drawString");
    ASSERT_EQ(strings.size(), 1u);
    EXPECT_EQ(strings[0].rfind("drawString(Zoom,", 0), 0u);
}

// The second group starts where the first ends. After dispose and the release of every outside
// reference, the tab must be destroyed, so its groups and buttons do not keep it alive.
TEST_F(ToolbarTest, RibbonGroupsStandSideBySide) {
    auto tab = Control::create_new<zorgx::RibbonTab>(ui, 0, 0, 600, 120, L"Home", nullptr);
    auto first = Control::create_new<zorgx::RibbonGroup>(ui, 0, 0, 10, 100, nullptr);
    auto second = Control::create_new<zorgx::RibbonGroup>(ui, 0, 0, 10, 100, nullptr);
    tab->add_group(first);
    tab->add_group(second);
    first->add_tool_item(Control::create_new<zorgx::ToolButton>(ui, L"Open"));
    first->add_tool_item(Control::create_new<zorgx::ToolButton>(ui, L"Save"));
    second->add_tool_item(Control::create_new<zorgx::ToolButton>(ui, L"Measure"));
    EXPECT_EQ(first->position(), (Vec2<int>{0, 0}));
    EXPECT_EQ(second->position(), (Vec2<int>{first->width(), 0}));
    std::weak_ptr<Control> weak_tab = tab;
    tab->dispose();
    tab.reset();
    first.reset();
    second.reset();
    EXPECT_TRUE(weak_tab.expired());
}

} // namespace
