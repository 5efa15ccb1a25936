// Windows: drag, close box, modality.
#include <gtest/gtest.h>

#include "gui_fixture.h"
#include "zorgx/gui/window.h"

namespace {

using zorgx::Control;
using zorgx::Vec2;
using zorgx::Window;

class WindowTest : public zorgx_test::GuiTest {
protected:
    // With the window at 100,100 and 300 by 200, it spans x 100 to 400 and y 100 to 300.
    std::string sheet() override {
        // A title band of 32 pixels: padding top -31, bottom 1.
        return R"({"styles": {"window": {"padding": [-1, -31, 1, 1]}, "close_button": {}}})";
    }
    void SetUp() override {
        GuiTest::SetUp();
        start();
        window = Control::create_new<Window>(ui, 100, 100, 300, 200, L"Title", nullptr);
        window->closing +=
            [this](std::shared_ptr<Control>, const zorgx::event_args&) { ++closings; };
        move(0, 0);
        frame();
    }
    std::shared_ptr<Window> window;
    int closings = 0;
};

// Read as left, top, right, bottom: the box is 64 wide at the right edge x 400 and spans the 31
// rows of the top padding.
TEST_F(WindowTest, CloseBoxSitsAtTheRightEndOfTheTitleBand) {
    EXPECT_EQ(window->close_box(), (zorgx::Rect{336, 100, 400, 131}));
}

// A click inside the box raises closing once and removes the window from the root.
TEST_F(WindowTest, PressAndReleaseInTheCloseBoxClose) {
    click_at(370, 110);
    EXPECT_EQ(closings, 1);
    EXPECT_EQ(window->parent(), nullptr);
    EXPECT_TRUE(root()->controls().empty());
}

// Pressing in the box and releasing outside it moves the box state from hover to down to active,
// does not close the window and leaves it on the root.
TEST_F(WindowTest, ReleaseOutsideTheCloseBoxDoesNotClose) {
    move(370, 110);
    frame();
    EXPECT_EQ(window->close_state(), "hover");
    press();
    frame();
    EXPECT_EQ(window->close_state(), "down");
    move(200, 110);
    frame();
    release();
    frame();
    EXPECT_EQ(closings, 0);
    EXPECT_EQ(window->close_state(), "active");
    EXPECT_EQ(window->parent(), root());
}

// A press at y 110 in the title band starts a drag. Moves of +10,+5 and then -3,0 add up to +7,+5,
// so the window moves from 100,100 to 107,105. After release, mouse moves no longer move it.
TEST_F(WindowTest, DragMovesByTheMouseMovement) {
    move(150, 110);
    frame();
    press();
    frame();
    EXPECT_TRUE(window->dragging());
    move(160, 115);
    frame();
    move(157, 115);
    frame();
    EXPECT_EQ(window->position(), (Vec2<int>{107, 105}));
    release();
    frame();
    EXPECT_FALSE(window->dragging());
    move(200, 200);
    frame();
    EXPECT_EQ(window->position(), (Vec2<int>{107, 105}));
}

// Each set_modal(true) pushes the window onto the modal stack again, and set_modal(false) removes
// both entries. While the window is on top, clicks on other controls are dropped and a full 640 by
// 480 veil is drawn. Closing the window also removes it from the stack.
TEST_F(WindowTest, ModalWindowTakesTheInputUntilItClosesOrStopsBeingModal) {
    auto other = Control::create_new<Control>(ui, 500, 400, 50, 50, L"", nullptr);
    int other_clicks = 0;
    other->mouse_click +=
        [&](std::shared_ptr<Control>, const zorgx::mouse_event_args&) { ++other_clicks; };
    window->set_modal(true);
    window->set_modal(true);
    EXPECT_EQ(ui.modal_stack().size(), 2u) << "registered twice";
    click_at(520, 420);
    EXPECT_EQ(other_clicks, 0);

    // The veil is drawn while the window is the top of the stack.
    ui.render(g);
    bool veiled = false;
    for (const auto& c : driver->calls) {
        veiled |= c == "drawRectangle(0,0,640,480)";
    }
    EXPECT_TRUE(veiled);

    window->set_modal(false);
    EXPECT_TRUE(ui.modal_stack().empty());
    click_at(521, 421);
    EXPECT_EQ(other_clicks, 1);

    window->set_modal(true);
    window->close();
    EXPECT_TRUE(ui.modal_stack().empty()) << "a closed window leaves the stack";
    click_at(520, 420);
    EXPECT_EQ(other_clicks, 2);
}

// Without an icon no image is drawn. The title is drawn as one string, and the close-box cross is
// made of 26 rectangles ending in 2,2.
TEST_F(WindowTest, DrawsFrameCloseBoxCrossAndTitle) {
    driver->clearCalls();
    window->render_control(g);
    EXPECT_EQ(driver->count("drawImage"), 0u) << "no icon";
    EXPECT_EQ(driver->callsNamed("drawString").size(), 1u);
    // 26 squares of the cross.
    std::size_t squares = 0;
    for (const auto& c : driver->calls) {
        squares += c.ends_with(",2,2)") && c.starts_with("drawRectangle(");
    }
    EXPECT_EQ(squares, 26u);
}

} // namespace
