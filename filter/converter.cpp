// Registers the Converter's kernels, one per pair of image types; the kernels themselves live in
// converter_kernels.h.

#include "filter/converter.h"

#include "filter/converter_kernels.h"

namespace filter {

using zor_imagesource::image_type;

// Registers one kernel per pair of input and output types. Each kernel's constructor hands its
// pair to FilterKernel, and the class names state the pairs.
Converter::Converter() : FilterBase(L"Converter") {
    add_kernel<rgb24_to_rgb32>();
    add_kernel<rgb24_to_mono8>();
    add_kernel<mono16_to_rgb32>();
    add_kernel<mono16_to_mono8>();
    add_kernel<mono8_to_rgb32>();
    add_kernel<mono8_to_rgb24>();
    add_kernel<mono8_to_rgb64>();
    add_kernel<rgb32_to_mono8>();
    add_kernel<rgb32_to_mono16>();
    add_kernel<rgb32_to_RGGB8>();
    add_kernel<rgb32_to_BGGR8>();
    add_kernel<rgb32_to_GRBG8>();
    add_kernel<rgb32_to_GBRG8>();
    add_kernel<rgb32_to_rgb24>();
    add_kernel<rgb32_to_rgb64>();
    add_kernel<rgb64_to_rgb32>();
    add_kernel<rgb64_to_RGGB8>();
    add_kernel<rgb64_to_BGGR8>();
    add_kernel<rgb64_to_GRBG8>();
    add_kernel<rgb64_to_GBRG8>();
    add_kernel<rgb64_to_mono8>();
    // Bayer to RGB32 by nearest neighbour, first for 8-bit and then for 16-bit mosaics.
    add_kernel<BGGR8_kernel>();
    add_kernel<GRBG8_kernel>();
    add_kernel<RGGB8_kernel>();
    add_kernel<GBRG8_kernel>();
    add_kernel<BGGR16_kernel>();
    add_kernel<GRBG16_kernel>();
    add_kernel<RGGB16_kernel>();
    add_kernel<GBRG16_kernel>();
    // 16-bit Bayer to MONO8 keeps the high byte of each sample without demosaicing, so the mosaic
    // stays in the gray image.
    add_kernel<RGGB16_to_MONO8>();
    add_kernel<BGGR16_to_MONO8>();
    add_kernel<GRBG16_to_MONO8>();
    add_kernel<GBRG16_to_MONO8>();
}

Converter::~Converter() = default;

} // namespace filter
