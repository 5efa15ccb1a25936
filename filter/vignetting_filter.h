#pragma once

// The "Vignetting" live filter, which brightens darkened corners through a radial gain map, and
// the power table the map is built from.

#include <atomic>
#include <cstdint>
#include <vector>

#include "filter/filter_base.h"

namespace filter::Vignetting {

// "Vignetting": brightens darkened image corners. Every sample is scaled by g / 256, with g
// from a per-pixel gain map: 255 at the centre, rising with a smooth radial step towards
// 255 x "Higher Bound" / "Lower Bound" at the corners; "Inner Offset" is the radius (a
// fraction of the half diagonal) inside which the gain stays 255, "Power" the exponent applied
// to the radial level. The map is rebuilt on the first frame after a parameter change or a
// change of frame size.
class VignettingFilter : public FilterBase {
public:
    VignettingFilter();
    ~VignettingFilter() override;

    // Rebuilds the map when needed, then runs the kernel.
    void transform(const zor_imagesource::image_descriptor& source,
                   const zor_imagesource::image_descriptor& destination) override;

    // The gain map of the last frame, row by row (0 to 32767 each).
    const std::vector<std::int32_t>& gains() const { return gainMap; }
    // Number of map rebuilds so far.
    std::uint64_t rebuildCount() const { return rebuilds; }

    template <zor_imagesource::image_type Type>
    class Kernel_Y800;
    template <zor_imagesource::image_type Type>
    class Kernel_Y16;
    class Kernel_RGB32;
    class Kernel_RGB24;
    class RGGB8_kernel;
    class BGGR8_kernel;
    class GRBG8_kernel;
    class GBRG8_kernel;
    class MONO8_kernel;
    class RGGB16_kernel;
    class BGGR16_kernel;
    class GRBG16_kernel;
    class GBRG16_kernel;
    class MONO16_kernel;

private:
    void onParameterChanged();
    void rebuildMap();

    // Copies of the parameters and the dirty flag: written by the thread that sets
    // parameters, read by the thread that runs the filter.
    std::atomic<float> lowerBound{0.5f};
    std::atomic<float> higherBound{1.0f};
    std::atomic<float> power{1.0f};
    std::atomic<float> innerOffset{0.0f};
    std::atomic<bool> mapDirty{true};

    // Only the thread that runs the filter touches these.
    std::int32_t mapWidth = 0;
    std::int32_t mapHeight = 0;
    std::vector<std::int32_t> gainMap;
    std::uint64_t rebuilds = 0;
};

// base^exponent from the process-wide power table: row floor(255 x base), column
// floor(100 x exponent), that is (row / 255)^((column + 1) / 100). Base 0 to 1, exponent 0.1
// to 1.95.
float fastPow(float base, float exponent);

} // namespace filter::Vignetting
