// Slider, spinner and the range sliders.
#include <cmath>
#include <limits>

#include <gtest/gtest.h>

#include "gui_fixture.h"
#include "zorgx/font.h"
#include "zorgx/gui/button.h"
#include "zorgx/gui/range_slider.h"
#include "zorgx/gui/slider.h"
#include "zorgx/gui/spinner.h"

namespace {

using zorgx::abs_slider;
using zorgx::Control;
using zorgx::int_slider;
using zorgx::Slider;
using zorgx::Spinner;
using zorgx::Vec2;

// Fixture for one slider whose track is 100 pixels long and starts at surface x 200, so with the
// range 0 to 10 one unit is 10 pixels. Each value_changed event adds one to changes. The mouse is
// parked at 0,0 and one frame runs, so every test starts with the pointer off the slider.
class SliderTest : public zorgx_test::GuiTest {
protected:
    void SetUp() override {
        GuiTest::SetUp();
        start();
        // Track length 100 from surface x 200.
        slider = Control::create_new<Slider>(ui, 200, 100, 100, 32, nullptr);
        slider->value_changed +=
            [this](std::shared_ptr<Control>, const zorgx::event_args&) { ++changes; };
        move(0, 0);
        frame();
    }
    // Sends a MouseMove straight to the slider at y 110, inside its 100 to 132 band. With these
    // state fields the slider takes the move as a drag, as the "down" state checks in
    // ValueFromTheMouse show.
    void drag_to(int x) {
        zorgx::MouseState m{x, 110, 0.0f, 0, 1, 1};
        slider->send_message(
            zorgx::Message(zorgx::MessageType::MouseMove, slider, zorgx::no_key_code, m));
    }
    std::shared_ptr<Slider> slider;
    // Counts value_changed events; tests reset it to 0 before the calls they measure.
    int changes = 0;
};

// A request equal to the current value reports nothing. A request outside the range is clamped and
// still reports a change, even when the clamped value equals the old one. A wheel step at the
// maximum behaves the same way and marks the message handled.
TEST_F(SliderTest, SetValueClampsAndAlwaysReportsAChange) {
    slider->set_value(10);
    // Resets the counter so that only the calls below are counted.
    changes = 0;
    slider->set_value(10);
    EXPECT_EQ(changes, 0);
    slider->set_value(15);
    EXPECT_EQ(slider->value(), 10);
    EXPECT_EQ(changes, 1);
    zorgx::Message up(zorgx::MessageType::WheelUp, slider);
    slider->send_message(up);
    EXPECT_EQ(slider->value(), 10);
    EXPECT_EQ(changes, 2);
    EXPECT_TRUE(up.handled);

    // When the minimum is raised above the maximum, a value between them ends at the maximum: 15
    // gives 10, not 20.
    auto crossed = Control::create_new<Slider>(ui, 0, 0, 100, 32, nullptr);
    crossed->set_minimum(20); // minimum 20 above maximum 10
    crossed->set_value(15);
    EXPECT_EQ(crossed->value(), 10);
}

// Lowering the maximum below the value pulls the value down to 4 and reports one change. Raising
// it again leaves the value at 4 and reports nothing.
TEST_F(SliderTest, BoundsPullTheValue) {
    slider->set_maximum(4);
    EXPECT_EQ(slider->value(), 4);
    EXPECT_EQ(changes, 1);
    slider->set_maximum(12);
    EXPECT_EQ(changes, 1);
}

// At 10 pixels per unit, x 204 is 0.4 of a unit and gives 0, while x 205 is 0.5 and gives 1, so
// the value is rounded to the nearest unit with halves going up. Positions past either end of the
// track clamp to 10 or 0. The state stays "down" for the whole drag.
TEST_F(SliderTest, ValueFromTheMouse) {
    struct Case {
        int x, value;
    };
    for (const Case& k :
         {Case{200, 0}, Case{204, 0}, Case{205, 1}, Case{300, 10}, Case{350, 10}, Case{150, 0}}) {
        drag_to(k.x);
        EXPECT_EQ(slider->value(), k.value) << k.x;
        EXPECT_EQ(slider->state(), "down");
    }
}

// The start value is 5, as the last check shows, and its knob position is 242. A release at 242
// counts as over the knob ("hover"); a release at 257 does not ("active").
TEST_F(SliderTest, HoverTestAndPressWithoutMove) {
    EXPECT_EQ(slider->slider_position(), 242.0f);
    auto up_at = [&](int x) {
        zorgx::MouseState m{x, 110, 0.0f, 1, 1, 1};
        slider->send_message(
            zorgx::Message(zorgx::MessageType::MouseUp, slider, zorgx::no_key_code, m));
        return slider->state();
    };
    EXPECT_EQ(up_at(242), "hover");
    EXPECT_EQ(up_at(257), "active");
    // Had it been a drag, x 290 would give 9; a press and release without a move leaves 5.
    click_at(290, 110);
    EXPECT_EQ(slider->value(), 5) << "a press without moving changes nothing";
}

// A range of zero width (5 to 5) and then a track of zero length must not produce a NaN position
// or a changed value, and rendering must still issue draw calls.
TEST_F(SliderTest, EmptyRangeOrTrackNeverDividesByZero) {
    slider->set_minimum(5);
    slider->set_maximum(5);
    drag_to(260);
    EXPECT_EQ(slider->value(), 5);
    EXPECT_TRUE(std::isfinite(slider->slider_position()));
    driver->clearCalls();
    slider->render_control(g);
    EXPECT_FALSE(driver->calls.empty());
    // Width 0 makes the track length zero before the second drag.
    slider->set_size({0, 32});
    drag_to(260);
    EXPECT_EQ(slider->value(), 5);
}

class SpinnerTest : public zorgx_test::GuiTest {
protected:
    void SetUp() override {
        GuiTest::SetUp();
        start();
    }
};

// The pinned heights have a floor of 31: 20, 23 and -1 all give 31. Above that they fit the
// smallest odd number not below line + 8: 24 and 25 give 33, 30 gives 39. The spinner asked for 20
// pixels takes the height computed from its own line height instead.
TEST_F(SpinnerTest, HeightIsTheSmallestOddHeightAboveTheText) {
    for (auto [line, height] : std::vector<std::pair<int, int>>{
             {20, 31}, {23, 31}, {24, 33}, {25, 33}, {30, 39}, {-1, 31}}) {
        EXPECT_EQ(Spinner::height_for_line(line), height) << line;
    }
    auto spinner = Control::create_new<Spinner>(ui, 0, 0, 90, 20, nullptr);
    const int expected = Spinner::height_for_line(spinner->line_height());
    EXPECT_EQ(spinner->height(), expected);
    // Each button is half the height less one pixel. At height 31 that is 15, so the up button is
    // 18 by 15 and the down button starts at y 16, one pixel lower, at x 72, which is 90 - 18.
    const int bh = (expected - 1) / 2;
    EXPECT_EQ(spinner->up_button()->size(), (Vec2<int>{18, bh}));
    EXPECT_EQ(spinner->down_button()->position(), (Vec2<int>{72, bh + 1}));
}

// The up button adds 1 from 0. At 100 it cannot go higher but still reports one change, and the
// down button subtracts 1. The wheel is ignored even with the pointer over the spinner.
TEST_F(SpinnerTest, ButtonsStepTheValue) {
    auto spinner = Control::create_new<Spinner>(ui, 100, 100, 90, 31, nullptr);
    int changes = 0;
    spinner->value_changed +=
        [&](std::shared_ptr<Control>, const zorgx::event_args&) { ++changes; };
    const Vec2<int> up = spinner->up_button()->absolute_position();
    click_at(up.x + 5, up.y + 5);
    EXPECT_EQ(spinner->value(), 1);
    spinner->set_value(100);
    // Resets the counter so that only the click at the maximum is counted.
    changes = 0;
    click_at(up.x + 5, up.y + 6);
    EXPECT_EQ(spinner->value(), 100);
    EXPECT_EQ(changes, 1) << "at the maximum it still reports";
    const Vec2<int> down = spinner->down_button()->absolute_position();
    click_at(down.x + 5, down.y + 5);
    EXPECT_EQ(spinner->value(), 99);
    move(130, 110);
    wheel(1.0f);
    frame();
    EXPECT_EQ(spinner->value(), 99) << "the spinner does not react to the wheel";
}

TEST_F(SpinnerTest, DisplayTextIsFittedOnceAndValueShownWithoutIt) {
    // The minimum is lowered first so that -7 lies inside the range and is shown as it is.
    auto spinner = Control::create_new<Spinner>(ui, 0, 0, 90, 31, nullptr);
    spinner->set_minimum(-100);
    spinner->set_value(-7);
    ui.render(g);
    // rfind with position 0 returning 0 checks that the first drawString call starts with the text
    // -7.
    EXPECT_EQ(driver->callsNamed("drawString").front().rfind("drawString(-7,", 0), 0u);

    // With an empty text the long display text is cut to fit. The cut must be shorter than the 31
    // characters, not empty, and narrower than the width 90 less 20 = 70. Adding the next
    // character of the original must reach 70, so the cut is as long as it can be.
    spinner->set_display_text(L"a very long display text indeed");
    spinner->set_text(L"");
    ui.render(g);
    const std::wstring shown = spinner->display_text();
    EXPECT_LT(shown.size(), 31u);
    EXPECT_FALSE(shown.empty());
    zorgx::ImageFont* font = ui.get_style("spinner")->font;
    const float limit = 90 - 20;
    EXPECT_LT(font->measureText(driver.get(), shown).x, limit);
    EXPECT_GE(
        font->measureText(driver.get(), shown + L"a very long display text indeed"[shown.size()]).x,
        limit);
}

class RangeSliderTest : public zorgx_test::GuiTest {
protected:
    void SetUp() override {
        GuiTest::SetUp();
        start();
    }
};

// int_slider holds a value and mirrors it into a child slider and a child spinner. A clamped
// request of 150 sets all three to 100, shows "100" and reports once; repeating 100 reports
// nothing. A value set on the child slider comes back to the parent and goes on to the spinner,
// one event each. Raising the minimum above the value pulls the value and both children to it.
TEST_F(RangeSliderTest, IntSliderKeepsSliderAndSpinnerInStep) {
    auto s = Control::create_new<int_slider>(ui, 0, 0, 300, 40, nullptr);
    s->set_maximum(100);
    int changes = 0;
    s->value_changed += [&](std::shared_ptr<Control>, const zorgx::event_args&) { ++changes; };
    s->set_value(150);
    EXPECT_EQ(s->value(), 100);
    EXPECT_EQ(s->slider()->value(), 100);
    EXPECT_EQ(s->spinner()->value(), 100);
    EXPECT_EQ(s->spinner()->display_text(), L"100");
    EXPECT_EQ(changes, 1);
    s->set_value(100);
    EXPECT_EQ(changes, 1);

    // A change from the slider reaches the value and the spinner once.
    int spinner_changes = 0;
    s->spinner()->value_changed +=
        [&](std::shared_ptr<Control>, const zorgx::event_args&) { ++spinner_changes; };
    s->slider()->set_value(40);
    EXPECT_EQ(s->value(), 40);
    EXPECT_EQ(s->spinner()->value(), 40);
    EXPECT_EQ(changes, 2);
    EXPECT_EQ(spinner_changes, 1);

    s->set_value(50);
    s->set_minimum(60);
    EXPECT_EQ(s->value(), 60);
    EXPECT_EQ(s->slider()->minimum(), 60);
    EXPECT_EQ(s->spinner()->minimum(), 60);
    EXPECT_EQ(s->slider()->value(), 60);
    EXPECT_EQ(s->spinner()->display_text(), L"60");
}

// In a width of 300 the slider is 204 wide at 0,0 and the spinner starts at x 209, leaving 5
// pixels between them. The spinner is centred vertically in the height of 40.
TEST_F(RangeSliderTest, ChildrenAreLaidOutBesideEachOther) {
    auto s = Control::create_new<int_slider>(ui, 0, 0, 300, 40, nullptr);
    EXPECT_EQ(s->slider()->position(), (Vec2<int>{0, 0}));
    EXPECT_EQ(s->slider()->width(), 204);
    s->set_size({300, 40});
    EXPECT_EQ(s->spinner()->position().x, 209);
    EXPECT_EQ(s->spinner()->position().y, 40 / 2 - s->spinner()->height() / 2);
}

// Built directly on a bare gui, without the fixture or start. The value is truncated toward zero
// (2.9 gives 2, -2.9 gives -2), and NaN is shown as 0.
TEST(IntSliderText, TruncatesTowardZero) {
    zorgx::gui ui;
    int_slider s(ui, 0, 0, 10, 10, nullptr);
    EXPECT_EQ(s.get_display_text(2.9f), L"2");
    EXPECT_EQ(s.get_display_text(-2.9f), L"-2");
    EXPECT_EQ(s.get_display_text(std::nanf("")), L"0");
}

TEST_F(RangeSliderTest, AbsSliderLinearMapping) {
    auto s = Control::create_new<abs_slider>(ui, 0, 0, 300, 40, nullptr);
    s->set_maximum(1.0f);
    EXPECT_EQ(s->slider_from_value(0.5f), 50);
    EXPECT_EQ(s->slider_from_value(0.004f), 0);
    EXPECT_EQ(s->slider_from_value(0.006f), 1);
    EXPECT_EQ(s->slider_from_value(2.0f), 100);
    EXPECT_FLOAT_EQ(s->value_from_slider(25), 0.25f);
    EXPECT_EQ(s->value_from_slider(150), 1.0f);
    EXPECT_EQ(s->get_display_text(0.5f), L"0.500000");
    // Dragging the child slider sets the value through the mapping.
    s->slider()->set_value(25);
    EXPECT_FLOAT_EQ(s->value(), 0.25f);
    EXPECT_EQ(s->spinner()->value(), 25);
}

// Range 1 to 1000 on a logarithmic scale in 3 steps makes each step one factor of ten: 10 is step
// 1 and step 2 is 100. A value of 0 has no logarithm and gives 100, the child slider's maximum,
// not slider_steps.
TEST_F(RangeSliderTest, AbsSliderLogarithmicMapping) {
    auto s = Control::create_new<abs_slider>(ui, 0, 0, 300, 40, nullptr);
    s->scale = abs_slider::logarithmic;
    s->set_minimum(1.0f);
    s->set_maximum(1000.0f);
    s->slider_steps = 3;
    EXPECT_EQ(s->slider_from_value(10.0f), 1);
    EXPECT_NEAR(s->value_from_slider(2), 100.0f, 1e-3f);
    EXPECT_EQ(s->slider_from_value(0.0f), 100) << "the logarithm of 0: the slider maximum";
}

// Each case here would otherwise divide by zero or feed NaN, infinity or a logarithm of a negative
// number into an integer. An empty 0-to-0 range maps to step 100. Zero steps gives 0. A NaN value
// is not stored, infinity clamps to 100, and a negative minimum on the logarithmic scale makes
// every step return the minimum.
TEST_F(RangeSliderTest, AbsSliderGuardsEmptyRangesAndNaN) {
    auto s = Control::create_new<abs_slider>(ui, 0, 0, 300, 40, nullptr);
    // Minimum equal to maximum (both 0): no division reaches an integer conversion.
    EXPECT_EQ(s->slider_from_value(0.0f), 100);
    s->slider_steps = 0;
    EXPECT_EQ(s->value_from_slider(10), 0.0f);
    s->slider_steps = 100;
    s->set_maximum(1.0f);
    s->set_value(std::nanf(""));
    EXPECT_FALSE(std::isnan(s->value()));
    EXPECT_EQ(s->slider_from_value(std::numeric_limits<float>::infinity()), 100);
    s->scale = abs_slider::logarithmic;
    s->set_minimum(-1.0f); // no logarithm
    EXPECT_EQ(s->value_from_slider(10), -1.0f);
}

} // namespace
