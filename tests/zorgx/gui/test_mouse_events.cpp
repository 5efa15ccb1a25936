// The runtime over a context that records the mouse events between two updates, as the live
// view's does: each press, release and move is taken where it happened.
#include <gtest/gtest.h>

#include <vector>

#include "gui_fixture.h"
#include "zorgx/gui/button.h"
#include "zorgx/gui/label.h"

namespace {

using Lines = std::vector<std::string>;
using zorgx::Button;
using zorgx::Control;
using zorgx::Label;
using zorgx::Vec2;
using zorgx_test::EventLog;

class MouseEventsTest : public zorgx_test::GuiTest {
protected:
    void SetUp() override {
        GuiTest::SetUp();
        start();
    }
    // A draggable label and a button, the mouse up beside them, and from here on every move,
    // press and release recorded as an event.
    void place() {
        record_events = false;
        move(10, 10);
        frame();
        label = Control::create_new<Label>(ui, 100, 100, 80, 30, L"drag me", nullptr);
        label->draggable = true;
        label->drag_begin +=
            [this](std::shared_ptr<Control>, const zorgx::event_args&) { ++dragBegins; };
        button = Control::create_new<Button>(ui, 300, 100, 80, 30, L"OK", nullptr);
        button->click += [this](std::shared_ptr<Control>, const zorgx::event_args&) { ++clicks; };
        dragBegins = 0;
        clicks = 0;
        record_events = true;
    }
    void remove() {
        label->dispose();
        button->dispose();
    }

    std::shared_ptr<Label> label;
    std::shared_ptr<Button> button;
    int dragBegins = 0;
    int clicks = 0;
};

// The input that comes before one update: moves, presses and releases of the left button.
struct Step {
    enum Kind { Move, Press, Release } kind;
    int x = 0;
    int y = 0;
};
using Update = std::vector<Step>;

// Each row is a few updates, each with the input that came before it.
TEST_F(MouseEventsTest, PressesAndReleasesAreTakenWhereTheyHappened) {
    struct Case {
        const char* name;
        std::vector<Update> updates;
        Vec2<int> labelMovedBy;
        int dragBegins;
        int clicks;
    };
    const Case cases[] = {
        {"pressed beside the label, moved onto it before the update: no drag",
         {{{Step::Move, 60, 60}, {Step::Press}, {Step::Move, 120, 110}},
          {{Step::Move, 200, 200}},
          {{Step::Release}}},
         {0, 0},
         0,
         0},
        {"pressed on the label, moved before the update: dragged from the press on",
         {{{Step::Move, 120, 110}, {Step::Press}, {Step::Move, 150, 130}},
          {{Step::Move, 160, 150}},
          {{Step::Release}}},
         {40, 40},
         1,
         0},
        {"pressed and released on the button before the update: one click",
         {{{Step::Move, 320, 110}, {Step::Press}, {Step::Release}}},
         {0, 0},
         0,
         1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        place();
        const Vec2<int> start = label->position();
        for (const Update& update : c.updates) {
            for (const Step& step : update) {
                switch (step.kind) {
                case Step::Move:
                    move(step.x, step.y);
                    break;
                case Step::Press:
                    press();
                    break;
                case Step::Release:
                    release();
                    break;
                }
            }
            frame();
        }
        EXPECT_EQ(label->position(),
                  (Vec2<int>{start.x + c.labelMovedBy.x, start.y + c.labelMovedBy.y}));
        EXPECT_EQ(dragBegins, c.dragBegins);
        EXPECT_EQ(clicks, c.clicks);
        EXPECT_FALSE(label->dragging());
        remove();
    }
}

} // namespace
