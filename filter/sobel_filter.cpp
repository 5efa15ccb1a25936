// Kernels of the "Sobel" filter: the 3x3 gradient magnitude per line, for 8- and 16-bit samples.

#include "filter/sobel_filter.h"

#include <algorithm>

#include "filter/fast_sqrt.h"
#include "filter/pixel_rows.h"

namespace filter {

using zor_imagesource::image_descriptor;
using zor_imagesource::image_type;

namespace {

// Sobel magnitude of one line, written as plain loops over samples so that the compiler can
// process many samples at once. Samples are `Step` apart within a line (1 for mono, 4 for the
// interleaved channels of RGB32); sample i of the line is computed for `begin <= i < end`.
// With `Rgb32`, every fourth sample (alpha) is then overwritten with 255.
template <bool Rgb32, int Step>
void sobel_line8(const std::uint8_t* __restrict top, const std::uint8_t* __restrict mid,
                 const std::uint8_t* __restrict bot, std::uint8_t* __restrict out,
                 std::size_t begin, std::size_t end) {
    constexpr auto& kx = SobelFilter::sx;
    constexpr auto& ky = SobelFilter::sy;
    for (std::size_t i = begin; i < end; ++i) {
        const std::int32_t p[9] = {top[i - Step], top[i], top[i + Step],
                                   mid[i - Step], mid[i], mid[i + Step],
                                   bot[i - Step], bot[i], bot[i + Step]};
        std::int32_t gx = 0;
        std::int32_t gy = 0;
        for (int k = 0; k < 9; ++k) {
            gx += kx[k] * p[k];
            gy += ky[k] * p[k];
        }
        const std::int32_t sum = gx * gx + gy * gy; // at most 2 080 800
        const auto v = static_cast<std::int32_t>(fast_sqrt(static_cast<float>(sum)));
        out[i] = static_cast<std::uint8_t>(v < 255 ? v : 255);
    }
    if constexpr (Rgb32) {
        for (std::size_t i = begin + 3; i < end; i += 4) {
            out[i] = 255;
        }
    }
}

void sobel_line16(const std::uint8_t* __restrict top, const std::uint8_t* __restrict mid,
                  const std::uint8_t* __restrict bot, std::uint8_t* __restrict out,
                  std::size_t begin, std::size_t end) {
    constexpr auto& kx = SobelFilter::sx;
    constexpr auto& ky = SobelFilter::sy;
    for (std::size_t i = begin; i < end; ++i) {
        const std::int32_t p[9] = {rows::load16(top + 2 * (i - 1)), rows::load16(top + 2 * i),
                                   rows::load16(top + 2 * (i + 1)), rows::load16(mid + 2 * (i - 1)),
                                   rows::load16(mid + 2 * i),       rows::load16(mid + 2 * (i + 1)),
                                   rows::load16(bot + 2 * (i - 1)), rows::load16(bot + 2 * i),
                                   rows::load16(bot + 2 * (i + 1))};
        std::int32_t gx = 0;
        std::int32_t gy = 0;
        for (int k = 0; k < 9; ++k) {
            gx += kx[k] * p[k];
            gy += ky[k] * p[k];
        }
        // Up to 137 434 759 200: exact in double, then rounded once to float, as the 64-bit
        // integer sum would be.
        const double sum = double(gx) * double(gx) + double(gy) * double(gy);
        const auto v = static_cast<std::int32_t>(fast_sqrt(static_cast<float>(sum)));
        rows::store16(out + 2 * i, static_cast<std::uint16_t>(v < 65535 ? v : 65535));
    }
}

enum class layout { mono8, mono16, rgb32 };

template <layout L>
void sobel(const image_descriptor& src, const image_descriptor& dst) {
    const std::uint32_t w = src.width;
    const std::uint32_t h = src.height;
    if (w < 3 || h < 3) {
        return;
    }
    for (std::uint32_t y = 1; y + 1 < h; ++y) {
        const std::uint8_t* top = rows::in(src, y - 1);
        const std::uint8_t* mid = rows::in(src, y);
        const std::uint8_t* bot = rows::in(src, y + 1);
        std::uint8_t* out = rows::out(dst, y);
        if constexpr (L == layout::mono8) {
            sobel_line8<false, 1>(top, mid, bot, out, 1, w - 1);
        } else if constexpr (L == layout::rgb32) {
            sobel_line8<true, 4>(top, mid, bot, out, 4, 4 * static_cast<std::size_t>(w - 1));
        } else {
            sobel_line16(top, mid, bot, out, 1, w - 1);
        }
    }
}

} // namespace

class SobelFilter::kernel_mono8 final : public FilterKernel {
public:
    kernel_mono8() : FilterKernel(image_type::MONO8, image_type::MONO8) {}
    void transform(FilterBase*, const image_descriptor& src, const image_descriptor& dst) override {
        sobel<layout::mono8>(src, dst);
    }
};

class SobelFilter::kernel_mono16 final : public FilterKernel {
public:
    kernel_mono16() : FilterKernel(image_type::MONO16, image_type::MONO16) {}
    void transform(FilterBase*, const image_descriptor& src, const image_descriptor& dst) override {
        sobel<layout::mono16>(src, dst);
    }
};

class SobelFilter::kernel_rgb32 final : public FilterKernel {
public:
    kernel_rgb32() : FilterKernel(image_type::RGB32, image_type::RGB32) {}
    void transform(FilterBase*, const image_descriptor& src, const image_descriptor& dst) override {
        sobel<layout::rgb32>(src, dst);
    }
};

SobelFilter::SobelFilter() : FilterBase(L"Sobel") {
    add_kernel<kernel_mono8>();
    add_kernel<kernel_mono16>();
    add_kernel<kernel_rgb32>();
}

SobelFilter::~SobelFilter() = default;

} // namespace filter
