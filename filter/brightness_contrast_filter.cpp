// Kernels of the "BrightnessContrast" filter: a lookup table for 8-bit samples, the rule per
// sample for 16-bit ones, on mono, Bayer, RGB32 and RGB64 frames.

#include "filter/brightness_contrast_filter.h"

#include <array>
#include <cstdint>

#include "filter/pixel_rows.h"
#include "helper/section_profiler.h"

namespace filter {

using zor_imagesource::image_descriptor;
using zor_imagesource::image_type;

namespace {

// Full-scale values for the rule: the clamp ceiling and the multiplier of the offset, for 8-bit
// and 16-bit samples.
constexpr float full_scale8 = 255.0f;
constexpr float full_scale16 = 65535.0f;

// Reads both parameters on each call, so a change takes effect on the next frame transformed.
brightness_contrast_factors read_factors(const FilterBase* filter, float full_scale) {
    const int brightness = filter->getIntValue(L"Brightness");
    const int contrast = filter->getIntValue(L"Contrast");
    return make_brightness_contrast_factors(brightness, contrast, full_scale);
}

// The 256 results of the 8-bit rule; the same arithmetic as per sample.
std::array<std::uint8_t, 256> table8(const brightness_contrast_factors& f) {
    std::array<std::uint8_t, 256> lut{};
    // Entry v holds the result for input v, so an 8-bit kernel replaces each sample with one table
    // read.
    for (unsigned v = 0; v < 256; ++v) {
        lut[v] = static_cast<std::uint8_t>(
            apply_brightness_contrast(static_cast<float>(v), f, full_scale8));
    }
    return lut;
}

// Applies the 16-bit rule to `samples` consecutive little-endian words through rows::load16 and
// rows::store16. The count is in words, not pixels.
void line16(const std::uint8_t* s, std::uint8_t* d, std::size_t samples,
            const brightness_contrast_factors& f) {
    for (std::size_t i = 0; i < samples; ++i) {
        const float v = static_cast<float>(rows::load16(s + 2 * i));
        rows::store16(d + 2 * i,
                      static_cast<std::uint16_t>(apply_brightness_contrast(v, f, full_scale16)));
    }
}

} // namespace

// Turns percentages into a gain and a pre-scaled offset. With brightness 10 and contrast 40: b =
// 0.1, c = 0.4, gain 1.4, offset -0.2 + 0.1 = -0.1. For 8 bits that gives k = -25.5, so 128
// becomes 128 x 1.4 - 25.5 = 153.7, truncated to 153.
brightness_contrast_factors make_brightness_contrast_factors(int brightness, int contrast,
                                                             float full_scale) {
    const float b = static_cast<float>(brightness) / 100.0f;
    const float c = static_cast<float>(contrast) / 100.0f;
    const float gain = 1.0f + c;
    // The -c/2 term keeps mid-scale fixed when brightness is 0: S/2 x (1 + c) - c x S/2 = S/2.
    // Contrast therefore pushes samples away from the middle and the clamp catches the ends.
    const float offset = c * -0.5f + b;
    return {gain, offset * full_scale};
}

// Serves mono and 8-bit Bayer frames alike, since each sample is mapped on its own whatever colour
// position it has.
template <image_type Type>
class BrightnessContastFilter::kernel_mono8 : public FilterKernel {
public:
    kernel_mono8() : FilterKernel(Type, Type) {}

    void transform(FilterBase* filter, const image_descriptor& src,
                   const image_descriptor& dst) override {
        win32::profile::accu_section_profiler scope("BrightnessContastFilter::transform");
        const auto lut = table8(read_factors(filter, full_scale8));
        if (src.height == 0 || src.width == 0) {
            return;
        }
        for (std::uint32_t y = 0; y < src.height; ++y) {
            const std::uint8_t* s = rows::in(src, y);
            std::uint8_t* d = rows::out(dst, y);
            for (std::uint32_t x = 0; x < src.width; ++x) {
                d[x] = lut[s[x]];
            }
        }
    }
};

// The 16-bit counterpart computes each sample directly instead of through a table. For example,
// brightness -50 and contrast 0 give k = -32767.5, so 40000 becomes 7232.
template <image_type Type>
class BrightnessContastFilter::kernel_mono16 : public FilterKernel {
public:
    kernel_mono16() : FilterKernel(Type, Type) {}

    void transform(FilterBase* filter, const image_descriptor& src,
                   const image_descriptor& dst) override {
        win32::profile::accu_section_profiler scope("BrightnessContastFilter::transform");
        const auto f = read_factors(filter, full_scale16);
        if (src.height == 0 || src.width == 0) {
            return;
        }
        for (std::uint32_t y = 0; y < src.height; ++y) {
            line16(rows::in(src, y), rows::out(dst, y), src.width, f);
        }
    }
};

// Passes the three colour bytes of each pixel through the 8-bit table and writes alpha as 255
// whatever the input alpha was.
class BrightnessContastFilter::kernel_rgb32 final : public FilterKernel {
public:
    kernel_rgb32() : FilterKernel(image_type::RGB32, image_type::RGB32) {}

    void transform(FilterBase* filter, const image_descriptor& src,
                   const image_descriptor& dst) override {
        win32::profile::accu_section_profiler scope("BrightnessContastFilter::transform");
        const auto lut = table8(read_factors(filter, full_scale8));
        if (src.height == 0 || src.width == 0) {
            return;
        }
        for (std::uint32_t y = 0; y < src.height; ++y) {
            const std::uint8_t* s = rows::in(src, y);
            std::uint8_t* d = rows::out(dst, y);
            for (std::uint32_t x = 0; x < src.width; ++x) {
                d[4 * x + 0] = lut[s[4 * x + 0]];
                d[4 * x + 1] = lut[s[4 * x + 1]];
                d[4 * x + 2] = lut[s[4 * x + 2]];
                d[4 * x + 3] = 255;
            }
        }
    }
};

class BrightnessContastFilter::kernel_rgb64 final : public FilterKernel {
public:
    kernel_rgb64() : FilterKernel(image_type::RGB64, image_type::RGB64) {}

    void transform(FilterBase* filter, const image_descriptor& src,
                   const image_descriptor& dst) override {
        win32::profile::accu_section_profiler scope("BrightnessContastFilter::transform");
        const auto f = read_factors(filter, full_scale16);
        if (src.height == 0 || src.width == 0) {
            return;
        }
        for (std::uint32_t y = 0; y < src.height; ++y) {
            std::uint8_t* d = rows::out(dst, y);
            // All four words through the rule, then the alpha words set.
            line16(rows::in(src, y), d, 4 * static_cast<std::size_t>(src.width), f);
            for (std::uint32_t x = 0; x < src.width; ++x) {
                // Byte 6 of each 8-byte pixel starts the alpha word; it is overwritten with 65535
                // after the rule has changed it.
                rows::store16(d + 8 * x + 6, 65535);
            }
        }
    }
};

// Each named kernel fixes one image type, which it takes as input and gives as output.
class BrightnessContastFilter::MONO8_kernel final : public kernel_mono8<image_type::MONO8> {};
class BrightnessContastFilter::RGGB8_kernel final : public kernel_mono8<image_type::RGGB8> {};
class BrightnessContastFilter::GRBG8_kernel final : public kernel_mono8<image_type::GRBG8> {};
class BrightnessContastFilter::GBRG8_kernel final : public kernel_mono8<image_type::GBRG8> {};
class BrightnessContastFilter::BGGR8_kernel final : public kernel_mono8<image_type::BGGR8> {};
class BrightnessContastFilter::MONO16_kernel final : public kernel_mono16<image_type::MONO16> {};
class BrightnessContastFilter::RGGB16_kernel final : public kernel_mono16<image_type::RGGB16> {};
class BrightnessContastFilter::GRBG16_kernel final : public kernel_mono16<image_type::GRBG16> {};
class BrightnessContastFilter::GBRG16_kernel final : public kernel_mono16<image_type::GBRG16> {};
class BrightnessContastFilter::BGGR16_kernel final : public kernel_mono16<image_type::BGGR16> {};

// Every kernel registered here has the same input and output type, so this filter never changes a
// frame's type.
BrightnessContastFilter::BrightnessContastFilter() : FilterBase(L"BrightnessContrast") {
    addIntParameter(L"Brightness", 0, -50, 50, 0);
    addIntParameter(L"Contrast", 0, 0, 100, 0);

    add_kernel<RGGB8_kernel>();
    add_kernel<BGGR8_kernel>();
    add_kernel<GRBG8_kernel>();
    add_kernel<GBRG8_kernel>();
    add_kernel<MONO8_kernel>();
    add_kernel<RGGB16_kernel>();
    add_kernel<BGGR16_kernel>();
    add_kernel<GRBG16_kernel>();
    add_kernel<GBRG16_kernel>();
    add_kernel<MONO16_kernel>();
    add_kernel<kernel_rgb32>();
    add_kernel<kernel_rgb64>();

    // A colour frame that has no kernel here (RGB24) goes through RGB32, keeping its colour.
    preferredColourInputs = {image_type::RGB32};
}

BrightnessContastFilter::~BrightnessContastFilter() = default;

} // namespace filter
