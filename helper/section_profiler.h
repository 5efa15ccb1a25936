#pragma once

// accu_section_profiler: times named, nested scopes into one process-wide table shared by all
// threads.

#include <array>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <thread>
#include <unordered_map>

namespace win32::profile {

namespace detail {

// Accumulated timing of one section, keyed by name and nesting depth.
struct section_entry {
    static constexpr std::size_t max_children = 32;

    const char* name = nullptr; // not copied: must live for the whole process; null = free
    std::int64_t total_us = 0;
    std::int32_t count = 0;
    std::int32_t level = 0;          // nesting depth (0 = outermost)
    section_entry* parent = nullptr; // section current when this one last started
    std::array<section_entry*, max_children> children{}; // in order of first start
};

// The process-wide table of section timings. Records are shared by all threads; the
// nesting (current section and depth) is kept per thread, so frame threads of several
// devices can time their scopes at the same time.
class accu_section_provider {
public:
    static constexpr std::size_t max_sections = 64;

    accu_section_provider() = default;
    accu_section_provider(const accu_section_provider&) = delete;
    accu_section_provider& operator=(const accu_section_provider&) = delete;

    static accu_section_provider& get_instance();

    // A copy of record i, taken under the lock. Its pointers refer to this table.
    section_entry entry(std::size_t i) const;
    const section_entry* entry_address(std::size_t i) const { return &sections[i]; }
    // The calling thread's innermost running section and nesting depth.
    const section_entry* current() const;
    std::int32_t depth() const;

    // Finds or claims the record of (name, the calling thread's depth) and makes it the
    // thread's current section. Null when name is null or the table is full.
    // `previous` receives the section that was current before.
    section_entry* begin(const char* name, section_entry*& previous);
    // Adds one run of `elapsed_us` to the record and restores `previous` as current.
    void end(section_entry* section, section_entry* previous, std::int64_t elapsed_us);

private:
    struct thread_state {
        section_entry* current = nullptr;
        std::int32_t depth = 0;
    };

    mutable std::mutex mutex; // guards sections and threads
    std::array<section_entry, max_sections> sections{};
    std::unordered_map<std::thread::id, thread_state> threads; // threads with running scopes
};

} // namespace detail

// Times a scope: made at the top of a section with its name (a string literal), it adds
// the wall-clock time until stop() or destruction to the section's record.
class accu_section_profiler {
public:
    explicit accu_section_profiler(const char* name);
    accu_section_profiler(const char* name, detail::accu_section_provider& table);
    ~accu_section_profiler();
    accu_section_profiler(const accu_section_profiler&) = delete;
    accu_section_profiler& operator=(const accu_section_profiler&) = delete;

    void stop();

private:
    detail::accu_section_provider& table;
    std::int64_t start_us = 0;
    detail::section_entry* section = nullptr; // null when not timed
    detail::section_entry* previous = nullptr;
};

} // namespace win32::profile
