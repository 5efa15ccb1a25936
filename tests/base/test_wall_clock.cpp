// The millisecond wall clock.

#include "base/wall_clock.h"

#include <chrono>

#include <gtest/gtest.h>

namespace {

// The millisecond value is compared with system_clock's milliseconds since the epoch, read just
// before; it may not be earlier and must lag by under one second.
TEST(WallClock, MillisecsFollowsTheWallClock) {
    const auto before = std::chrono::duration_cast<std::chrono::milliseconds>(
                            std::chrono::system_clock::now().time_since_epoch())
                            .count();
    const auto now = zorgx::millisecs();
    EXPECT_GE(now, before);
    EXPECT_LT(now - before, 1000);
}

} // namespace
