// Per-thread scope profiler: nested named scopes accumulate their time as a tree.

#include "img/scope_profiler.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <cstring>
#include <typeinfo>

namespace scope_profiler {

namespace {

// Each thread has its own registered profiler, read by every push and pop on that thread. The
// profiler object is not owned here.
thread_local profiler_interface* thread_local_profiler_ = nullptr;

// The accumulating profiler: a fixed table of sections, so push and pop never allocate.
class accu_section_provider final : public profiler_interface {
public:
    // This is the total number of sections in the table; once all are taken, push returns nullptr.
    static constexpr std::size_t section_count = 128;
    // This is the maximum number of distinct child names under one section, and of root sections.
    static constexpr std::size_t slot_count = 32;
    static constexpr std::size_t max_name = 127;

    // One node of the timing tree. Children fill front to back, so the first null slot ends the
    // list. start_us is reset on every push, and total_us and count accumulate across pushes.
    struct section_entry {
        char name[128];
        std::int64_t name_length;
        section_entry* parent;
        std::int64_t total_us;
        std::int32_t count;
        std::array<section_entry*, slot_count> children;
        std::int64_t start_us;
    };

    accu_section_provider() { reset(); }

    void* push_layer_entry(std::string_view name, long now_us) override {
        return push(name, now_us);
    }
    void pop_layer_entry(void* entry, long now_us) override { pop(entry, now_us); }

    // Names are not cleared, because used_ going back to 0 makes push overwrite entries as they
    // are reused.
    void reset() override {
        for (auto& section : sections_) {
            section.total_us = 0;
            section.count = 0;
            section.children.fill(nullptr);
        }
        used_ = 0;
        roots_.fill(nullptr);
        current_ = nullptr;
    }

    std::vector<std::vector<scope_timing>> dump_scope_timing_lists() override {
        std::vector<std::vector<scope_timing>> lists;
        // Each root gives one list, in depth-first pre-order.
        for (auto* root : roots_) {
            if (root == nullptr) {
                break;
            }
            std::vector<scope_timing> list;
            append(list, *root, 0);
            lists.push_back(std::move(list));
        }
        return lists;
    }

    // Served inline by push_threaded_entry and pop_threaded_entry.
    void* push(std::string_view name, std::int64_t now_us) noexcept {
        // Names are looked up among the children of the open section, or among the roots when none
        // is open. The same name under different parents therefore gets separate sections.
        auto& slots = current_ != nullptr ? current_->children : roots_;
        // Names are kept to max_name bytes; a longer name is looked up by that cut form too, so
        // it still finds its own section.
        const auto stored = name.substr(0, std::min(name.size(), max_name));
        for (auto& slot : slots) {
            // The first empty slot means the name is new at this level, so the next free table
            // entry is taken.
            if (slot == nullptr) {
                // With the table full, nullptr is returned and current_ is unchanged, so nested
                // scopes are attached to the enclosing section.
                if (used_ >= static_cast<std::int64_t>(section_count)) {
                    return nullptr;
                }
                section_entry& s = sections_[used_++];
                std::memcpy(s.name, stored.data(), stored.size());
                s.name_length = static_cast<std::int64_t>(stored.size());
                s.parent = current_;
                s.total_us = 0;
                s.count = 0;
                s.children.fill(nullptr);
                s.start_us = now_us;
                slot = &s;
                current_ = &s;
                return &s;
            }
            if (slot->name_length == static_cast<std::int64_t>(stored.size()) &&
                std::memcmp(slot->name, stored.data(), stored.size()) == 0) {
                // A repeated name restarts that section's timer and makes it the open section
                // again.
                slot->start_us = now_us;
                current_ = slot;
                return slot;
            }
        }
        // With all slot_count slots held by other names, the scope goes untimed.
        return nullptr;
    }

    void pop(void* entry, std::int64_t now_us) noexcept {
        auto* e = static_cast<section_entry*>(entry);
        if (e == nullptr) {
            return;
        }
        // Adds the elapsed time and one call, then reopens the parent. current_ follows e's
        // parent, so pops must come in reverse push order to keep nesting right.
        e->total_us += now_us - e->start_us;
        e->count += 1;
        current_ = e->parent;
    }

private:
    static void append(std::vector<scope_timing>& list, const section_entry& s,
                       std::int32_t depth) {
        // Self time is the total minus the direct children's totals; a total of 1000 with children
        // of 300 and 200 gives 500.
        std::int64_t children_total = 0;
        for (auto* child : s.children) {
            if (child == nullptr) {
                break;
            }
            children_total += child->total_us;
        }
        list.push_back({std::string(s.name, static_cast<std::size_t>(s.name_length)), s.total_us,
                        s.total_us - children_total, s.count, depth});
        for (auto* child : s.children) {
            if (child == nullptr) {
                break;
            }
            append(list, *child, depth + 1);
        }
    }

    std::int64_t used_ = 0;
    std::array<section_entry, section_count> sections_{};
    std::array<section_entry*, slot_count> roots_{};
    section_entry* current_ = nullptr;
};

accu_section_provider* as_accu(profiler_interface* p) noexcept {
    // An exact type match lets push and pop be called directly with 64-bit times; any other
    // profiler goes through the virtual interface with long times.
    return p != nullptr && typeid(*p) == typeid(accu_section_provider)
               ? static_cast<accu_section_provider*>(p)
               : nullptr;
}

} // namespace

std::unique_ptr<profiler_interface> create_profiler() {
    return std::make_unique<accu_section_provider>();
}

profiler_interface* register_threadlocal_profiler(profiler_interface* profiler) noexcept {
    auto* previous = thread_local_profiler_;
    thread_local_profiler_ = profiler;
    return previous;
}

namespace detail {

profiler_interface* get_instance() noexcept {
    return thread_local_profiler_;
}

std::int64_t query_time_now_in_us() noexcept {
    const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(
                        std::chrono::system_clock::now().time_since_epoch())
                        .count();
    // Microseconds are obtained from the system clock's nanoseconds.
    return ns / 1000;
}

// The profiler is passed in explicitly here.
void* push_threaded_entry(profiler_interface& profiler, std::string_view name) noexcept {
    const auto now = query_time_now_in_us();
    if (auto* accu = as_accu(&profiler)) {
        return accu->push(name, now);
    }
    return profiler.push_layer_entry(name, static_cast<long>(now));
}

void pop_threaded_entry(void* handle) noexcept {
    // Pop uses whatever profiler is registered on the calling thread at that moment, and does
    // nothing if none is registered.
    auto* profiler = thread_local_profiler_;
    if (profiler == nullptr) {
        return;
    }
    const auto now = query_time_now_in_us();
    if (auto* accu = as_accu(profiler)) {
        accu->pop(handle, now);
        return;
    }
    profiler->pop_layer_entry(handle, static_cast<long>(now));
}

} // namespace detail

} // namespace scope_profiler
