// The control base: tree, geometry, picking, anchors, message dispatch, time-outs and disposal.
#include <functional>
#include <set>
#include <stdexcept>
#include <thread>

#include <gtest/gtest.h>

#include "child_process.h"
#include "gui_fixture.h"
#include "zorgx/gui/button.h"
#include "zorgx/gui/label.h"
#include "zorgx/gui/panel.h"

namespace {

using Lines = std::vector<std::string>;
using zorgx::Control;
using zorgx::Message;
using zorgx::MessageType;
using zorgx::Rect;
using zorgx::Vec2;
using zorgx_test::EventLog;

// Every test runs after the base set-up and start(), so `ui`, `root()` and the frame helpers are
// ready. A control made with a null parent ends up among `root()`'s children, as the picking and
// focus tests show.
class ControlTest : public zorgx_test::GuiTest {
protected:
    void SetUp() override {
        GuiTest::SetUp();
        start();
    }
    std::shared_ptr<Control> make(int x, int y, int w, int h,
                                  std::shared_ptr<Control> parent = nullptr) {
        // The text is empty, so these controls differ only in their geometry and parent.
        return Control::create_new<Control>(ui, x, y, w, h, L"", parent);
    }
    // Counts the Resize messages a control dispatches.
    static std::shared_ptr<int> count_resizes(const std::shared_ptr<Control>& c) {
        // The counter sits in a shared_ptr captured by the handler. It therefore lives as long as
        // the handler list and still reads correctly after this helper has returned.
        auto n = std::make_shared<int>(0);
        c->resized += [n](std::shared_ptr<Control>, const zorgx::event_args&) { ++*n; };
        return n;
    }
};

// The control covers 10..30 on both axes. A point hits only when left < x <= right and top < y <=
// bottom, so x = 10 misses, 11 and 30 hit, and 31 misses; y is checked the same way.
TEST_F(ControlTest, PickIncludesTheRightAndBottomEdgesOnly) {
    auto c = make(10, 10, 20, 20);
    struct Case {
        int x, y;
        bool hit;
    };
    for (const Case& k :
         {Case{10, 20, false}, Case{11, 20, true}, Case{30, 20, true}, Case{31, 20, false},
          Case{20, 10, false}, Case{20, 30, true}, Case{20, 31, false}}) {
        // The streamed point names the failing case, since all cases share one assertion.
        EXPECT_EQ(root()->pick(k.x, k.y, 0, 0) == c, k.hit) << k.x << "," << k.y;
    }
    // A hidden control is passed over and the point falls through to `root()`. The same happens
    // after the control is shown again but disabled.
    c->set_visible(false);
    EXPECT_EQ(root()->pick(20, 20, 0, 0), root());
    c->set_visible(true);
    c->set_enabled(false);
    EXPECT_EQ(root()->pick(20, 20, 0, 0), root());
}

// The client rectangle is the bounds shrunk by the negated padding on the left and top and by the
// padding on the right and bottom. Here that gives 0+5, 0+7, 100-5, 100-5, which is {5, 7, 95,
// 95}.
TEST_F(ControlTest, PickDescendsIntoClientRectangles) {
    auto style = std::make_shared<zorgx::Style>();
    style->padding = {-5, -7, 5, 5};
    auto outer = make(100, 100, 100, 100);
    outer->set_style(style);
    EXPECT_EQ(outer->clientrect(), (Rect{5, 7, 95, 95}));
    auto inner = make(0, 0, 10, 10, outer);
    // The child sits at the client origin, at absolute (105, 107), and reaches to 115 and 117. The
    // point (106, 108) is inside it. At x = 105 the point is on the child's excluded left edge, so
    // the outer control is hit instead.
    EXPECT_EQ(root()->pick(106, 108, 0, 0), inner);
    EXPECT_EQ(root()->pick(105, 108, 0, 0), outer);
    EXPECT_EQ(inner->absolute_position(), (Vec2<int>{105, 107}));
}

// A positive padding value pushes the client edge outside the control: a left padding of 2 gives a
// client left of -2.
TEST_F(ControlTest, OuterPaddingPlacesChildrenOutsideTheEdge) {
    auto style = std::make_shared<zorgx::Style>();
    style->padding = {2, 0, 0, 0};
    auto c = make(0, 0, 50, 50);
    c->set_style(style);
    EXPECT_EQ(c->clientrect().left, -2);
}

// The second control overlaps the first at (30, 30) and was added later, so it is picked. Focusing
// the first control moves it to the end of the child list, which makes it the one picked. Focus is
// exclusive: giving it to `second` takes it from `first`.
TEST_F(ControlTest, LaterChildIsOnTopAndFocusBringsToFront) {
    auto first = make(10, 10, 50, 50);
    auto second = make(20, 20, 50, 50);
    EXPECT_EQ(root()->pick(30, 30, 0, 0), second);
    first->set_focus(true);
    EXPECT_EQ(root()->controls().back(), first);
    EXPECT_EQ(root()->pick(30, 30, 0, 0), first);
    EXPECT_TRUE(first->focus());
    second->set_focus(true);
    EXPECT_FALSE(first->focus());
    EXPECT_EQ(ui.get_focus_ctrl(), second);
}

// Setting the same position sends no Resize message. The float setter truncates toward zero, so
// {10.7, -3.9} becomes (10, -3). Repeating that value sends nothing more.
TEST_F(ControlTest, PositionChangesSendResizeOnlyWhenTheyChangeSomething) {
    auto c = make(10, 10, 20, 20);
    auto resizes = count_resizes(c);
    c->set_position(10, 10);
    EXPECT_EQ(*resizes, 0);
    c->set_position(11, 10);
    EXPECT_EQ(*resizes, 1);
    EXPECT_EQ(c->bounds(), (Rect{11, 10, 31, 30}));
    c->set_positionF({10.7f, -3.9f});
    EXPECT_EQ(c->position(), (Vec2<int>{10, -3}));
    EXPECT_EQ(*resizes, 2);
    c->set_positionF({10.7f, -3.9f});
    EXPECT_EQ(*resizes, 2);
    // Only the NaN axis keeps its old value; y still moves to 5.
    c->set_positionF({std::nanf(""), 5.0f});
    EXPECT_EQ(c->position(), (Vec2<int>{10, 5})) << "a NaN coordinate keeps the old integer";
}

// The parent grows from 100×100 to 130×120, which is dx = 30 and dy = 20. With anchor 15 the child
// keeps its position and grows to 20+30 by 20+20, that is 50×40. With anchor 8 the child keeps its
// size and moves right by 30, to x = 40. The child with no anchor set keeps everything but is
// still resized once.
TEST_F(ControlTest, AnchorsStretchMoveOrKeepChildren) {
    auto parent = make(0, 0, 100, 100);
    auto stretch = make(10, 10, 20, 20, parent);
    auto right = make(10, 10, 20, 20, parent);
    auto kept = make(10, 10, 20, 20, parent);
    stretch->set_anchor(15);
    right->set_anchor(8);
    auto kept_resizes = count_resizes(kept);
    parent->set_size({130, 120});
    EXPECT_EQ(stretch->position(), (Vec2<int>{10, 10}));
    EXPECT_EQ(stretch->size(), (Vec2<int>{50, 40}));
    EXPECT_EQ(right->position(), (Vec2<int>{40, 10}));
    EXPECT_EQ(right->size(), (Vec2<int>{20, 20}));
    EXPECT_EQ(kept->position(), (Vec2<int>{10, 10}));
    EXPECT_EQ(kept->size(), (Vec2<int>{20, 20}));
    EXPECT_EQ(*kept_resizes, 1) << "laid out again with its own size";

    // The parent shrinks from 120 to 100 in height, so dy = -20. The child anchored with 2 moves
    // up by 20, from y = 10 to -10.
    auto bottom = make(10, 10, 20, 20, parent);
    bottom->set_anchor(2);
    parent->set_size({130, 100});
    EXPECT_EQ(bottom->position(), (Vec2<int>{10, -10}));

    // Anchor values above 15 are not kept as given: 255 reads back as 15.
    parent->set_anchor(255);
    EXPECT_EQ(parent->anchor(), 15);
}

// A disabled parent makes `enabled()` false for the child while the child's own flag stays true. A
// hidden parent does not change the child's `visible()`.
TEST_F(ControlTest, EnabledFollowsAncestorsVisibleDoesNot) {
    auto parent = make(0, 0, 100, 100);
    auto child = make(0, 0, 10, 10, parent);
    parent->set_enabled(false);
    EXPECT_FALSE(child->enabled());
    EXPECT_TRUE(child->own_enabled());
    parent->set_visible(false);
    EXPECT_TRUE(child->visible());
}

// A message already marked handled raises no event on the child or the parent. The same message
// without the flag raises exactly one click.
TEST_F(ControlTest, HandledMessagesPassAncestorsButAreNotDispatched) {
    auto parent = make(0, 0, 100, 100);
    auto child = make(0, 0, 10, 10, parent);
    EventLog log;
    log.watch(child, "child");
    log.watch(parent, "parent");
    Message m(MessageType::MouseClick, child);
    m.handled = true;
    child->send_message(m);
    EXPECT_TRUE(log.take().empty());
    child->send_message(Message(MessageType::MouseClick, child));
    EXPECT_EQ(log.take(), (Lines{"child:click"}));
}

// The ten raw values include -1, which lies outside the enum. Only five log entries are expected,
// in sending order; the other values raise nothing that `EventLog` records.
TEST_F(ControlTest, DispatchRaisesOneListPerType) {
    auto c = make(0, 0, 10, 10);
    EventLog log;
    log.watch(c, "c");
    for (int type : {0, 12, 16, 17, 18, -1, 20, 10, 11, 19}) {
        c->send_message(Message(static_cast<MessageType>(type), c));
    }
    EXPECT_EQ(log.take(), (Lines{"c:timeout", "c:timeout", "c:timeout", "c:wheel", "c:wheel"}));
}

// A zero interval fires on the next frame and then stops. The following frame logs nothing.
TEST_F(ControlTest, TimeoutFiresOnceAndRestarts) {
    auto c = make(0, 0, 10, 10);
    EventLog log;
    log.watch(c, "c");
    c->set_timeout(0);
    frame();
    EXPECT_EQ(log.take(), (Lines{"c:timeout"}));
    frame();
    EXPECT_TRUE(log.take().empty());
    // A one-minute interval does not elapse within a frame, so the time-out stays pending.
    c->set_timeout(60000);
    frame();
    EXPECT_TRUE(log.take().empty());
    EXPECT_TRUE(c->timeout_pending());
    c->set_timeout(0); // restarts with the new interval
    frame();
    EXPECT_EQ(log.take(), (Lines{"c:timeout"}));
}

// Both controls are due on the same frame. The first handler disposes its own control and the
// other one. The second handler must still run, and both controls must then be gone from `root()`.
TEST_F(ControlTest, TimeoutHandlerMayDisposeItsControl) {
    auto a = make(0, 0, 10, 10);
    auto b = make(0, 0, 10, 10);
    a->set_timeout(0);
    b->set_timeout(0);
    int fired = 0;
    a->timeout += [&](std::shared_ptr<Control> sender, const zorgx::event_args&) {
        ++fired;
        sender->dispose();
        b->dispose();
    };
    b->timeout += [&](std::shared_ptr<Control>, const zorgx::event_args&) { ++fired; };
    frame();
    EXPECT_EQ(fired, 2) << "the list was copied before the first handler changed it";
    EXPECT_TRUE(root()->controls().empty());
}

// Every control under `root()`, however deep, reports `root()` as its top-level control. The root
// itself reports null.
TEST_F(ControlTest, TopLevelControl) {
    auto c = make(0, 0, 10, 10);
    auto d = make(0, 0, 10, 10, c);
    EXPECT_EQ(c->top_level_control(), root());
    EXPECT_EQ(d->top_level_control(), root());
    EXPECT_EQ(root()->top_level_control(), nullptr);
}

// `_LabelCount` is read after both labels exist. The first label's number is therefore the counter
// minus 2 and the next label's is the counter minus 1, so each name uses the counter's value
// before its own creation.
TEST_F(ControlTest, NamesCountPerClass) {
    auto label = Control::create_new<zorgx::Label>(ui, 0, 0, 10, 10, L"", nullptr);
    auto next = Control::create_new<zorgx::Label>(ui, 0, 0, 10, 10, L"", nullptr);
    EXPECT_EQ(label->name(), L"Label" + std::to_wstring(zorgx::Label::_LabelCount - 2));
    EXPECT_EQ(next->name(), L"Label" + std::to_wstring(zorgx::Label::_LabelCount - 1));
    EXPECT_EQ(root()->name(), L"Root");
}

// Overlays burned into saved images and recordings make their labels on other threads, each in a
// toolkit instance of its own, while the GUI thread makes its controls.
TEST_F(ControlTest, ControlsCanBeMadeOnSeveralThreadsAtOnce) {
    // 2000 controls per thread gives 4000 names, and the set must hold 4000 distinct ones. That
    // holds only if no two controls share a name, even when they come from separate `gui`
    // instances on separate threads.
    constexpr int perThread = 2000;
    std::vector<std::wstring> names[2];
    const auto work = [&](int t) {
        // Each call makes its own toolkit instance, so the two threads share no `gui` object.
        zorgx::gui own;
        for (int i = 0; i < perThread; ++i) {
            names[t].push_back(Control::create_new<Control>(own, 0, 0, 1, 1, L"", nullptr)->name());
        }
    };
    std::thread other(work, 1);
    // The current thread fills `names[0]` while the other thread fills `names[1]`, so neither
    // vector is written by both threads.
    work(0);
    other.join();
    std::set<std::wstring> unique(names[0].begin(), names[0].end());
    unique.insert(names[1].begin(), names[1].end());
    EXPECT_EQ(unique.size(), 2u * perThread);
}

// The handlers run in the order they were added. The null entry throws `std::bad_function_call`,
// and the handler after it never runs, so `order` ends as "1".
TEST_F(ControlTest, EventHandlersRunInOrderAndAnEmptyOneThrows) {
    zorgx::eventhandler<zorgx::event_args> list;
    std::string order;
    list += [&](std::shared_ptr<Control>, const zorgx::event_args&) { order += "1"; };
    list += nullptr;
    list += [&](std::shared_ptr<Control>, const zorgx::event_args&) { order += "3"; };
    EXPECT_THROW(list(nullptr, zorgx::event_args::empty()), std::bad_function_call);
    EXPECT_EQ(order, "1");
}

// Inside the handler the control is disposed and the test's own reference is dropped. The `sender`
// argument still holds the control, so the weak pointer has not expired there. Once `target` is
// released, nothing is left and it expires.
TEST_F(ControlTest, HandlerDroppingTheLastOtherReferenceKeepsTheSenderAlive) {
    auto c = make(0, 0, 10, 10);
    std::weak_ptr<Control> weak = c;
    bool alive_in_handler = false;
    c->mouse_click += [&](std::shared_ptr<Control> sender, const zorgx::mouse_event_args&) {
        sender->dispose();
        c.reset();
        alive_in_handler = !weak.expired();
    };
    // `target` keeps the control alive for the call to `send_message`, because the handler resets
    // `c`.
    auto target = c;
    target->send_message(Message(MessageType::MouseClick, target));
    target.reset();
    EXPECT_TRUE(alive_in_handler);
    EXPECT_TRUE(weak.expired());
}

// Disposing the panel detaches it from `root()` and detaches each of its children. Once the
// block's shared pointers are gone, all three weak pointers must have expired, so the disposed
// subtree keeps none of its own members alive.
TEST_F(ControlTest, DisposeTakesTheSubtreeApart) {
    std::weak_ptr<Control> w_panel, w_one, w_two;
    {
        auto panel = Control::create_new<zorgx::Panel>(ui, 0, 0, 100, 100, L"", nullptr);
        auto one = Control::create_new<zorgx::Button>(ui, 0, 0, 10, 10, L"one", panel);
        auto two = Control::create_new<zorgx::Label>(ui, 0, 0, 10, 10, L"two", panel);
        auto grandchild = make(0, 0, 5, 5, two);
        w_panel = panel;
        w_one = one;
        w_two = two;
        panel->dispose();
        EXPECT_EQ(panel->parent(), nullptr);
        EXPECT_TRUE(panel->controls().empty());
        EXPECT_EQ(one->parent(), nullptr);
        // The panel was the only child of `root()`, so `root()` has no children left.
        EXPECT_TRUE(root()->controls().empty());
        // A disposed control can be attached again.
        one->set_parent(root());
        EXPECT_EQ(root()->controls().size(), 1u);
        one->dispose();
    }
    EXPECT_TRUE(w_panel.expired());
    EXPECT_TRUE(w_one.expired());
    EXPECT_TRUE(w_two.expired());
}

// Children leave and join their parent in every way the toolkit moves them; the others keep
// their drawing order, and a control that left can leave again from wherever it went.
TEST_F(ControlTest, ChildrenLeaveAndJoinKeepingTheOthersInOrder) {
    // Each case changes the five children A to E of one parent and then compares the child texts
    // of both parents, in drawing order.
    struct Case {
        const char* name;
        std::function<void(std::vector<std::shared_ptr<Control>>&, const std::shared_ptr<Control>&)>
            change;
        const char* children;  // of the first parent afterwards
        const char* elsewhere; // of the second parent afterwards
    };
    const Case cases[] = {
        {"the first disposed", [](auto& c, auto&) { c[0]->dispose(); }, "BCDE", ""},
        {"a middle one disposed", [](auto& c, auto&) { c[2]->dispose(); }, "ABDE", ""},
        {"the last disposed", [](auto& c, auto&) { c[4]->dispose(); }, "ABCD", ""},
        {"all disposed from the last",
         [](auto& c, auto&) {
             // Disposing from the back leaves each remaining child at the end of the list when its
             // turn comes.
             for (auto it = c.rbegin(); it != c.rend(); ++it) {
                 (*it)->dispose();
             }
         },
         "", ""},
        {"focus brings one to the front", [](auto& c, auto&) { c[1]->set_focus(true); }, "ACDEB",
         ""},
        {"brought to the front, then disposed",
         [](auto& c, auto&) {
             // Focus first moves B to the end, so the disposal takes it from the last place.
             c[1]->set_focus(true);
             c[1]->dispose();
         },
         "ACDE", ""},
        {"moved to another parent", [](auto& c, auto& other) { c[2]->set_parent(other); }, "ABDE",
         "C"},
        {"moved away and back",
         [](auto& c, auto& other) {
             // Joining the old parent again appends C at the end, which gives ABDEC.
             c[2]->set_parent(other);
             c[2]->set_parent(c[0]->parent());
         },
         "ABDEC", ""},
        {"moved away, then disposed there",
         [](auto& c, auto& other) {
             // D and A move to the other parent, and D is disposed from there. That leaves BCE at
             // home and A alone on the other side.
             c[3]->set_parent(other);
             c[0]->set_parent(other);
             c[3]->dispose();
         },
         "BCE", "A"},
        {"given the same parent again",
         [](auto& c, auto&) {
             // Setting the current parent moves A to the end. A second identical call leaves BCDEA
             // unchanged and adds no duplicate.
             c[0]->set_parent(c[0]->parent());
             c[0]->set_parent(c[0]->parent());
         },
         "BCDEA", ""},
        {"detached and attached again",
         [](auto& c, auto&) {
             // B and D are detached, then D is attached again before B. Both are appended after
             // ACE in that order, which gives ACEDB.
             const auto parent = c[1]->parent();
             c[1]->set_parent(nullptr);
             c[3]->set_parent(nullptr);
             c[3]->set_parent(parent);
             c[1]->set_parent(parent);
         },
         "ACEDB", ""},
    };
    // The child texts are joined in `controls()` order, so the string shows the drawing order.
    const auto names = [](const std::shared_ptr<Control>& parent) {
        std::string text;
        for (const auto& child : parent->controls()) {
            text += zorgx::wstring_to_utf8(child->text());
        }
        return text;
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        // Each case starts with two new parents, so no case sees another's children.
        auto parent = make(0, 0, 100, 100);
        auto other = make(0, 0, 100, 100);
        std::vector<std::shared_ptr<Control>> children;
        for (const wchar_t* name : {L"A", L"B", L"C", L"D", L"E"}) {
            children.push_back(Control::create_new<Control>(ui, 0, 0, 10, 10, name, parent));
        }
        k.change(children, other);
        EXPECT_EQ(names(parent), k.children);
        EXPECT_EQ(names(other), k.elsewhere);
        for (const auto& child : parent->controls()) {
            EXPECT_EQ(child->parent(), parent);
        }
        // Disposing both parents must leave them without children.
        parent->dispose();
        other->dispose();
        EXPECT_TRUE(parent->controls().empty());
        EXPECT_TRUE(other->controls().empty());
    }
}

// A control leaves its parent without looking at its siblings: a measurement of hundreds of
// thousands of objects, each with a label among the toolkit's root children, is closed by
// disposing the labels one after the other. Searching the siblings made that take minutes
// (200,000 labels: some 20 billion steps); it takes a fraction of a second.
TEST_F(ControlTest, HundredsOfThousandsOfSiblingsLeaveOneAfterTheOther) {
    // 200000 labels are made under `root()` and then disposed one by one.
    constexpr int siblings = 200000;
    // The result must be true, so the body must finish in time and its final check must pass; the
    // failure message reports the 60-second bound.
    const bool ended = ends_in_child_within(
        [&] {
            std::vector<std::shared_ptr<Control>> labels;
            // Reserving space up front keeps 200000 `push_back` calls from reallocating the
            // vector.
            labels.reserve(siblings);
            for (int i = 0; i < siblings; ++i) {
                labels.push_back(
                    Control::create_new<zorgx::Label>(ui, 0, 0, 12, 12, L"Length", nullptr));
            }
            for (const auto& label : labels) {
                label->dispose();
            }
            // The body passes only if every label has left `root()`.
            return root()->controls().empty();
        },
        std::chrono::seconds(60));
    EXPECT_TRUE(ended) << "disposing " << siblings
                       << " sibling labels did not end within 60 s of processor time";
}

// The parent's padding gives a client rectangle of {10, 10, 190, 90}, which is {110, 60, 290, 140}
// on screen. The child at (5, 5) in that area starts at (115, 65) and is 500×20. It is cut at the
// client right edge, 290, and ends at y = 85.
TEST_F(ControlTest, RenderClipsToTheControlAndItsClientArea) {
    auto parent = make(100, 50, 200, 100);
    auto style = std::make_shared<zorgx::Style>();
    style->padding = {-10, -10, 10, 10};
    parent->set_style(style);
    auto child = make(5, 5, 500, 20, parent);
    std::vector<Rect> scissors;
    // While the child paints, the graphics translation is the parent's client origin on screen,
    // (110, 60).
    child->paint += [&](std::shared_ptr<Control>, const zorgx::paint_event_args& e) {
        scissors.push_back(e.graphics.scissor());
        const auto t = e.graphics.transform();
        EXPECT_EQ(t.tx, 110.0f);
        EXPECT_EQ(t.ty, 60.0f);
    };
    ui.render(g);
    ASSERT_EQ(scissors.size(), 1u);
    EXPECT_EQ(scissors[0], (Rect{115, 65, 290, 85})) << "cut at the parent's client right edge";
    // After `render()` the scissor is back to the full 640×480 surface and the translation is back
    // to zero.
    EXPECT_EQ(g.scissor(), (Rect{0, 0, 640, 480}));
    EXPECT_EQ(g.transform().tx, 0.0f);

    // x = 500 in the client area is 610 on screen, past the client right edge at 290, so the paint
    // handler is not called.
    child->set_position(500, 5); // outside the client area: not drawn
    scissors.clear();
    ui.render(g);
    EXPECT_TRUE(scissors.empty());
}

} // namespace
