// The guard state of a published property list: held shared by every call that reaches the
// list, taken exclusively and closed when the list is withdrawn.

#include "lib/gst-helper/src/ovixprop1.0_gobject/guard_state.h"

namespace ovixprop1_gobj::impl {

guard_state_handle create_guard_state_handle() {
    return std::make_shared<detail::guard_state_obj>();
}

guard_state_raii::guard_state_raii(guard_state_handle handle) : handle_(std::move(handle)) {
    if (handle_) {
        handle_->lock.lock_shared();
    }
}

guard_state_raii::~guard_state_raii() {
    if (handle_) {
        handle_->lock.unlock_shared();
    }
}

bool guard_state_raii::owning_lock() const noexcept {
    return !handle_ || handle_->state == detail::guard_state_obj::open;
}

std::int32_t guard_state_raii::state() const noexcept {
    return handle_ ? handle_->state : 0;
}

guard_state_raii_exclusive::guard_state_raii_exclusive(guard_state_handle handle)
    : handle_(std::move(handle)) {
    if (handle_) {
        handle_->lock.lock();
    }
}

guard_state_raii_exclusive::~guard_state_raii_exclusive() {
    if (handle_) {
        handle_->lock.unlock();
    }
}

void guard_state_raii_exclusive::mark_closed() noexcept {
    if (handle_) {
        handle_->state = detail::guard_state_obj::closed;
    }
}

} // namespace ovixprop1_gobj::impl
