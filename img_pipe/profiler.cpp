// The pipeline's profiler: per-stream instances, the streaming thread's current one, and the dump
// of its timings as entries and text lines.

#include "img_pipe/profiler.h"

#include <algorithm>
#include <cstdio>

namespace img_pipe {

profiler_instance* allocate_profiler() {
    // The instance owns its provider through unique_ptr, so deallocate_profiler frees both.
    auto* instance = new profiler_instance;
    instance->provider = scope_profiler::create_profiler();
    return instance;
}

void deallocate_profiler(profiler_instance* instance) {
    delete instance;
}

void profiler_reset(profiler_instance& instance) {
    // An instance whose provider could not be created is left alone.
    if (instance.provider) {
        instance.provider->reset();
    }
}

void profiler_set_current(profiler_instance* instance) {
    // The thread stores the raw provider pointer while the instance keeps ownership, so the
    // instance must outlive the registration.
    scope_profiler::register_threadlocal_profiler(instance != nullptr ? instance->provider.get()
                                                                      : nullptr);
}

std::vector<std::vector<profiler_dump_entry>> profiler_dump(profiler_instance& instance) {
    std::vector<std::vector<profiler_dump_entry>> result;
    if (!instance.provider) {
        return result;
    }
    for (const auto& list : instance.provider->dump_scope_timing_lists()) {
        // The first entry of a list is taken as its root. A list with no root calls cannot give
        // percentages, so it is left out of the result.
        if (list.empty() || list.front().count == 0) {
            continue;
        }
        // Each time is reduced to a per-call average with integer division before the percentage.
        // For example, a root with 10000 us over 10 calls gives 1000, and an entry with 3000 us
        // self time over 10 calls gives 300, which is 30%.
        const std::int64_t root_per_call = list.front().total_us / list.front().count;
        std::vector<profiler_dump_entry> out;
        for (const auto& t : list) {
            // Entries that never ran are dropped, so every count in the result is nonzero.
            if (t.count == 0) {
                continue;
            }
            const float percent = root_per_call == 0
                                      ? 0.f
                                      : static_cast<float>(t.self_us / t.count) /
                                            static_cast<float>(root_per_call) * 100.f;
            out.push_back({t.name, t.depth, t.count, t.total_us, t.self_us, percent});
        }
        result.push_back(std::move(out));
    }
    return result;
}

std::string profiler_format_dump_entry(const profiler_dump_entry& entry) {
    char buffer[256];
    int n = 0;
    // Depth is clamped to [0, 100], and each level indents by two spaces.
    const int indent = std::clamp(entry.depth, 0, 100) * 2;
    n += std::snprintf(buffer, sizeof(buffer), "%*s{%s}", indent, "", entry.name.c_str());
    // snprintf returns the length it wanted, not the length it wrote, so n is capped to what fits
    // before the second part is appended.
    n = std::min(n, static_cast<int>(sizeof(buffer)) - 1);

    const long long inclusive = entry.count != 0 ? entry.total_us / entry.count : 0;
    const long long exclusive = entry.count != 0 ? entry.self_us / entry.count : 0;
    // Names too long for column 54 push the rest right by one space instead of folding it.
    const int width = std::max(1, 54 - n);
    // When inclusive and exclusive time are equal, only one time is printed, padded so its column
    // lines up with the second time of the other lines.
    if (inclusive != exclusive) {
        std::snprintf(buffer + n, sizeof(buffer) - static_cast<std::size_t>(n),
                      "%*c #%4d time=%7lldus /%7lldus, %6.2f%%", width, ' ', entry.count, inclusive,
                      exclusive, static_cast<double>(entry.percent));
    } else {
        std::snprintf(buffer + n, sizeof(buffer) - static_cast<std::size_t>(n),
                      "%*c #%4d time=           %7lldus, %6.2f%%", width, ' ', entry.count,
                      inclusive, static_cast<double>(entry.percent));
    }
    return std::string(buffer);
}

} // namespace img_pipe
