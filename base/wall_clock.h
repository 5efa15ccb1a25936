#pragma once

// The time base of timers, time-outs and frame counters.

#include <cstdint>

namespace zorgx {

// Wall-clock time since the epoch in whole milliseconds (rounded towards zero).
std::int64_t millisecs();

} // namespace zorgx
