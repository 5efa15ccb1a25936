// The mouse events between two toolkit updates: moves merged, presses and releases kept.

#include "zorgx/mouse_event_queue.h"

#include <utility>

namespace zorgx {

namespace {

bool same_buttons(const MouseState& a, const MouseState& b) {
    return a.left == b.left && a.right == b.right && a.middle == b.middle;
}

} // namespace

void MouseEventQueue::push(const MouseState& state) {
    latest_ = state;
    if (!events_.empty()) {
        const MouseState& last = events_.back();
        const MouseState& beforeLast = events_.size() > 1 ? events_[events_.size() - 2] : before_;
        // The last state changed no button (a move) and this one changes none either.
        if (same_buttons(state, last) && same_buttons(last, beforeLast)) {
            events_.back() = state;
            return;
        }
    }
    if (events_.size() < max_events) {
        events_.push_back(state);
    }
}

std::vector<MouseState> MouseEventQueue::take() {
    before_ = latest_;
    return std::exchange(events_, {});
}

void MouseEventQueue::clear() {
    before_ = latest_;
    events_.clear();
}

} // namespace zorgx
