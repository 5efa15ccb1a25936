// Kernels of the "Invert" filter: one byte loop per image type over the bytes each pixel
// complements.

#include "filter/invert_filter.h"

#include <cstdint>
#include <cstring>
#include <type_traits>

#include "filter/pixel_rows.h"

namespace filter {

using zor_imagesource::image_descriptor;
using zor_imagesource::image_type;

namespace {

// Samples complemented per pixel and their size, by image type.
struct invert_layout {
    int bytes_per_pixel; // bytes from one pixel to the next
    int written_bytes;   // leading bytes of each pixel that are complemented
};

constexpr invert_layout layout_of(image_type type) {
    switch (type) {
    case image_type::RGB24:
        return {3, 3};
    case image_type::RGB32:
        return {4, 3};
    case image_type::RGB64:
        return {8, 6};
    case image_type::MONO16:
    case image_type::RGGB16:
    case image_type::GRBG16:
    case image_type::GBRG16:
    case image_type::BGGR16:
        return {2, 2};
    default:
        return {1, 1};
    }
}

} // namespace

// Complementing each byte of a 16-bit sample complements the sample, so every type is a byte
// loop over the written bytes of each pixel.
template <image_type Type>
class InvertFilter::kernel : public FilterKernel {
public:
    kernel() : FilterKernel(Type, Type) {}

    void transform(FilterBase*, const image_descriptor& src, const image_descriptor& dst) override {
        constexpr invert_layout layout = layout_of(Type);
        const std::uint32_t w = src.width;
        if (src.height == 0 || w == 0) {
            return;
        }
        for (std::uint32_t y = 0; y < src.height; ++y) {
            const std::uint8_t* s = rows::in(src, y); // may be the destination itself
            std::uint8_t* d = rows::out(dst, y);
            if constexpr (layout.bytes_per_pixel == layout.written_bytes) {
                const std::size_t n = static_cast<std::size_t>(w) * layout.bytes_per_pixel;
                for (std::size_t i = 0; i < n; ++i) {
                    d[i] = static_cast<std::uint8_t>(~s[i]);
                }
            } else {
                // RGB32 and RGB64: the colour bytes complemented, the alpha bytes of the
                // destination kept (little-endian: alpha is the top of the pixel word).
                using word =
                    std::conditional_t<layout.bytes_per_pixel == 4, std::uint32_t, std::uint64_t>;
                constexpr word colour = (word(1) << (8 * layout.written_bytes)) - 1;
                for (std::uint32_t x = 0; x < w; ++x) {
                    word in;
                    word out;
                    std::memcpy(&in, s + x * sizeof(word), sizeof(word));
                    std::memcpy(&out, d + x * sizeof(word), sizeof(word));
                    out = (out & ~colour) | (~in & colour);
                    std::memcpy(d + x * sizeof(word), &out, sizeof(word));
                }
            }
        }
    }
};

class InvertFilter::kernel_RGB24 final : public kernel<image_type::RGB24> {};
class InvertFilter::kernel_RGB32 final : public kernel<image_type::RGB32> {};
class InvertFilter::kernel_RGB64 final : public kernel<image_type::RGB64> {};
class InvertFilter::kernel_MONO8 final : public kernel<image_type::MONO8> {};
class InvertFilter::kernel_RGGB8 final : public kernel<image_type::RGGB8> {};
class InvertFilter::kernel_GRBG8 final : public kernel<image_type::GRBG8> {};
class InvertFilter::kernel_GBRG8 final : public kernel<image_type::GBRG8> {};
class InvertFilter::kernel_BGGR8 final : public kernel<image_type::BGGR8> {};
class InvertFilter::kernel_MONO16 final : public kernel<image_type::MONO16> {};
class InvertFilter::kernel_RGGB16 final : public kernel<image_type::RGGB16> {};
class InvertFilter::kernel_GRBG16 final : public kernel<image_type::GRBG16> {};
class InvertFilter::kernel_GBRG16 final : public kernel<image_type::GBRG16> {};
class InvertFilter::kernel_BGGR16 final : public kernel<image_type::BGGR16> {};

InvertFilter::InvertFilter() : FilterBase(L"Invert") {
    add_kernel<kernel_RGB32>();
    add_kernel<kernel_RGB64>();
    add_kernel<kernel_RGB24>();
    add_kernel<kernel_MONO8>();
    add_kernel<kernel_GRBG8>();
    add_kernel<kernel_RGGB8>();
    add_kernel<kernel_GBRG8>();
    add_kernel<kernel_BGGR8>();
    add_kernel<kernel_MONO16>();
    add_kernel<kernel_GRBG16>();
    add_kernel<kernel_RGGB16>();
    add_kernel<kernel_GBRG16>();
    add_kernel<kernel_BGGR16>();
}

InvertFilter::~InvertFilter() = default;

} // namespace filter
