#pragma once

// What scripts read of a device's histogram: the raw counts of one plane.

#include <array>

namespace app {

// A device's histogram as an outside reader sees it. app::Histogram implements it.
class IHistogramCounts {
public:
    using Plane = std::array<float, 256>;
    enum Channel { red = 0, green = 1, blue = 2, gray = 3 };

    virtual ~IHistogramCounts() = default;

    // Asks for data, takes the newest over and copies the raw counts of one plane (256 zeros
    // before any data). Any thread.
    virtual Plane latestCounts(Channel channel) = 0;
};

} // namespace app
