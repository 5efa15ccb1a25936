// Buttons, panels and canvases.
#include <gtest/gtest.h>

#include "gui_fixture.h"
#include "zorgx/font.h"
#include "zorgx/gui/button.h"
#include "zorgx/gui/canvas.h"
#include "zorgx/gui/panel.h"

namespace {

using Calls = std::vector<std::string>;
using zorgx::Button;
using zorgx::ContentAlignment;
using zorgx::Control;
using zorgx::Message;
using zorgx::MessageType;
using zorgx::Vec2;

// Places an 80 by 30 button at (100, 100), so it covers x 100 to 180 and y 100 to 130, and counts
// its clicks. The mouse is parked at (10, 10) and one frame runs, so every test starts with the
// cursor outside the button.
class ButtonTest : public zorgx_test::GuiTest {
protected:
    void SetUp() override {
        GuiTest::SetUp();
        start();
        button = Control::create_new<Button>(ui, 100, 100, 80, 30, L"OK", nullptr);
        button->click += [this](std::shared_ptr<Control>, const zorgx::event_args&) { ++clicks; };
        move(10, 10);
        frame();
    }
    std::shared_ptr<Button> button;
    int clicks = 0;
};

// (120, 110) lies inside the button; the state runs hover, down, hover, then back to active once
// the cursor leaves.
TEST_F(ButtonTest, MouseStateCycleAndClick) {
    move(120, 110);
    frame();
    EXPECT_EQ(button->state, "hover");
    press();
    frame();
    EXPECT_EQ(button->state, "down");
    release();
    frame();
    EXPECT_EQ(button->state, "hover");
    EXPECT_EQ(clicks, 1);
    move(10, 10);
    frame();
    EXPECT_EQ(button->state, "active");
}

// Leaving while the button is held keeps it at hover; releasing outside returns it to active and
// gives no click.
TEST_F(ButtonTest, ReleasingOutsideIsNoClick) {
    move(120, 110);
    frame();
    press();
    frame();
    move(10, 10);
    frame();
    EXPECT_EQ(button->state, "hover") << "left with the button held";
    release();
    frame();
    EXPECT_EQ(button->state, "active");
    EXPECT_EQ(clicks, 0);
}

// toggled flips once per click; the test then gives the down sub-style the colour 1,2,3 and looks
// for that colour among the driver's calls.
TEST_F(ButtonTest, TogglesFlipOnEveryReleaseAndDrawDown) {
    button->toggles = true;
    click_at(120, 110);
    EXPECT_TRUE(button->toggled);
    driver->clearCalls();
    button->style()->get_state("down")->skinColor = {1, 2, 3, 255};
    ui.render(g);
    bool down_skin = false;
    for (const auto& c : driver->calls) {
        down_skin |= c == "setColor(1,2,3)";
    }
    EXPECT_TRUE(down_skin) << "drawn with the down sub-style while toggled";
    click_at(120, 110);
    EXPECT_FALSE(button->toggled);
    EXPECT_EQ(clicks, 2);
}

TEST_F(ButtonTest, EnterKeyClicksAndIsHandled) {
    button->set_focus(true);
    int key_events = 0;
    button->key_down +=
        [&](std::shared_ptr<Control>, const zorgx::key_event_args&) { ++key_events; };
    button->key_hit +=
        [&](std::shared_ptr<Control>, const zorgx::key_event_args&) { ++key_events; };
    // A hit without a preceding down does nothing.
    button->send_message(Message(MessageType::KeyHit, button, zorgx::KEY_ENTER));
    EXPECT_EQ(clicks, 0);
    // The stray hit was left unhandled and reached the key_hit handler.
    EXPECT_EQ(key_events, 1);
    key_events = 0;
    key_down(zorgx::KEY_ENTER);
    frame();
    EXPECT_EQ(button->state, "down");
    EXPECT_TRUE(button->enter_down);
    key_up(zorgx::KEY_ENTER);
    frame();
    EXPECT_EQ(button->state, "active");
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(key_events, 0) << "both Enter messages were handled";
}

// A positive max_size component caps that axis, while -1 or 0 leaves it free: {100, -1} turns 150
// by 40 into 100 by 40, and {-1, 32} turns 200 by 50 into 200 by 32.
TEST_F(ButtonTest, MaximumSize) {
    button->max_size = {100, -1};
    button->set_size({150, 40});
    EXPECT_EQ(button->size(), (Vec2<int>{100, 40}));
    button->max_size = {0, 0};
    button->set_size({150, 40});
    EXPECT_EQ(button->size(), (Vec2<int>{150, 40}));
    button->max_size = {-1, 32};
    button->set_size({200, 50});
    EXPECT_EQ(button->size(), (Vec2<int>{200, 32}));
}

TEST_F(ButtonTest, AutoSizeFollowsTheMeasuredText) {
    button->set_auto_size(true);
    ui.render(g);
    const auto m = ui.get_style("button")->font->measureText(driver.get(), L"OK");
    // The auto size is the measured text plus 2 on each axis, truncated; a measured width of 17.6
    // gives 19.
    EXPECT_EQ(button->size(), (Vec2<int>{static_cast<int>(m.x) + 2, static_cast<int>(m.y) + 2}));
    EXPECT_FALSE(button->text_changed());
}

TEST_F(ButtonTest, TextPositions) {
    ui.render(g);
    const Vec2<float> t = button->text_size();
    auto drawn = [&] {
        driver->clearCalls();
        ui.render(g);
        return driver->callsNamed("drawString");
    };
    auto at = [](float x, float y) { return fmt::format("drawString(OK,{},{})", x, y); };
    button->set_text_align(ContentAlignment::TopLeft);
    // Top-left text starts 2 pixels right of the button's left edge, at its top.
    EXPECT_EQ(drawn(), (Calls{at(102, 100)}));
    button->set_text_align(ContentAlignment::MiddleCenter);
    // The centre of the button is (140, 115); half the text size is taken off it and the result is
    // truncated to int.
    EXPECT_EQ(drawn(), (Calls{at(static_cast<int>(100 + 40 - t.x * 0.5f),
                                 static_cast<int>(100 + 15 - t.y * 0.5f))}));
    button->set_text_align(ContentAlignment::BottomLeft);
    EXPECT_EQ(drawn(), (Calls{at(102, static_cast<int>(130 - t.y))}))
        << "bottom-aligned text sits inside the button";

    // Wider than the client area: shifted left by the overflow.
    button->set_text_align(ContentAlignment::TopLeft);
    button->set_size({10, 30});
    // With the width cut to 10, the text moves left by the amount its width exceeds 10.
    EXPECT_EQ(drawn(), (Calls{at(102 - static_cast<int>(t.x - 10), 100)}));
}

TEST_F(ButtonTest, DisabledButtonDrawsImageAndTextAtHalfAlpha) {
    button->image = g.createImage(8, 8, zorgx::PixelFormat::RGB32, zorgx::TX_DEFAULT);
    button->set_enabled(false);
    driver->clearCalls();
    button->render_control(g);
    const auto alphas = driver->callsNamed("setAlpha");
    // Two half-alpha calls are expected, one for the image and one for the text.
    EXPECT_EQ(std::count(alphas.begin(), alphas.end(), "setAlpha(0.5)"), 2);

    auto parent = Control::create_new<Control>(ui, 0, 0, 10, 10, L"", nullptr);
    button->set_enabled(true);
    button->set_parent(parent);
    parent->set_enabled(false);
    driver->clearCalls();
    button->render_control(g);
    const auto own = driver->callsNamed("setAlpha");
    EXPECT_EQ(std::count(own.begin(), own.end(), "setAlpha(0.5)"), 0)
        << "only the button's own flag counts";
}

TEST_F(ButtonTest, PanelDrawsItsFrameAndRaisesPaint) {
    auto panel = Control::create_new<zorgx::Panel>(ui, 5, 5, 50, 50, L"", nullptr);
    int painted = 0;
    panel->paint += [&](std::shared_ptr<Control>, const zorgx::paint_event_args&) { ++painted; };
    panel->render_control(g);
    EXPECT_EQ(painted, 1);
    // The render bounds are the position plus the size: 5 + 50 = 55 on each axis.
    EXPECT_EQ(panel->renderbounds(), (zorgx::Rect{5, 5, 55, 55}));
    EXPECT_EQ(panel->auto_size(), true);
}

TEST_F(ButtonTest, CanvasCallsItsCallbackThenPaint) {
    auto canvas = Control::create_new<zorgx::Canvas>(ui, 5, 5, 50, 50, L"", nullptr);
    std::string order;
    canvas->paint +=
        [&](std::shared_ptr<Control>, const zorgx::paint_event_args&) { order += "p"; };
    canvas->render_control(g);
    EXPECT_EQ(order, "p");
    canvas->on_draw = [&](zorgx::Graphics& gr) {
        order += "d";
        gr.drawRectangle(0, 0, 1, 1);
    };
    driver->clearCalls();
    canvas->render_control(g);
    // The first render added "p"; the second added "d" before "p", so on_draw runs before the
    // paint event.
    EXPECT_EQ(order, "pdp");
    EXPECT_EQ(driver->calls.front(), "setColor(255,255,255)");
}

} // namespace
