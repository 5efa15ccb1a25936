#include "filter/sobel_filter.h"

#include <algorithm>

#include "filter/fast_sqrt.h"
#include "filter/pixel_rows.h"

namespace filter {

using zor_imagesource::image_descriptor;
using zor_imagesource::image_type;

const std::array<std::int32_t, 9> SobelFilter::sx = {-1, 0, 1, -2, 0, 2, -1, 0, 1};
const std::array<std::int32_t, 9> SobelFilter::sy = {-1, -2, -1, 0, 0, 0, 1, 2, 1};

namespace {

// Sample sizes and layouts of the three kernels.
struct mono8_layout {
    using sample = std::uint8_t;
    using square_sum = std::int32_t; // up to 2 080 800
    static constexpr int channels = 1;
    static constexpr int stride = 1; // samples per pixel
    static constexpr std::uint32_t max_value = 255;
    static sample load(const std::uint8_t* line, std::int64_t i) { return line[i]; }
    static void store(std::uint8_t* line, std::int64_t i, std::uint32_t v) { line[i] = static_cast<std::uint8_t>(v); }
};

struct mono16_layout {
    using sample = std::uint16_t;
    using square_sum = std::int64_t; // up to 137 434 759 200
    static constexpr int channels = 1;
    static constexpr int stride = 1;
    static constexpr std::uint32_t max_value = 65535;
    static sample load(const std::uint8_t* line, std::int64_t i) { return rows::load16(line + 2 * i); }
    static void store(std::uint8_t* line, std::int64_t i, std::uint32_t v)
    {
        rows::store16(line + 2 * i, static_cast<std::uint16_t>(v));
    }
};

struct rgb32_layout : mono8_layout {
    static constexpr int channels = 3;
    static constexpr int stride = 4;
};

template <typename L>
void sobel(const image_descriptor& src, const image_descriptor& dst)
{
    const std::uint32_t w = src.width;
    const std::uint32_t h = src.height;
    if (w < 3 || h < 3)
        return;
    const auto& kx = SobelFilter::sx;
    const auto& ky = SobelFilter::sy;
    using sum_t = typename L::square_sum;
    for (std::uint32_t y = 1; y + 1 < h; ++y) {
        const std::uint8_t* line[3] = {rows::in(src, y - 1), rows::in(src, y), rows::in(src, y + 1)};
        std::uint8_t* d = rows::out(dst, y);
        for (std::uint32_t x = 1; x + 1 < w; ++x) {
            for (int c = 0; c < L::channels; ++c) {
                std::int32_t gx = 0;
                std::int32_t gy = 0;
                for (int dy = 0; dy < 3; ++dy) {
                    for (int dx = 0; dx < 3; ++dx) {
                        const std::int32_t p = L::load(line[dy], (std::int64_t(x) + dx - 1) * L::stride + c);
                        gx += kx[3 * dy + dx] * p;
                        gy += ky[3 * dy + dx] * p;
                    }
                }
                const sum_t s = sum_t(gx) * gx + sum_t(gy) * gy;
                const float m = fast_sqrt(static_cast<float>(s));
                const auto v = static_cast<std::uint32_t>(m);
                L::store(d, std::int64_t(x) * L::stride + c, std::min(v, L::max_value));
            }
            if constexpr (L::channels == 3)
                d[4 * x + 3] = 255;
        }
    }
}

} // namespace

class SobelFilter::kernel_mono8 final : public FilterKernel {
public:
    kernel_mono8() : FilterKernel(image_type::MONO8, image_type::MONO8) {}
    void transform(FilterBase*, const image_descriptor& src, const image_descriptor& dst) override
    {
        sobel<mono8_layout>(src, dst);
    }
};

class SobelFilter::kernel_mono16 final : public FilterKernel {
public:
    kernel_mono16() : FilterKernel(image_type::MONO16, image_type::MONO16) {}
    void transform(FilterBase*, const image_descriptor& src, const image_descriptor& dst) override
    {
        sobel<mono16_layout>(src, dst);
    }
};

class SobelFilter::kernel_rgb32 final : public FilterKernel {
public:
    kernel_rgb32() : FilterKernel(image_type::RGB32, image_type::RGB32) {}
    void transform(FilterBase*, const image_descriptor& src, const image_descriptor& dst) override
    {
        sobel<rgb32_layout>(src, dst);
    }
};

SobelFilter::SobelFilter() : FilterBase(L"Sobel")
{
    add_kernel<kernel_mono8>();
    add_kernel<kernel_mono16>();
    add_kernel<kernel_rgb32>();
}

SobelFilter::~SobelFilter() = default;

} // namespace filter
