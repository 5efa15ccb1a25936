#pragma once

// The Converter filter that turns a frame of one image type into another, which the filter
// pipeline inserts between filters whose types do not match; also the shared gray weighting.

#include "filter/filter_base.h"

namespace filter {

// Turns a whole frame of one image type into a frame of another: channel order, bit depth,
// colour to gray, gray to colour, Bayer to colour and colour to Bayer. Select the pair with
// initializeKernel(input, output) and call transform(source, destination).
//
// The destination must be allocated by the caller for the output type, at least as large as
// the source (the Bayer encoders walk the destination's size instead, so there the source must
// be at least as large), with its own pitch. Output is written top-down; bytes of a destination
// line past its pixels are not touched.
class Converter : public FilterBase {
public:
    Converter();
    ~Converter() override;

    // Depth and channel conversions (one class each).
    class rgb24_to_rgb32;
    class rgb24_to_mono8;
    class mono16_to_rgb32;
    class mono16_to_mono8;
    class mono8_to_rgb32;
    class mono8_to_rgb24;
    class mono8_to_rgb64;
    class rgb32_to_mono8;
    class rgb32_to_mono16;
    class rgb32_to_rgb24;
    class rgb32_to_rgb64;
    class rgb64_to_rgb32;
    class rgb64_to_mono8;

    // Bayer families, templated over the Bayer image type.
    template <zor_imagesource::image_type Pattern>
    class bayer8_to_rgb32;
    template <zor_imagesource::image_type Pattern>
    class bayer16_to_rgb32;
    template <zor_imagesource::image_type Pattern>
    class bayer16_to_mono8;
    template <zor_imagesource::image_type Pattern>
    class rgb32_to_bayer8;
    template <zor_imagesource::image_type Pattern>
    class rgb64_to_bayer8;

    class rgb32_to_RGGB8;
    class rgb32_to_BGGR8;
    class rgb32_to_GRBG8;
    class rgb32_to_GBRG8;
    class rgb64_to_RGGB8;
    class rgb64_to_BGGR8;
    class rgb64_to_GRBG8;
    class rgb64_to_GBRG8;
    class BGGR8_kernel;
    class GRBG8_kernel;
    class RGGB8_kernel;
    class GBRG8_kernel;
    class BGGR16_kernel;
    class GRBG16_kernel;
    class RGGB16_kernel;
    class GBRG16_kernel;
    class RGGB16_to_MONO8;
    class BGGR16_to_MONO8;
    class GRBG16_to_MONO8;
    class GBRG16_to_MONO8;
};

// Gray byte of an 8-bit blue, green, red triple: (R * 79 + G * 150 + B * 27) >> 8.
inline std::uint8_t gray_value(unsigned b, unsigned g, unsigned r) {
    return static_cast<std::uint8_t>((r * 79u + g * 150u + b * 27u) >> 8);
}

} // namespace filter
