#pragma once

// What several fuzz targets need around the loader they call.

#include <spdlog/spdlog.h>

#include "temp_folder.h"

namespace caliqo_fuzz {

// Turns the logger off, once per process: loaders log every input they refuse, and a fuzzer
// makes millions of them.
inline void quiet_logger() {
    static const bool quiet = [] {
        spdlog::set_level(spdlog::level::off);
        return true;
    }();
    (void)quiet;
}

// A HOME of its own for the process, so settings files land in a temporary folder.
struct TemporaryHome {
    TempFolder folder;
    ScopedEnv env{"HOME", folder.path().string()};
};

} // namespace caliqo_fuzz
