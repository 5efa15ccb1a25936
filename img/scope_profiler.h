#pragma once

// Per-thread scope profiler: named scopes opened inside each other accumulate their time as a
// tree. Scopes are timed only on threads that registered a profiler.
//
// Every timed scope follows one pattern (scope_profiler::scope does it for you):
//     auto* p = scope_profiler::detail::get_instance();
//     void* handle = p ? scope_profiler::detail::push_threaded_entry(*p, "apply_lut") : nullptr;
//     ... work ...
//     if (handle) scope_profiler::detail::pop_threaded_entry(handle);

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace scope_profiler {

struct scope_timing {
    std::string name;
    std::int64_t total_us = 0; // inside the scope, children included
    std::int64_t self_us = 0;  // total minus the totals of the direct children
    std::int32_t count = 0;    // completed entries
    std::int32_t depth = 0;    // 0 for a root
};

class profiler_interface {
public:
    virtual ~profiler_interface() = default;
    // Opens a scope; returns its handle, null when the scope is not recorded.
    virtual void* push_layer_entry(std::string_view name, long now_us) = 0;
    virtual void pop_layer_entry(void* entry, long now_us) = 0;
    virtual void reset() = 0;
    // One list per root scope: the root, then its descendants depth first.
    virtual std::vector<std::vector<scope_timing>> dump_scope_timing_lists() = 0;
};

// A new accumulating profiler with all sections empty.
std::unique_ptr<profiler_interface> create_profiler();

// Makes profiler (or null) the calling thread's profiler; returns the previous one.
profiler_interface* register_threadlocal_profiler(profiler_interface* profiler) noexcept;

namespace detail {

profiler_interface* get_instance() noexcept;
std::int64_t query_time_now_in_us() noexcept;
void* push_threaded_entry(profiler_interface& profiler, std::string_view name) noexcept;
void pop_threaded_entry(void* handle) noexcept;

} // namespace detail

// Times the enclosing block on the calling thread's profiler, if it has one.
class scope {
public:
    explicit scope(std::string_view name) noexcept {
        if (auto* p = detail::get_instance()) {
            handle_ = detail::push_threaded_entry(*p, name);
        }
    }
    ~scope() {
        if (handle_ != nullptr) {
            detail::pop_threaded_entry(handle_);
        }
    }
    scope(const scope&) = delete;
    scope& operator=(const scope&) = delete;

private:
    void* handle_ = nullptr;
};

} // namespace scope_profiler
