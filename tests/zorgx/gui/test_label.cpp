// Labels: cut, sized, aligned, wrapped and broken texts, and dragging.
#include <gtest/gtest.h>

#include "gui_fixture.h"
#include "zorgx/font.h"
#include "zorgx/gui/label.h"

namespace {

using Calls = std::vector<std::string>;
using Lines = std::vector<std::string>;
using zorgx::ContentAlignment;
using zorgx::Control;
using zorgx::Label;
using zorgx::Vec2;

// Every test uses the font of the "label" style to compute the expected text sizes. `SetUp` stops
// the test if that font is missing.
class LabelTest : public zorgx_test::GuiTest {
protected:
    void SetUp() override {
        GuiTest::SetUp();
        start();
        font = ui.get_style("label")->font;
        ASSERT_NE(font, nullptr);
    }
    std::shared_ptr<Label> make(int x, int y, int w, int h, const std::wstring& text) {
        return Control::create_new<Label>(ui, x, y, w, h, text, nullptr);
    }
    Vec2<float> measure(const std::wstring& text) { return font->measureText(driver.get(), text); }
    // The test renders the whole UI, returns only the `drawString` calls, and clears the log so
    // that the next call sees only its own drawing.
    Calls strings() {
        ui.render(g);
        auto out = driver->callsNamed("drawString");
        driver->clearCalls();
        return out;
    }
    // The result matches the text the driver records, so the numbers must format as the driver
    // prints them.
    static std::string at(const std::string& text, float x, float y) {
        return fmt::format("drawString({},{},{})", text, x, y);
    }
    zorgx::ImageFont* font = nullptr;
};

// The width fits "A rather" plus one pixel. The text is drawn two pixels in and cut to the words
// that fit, and the label keeps its size.
TEST_F(LabelTest, OneLineTextIsCutToTheLabelWidth) {
    const std::wstring text = L"A rather long label text";
    const int w = static_cast<int>(measure(L"A rather").x) + 1;
    auto label = make(0, 0, w, 20, text);
    label->set_text_align(ContentAlignment::TopLeft);
    EXPECT_EQ(strings(), (Calls{at("A rather", 2, 0)}));
    EXPECT_EQ(label->size(), (Vec2<int>{w, 20}));

    // One render runs and its calls are dropped before the width is read. The auto-sized width is
    // the measured full text plus 2, and the full text is then drawn.
    label->set_auto_size(true);
    strings();
    EXPECT_EQ(label->width(), static_cast<int>(measure(text).x) + 2);
    EXPECT_EQ(strings(), (Calls{at("A rather long label text", 2, 0)}));
}

// The calls are not cleared between `ui.render()` and `render_control()`, so both counts cover
// both renders.
TEST_F(LabelTest, ZeroWidthDrawsOnlyTheFrame) {
    auto label = make(0, 0, 0, 20, L"text");
    ui.render(g);
    // Nothing drawn at all: a zero-width control is clipped away. Drawn directly, the text is cut
    // to nothing.
    label->render_control(g);
    EXPECT_EQ(driver->count("drawString"), 0u);
    EXPECT_EQ(driver->count("drawRectangle"), 5u) << "the frame";
}

// The label spans x 100..300 and y 50..90. Left alignment draws at x = 102; right alignment draws
// at 300 minus the text width with no margin. Centred and middle positions are truncated to whole
// pixels: for a text 30 wide, cx = int(200 - 15) = 185 and rx = 270.
TEST_F(LabelTest, AlignmentsOfOneLine) {
    const std::wstring text = L"Mid";
    const Vec2<float> m = measure(text);
    auto label = make(100, 50, 200, 40, text);
    struct Case {
        ContentAlignment align;
        float x, y;
    };
    const float cx = static_cast<int>(100 + 100 - m.x * 0.5f);
    const float rx = static_cast<int>(300 - m.x);
    const float my = static_cast<int>(50 + 20 - m.y * 0.5f);
    const float by = static_cast<int>(90 - m.y);
    for (const Case& k :
         {Case{ContentAlignment::TopLeft, 102, 50}, Case{ContentAlignment::TopCenter, cx, 50},
          Case{ContentAlignment::TopRight, rx, 50}, Case{ContentAlignment::MiddleLeft, 102, my},
          Case{ContentAlignment::MiddleCenter, cx, my}, Case{ContentAlignment::BottomLeft, 102, by},
          Case{ContentAlignment::BottomRight, rx, by}}) {
        label->set_text_align(k.align);
        EXPECT_EQ(strings(), (Calls{at("Mid", k.x, k.y)})) << static_cast<int>(k.align);
    }
    EXPECT_LE(by + m.y, 90.0f) << "bottom-aligned text stays inside its box";
}

// A multiline label draws at x = 0, not 2. Each line is placed 1.1 times its measured height below
// the one before.
TEST_F(LabelTest, ExplicitLineBreaks) {
    auto label = make(0, 0, 200, 100, L"a\nb");
    label->multiline = true;
    label->explicit_line_breaks = true;
    label->set_text_align(ContentAlignment::TopLeft);
    const float ha = measure(L"a").y;
    const float hb = measure(L"b").y;
    EXPECT_EQ(strings(), (Calls{at("a", 0, 0), at("b", 0, 1.1f * ha)}));

    // Bottom alignment starts the block at 100 minus the sum of the 1.1-scaled line heights.
    label->set_text_align(ContentAlignment::BottomLeft);
    const float block = 1.1f * ha + 1.1f * hb;
    EXPECT_EQ(strings(), (Calls{at("a", 0, 100 - block), at("b", 0, 100 - block + 1.1f * ha)}));

    // A single line is not scaled, so it starts at 100 minus its plain height.
    label->set_text(L"single");
    EXPECT_EQ(strings(), (Calls{at("single", 0, 100 - measure(L"single").y)})) << "factor 1.0";

    // "x\n\ny\n" draws x, an empty line and y. The trailing feed adds no fourth line.
    label->set_text(L"x\n\ny\n");
    EXPECT_EQ(strings().size(), 3u) << "an empty line between, none after the last feed";
}

// The label's bottom is at 300 + 100 = 400. The wrapped block, measured at the label's 400-pixel
// width, is placed so that it ends there.
TEST_F(LabelTest, MultilineBottomRowStartsAboveTheBottom) {
    auto label = make(0, 300, 400, 100, L"one two");
    label->multiline = true;
    label->set_text_align(ContentAlignment::BottomLeft);
    std::vector<std::wstring> lines;
    const Vec2<float> block =
        font->measureText(driver.get(), L"one two", 400, zorgx::HorizontalTextAlignment::Left,
                          zorgx::VerticalTextAlignment::Top, lines);
    EXPECT_EQ(strings(), (Calls{at("one two", 0, 400 - block.y)}));
}

// A 60-pixel width forces at least two lines. Auto size then makes the label taller than its first
// 10 pixels.
TEST_F(LabelTest, WrappedTextAutoSizesToItsBlock) {
    auto label = make(0, 0, 60, 10, L"one two three four");
    label->multiline = true;
    label->set_auto_size(true);
    const auto drawn = strings();
    EXPECT_GE(drawn.size(), 2u);
    EXPECT_GT(label->height(), 10);
}

// The style alpha is 0.5. The disabled parent halves only the text alpha, to 0.25, and each
// drawing step sets its alpha and then resets it to 1.
TEST_F(LabelTest, DisabledParentHalvesTheTextAlphaNotTheFrame) {
    auto parent = Control::create_new<Control>(ui, 0, 0, 300, 300, L"", nullptr);
    auto label = Control::create_new<Label>(ui, 10, 10, 100, 20, L"x", parent);
    auto style = label->style()->copy();
    style->alpha = 0.5f;
    style->skinColor = {10, 10, 10, 255};
    label->set_style(style);
    parent->set_enabled(false);
    driver->clearCalls();
    label->render_control(g);
    EXPECT_EQ(driver->callsNamed("setAlpha"),
              (Calls{"setAlpha(1)", "setAlpha(0.5)", "setAlpha(1)", "setAlpha(0.5)", "setAlpha(1)",
                     "setAlpha(0.25)"}));
}

// Pressing at (50, 50) and moving to (55, 48) shifts the label by (5, -2), to (45, 38). By then
// two `drag_move` events have been raised, one more than the moves sent. The bounds stay at the
// old rectangle and no Resize message is sent.
TEST_F(LabelTest, DraggingFollowsTheMouseWithoutResizeMessages) {
    auto label = make(40, 40, 60, 30, L"drag me");
    label->draggable = true;
    int moves = 0, begins = 0, ends = 0, resizes = 0;
    label->drag_move += [&](std::shared_ptr<Control>, const zorgx::event_args&) { ++moves; };
    label->drag_begin += [&](std::shared_ptr<Control>, const zorgx::event_args&) { ++begins; };
    label->drag_end += [&](std::shared_ptr<Control>, const zorgx::event_args&) { ++ends; };
    label->resized += [&](std::shared_ptr<Control>, const zorgx::event_args&) { ++resizes; };
    auto send = [&](zorgx::MessageType type, int x, int y, int left) {
        zorgx::MouseState m{x, y, 0.0f, left, 1, 1};
        label->send_message(zorgx::Message(type, label, zorgx::no_key_code, m));
    };
    send(zorgx::MessageType::MouseDown, 50, 50, 0);
    EXPECT_EQ(begins, 1);
    send(zorgx::MessageType::MouseMove, 55, 48, 0);
    EXPECT_EQ(label->position(), (Vec2<int>{45, 38}));
    EXPECT_EQ(label->positionF(), (Vec2<float>{45, 38}));
    EXPECT_EQ(moves, 2);
    EXPECT_EQ(resizes, 0);
    EXPECT_EQ(label->bounds(), (zorgx::Rect{40, 40, 100, 70})) << "no layout during a drag";
    send(zorgx::MessageType::MouseLeave, 300, 300, 0);
    EXPECT_TRUE(label->dragging()) << "leaving with the button held goes on";
    send(zorgx::MessageType::MouseUp, 55, 48, 1);
    EXPECT_EQ(ends, 1);
    EXPECT_FALSE(label->dragging());
}

// Ten steps of (10, 5) add up to (100, 50), which moves the label from (40, 40) to (140, 90).
TEST_F(LabelTest, DraggedThroughTheRuntime) {
    auto label = make(40, 40, 60, 30, L"drag me");
    label->draggable = true;
    move(50, 50);
    frame();
    press();
    frame();
    for (int i = 1; i <= 10; ++i) {
        move(50 + 10 * i, 50 + 5 * i);
        frame();
    }
    EXPECT_EQ(label->position(), (Vec2<int>{140, 90}));
    release();
    frame();
    EXPECT_FALSE(label->dragging());
}

// The handler pins x at 40 on every move, while y follows the mouse: 40 + (60 - 50) = 50.
// `drag_position()` still reports the last mouse point.
TEST_F(LabelTest, DragStopsOnAnAxisWhereSomethingElseHoldsTheLabel) {
    auto label = make(40, 40, 60, 30, L"clamped");
    label->draggable = true;
    // The caller keeps the label at x = 40.
    label->drag_move += [&](std::shared_ptr<Control> c, const zorgx::event_args&) {
        if (c->position().x != 40) {
            c->set_position(40, c->position().y);
        }
    };
    move(50, 50);
    frame();
    press();
    frame();
    move(200, 55); // far right of the label: x no longer follows
    frame();
    move(210, 60);
    frame();
    EXPECT_EQ(label->position().x, 40);
    EXPECT_EQ(label->position().y, 50);
    EXPECT_EQ(label->drag_position(), (Vec2<int>{210, 60}));
}

// A leave raises `drag_end` even when no drag is running. Once `draggable` is off, a press starts
// no drag.
TEST_F(LabelTest, LeaveEndsOrReportsTheDrag) {
    auto label = make(40, 40, 60, 30, L"x");
    label->draggable = true;
    int ends = 0;
    label->drag_end += [&](std::shared_ptr<Control>, const zorgx::event_args&) { ++ends; };
    label->send_message(zorgx::Message(zorgx::MessageType::MouseLeave, label));
    EXPECT_EQ(ends, 1) << "a leave without drag still reports an end";
    label->draggable = false;
    label->send_message(zorgx::Message(zorgx::MessageType::MouseDown, label));
    EXPECT_FALSE(label->dragging());
}

} // namespace
