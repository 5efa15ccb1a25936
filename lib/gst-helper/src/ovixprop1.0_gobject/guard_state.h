#pragma once

// The shared open-or-closed state of one published property list. Every call that reaches the
// list holds it shared; withdrawing the list takes it exclusively (waiting for running calls)
// and closes it for good, so objects that outlive the list fail cleanly instead of touching it.

#include <cstdint>
#include <memory>
#include <shared_mutex>

namespace ovixprop1_gobj::impl {

namespace detail {

struct guard_state_obj {
    static constexpr std::int32_t open = 1;
    static constexpr std::int32_t closed = 2;

    std::shared_mutex lock; // guards state
    std::int32_t state = open;
};

} // namespace detail

using guard_state_handle = std::shared_ptr<detail::guard_state_obj>;

guard_state_handle create_guard_state_handle();

// Holds the guard state shared for its whole life (nothing for an empty handle).
class guard_state_raii {
public:
    explicit guard_state_raii(guard_state_handle handle);
    ~guard_state_raii();
    guard_state_raii(const guard_state_raii&) = delete;
    guard_state_raii& operator=(const guard_state_raii&) = delete;

    // True for an empty handle or an open state.
    bool owning_lock() const noexcept;
    // 0 for an empty handle.
    std::int32_t state() const noexcept;

private:
    guard_state_handle handle_;
};

// Holds the guard state exclusively for its whole life.
class guard_state_raii_exclusive {
public:
    explicit guard_state_raii_exclusive(guard_state_handle handle);
    ~guard_state_raii_exclusive();
    guard_state_raii_exclusive(const guard_state_raii_exclusive&) = delete;
    guard_state_raii_exclusive& operator=(const guard_state_raii_exclusive&) = delete;

    void mark_closed() noexcept;

private:
    guard_state_handle handle_;
};

} // namespace ovixprop1_gobj::impl

namespace ovixprop1_gobj {
using impl::guard_state_handle;
}
