// Containers: table layout panel, split container, accordion and tab pages.
#include <gtest/gtest.h>

#include "gui_fixture.h"
#include "zorgx/gui/accordion.h"
#include "zorgx/gui/combobox.h"
#include "zorgx/gui/label.h"
#include "zorgx/gui/scroll_bar.h"
#include "zorgx/gui/split_container.h"
#include "zorgx/gui/tab_control.h"
#include "zorgx/gui/table_layout_panel.h"

namespace {

using zorgx::ColumnStyle;
using zorgx::Control;
using zorgx::Rect;
using zorgx::RowStyle;
using zorgx::Vec2;

// Controls from `control()` start under `root()` until a container adopts them.
class LayoutTest : public zorgx_test::GuiTest {
protected:
    void SetUp() override {
        GuiTest::SetUp();
        start();
    }
    std::shared_ptr<Control> control(int w = 10, int h = 10) {
        return Control::create_new<Control>(ui, 0, 0, w, h, L"", nullptr);
    }
};

using Extents = std::vector<std::pair<int, int>>;

// The extents are (start, width) pairs. 160 absolute pixels leave 340, and 100 % of that is 340.
// In the second table, 100 pixels leave 400, and 50 % of that is 200, starting at 100.
TEST_F(LayoutTest, TableColumnWidths) {
    auto table = Control::create_new<zorgx::TableLayoutPanel>(ui, 0, 0, 500, 100, nullptr);
    table->add_column_style({ColumnStyle::absolute, 160});
    table->add_column_style({ColumnStyle::percent, 100});
    EXPECT_EQ(table->column_extents(), (Extents{{0, 160}, {160, 340}}));
    auto half = Control::create_new<zorgx::TableLayoutPanel>(ui, 0, 0, 500, 100, nullptr);
    half->add_column_style({ColumnStyle::absolute, 100});
    half->add_column_style({ColumnStyle::percent, 50});
    EXPECT_EQ(half->column_extents(), (Extents{{0, 100}, {100, 200}}));
}

// The first row exists before any column, so it has no cells and adding a control to it does
// nothing.
TEST_F(LayoutTest, TableRowsAndCells) {
    auto table = Control::create_new<zorgx::TableLayoutPanel>(ui, 0, 0, 500, 10, nullptr);
    const int early = table->add_row({0, 40});
    table->add_column_style({ColumnStyle::absolute, 160});
    table->add_column_style({ColumnStyle::percent, 100});
    auto c = control();
    table->add_control(c, 0, early);
    EXPECT_EQ(table->cell(0, early), nullptr) << "a row made before the columns has no cells";
    const int row = table->add_row({0, 40});
    table->add_row({0, 48});
    // Each of these places is missing: row -1, row 3 when only rows 0 to 2 exist, and column 5.
    // The control therefore stays under `root()`.
    for (auto [col, r] : std::vector<std::pair<int, int>>{{0, -1}, {0, 3}, {5, row}}) {
        table->add_control(c, col, r);
    }
    EXPECT_EQ(c->parent(), root());
    // A valid cell adopts the control and turns its auto size off. After layout the control fills
    // column 1 (340 wide) and the row (40 high). The table height is 40 + 40 + 48 = 128, which
    // counts the row without cells.
    table->add_control(c, 1, row);
    EXPECT_EQ(c->parent(), table);
    EXPECT_FALSE(c->auto_size());
    table->update_layout();
    EXPECT_EQ(table->size(), (Vec2<int>{500, 128}));
    EXPECT_EQ(c->size(), (Vec2<int>{340, 40}));

    auto style = table->style()->copy();
    // The border adds 1 at the top and 1 at the bottom, so the height becomes 130.
    style->border = {-1, -1, 1, 1};
    table->set_style(style);
    table->update_layout();
    EXPECT_EQ(table->height(), 130);

    // A table without columns still sums its row heights: 40 + 48 = 88.
    auto plain = Control::create_new<zorgx::TableLayoutPanel>(ui, 0, 0, 500, 10, nullptr);
    plain->add_row({0, 40});
    plain->add_row({0, 48});
    plain->update_layout();
    EXPECT_EQ(plain->height(), 88);
}

// The combobox keeps its height of 32 inside the 40-pixel row and is centred at y = (40 - 32) / 2
// = 4, at the column start x = 160. The label is stretched to its cell, 160×40. Highlighting the
// selected row changes the caption's style only while drawing.
TEST_F(LayoutTest, TableCentresControlsThatKeepTheirHeightAndHighlightsTheSelectedRow) {
    auto table = Control::create_new<zorgx::TableLayoutPanel>(ui, 0, 0, 500, 10, nullptr);
    table->add_column_style({ColumnStyle::absolute, 160});
    table->add_column_style({ColumnStyle::percent, 100});
    const int row = table->add_row({0, 40});
    auto caption = Control::create_new<zorgx::Label>(ui, 0, 0, 10, 10, L"caption", nullptr);
    auto combo = Control::create_new<zorgx::Combobox>(ui, 0, 0, 100, 32, nullptr);
    table->add_control(caption, 0, row);
    table->add_control(combo, 1, row);
    table->update_layout();
    table->set_selected_row(0);
    const auto caption_style = caption->style();
    ui.render(g);
    EXPECT_EQ(combo->position(), (Vec2<int>{160, 4}));
    EXPECT_EQ(combo->height(), 32);
    EXPECT_EQ(caption->style(), caption_style) << "restored after drawing";
    EXPECT_EQ(caption->size(), (Vec2<int>{160, 40}));
}

// The splitter is 8 pixels thick and centred. Side by side, it starts at (400 - 8) / 2 = 196.
// Stacked, it starts at (300 - 8) / 2 = 146.
TEST_F(LayoutTest, SplitContainerParts) {
    auto side = Control::create_new<zorgx::SplitContainer>(ui, 0, 0, 400, 300,
                                                           zorgx::Orientation::SideBySide, nullptr);
    EXPECT_EQ(side->panel1()->bounds(), (Rect{0, 0, 196, 300}));
    EXPECT_EQ(side->splitter()->bounds(), (Rect{196, 0, 204, 300}));
    EXPECT_EQ(side->panel2()->bounds(), (Rect{204, 0, 400, 300}));
    EXPECT_EQ(side->panel1()->text(), L"Panel1");
    auto stacked = Control::create_new<zorgx::SplitContainer>(ui, 0, 0, 400, 300,
                                                              zorgx::Orientation::Stacked, nullptr);
    EXPECT_EQ(stacked->panel1()->bounds(), (Rect{0, 0, 400, 146}));
    EXPECT_EQ(stacked->splitter()->bounds(), (Rect{0, 146, 400, 154}));
    EXPECT_EQ(stacked->panel2()->bounds(), (Rect{0, 154, 400, 300}));
}

// The splitter keeps its share of the width. At 800 wide it moves to 196 × 2 = 392, and panel 2
// runs from 400 to 800. Going to 200 and back to 400 returns it to 196; at 100 wide it is at 49.
TEST_F(LayoutTest, SplitContainerResizeKeepsTheProportion) {
    auto side = Control::create_new<zorgx::SplitContainer>(ui, 0, 0, 400, 300,
                                                           zorgx::Orientation::SideBySide, nullptr);
    side->set_size({800, 300});
    EXPECT_EQ(side->splitter()->position().x, 392);
    EXPECT_EQ(side->panel1()->width(), 392);
    EXPECT_EQ(side->panel2()->bounds(), (Rect{400, 0, 800, 300}));
    side->set_size({200, 300});
    side->set_size({400, 300});
    EXPECT_EQ(side->splitter()->position().x, 196);
    side->set_size({100, 300});
    EXPECT_EQ(side->splitter()->position().x, 49);
    // At 40 wide, panel 2's 25-pixel minimum caps the splitter at 40 - 8 - 25 = 7. That is below
    // the lower limit of 25, and the cap is applied.
    side->set_size({40, 300});
    EXPECT_EQ(side->splitter()->position().x, 7) << "too small: the upper limit wins";
    side->set_size({0, 300});
    side->set_size({400, 300}); // from width 0: no proportion, kept within the limits
    EXPECT_GE(side->splitter()->position().x, 25);
}

// The container starts at x = 100 and the splitter covers 296..304 on screen. The mouse grabs it 4
// pixels in, so a move to 350 puts the splitter at 350 - 4 - 100 = 246. Panel 2 starts at 254 and
// is 146 wide.
TEST_F(LayoutTest, SplitterDragIsLimitedByTheMinimumSizes) {
    auto side = Control::create_new<zorgx::SplitContainer>(ui, 100, 100, 400, 300,
                                                           zorgx::Orientation::SideBySide, nullptr);
    move(300, 200); // 4 pixels into the splitter at 296..304
    frame();
    press();
    frame();
    EXPECT_TRUE(side->splitter()->dragging());
    move(350, 200);
    frame();
    EXPECT_EQ(side->splitter()->position().x, 246);
    EXPECT_EQ(side->panel1()->width(), 246);
    EXPECT_EQ(side->panel2()->position().x, 254);
    EXPECT_EQ(side->panel2()->width(), 146);
    // 110 would give 6, which is raised to the 25-pixel minimum. 620 would give 516, which is
    // capped at 400 - 8 - 25 = 367.
    move(110, 200);
    frame();
    EXPECT_EQ(side->splitter()->position().x, 25);
    move(620, 200);
    frame();
    EXPECT_EQ(side->splitter()->position().x, 367);
    release();
    frame();
    EXPECT_FALSE(side->splitter()->dragging());
}

// Each test gets an empty 200×300 accordion at (10, 10).
class AccordionTest : public zorgx_test::GuiTest {
protected:
    void SetUp() override {
        GuiTest::SetUp();
        start();
        acc = Control::create_new<zorgx::Accordion>(ui, 10, 10, 200, 300, nullptr);
    }
    std::shared_ptr<zorgx::Accordion> acc;
};

// With no pages the content has the full width and no height, and the scroll bar is hidden,
// disabled and has a maximum of 0.
TEST_F(AccordionTest, EmptyAccordionLaysOutToZero) {
    EXPECT_EQ(acc->update_internal(), 0);
    EXPECT_EQ(acc->content()->size(), (Vec2<int>{200, 0}));
    EXPECT_FALSE(acc->scrollbar()->visible());
    EXPECT_FALSE(acc->scrollbar()->own_enabled());
    EXPECT_EQ(acc->scrollbar()->maximum(), 0);
}

// Collapsed pages take only their 30-pixel headers: 0, 30, 60, for a total of 90. That fits in
// 300, so no scroll bar is shown.
TEST_F(AccordionTest, CollapsedPagesStackByHeaderHeight) {
    for (const wchar_t* t : {L"A", L"B", L"C"}) {
        acc->add_page(t, 30, false);
    }
    const auto pages = acc->pages();
    EXPECT_EQ(pages[0]->position().y, 0);
    EXPECT_EQ(pages[1]->position().y, 30);
    EXPECT_EQ(pages[2]->position().y, 60);
    EXPECT_EQ(acc->update_internal(), 90);
    EXPECT_FALSE(acc->scrollbar()->visible());
}

// The title starts after the 24-pixel marker, is 22 high and ends 2 pixels inside the client area.
TEST_F(AccordionTest, PageFitsItsContent) {
    auto page = acc->add_page(L"Settings", 24, true);
    EXPECT_EQ(page->name(), L"Settings");
    EXPECT_EQ(page->title_label()->position().x, 24);
    EXPECT_EQ(page->title_label()->height(), 22);
    EXPECT_EQ(page->title_label()->bounds().right, page->clientrect().right - 2);
    EXPECT_EQ(page->marker()->size(), (Vec2<int>{24, 24}));
    // The child reaches y = 60, so the content is 60 high and the page is 24 + 60 = 84.
    Control::create_new<Control>(ui, 0, 10, 50, 50, L"", page->Content());
    acc->update_internal();
    EXPECT_EQ(page->Content()->height(), 60);
    EXPECT_EQ(page->height(), 84);
    auto next = acc->add_page(L"Next", 24, false);
    EXPECT_EQ(next->position().y, 24) << "below the collapsed page's header";
    // A padding of 4 on each side adds 8, so the content becomes 68.
    auto padded = page->Content()->style()->copy();
    padded->padding = {-4, -4, 4, 4};
    page->Content()->set_style(padded);
    page->update_internal();
    EXPECT_EQ(page->Content()->height(), 68);
}

// The 480-pixel content plus the 20-pixel header gives 500, which is more than 300. The scroll bar
// takes 20 of the width, leaving 180. (500 - 300) / 24 ≈ 8.3 rounds up to a maximum of 9, and the
// value 9 scrolls by 9 × 24 = 216.
TEST_F(AccordionTest, TallPagesScrollInStepsOf24) {
    auto page = acc->add_page(L"Big", 20, false);
    Control::create_new<Control>(ui, 0, 0, 50, 480, L"", page->Content());
    page->expand();
    EXPECT_EQ(acc->update_internal(), 500);
    EXPECT_EQ(acc->content()->size(), (Vec2<int>{180, 500}));
    auto bar = acc->scrollbar();
    EXPECT_TRUE(bar->visible());
    EXPECT_TRUE(bar->own_enabled());
    EXPECT_EQ(bar->maximum(), 9);
    bar->set_value(9);
    EXPECT_EQ(acc->content()->position().y, -216);
    // The wheel anywhere inside moves the bar.
    move(50, 50);
    frame();
    // At the maximum, the wheel in this direction leaves the value at 9. The other direction
    // lowers it to 8, which is -192.
    wheel(-1.0f);
    frame();
    EXPECT_EQ(bar->value(), 9);
    wheel(1.0f);
    frame();
    EXPECT_EQ(bar->value(), 8);
    EXPECT_EQ(acc->content()->position().y, -192);
    // Fitting again resets the scrolling.
    page->collapse();
    acc->update_internal();
    EXPECT_EQ(bar->value(), 0);
    EXPECT_EQ(acc->content()->position().y, 0);
}

// Without `multi_expand`, opening B by its title closes A, and clicking an open title keeps it
// open. The marker toggles the page. With `multi_expand`, both pages stay open and B sits right
// below A.
TEST_F(AccordionTest, TitleClicksOpenOnePageMarkersToggle) {
    auto a = acc->add_page(L"A", 24, true);
    auto b = acc->add_page(L"B", 24, true);
    Control::create_new<Control>(ui, 0, 0, 50, 40, L"", a->Content());
    Control::create_new<Control>(ui, 0, 0, 50, 40, L"", b->Content());
    a->expand();
    acc->update_internal();
    auto click_title = [&](const std::shared_ptr<zorgx::AccordionPage>& p) {
        p->title_label()->send_message(
            zorgx::Message(zorgx::MessageType::MouseClick, p->title_label()));
    };
    click_title(b);
    EXPECT_FALSE(a->is_expanded());
    EXPECT_TRUE(b->is_expanded());
    click_title(b);
    EXPECT_TRUE(b->is_expanded());
    b->marker()->send_message(zorgx::Message(zorgx::MessageType::MouseClick, b->marker()));
    EXPECT_FALSE(b->is_expanded());
    acc->multi_expand = true;
    click_title(a);
    click_title(b);
    EXPECT_TRUE(a->is_expanded());
    EXPECT_TRUE(b->is_expanded());
    EXPECT_EQ(b->position().y, a->height());
}

// Collapsed, the marker is five one-pixel columns of heights 9, 7, 5, 3 and 1, each one row lower.
// Expanded, the first bar is a horizontal run 9 pixels wide.
TEST_F(AccordionTest, MarkerDrawsATriangle) {
    auto page = acc->add_page(L"A", 24, true);
    driver->clearCalls();
    page->marker()->render_control(g);
    EXPECT_EQ(driver->callsNamed("drawRectangle"),
              (std::vector<std::string>{"drawRectangle(9,7,1,9)", "drawRectangle(10,8,1,7)",
                                        "drawRectangle(11,9,1,5)", "drawRectangle(12,10,1,3)",
                                        "drawRectangle(13,11,1,1)"}));
    page->expand();
    driver->clearCalls();
    page->marker()->render_control(g);
    EXPECT_EQ(driver->callsNamed("drawRectangle").front(), "drawRectangle(6,10,9,1)");
}

// Removing by name takes only the first page with that title and leaves the second at y = 24. An
// unknown name changes nothing. After disposal, with no other references, both the page and the
// accordion expire.
TEST_F(AccordionTest, RemoveClearAndDispose) {
    auto first = acc->add_page(L"Same", 24, false);
    auto second = acc->add_page(L"Same", 24, false);
    acc->remove_page(L"Same");
    ASSERT_EQ(acc->pages().size(), 1u);
    EXPECT_EQ(acc->pages()[0], second);
    EXPECT_EQ(first->parent(), nullptr);
    EXPECT_EQ(second->position().y, 24) << "no layout after a removal";
    acc->remove_page(L"Nobody");
    std::weak_ptr<Control> weak_second = second;
    std::weak_ptr<Control> weak_acc = acc;
    second.reset();
    first.reset();
    acc->dispose();
    acc.reset();
    EXPECT_TRUE(weak_second.expired());
    EXPECT_TRUE(weak_acc.expired());
}

// Selecting a page shows it and hides the page selected before.
TEST_F(LayoutTest, TabPageSelection) {
    auto tabs = Control::create_new<zorgx::TabControl>(ui, 0, 0, 300, 200, nullptr);
    std::vector<std::shared_ptr<zorgx::TabPage>> pages;
    for (const wchar_t* name : {L"one", L"two", L"three"}) {
        auto page = Control::create_new<zorgx::TabPage>(ui, 0, 0, 300, 200, name, nullptr);
        page->set_name(name);
        tabs->add_page(page);
        pages.push_back(page);
    }
    pages[2]->select();
    EXPECT_EQ(tabs->selected_index(), 2);
    EXPECT_TRUE(pages[2]->visible());
    pages[0]->select();
    EXPECT_EQ(tabs->selected_index(), 0);
    EXPECT_FALSE(pages[2]->visible());
    EXPECT_TRUE(pages[0]->visible());
    // Index 3 is past the three pages, so the selection stays at 0. Index -1 clears it and hides
    // every page.
    tabs->set_selected_index(3);
    EXPECT_EQ(tabs->selected_index(), 0);
    tabs->set_selected_index(-1);
    EXPECT_EQ(tabs->selected_index(), -1);
    EXPECT_FALSE(pages[0]->visible());
    // A page outside any tab control changes nothing when selected.
    auto stray = Control::create_new<zorgx::TabPage>(ui, 0, 0, 10, 10, L"", nullptr);
    stray->select(); // not in a tab control: nothing
    EXPECT_EQ(tabs->selected_index(), -1);
}

} // namespace
