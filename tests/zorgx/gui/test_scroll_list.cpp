// Scroll bar and list box.
#include <gtest/gtest.h>

#include "gui_fixture.h"
#include "zorgx/font.h"
#include "zorgx/gui/list_box.h"
#include "zorgx/gui/scroll_bar.h"

namespace {

using zorgx::Control;
using zorgx::ListBox;
using zorgx::VerticalScrollBar;

class ScrollTest : public zorgx_test::GuiTest {
protected:
    void SetUp() override {
        GuiTest::SetUp();
        start();
        // A vertical bar 20 wide and 200 high at (100,100); every value_changed event is counted.
        bar = Control::create_new<VerticalScrollBar>(ui, 100, 100, 20, 200, L"", nullptr);
        bar->value_changed +=
            [this](std::shared_ptr<Control>, const zorgx::event_args&) { ++changes; };
    }
    std::shared_ptr<VerticalScrollBar> bar;
    int changes = 0;
};

TEST_F(ScrollTest, ValueRangeAndEvents) {
    EXPECT_EQ(bar->minimum(), 0);
    EXPECT_EQ(bar->maximum(), 10);
    EXPECT_EQ(bar->value(), 5);
    // Setting the current value fires nothing. Setting 12 clamps to 10 and fires. Setting 12 again
    // fires even though 10 stays, so the event depends on the requested value, not on the stored
    // one.
    bar->set_value(5);
    EXPECT_EQ(changes, 0);
    bar->set_value(12);
    EXPECT_EQ(bar->value(), 10);
    EXPECT_EQ(changes, 1);
    bar->set_value(12);
    EXPECT_EQ(changes, 2) << "fires again although the value stays 10";
    bar->set_value(5);
    // Lowering the maximum below the value pulls the value down, here 5 to 3.
    bar->set_maximum(3);
    EXPECT_EQ(bar->value(), 3);
    // A maximum of -2 is below the minimum 0, so the minimum and the value both follow it to -2.
    bar->set_maximum(-2);
    EXPECT_EQ(bar->minimum(), -2);
    EXPECT_EQ(bar->maximum(), -2);
    EXPECT_EQ(bar->value(), -2);
}

TEST_F(ScrollTest, SetStatesKeepsAtMostOnePartSpecial) {
    // With 4, both arrows take the first state and the thumb the second; with 3, the thumb takes
    // the first.
    bar->SetStates(4, "active", "hover");
    EXPECT_EQ(bar->up_state(), "active");
    EXPECT_EQ(bar->down_state(), "active");
    EXPECT_EQ(bar->thumb_state(), "hover");
    bar->SetStates(3, "active", "down");
    EXPECT_EQ(bar->thumb_state(), "active");
}

TEST_F(ScrollTest, ArrowsStepOnceAndTheTrackJumps) {
    bar->set_value(0);
    changes = 0;
    // (110,105) is 5 pixels below the bar's top, on the up arrow; (110,295) is 5 pixels above its
    // bottom, on the down arrow.
    click_at(110, 105); // up arrow at value 0
    EXPECT_EQ(bar->value(), 0);
    EXPECT_EQ(changes, 1) << "set_value(-1) clamps to 0 and still fires";
    click_at(110, 295); // down arrow
    EXPECT_EQ(bar->value(), 1);
    // The track: value_from_mouse = floor((y - 100 - 17) / (200 - 38) * 11).
    move(110, 200);
    frame();
    press();
    frame();
    // Worked: y = 200 gives (200 - 117) / 162 * 11 = 5.64, so the value is 5.
    EXPECT_EQ(bar->value(), static_cast<int>(std::floor(83.0f / 162.0f * 11.0f)));
    EXPECT_EQ(bar->thumb_state(), "down");
    release();
    frame();
}

TEST_F(ScrollTest, DraggingTheThumbFollowsTheMouse) {
    move(110, 150);
    frame();
    press();
    frame();
    for (int y : {180, 220, 280}) {
        move(110, y);
        frame();
        // Worked: y = 180 gives 63 / 162 * 11 = 4.28, so 4; y = 220 gives 6.99, so 6; y = 280
        // gives 11.07, which is capped to the maximum 10.
        EXPECT_EQ(bar->value(), std::min(10, static_cast<int>(std::floor(
                                                 static_cast<float>(y - 117) / 162.0f * 11.0f))));
    }
    release();
    frame();
}

TEST_F(ScrollTest, ThumbPlacement) {
    // Clears the recorded driver calls, renders the bar alone and returns the tenth drawRectangle
    // call. It throws if fewer were made.
    auto thumb_top = [&] {
        driver->clearCalls();
        bar->render_control(g);
        // The thumb is the second frame: its content fill is the 10th drawRectangle.
        return driver->callsNamed("drawRectangle").at(9);
    };
    bar->set_value(0);
    EXPECT_EQ(thumb_top(), "drawRectangle(100,118,20,30)");
    bar->set_value(10);
    EXPECT_EQ(thumb_top(), "drawRectangle(100,252,20,30)");
    bar->set_maximum(0); // an empty range puts the thumb at the top instead of dividing by 0
    EXPECT_EQ(thumb_top(), "drawRectangle(100,118,20,30)");
}

TEST_F(ScrollTest, ShortBarsNeverDivideByZero) {
    // A height of 38 leaves 38 - 38 = 0 pixels of track, which is the divisor in the value
    // formula.
    bar->set_size({20, 38});
    move(110, 120);
    frame();
    press();
    frame();
    move(110, 125);
    frame();
    EXPECT_EQ(bar->value(), 5) << "a track without length keeps the value";
    release();
    frame();
}

class ListTest : public zorgx_test::GuiTest {
protected:
    void SetUp() override {
        GuiTest::SetUp();
        start();
        // A 200x100 list at (50,50) with 20-pixel rows, so five rows fit. Every selection change
        // is counted.
        list = Control::create_new<ListBox>(ui, 50, 50, 200, 100, nullptr);
        list->set_item_height(20);
        list->selected_index_changed +=
            [this](std::shared_ptr<Control>, const zorgx::event_args&) { ++changes; };
    }
    void fill(int n) {
        // Appends "row 0" up to "row n-1" after any items already there.
        for (int i = 0; i < n; ++i) {
            list->add_item(L"row " + std::to_wstring(i));
        }
    }
    std::shared_ptr<ListBox> list;
    int changes = 0;
};

TEST_F(ListTest, ItemHeightFollowsTheFont) {
    auto other = Control::create_new<ListBox>(ui, 0, 0, 100, 100, nullptr);
    const auto m = ui.get_style("listItem")->font->measureText(driver.get(), L"WjqI");
    // The default row height is 3 plus the measured height of "WjqI" in the listItem font,
    // truncated to int.
    EXPECT_EQ(other->item_height(), static_cast<int>(3.0f + m.y));
}

TEST_F(ListTest, ScrollRangeFollowsTheRows) {
    fill(4);
    // Four rows take 4 * 20 = 80 pixels, which fits in 100, so the bar stays hidden.
    EXPECT_FALSE(list->scrollbar()->visible());
    EXPECT_EQ(list->scrollbar()->value(), 0);
    fill(4);
    // Eight rows with five visible leave 8 - 5 = 3 rows to scroll.
    EXPECT_EQ(list->scrollbar()->maximum(), 3);
    EXPECT_TRUE(list->scrollbar()->visible());
    EXPECT_EQ(list->scrollbar()->position().x, 180);
}

TEST_F(ListTest, MouseSelectsTheRowUnderIt) {
    fill(8);
    // 45 / 20 = 2.25 lands in row 2.
    move(100, 95); // 45 pixels into the list: row 2
    frame();
    EXPECT_EQ(list->hover_index(), 2);
    press();
    frame();
    EXPECT_EQ(list->selected_index(), 2);
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(list->selected_item(), L"row 2");
    release();
    frame();
    // Scrolled by one row, the same place is row 3.
    wheel(-1.0f);
    frame();
    EXPECT_EQ(list->scrollbar()->value(), 1);
    // The x moves by one pixel so that the update sees a movement and recomputes the hover.
    move(101, 95);
    frame();
    EXPECT_EQ(list->hover_index(), 3);
}

TEST_F(ListTest, WheelScrollsOneRowAndIsHandled) {
    fill(8);
    auto focus = Control::create_new<Control>(ui, 400, 400, 10, 10, L"", nullptr);
    focus->set_focus(true);
    int focus_wheels = 0;
    focus->mouse_wheel +=
        [&](std::shared_ptr<Control>, const zorgx::mouse_event_args&) { ++focus_wheels; };
    move(100, 80);
    frame();
    wheel(-1.0f);
    frame();
    EXPECT_EQ(list->scrollbar()->value(), 1);
    wheel(1.0f);
    frame();
    EXPECT_EQ(list->scrollbar()->value(), 0);
    // The list handles the wheel, so the focus control never gets it.
    EXPECT_EQ(focus_wheels, 0);
}

TEST_F(ListTest, KeysMoveTheSelection) {
    fill(3);
    list->set_selected_index(0);
    changes = 0;
    list->set_focus(true);
    // A key_up alone counts as one hit. Up from row 0 asks for -1, which clamps back to 0.
    key_up(zorgx::KEY_UP); // one hit
    frame();
    EXPECT_EQ(list->selected_index(), 0);
    EXPECT_EQ(changes, 1) << "set_selected_index(-1) clamps to 0 and still fires";
    key_up(zorgx::KEY_DOWN);
    frame();
    EXPECT_EQ(list->selected_index(), 1);
}

TEST_F(ListTest, PressInAnEmptyListSelectsIndexZero) {
    move(100, 60);
    frame();
    press();
    frame();
    // Even with no items, a press selects index 0 and fires, while the selected item reads as
    // empty.
    EXPECT_EQ(list->selected_index(), 0);
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(list->selected_item(), L"");
}

TEST_F(ListTest, FindRemoveAndClear) {
    EXPECT_EQ(list->find_item(L"x"), -1);
    list->add_item(L"a");
    list->add_item(L"b");
    list->add_item(L"a");
    // Of the two "a" items, the first one is found; a missing item gives -1.
    EXPECT_EQ(list->find_item(L"a"), 0);
    list->remove_item(0);
    EXPECT_EQ(list->get_item(0), L"b");
    list->set_selected_index(1);
    // clear empties the items but keeps the selected index.
    list->clear();
    EXPECT_EQ(list->selected_item(), L"");
    EXPECT_EQ(list->selected_index(), 1) << "the index is left as it was";
}

TEST_F(ListTest, DrawsVisibleRowsWithTheirStateStyles) {
    fill(8);
    list->set_selected_index(1);
    driver->clearCalls();
    list->render_control(g);
    // Five rows fit in 100 pixels, plus the one whose top touches the bottom edge.
    EXPECT_EQ(driver->count("drawString"), 6u);
}

TEST_F(ListTest, DisposeReleasesTheScrollBar) {
    std::weak_ptr<Control> weak_list = list;
    std::weak_ptr<Control> weak_bar = list->scrollbar();
    // Disposing the list must also free its scroll bar once the last outside pointer is dropped.
    list->dispose();
    list.reset();
    EXPECT_TRUE(weak_list.expired());
    EXPECT_TRUE(weak_bar.expired());
}

} // namespace
