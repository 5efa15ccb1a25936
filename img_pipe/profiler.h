#pragma once

// The pipeline's profiler: one scope profiler per stream, registered for the streaming thread
// around each transform, dumped as lists of timing entries and formatted as text lines.

#include "img/scope_profiler.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace img_pipe {

struct profiler_instance {
    std::unique_ptr<scope_profiler::profiler_interface> provider;
};

struct profiler_dump_entry {
    std::string name;
    std::int32_t depth = 0;
    std::int32_t count = 0;
    std::int64_t total_us = 0;
    std::int64_t self_us = 0;
    float percent = 0.f; // average self time per call relative to the root's average per call
};

profiler_instance* allocate_profiler();
void deallocate_profiler(profiler_instance* instance); // null is allowed
void profiler_reset(profiler_instance& instance);
// Registers the instance's provider for the calling thread (null unregisters).
void profiler_set_current(profiler_instance* instance);
std::vector<std::vector<profiler_dump_entry>> profiler_dump(profiler_instance& instance);
// One line: the name in braces indented by depth, then from column 54 the count and the
// average inclusive and exclusive time per call in microseconds and the percentage.
std::string profiler_format_dump_entry(const profiler_dump_entry& entry);

} // namespace img_pipe
