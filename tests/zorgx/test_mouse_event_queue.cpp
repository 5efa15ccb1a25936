// The mouse events between two toolkit updates: moves merge, presses and releases stay, and the
// queue stays bounded however long an update takes.
#include <gtest/gtest.h>

#include <ostream>
#include <vector>

#include "zorgx/mouse_event_queue.h"

// Compared and printed by value in the expectations below.
namespace zorgx {
bool operator==(const MouseState& a, const MouseState& b) {
    return a.x == b.x && a.y == b.y && a.left == b.left && a.right == b.right &&
           a.middle == b.middle;
}
void PrintTo(const MouseState& m, std::ostream* out) {
    *out << "(" << m.x << "," << m.y << (m.left == 0 ? " L" : "") << (m.right == 0 ? " R" : "")
         << (m.middle == 0 ? " M" : "") << ")";
}
} // namespace zorgx

namespace {

using zorgx::MouseEventQueue;
using zorgx::MouseState;

MouseState up(int x, int y) {
    return {x, y, 0.0f, 1, 1, 1};
}
MouseState down(int x, int y) {
    return {x, y, 0.0f, 0, 1, 1};
}
MouseState rightDown(int x, int y) {
    return {x, y, 0.0f, 1, 0, 1};
}

using States = std::vector<MouseState>;

TEST(MouseEventQueue, MovesMergeButPressesAndReleasesStay) {
    struct Case {
        const char* name;
        States taken; // one update's worth, taken before the events below
        States pushed;
        States expected;
    };
    const Case cases[] = {
        {"moves without a button change keep the latest",
         {},
         {up(1, 1), up(2, 2), up(3, 3)},
         {up(3, 3)}},
        {"a press and a release at one spot are two events",
         {},
         {down(5, 5), up(5, 5)},
         {down(5, 5), up(5, 5)}},
        {"a drag keeps its press, its last move and its release",
         {},
         {up(1, 1), up(2, 2), down(2, 2), down(3, 3), down(4, 4), up(4, 4), up(5, 5), up(6, 6)},
         {up(2, 2), down(2, 2), down(4, 4), up(4, 4), up(6, 6)}},
        {"another button changing is no move",
         {},
         {down(1, 1), {1, 1, 0.0f, 0, 0, 1}, down(1, 1)},
         {down(1, 1), {1, 1, 0.0f, 0, 0, 1}, down(1, 1)}},
        {"after a take a held button's moves merge from the first on",
         {down(1, 1)},
         {down(2, 2), down(3, 3)},
         {down(3, 3)}},
        {"after a take a release is kept",
         {down(1, 1)},
         {up(1, 1), up(2, 2)},
         {up(1, 1), up(2, 2)}},
        {"a right press between moves",
         {},
         {up(1, 1), rightDown(1, 1), up(1, 1), up(4, 4)},
         {up(1, 1), rightDown(1, 1), up(1, 1), up(4, 4)}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MouseEventQueue queue;
        for (const MouseState& s : c.taken) {
            queue.push(s);
        }
        queue.take();
        for (const MouseState& s : c.pushed) {
            queue.push(s);
        }
        EXPECT_EQ(queue.take(), c.expected);
        EXPECT_TRUE(queue.empty());
    }
}

// An update that takes seconds while clicks keep coming: the queue keeps the first of them, in
// order and unmerged, and holds no more than its bound.
TEST(MouseEventQueue, ManyClicksBeforeAnUpdateStayBounded) {
    MouseEventQueue queue;
    for (int i = 0; i < 100000; ++i) {
        queue.push(down(i, 0));
        queue.push(up(i, 0));
    }
    const States taken = queue.take();
    ASSERT_EQ(taken.size(), MouseEventQueue::max_events);
    for (std::size_t i = 0; i < taken.size(); ++i) {
        const int click = static_cast<int>(i / 2);
        ASSERT_EQ(taken[i], i % 2 == 0 ? down(click, 0) : up(click, 0)) << i;
    }
    queue.push(up(7, 7));
    EXPECT_EQ(queue.take(), (States{up(7, 7)})) << "a taken queue records anew";
}

// A frame whose update did not take the events drops them; the next event is judged against
// where the mouse was.
TEST(MouseEventQueue, ClearedEventsAreGone) {
    MouseEventQueue queue;
    queue.push(up(1, 1));
    queue.push(down(1, 1));
    queue.clear();
    EXPECT_TRUE(queue.empty());
    queue.push(down(2, 2));
    queue.push(down(3, 3));
    EXPECT_EQ(queue.take(), (States{down(3, 3)}));
}

} // namespace
