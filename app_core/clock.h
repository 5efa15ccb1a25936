#pragma once

// The steady clock the application times its work, display rate, zoom animation and messages by.

#include <chrono>
#include <cstdint>

// The application's time base for timed work, the live view's display rate, its zoom animation
// and its messages: a steady clock. Setting the system clock (by hand or by time
// synchronisation) therefore never freezes the live view or holds back posted work.
namespace app {

inline std::int64_t steady_microsecs() {
    return std::chrono::duration_cast<std::chrono::microseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

inline std::int64_t steady_millisecs() {
    return steady_microsecs() / 1000;
}

} // namespace app
