// The process-wide table of named section timings and the scope timer that adds to it, with the
// nesting kept per thread.

#include "helper/section_profiler.h"

#include <chrono>
#include <cstring>

namespace win32::profile {

namespace {

// Wall-clock time from system_clock in whole microseconds, truncated toward zero.
std::int64_t now_us() {
    const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(
                        std::chrono::system_clock::now().time_since_epoch())
                        .count();
    return ns / 1000;
}

} // namespace

namespace detail {

// Initialised once, even when several threads ask first at the same time.
accu_section_provider& accu_section_provider::get_instance() {
    // Never destroyed: scopes may still end while the process exits.
    static auto* instance = new accu_section_provider;
    return *instance;
}

// i must be below max_sections; std::array operator[] does not check it.
section_entry accu_section_provider::entry(std::size_t i) const {
    std::lock_guard lock(mutex);
    return sections[i];
}

const section_entry* accu_section_provider::current() const {
    std::lock_guard lock(mutex);
    const auto it = threads.find(std::this_thread::get_id());
    return it == threads.end() ? nullptr : it->second.current;
}

std::int32_t accu_section_provider::depth() const {
    std::lock_guard lock(mutex);
    const auto it = threads.find(std::this_thread::get_id());
    return it == threads.end() ? 0 : it->second.depth;
}

// previous is cleared first, so a null return leaves the profiler nothing to restore.
section_entry* accu_section_provider::begin(const char* name, section_entry*& previous) {
    previous = nullptr;
    if (name == nullptr) {
        return nullptr;
    }

    std::lock_guard lock(mutex);
    // The thread's first scope creates its state here.
    thread_state& state = threads[std::this_thread::get_id()];
    const std::int32_t d = state.depth;

    section_entry* taken = nullptr;
    // Records are claimed front to back and never freed, so the first free slot ends the search.
    // The key is name text plus depth: "draw" at depth 0 and "draw" at depth 1 get separate
    // records.
    for (auto& record : sections) {
        if (record.name == nullptr) {
            record.name = name;
            taken = &record;
            break;
        }
        if (record.level == d && std::strcmp(record.name, name) == 0) {
            taken = &record;
            break;
        }
    }
    if (taken == nullptr) {
        // Table full: not timed, and the depth stays where it is.
        if (state.depth == 0 && state.current == nullptr) {
            threads.erase(std::this_thread::get_id());
        }
        return nullptr;
    }

    // Links the record into the enclosing section once. When all 32 slots hold other records, the
    // last one is overwritten.
    if (section_entry* parent = state.current) {
        auto& children = parent->children;
        bool listed = false;
        section_entry** free_slot = nullptr;
        for (auto& child : children) {
            if (child == taken) {
                listed = true;
                break;
            }
            if (child == nullptr && free_slot == nullptr) {
                free_slot = &child;
            }
        }
        if (!listed) {
            *(free_slot ? free_slot : &children.back()) = taken;
        }
    }
    taken->parent = state.current;
    taken->level = d;
    previous = state.current;
    state.current = taken;
    state.depth = d + 1;
    return taken;
}

void accu_section_provider::end(section_entry* section, section_entry* previous,
                                std::int64_t elapsed_us) {
    std::lock_guard lock(mutex);
    section->total_us += elapsed_us;
    section->count += 1;
    const auto it = threads.find(std::this_thread::get_id());
    if (it == threads.end()) {
        return;
    }
    thread_state& state = it->second;
    // current is restored only when this section is still innermost, but depth drops regardless.
    if (state.current == section) {
        state.current = previous;
    }
    state.depth -= 1;
    if (state.depth == 0 && state.current == nullptr) {
        threads.erase(it);
    }
}

} // namespace detail

accu_section_profiler::accu_section_profiler(const char* name)
    : accu_section_profiler(name, detail::accu_section_provider::get_instance()) {}

accu_section_profiler::accu_section_profiler(const char* name,
                                             detail::accu_section_provider& table_)
    : table(table_) {
    // start_us is read after begin, so waiting for the table lock is not timed.
    section = table.begin(name, previous);
    start_us = now_us();
}

accu_section_profiler::~accu_section_profiler() {
    if (section != nullptr) {
        stop();
    }
}

void accu_section_profiler::stop() {
    // The end time is read before end takes the lock. A second stop, or the destructor after stop,
    // finds section null and adds nothing.
    const std::int64_t end_us = now_us();
    if (section == nullptr) {
        return;
    }
    table.end(section, previous, end_us - start_us);
    section = nullptr;
}

} // namespace win32::profile
