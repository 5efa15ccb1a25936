// Combo box: sizes, the drop-down list, opening, picking and closing.
#include <gtest/gtest.h>

#include "gui_fixture.h"
#include "zorgx/font.h"
#include "zorgx/gui/combobox.h"
#include "zorgx/gui/list_box.h"
#include "zorgx/gui/scroll_bar.h"

namespace {

using zorgx::Combobox;
using zorgx::Control;
using zorgx::Vec2;

// Places a 120 by 30 combo at (100, 100) with list rows 20 pixels high. The change handler notes
// the text and whether the list was visible at the moment of the change; the opening handler
// checks that the list is the sender and is still hidden.
class ComboTest : public zorgx_test::GuiTest {
protected:
    void SetUp() override {
        GuiTest::SetUp();
        start();
        combo = Control::create_new<Combobox>(ui, 100, 100, 120, 30, nullptr);
        combo->listbox()->set_item_height(20);
        combo->selected_index_changed +=
            [this](std::shared_ptr<Control>, const zorgx::event_args&) {
                ++changes;
                text_at_change = combo->text();
                list_visible_at_change = combo->listbox()->visible();
            };
        combo->dropdown_opening +=
            [this](std::shared_ptr<Control> sender, const zorgx::event_args&) {
                ++openings;
                EXPECT_EQ(sender, combo->listbox());
                EXPECT_FALSE(combo->listbox()->visible());
            };
        move(0, 0);
        frame();
    }
    std::shared_ptr<Combobox> combo;
    int changes = 0;
    int openings = 0;
    std::wstring text_at_change;
    bool list_visible_at_change = true;
};

TEST_F(ComboTest, HeightIsAtMost32) {
    auto tall = Control::create_new<Combobox>(ui, 0, 0, 100, 40, nullptr);
    // Heights above 32 are clamped to 32; smaller heights are kept as given.
    EXPECT_EQ(tall->size(), (Vec2<int>{100, 32}));
    auto low = Control::create_new<Combobox>(ui, 0, 0, 100, 20, nullptr);
    EXPECT_EQ(low->size(), (Vec2<int>{100, 20}));
    EXPECT_EQ(low->name().rfind(L"Combobox", 0), 0u);
}

TEST_F(ComboTest, ListHeightGrowsPerRowUpTo198) {
    for (int n = 1; n <= 11; ++n) {
        combo->add_item(L"item " + std::to_wstring(n));
        // Each row adds 22 pixels up to nine rows, so nine rows give 198; from the tenth row on
        // the height stays 198 and the scroll bar appears.
        const int expected = std::min(n, 9) * 22;
        EXPECT_EQ(combo->listbox()->height(), expected) << n;
        EXPECT_EQ(combo->listbox()->scrollbar()->visible(), n >= 10) << n;
    }
}

TEST_F(ComboTest, DropDownIsAsWideAsItsWidestRow) {
    zorgx::ImageFont* font = ui.get_style("listBox")->font;
    const std::wstring wide = L"A much wider row of the list";
    combo->add_item(L"x");
    combo->add_item(wide);
    // The drop-down width is the widest row's measured text width plus 28.
    const int widest = static_cast<int>(font->measureText(driver.get(), wide).x) + 28;
    EXPECT_EQ(combo->dropdown_width(), widest);
    click_at(150, 110);
    ASSERT_TRUE(combo->listbox()->visible());
    EXPECT_EQ(combo->listbox()->width(), std::max(120, widest));
    // The list opens right below the combo: y = 100 + 30 = 130.
    EXPECT_EQ(combo->listbox()->position(), (Vec2<int>{100, 130}));
    EXPECT_EQ(combo->listbox()->parent(), root());
    EXPECT_EQ(root()->controls().back(), combo->listbox()) << "drawn above everything";
}

TEST_F(ComboTest, FirstAddKeepsTheTextUnlessIndexZeroWasSet) {
    combo->add_item(L"first");
    // The first added item does not become the text on its own.
    EXPECT_EQ(combo->text(), L"");
    auto other = Control::create_new<Combobox>(ui, 0, 0, 100, 30, nullptr);
    other->set_selected_index(0);
    other->add_item(L"first");
    EXPECT_EQ(other->text(), L"first");
}

TEST_F(ComboTest, ClickOpensPickingCloses) {
    combo->add_item(L"one");
    combo->add_item(L"two");
    click_at(150, 110);
    EXPECT_EQ(openings, 1);
    ASSERT_TRUE(combo->listbox()->visible());
    EXPECT_EQ(ui.get_focus_ctrl(), combo->listbox());
    // Row "two" lies 20 to 40 pixels below the list's top (130).
    click_at(150, 160);
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(text_at_change, L"two");
    // The change is raised only after the list has been hidden.
    EXPECT_FALSE(list_visible_at_change);
    EXPECT_EQ(combo->selected_item(), L"two");
}

TEST_F(ComboTest, ClickOnTheOpenComboClosesItAndTheNextOpensAgain) {
    combo->add_item(L"one");
    click_at(150, 110);
    ASSERT_TRUE(combo->listbox()->visible());
    // The second click lands inside the open combo at a slightly different point and closes the
    // list.
    click_at(151, 111);
    EXPECT_FALSE(combo->listbox()->visible());
    click_at(150, 110);
    EXPECT_TRUE(combo->listbox()->visible());
    EXPECT_EQ(openings, 2);
}

TEST_F(ComboTest, ScrollBarKeepsTheListOpenAClickElsewhereClosesIt) {
    for (int i = 0; i < 12; ++i) {
        combo->add_item(L"item " + std::to_wstring(i));
    }
    click_at(150, 110);
    auto list = combo->listbox();
    ASSERT_TRUE(list->visible());
    auto bar = list->scrollbar();
    ASSERT_TRUE(bar->visible());
    const Vec2<int> a = bar->absolute_position();
    // 10 and 5 pixels inside the bar's top-left corner is a point on its up arrow.
    click_at(a.x + 10, a.y + 5); // its up arrow
    EXPECT_TRUE(list->visible());
    EXPECT_EQ(ui.get_focus_ctrl(), bar);
    auto elsewhere = Control::create_new<Control>(ui, 500, 400, 50, 50, L"", nullptr);
    // A click on another control closes the list and changes nothing.
    click_at(520, 420);
    EXPECT_FALSE(list->visible());
    EXPECT_EQ(changes, 0);
}

TEST_F(ComboTest, DownKeyInTheOpenListPicksTheNextRow) {
    combo->add_item(L"one");
    combo->add_item(L"two");
    combo->set_selected_index(0);
    changes = 0;
    click_at(150, 110);
    // A key_up of the down key, with no key_down before it, selects the next row and closes the
    // list.
    key_up(zorgx::KEY_DOWN);
    frame();
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(combo->text(), L"two");
    EXPECT_FALSE(combo->listbox()->visible());
}

TEST_F(ComboTest, SameIndexChangesNothing) {
    combo->add_item(L"one");
    combo->set_selected_index(0);
    changes = 0;
    combo->set_selected_index(0);
    EXPECT_EQ(changes, 0);
}

TEST_F(ComboTest, WithoutItsListItAnswersDefaults) {
    combo->add_item(L"one");
    combo->listbox()->dispose();
    ASSERT_EQ(combo->listbox(), nullptr);
    EXPECT_EQ(combo->selected_index(), 0);
    EXPECT_EQ(combo->selected_item(), L"");
    EXPECT_TRUE(combo->items().empty());
    combo->add_item(L"two");
    driver->clearCalls();
    combo->render_control(g);
    // Without a list the combo draws five rectangles.
    EXPECT_EQ(driver->count("drawRectangle"), 5u) << "frame only, no knob";
}

TEST_F(ComboTest, DisposeEndsTheListToo) {
    std::weak_ptr<Control> weak_list = combo->listbox();
    std::weak_ptr<Control> weak_combo = combo;
    // The list is now parented to the root, but disposing the combo still ends it.
    click_at(150, 110); // the list now hangs under the root
    combo->dispose();
    combo.reset();
    EXPECT_TRUE(weak_list.expired());
    EXPECT_TRUE(weak_combo.expired());
}

} // namespace
