#pragma once

// The mouse events of a drawing target between two updates of its toolkit, in the order they
// came.

#include <cstddef>
#include <vector>

#include "zorgx/keys.h"

namespace zorgx {

// The states the mouse had after each press, release and move since the toolkit last took
// them, oldest first. The toolkit works through them one by one, so that a press is taken where
// it happened even when the mouse moved on before the update, and a press and a release between
// two updates still make a click.
//
// An update can take seconds (a view full of objects), so the queue stays small: a move whose
// buttons are those of the move before it replaces that move (only where the mouse went between
// two button changes is dropped). A press or a release is never merged away; past max_events
// states nothing more is recorded until the queue is taken or cleared, and the target's own
// state of now stands for what came later.
class MouseEventQueue {
public:
    static constexpr std::size_t max_events = 1024;

    // Records the mouse's state after one event.
    void push(const MouseState& state);
    // Hands out the recorded states, oldest first, and starts anew.
    std::vector<MouseState> take();
    // Drops the recorded states: the end of a frame whose update did not take them.
    void clear();
    bool empty() const { return events_.empty(); }
    std::size_t size() const { return events_.size(); }

private:
    std::vector<MouseState> events_;
    // The state before the first recorded one: whether that one changed a button is judged
    // against it.
    MouseState before_ = MouseState::released();
    // The state after the last event, recorded or not.
    MouseState latest_ = MouseState::released();
};

} // namespace zorgx
