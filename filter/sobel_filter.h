#pragma once

// The "Sobel" live filter, which turns MONO8, MONO16 and RGB32 frames into edge images.

#include <array>
#include <cstdint>

#include "filter/filter_base.h"

namespace filter {

// "Sobel": every interior sample becomes the magnitude of its 3x3 Sobel gradient (an edge
// image), on MONO8, MONO16 and RGB32 frames (each colour channel on its own), writing the same
// type. The outermost lines and columns of the destination are not written. Source and
// destination must not share memory.
class SobelFilter : public FilterBase {
public:
    SobelFilter();
    ~SobelFilter() override;

    // Weights in row-major order: first row = the line before the centre line in memory, first
    // column = the pixel to the left.
    static constexpr std::array<std::int32_t, 9> sx = {-1, 0,  1, -2, 0,
                                                       2,  -1, 0, 1}; // horizontal gradient
    static constexpr std::array<std::int32_t, 9> sy = {-1, -2, -1, 0, 0,
                                                       0,  1,  2,  1}; // vertical gradient

    class kernel_mono8;
    class kernel_mono16;
    class kernel_rgb32;
};

} // namespace filter
