// transformImage: any frame flipped and turned by quarter turns into an RGB32 image, one
// converter per image type and angle, with YUV through lookup tables.

#include "imageutil/transform.h"

#include "imageutil/yuv_inline.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <stdexcept>
#include <string>
#include <utility>

namespace ImageUtil {

namespace {

using zor_imagesource::image_descriptor;
using zor_imagesource::image_type;

using converter_fn = std::shared_ptr<Image> (*)(const image_descriptor&, std::shared_ptr<Image>&);

constexpr bool is_gray8(image_type t) {
    return t == image_type::MONO8 || t == image_type::RGGB8 || t == image_type::GRBG8 ||
           t == image_type::GBRG8 || t == image_type::BGGR8;
}

constexpr bool is_gray16(image_type t) {
    return t == image_type::MONO16 || t == image_type::RGGB16 || t == image_type::GRBG16 ||
           t == image_type::GBRG16 || t == image_type::BGGR16;
}

// One source pixel of a non-YUV type to four result bytes.
template <bool Swap, image_type T>
inline void convert_pixel(const std::uint8_t* p, std::uint8_t* out) {
    if constexpr (T == image_type::RGB24 || T == image_type::RGB32) {
        out[0] = Swap ? p[2] : p[0];
        out[1] = p[1];
        out[2] = Swap ? p[0] : p[2];
    } else if constexpr (T == image_type::RGB64) {
        // High bytes of the little-endian words blue, green, red.
        out[0] = Swap ? p[5] : p[1];
        out[1] = p[3];
        out[2] = Swap ? p[1] : p[5];
    } else if constexpr (is_gray8(T)) {
        out[0] = out[1] = out[2] = p[0];
    } else {
        static_assert(is_gray16(T));
        out[0] = out[1] = out[2] = p[1];
    }
    out[3] = 255;
}

// The YUV sample conversion as tables, exact copies of detail::yuv_to_rgba: red depends on
// (V, Y) only and blue on (U, Y) only; green is (Y - 0.698001 V) - 0.337633 U with the first
// difference kept as the same single-precision value.
struct YuvTables {
    std::array<std::uint8_t, 65536> red;  // [V << 8 | Y]
    std::array<std::uint8_t, 65536> blue; // [U << 8 | Y]
    std::array<float, 65536> green_yv;    // [V << 8 | Y]
    std::array<float, 256> green_u;       // [U]
};

const YuvTables& yuv_tables() {
    static const std::unique_ptr<const YuvTables> tables = [] {
        auto t = std::make_unique<YuvTables>();
        for (int a = 0; a < 256; ++a) {
            const float c = static_cast<float>(a) - 128.0f;
            t->green_u[a] = 0.337633f * c;
            for (int yb = 0; yb < 256; ++yb) {
                const float y = static_cast<float>(yb);
                t->red[a << 8 | yb] = detail::clamp_truncated(c * 1.370705f + y);
                t->blue[a << 8 | yb] = detail::clamp_truncated(c * 1.732446f + y);
                t->green_yv[a << 8 | yb] = y - 0.698001f * c;
            }
        }
        return std::unique_ptr<const YuvTables>(std::move(t));
    }();
    return *tables;
}

inline void yuv_from_tables(const YuvTables& t, std::uint8_t y, std::uint8_t u, std::uint8_t v,
                            std::uint8_t* out) {
    out[0] = t.red[v << 8 | y];
    out[1] = detail::clamp_truncated(t.green_yv[v << 8 | y] - t.green_u[u]);
    out[2] = t.blue[u << 8 | y];
    out[3] = 255;
}

// Pixel x of a YUV422 line: Y from its own half of the pair, U and V shared. A last pixel
// without a complete pair (odd width) takes neutral chroma for V, so nothing past the line is read.
inline void convert_yuv_pixel(const YuvTables& t, const std::uint8_t* line, std::uint32_t x,
                              std::uint32_t width, std::uint8_t* out) {
    const std::uint8_t* pair = line + 4 * static_cast<std::size_t>(x / 2);
    const std::uint8_t y = pair[(x & 1u) * 2];
    const std::uint8_t v = (x | 1u) < width ? pair[3] : 128;
    yuv_from_tables(t, y, pair[1], v, out);
}

// Converter for one combination of channel swap, angle, flips and source type. Result pixel
// (x', y') reads source pixel (x, y), which for each result line starts at (x0, y0) and moves by
// a fixed step per result pixel: along the source line for 0 and 180 degrees, across lines
// for 90 and 270 (there in tiles, see below).
template <bool Swap, int Angle, bool VFlip, bool HFlip, image_type T>
std::shared_ptr<Image> create_img_item(const image_descriptor& frame,
                                       std::shared_ptr<Image>& cache) {
    constexpr bool turned = Angle == 90 || Angle == 270;
    constexpr std::ptrdiff_t bpp = bytes_per_pixel(T);
    static_assert(bpp != 0);
    const std::uint32_t W = frame.width;
    const std::uint32_t H = frame.height;
    const std::uint32_t RW = turned ? H : W;
    const std::uint32_t RH = turned ? W : H;

    if (!(cache && cache->width == RW && cache->height == RH && cache->type == image_type::RGB32)) {
        cache = std::make_shared<Image>(RW, RH, image_type::RGB32);
    }
    std::shared_ptr<Image> result = cache;
    if (RW == 0 || RH == 0) {
        return result;
    }

    // Logical (picture) line y starts at line0 + y * lstep, whatever the memory order.
    const std::ptrdiff_t pitch = frame.pitch;
    const std::uint8_t* line0 =
        frame.bottom_up ? frame.data + static_cast<std::ptrdiff_t>(H - 1) * pitch : frame.data;
    const std::ptrdiff_t lstep = frame.bottom_up ? -pitch : pitch;
    const std::size_t out_stride = static_cast<std::size_t>(RW) * 4;

    // Row-copy fast path: RGB32 kept in blue-first order, not turned, columns in place.
    if constexpr (!Swap && Angle == 0 && !HFlip && T == image_type::RGB32) {
        std::uint8_t* out_line = result->pixels.data();
        for (std::uint32_t yr = 0; yr < RH; ++yr, out_line += out_stride) {
            const std::uint32_t y = VFlip ? H - 1 - yr : yr;
            std::memcpy(out_line, line0 + static_cast<std::ptrdiff_t>(y) * lstep, out_stride);
        }
        return result;
    }

    // Direction of x (0/180) or y (90/270) per result pixel.
    constexpr int dir = Angle == 0     ? (HFlip ? -1 : 1)
                        : Angle == 180 ? (HFlip ? 1 : -1)
                        : Angle == 90  ? (VFlip ? 1 : -1)
                                       : (VFlip ? -1 : 1);

    // Result pixels xr_begin..xr_end-1 of result line yr.
    const auto convert_span = [&](std::uint32_t yr, std::uint32_t xr_begin, std::uint32_t xr_end) {
        std::uint32_t x0 = 0;
        std::uint32_t y0 = 0;
        if constexpr (Angle == 0) {
            x0 = HFlip ? W - 1 : 0;
            y0 = VFlip ? H - 1 - yr : yr;
        } else if constexpr (Angle == 180) {
            x0 = HFlip ? 0 : W - 1;
            y0 = VFlip ? yr : H - 1 - yr;
        } else if constexpr (Angle == 90) {
            x0 = HFlip ? W - 1 - yr : yr;
            y0 = VFlip ? 0 : H - 1;
        } else {
            x0 = HFlip ? yr : W - 1 - yr;
            y0 = VFlip ? H - 1 : 0;
        }
        if constexpr (turned) {
            y0 += static_cast<std::uint32_t>(dir * static_cast<std::int64_t>(xr_begin));
        } else {
            x0 += static_cast<std::uint32_t>(dir * static_cast<std::int64_t>(xr_begin));
        }

        std::uint8_t* out = result->pixels.data() + static_cast<std::size_t>(yr) * out_stride +
                            static_cast<std::size_t>(xr_begin) * 4;
        const std::uint8_t* line = line0 + static_cast<std::ptrdiff_t>(y0) * lstep;
        if constexpr (T == image_type::YUV422) {
            const YuvTables& yuv = yuv_tables();
            if constexpr (turned) {
                const std::ptrdiff_t step = dir * lstep;
                for (std::uint32_t xr = xr_begin; xr < xr_end; ++xr, out += 4, line += step) {
                    convert_yuv_pixel(yuv, line, x0, W, out);
                }
            } else {
                std::uint32_t x = x0;
                for (std::uint32_t xr = xr_begin; xr < xr_end;
                     ++xr, out += 4, x += static_cast<std::uint32_t>(dir)) {
                    convert_yuv_pixel(yuv, line, x, W, out);
                }
            }
        } else {
            const std::uint8_t* p = line + static_cast<std::ptrdiff_t>(x0) * bpp;
            if constexpr (turned) {
                const std::ptrdiff_t step = dir * lstep;
                for (std::uint32_t xr = xr_begin; xr < xr_end; ++xr, out += 4, p += step) {
                    convert_pixel<Swap, T>(p, out);
                }
            } else {
                constexpr std::ptrdiff_t step = dir * bpp;
                for (std::uint32_t xr = xr_begin; xr < xr_end; ++xr, out += 4, p += step) {
                    convert_pixel<Swap, T>(p, out);
                }
            }
        }
    };

    if constexpr (turned) {
        // Turned frames read across source lines: square tiles keep the lines a tile touches
        // in cache while its result lines are written.
        constexpr std::uint32_t tile = 32;
        for (std::uint32_t yt = 0; yt < RH; yt += tile) {
            const std::uint32_t y_end = RH - yt < tile ? RH : yt + tile;
            for (std::uint32_t xt = 0; xt < RW; xt += tile) {
                const std::uint32_t x_end = RW - xt < tile ? RW : xt + tile;
                for (std::uint32_t yr = yt; yr < y_end; ++yr) {
                    convert_span(yr, xt, x_end);
                }
            }
        }
    } else {
        for (std::uint32_t yr = 0; yr < RH; ++yr) {
            convert_span(yr, 0, RW);
        }
    }
    return result;
}

template <bool Swap, int Angle, bool VFlip, bool HFlip, std::size_t... I>
constexpr std::array<converter_fn, 15> make_converters(std::index_sequence<I...>) {
    return {nullptr,
            &create_img_item<Swap, Angle, VFlip, HFlip, static_cast<image_type>(I + 1)>...};
}

// Dispatcher for one combination: the frame's type picks the converter; types 0 and above 14
// give an empty pointer and leave the slot alone.
template <bool Swap, int Angle, bool VFlip, bool HFlip>
std::shared_ptr<Image> create_img_item(const image_descriptor& frame,
                                       std::shared_ptr<Image>& cache) {
    static constexpr auto converters =
        make_converters<Swap, Angle, VFlip, HFlip>(std::make_index_sequence<14>());
    const auto index = static_cast<std::uint32_t>(frame.type);
    if (index == 0 || index >= converters.size()) {
        return {};
    }
    return converters[index](frame, cache);
}

// Dispatchers by [angle index][vflip][hflip] for one channel-swap setting.
template <bool Swap>
constexpr std::array<converter_fn, 16> make_dispatchers() {
    return {
        &create_img_item<Swap, 0, false, false>,   &create_img_item<Swap, 0, false, true>,
        &create_img_item<Swap, 0, true, false>,    &create_img_item<Swap, 0, true, true>,
        &create_img_item<Swap, 90, false, false>,  &create_img_item<Swap, 90, false, true>,
        &create_img_item<Swap, 90, true, false>,   &create_img_item<Swap, 90, true, true>,
        &create_img_item<Swap, 180, false, false>, &create_img_item<Swap, 180, false, true>,
        &create_img_item<Swap, 180, true, false>,  &create_img_item<Swap, 180, true, true>,
        &create_img_item<Swap, 270, false, false>, &create_img_item<Swap, 270, false, true>,
        &create_img_item<Swap, 270, true, false>,  &create_img_item<Swap, 270, true, true>,
    };
}

constexpr auto swap_dispatchers = make_dispatchers<true>();
constexpr auto keep_dispatchers = make_dispatchers<false>();

// Rejects frames the converters would read outside of, and results an image cannot hold.
void check_frame(const image_descriptor& frame) {
    const std::uint32_t bpp = bytes_per_pixel(frame.type);
    if (bpp == 0 || frame.width == 0 || frame.height == 0) {
        return;
    }
    if (frame.data == nullptr) {
        throw std::runtime_error("ImageUtil::transformImage: frame of " +
                                 std::to_string(frame.width) + "x" + std::to_string(frame.height) +
                                 " pixels has no data.");
    }
    const std::uint64_t line_bytes = static_cast<std::uint64_t>(frame.width) * bpp;
    if (frame.pitch < line_bytes) {
        throw std::runtime_error("ImageUtil::transformImage: pitch " + std::to_string(frame.pitch) +
                                 " is smaller than a line of " + std::to_string(frame.width) + " " +
                                 zor_imagesource::image_type_name(frame.type) + " pixels (" +
                                 std::to_string(line_bytes) + " bytes).");
    }
    const std::uint64_t result_bytes = static_cast<std::uint64_t>(frame.width) * frame.height * 4;
    if (result_bytes > 0xffffffffull) {
        throw std::overflow_error("ImageUtil::transformImage: a " + std::to_string(frame.width) +
                                  "x" + std::to_string(frame.height) +
                                  " frame gives an RGB32 image of " + std::to_string(result_bytes) +
                                  " bytes, more than 4 GiB.");
    }
}

std::shared_ptr<Image> transform(const std::array<converter_fn, 16>& dispatchers,
                                 const image_descriptor& frame, int angle, bool vflip, bool hflip,
                                 std::shared_ptr<Image>& cache) {
    check_frame(frame);
    const int angle_index = angle == 90 ? 1 : angle == 180 ? 2 : angle == 270 ? 3 : 0;
    const int index = angle_index * 4 + (vflip ? 2 : 0) + (hflip ? 1 : 0);
    std::shared_ptr<Image> result = dispatchers[index](frame, cache);
    cache = std::move(result);
    return cache;
}

} // namespace

std::shared_ptr<Image> transformImage(const image_descriptor& frame, int angle, bool vflip,
                                      bool hflip, std::shared_ptr<Image>& cache) {
    return transform(swap_dispatchers, frame, angle, vflip, hflip, cache);
}

std::shared_ptr<Image> transformImage(const image_descriptor& frame, int angle, bool vflip,
                                      bool hflip) {
    std::shared_ptr<Image> own_slot;
    return transformImage(frame, angle, vflip, hflip, own_slot);
}

std::shared_ptr<Image> transformImageNoChannelSwap(const image_descriptor& frame, int angle,
                                                   bool vflip, bool hflip,
                                                   std::shared_ptr<Image>& cache) {
    return transform(keep_dispatchers, frame, angle, vflip, hflip, cache);
}

} // namespace ImageUtil
