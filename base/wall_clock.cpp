// The wall clock in milliseconds.

#include "base/wall_clock.h"

#include <chrono>

namespace zorgx {

std::int64_t millisecs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

} // namespace zorgx
