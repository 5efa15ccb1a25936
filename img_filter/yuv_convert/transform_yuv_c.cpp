// Portable YUV conversions: packed (Y411, YUY2) to and from planar, planar 8- and 16-bit to RGB,
// and planar to YV12.

#include "img_filter/yuv_convert/transform_yuv.h"

#include "img/img_helper.h"
#include "img_filter/fmt_common/fcc_code.h"

#include <cstdint>

namespace img_filter::transform::yuv {

namespace c {
#include "img_filter/yuv_convert/yuv_packed_rules-inl.h"
} // namespace c

using fmt::fcc;

namespace {

// The value is limited to 0..255 before narrowing, so a negative intermediate becomes 0 rather
// than wrapping.
inline uint8_t clamp8(int v) noexcept {
    return static_cast<uint8_t>(v < 0 ? 0 : (v > 255 ? 255 : v));
}
inline uint16_t clamp16(int v) noexcept {
    return static_cast<uint16_t>(v < 0 ? 0 : (v > 65535 ? 65535 : v));
}

using packed_to_planar_rule = void (*)(uint8_t*, uint8_t*, uint8_t*, const uint8_t*, int,
                                       int) noexcept;
using planar_to_packed_rule = void (*)(uint8_t*, const uint8_t*, const uint8_t*, const uint8_t*,
                                       int, int) noexcept;

// Every line of a packed source to the three planes by the line rule.
template <packed_to_planar_rule Rule>
void unpack_lines(img::img_descriptor dst, img::img_descriptor src) {
    // Each line is passed whole, from pixel 0 to the width. The line rule reads the packed line
    // and writes all three planes.
    for (int y = 0; y < src.dim.cy; ++y) {
        Rule(fmt::line_ptr(dst, y, 0), fmt::line_ptr(dst, y, 1), fmt::line_ptr(dst, y, 2),
             fmt::line_ptr<const uint8_t>(src, y), 0, src.dim.cx);
    }
}

// Every line of the three planes to a packed destination by the line rule.
template <planar_to_packed_rule Rule>
void pack_lines(img::img_descriptor dst, img::img_descriptor src) {
    // Each line is passed whole. The line rule reads the three plane lines and writes the packed
    // line.
    for (int y = 0; y < src.dim.cy; ++y) {
        Rule(fmt::line_ptr(dst, y), fmt::line_ptr<const uint8_t>(src, y, 0),
             fmt::line_ptr<const uint8_t>(src, y, 1), fmt::line_ptr<const uint8_t>(src, y, 2), 0,
             src.dim.cx);
    }
}

template <int Channels>
void yuv8p_to_rgb(const img::img_descriptor& dst, const img::img_descriptor& src) noexcept {
    for (int y = 0; y < dst.dim.cy; ++y) {
        const uint8_t* py = fmt::line_ptr<const uint8_t>(src, y, 0);
        const uint8_t* pu = fmt::line_ptr<const uint8_t>(src, y, 1);
        const uint8_t* pv = fmt::line_ptr<const uint8_t>(src, y, 2);
        uint8_t* d = fmt::line_ptr(dst, y);
        for (int x = 0; x < dst.dim.cx; ++x) {
            // Fixed point with 64 as 1.0; the integer division truncates towards zero. Example: Y
            // 100, U 128, V 200 gives V' = 72, B = 6400 / 64 = 100, G = (6400 - 3240) / 64 = 49
            // and R = (6400 + 6264) / 64 = 197. p[0] is blue.
            const int yy = 64 * py[x];
            const int u = pu[x] - 128;
            const int v = pv[x] - 128;
            uint8_t* p = d + x * Channels;
            p[0] = clamp8((yy + 111 * u) / 64);
            p[1] = clamp8((yy - 45 * v - 21 * u) / 64);
            p[2] = clamp8((yy + 87 * v) / 64);
            if constexpr (Channels == 4) {
                // Alpha is fully opaque for the four-channel format.
                p[3] = 255;
            }
        }
    }
}

void transform_YUV8p_to_RGB24_c(img::img_descriptor dst, img::img_descriptor src) {
    yuv8p_to_rgb<3>(dst, src);
}
void transform_YUV8p_to_RGB32_c(img::img_descriptor dst, img::img_descriptor src) {
    yuv8p_to_rgb<4>(dst, src);
}

// 16-bit planar to 16-bit B, G, R limited to 0..65535; the 8-bit formats keep the high byte.
template <typename TDst, int Channels>
void yuv16p_to_rgb(img::img_descriptor dst, const img::img_descriptor& src) noexcept {
    // Without the orientation flag, the destination is replaced by fmt::flip_vertical's descriptor
    // before any line is written.
    if ((dst.flags & img::desc_flags::orientation_handled) == 0) {
        dst = fmt::flip_vertical(dst);
    }
    for (int y = 0; y < dst.dim.cy; ++y) {
        const uint16_t* py = fmt::line_ptr<const uint16_t>(src, y, 0);
        const uint16_t* pu = fmt::line_ptr<const uint16_t>(src, y, 1);
        const uint16_t* pv = fmt::line_ptr<const uint16_t>(src, y, 2);
        TDst* d = fmt::line_ptr<TDst>(dst, y);
        for (int x = 0; x < dst.dim.cx; ++x) {
            // Fixed point with 16384 as 1.0: 28999, 11698, 5636 and 22986 are about 1.770, 0.714,
            // 0.344 and 1.403 times 16384. The largest sum, 65535 * 16384 + 28999 * 32767 =
            // 2023935673, still fits int32_t.
            const int32_t yy = 16384 * int32_t(py[x]);
            const int32_t u = int32_t(pu[x]) - 32768;
            const int32_t v = int32_t(pv[x]) - 32768;
            const uint16_t b = clamp16((yy + 28999 * u) / 16384);
            const uint16_t g = clamp16((yy - 11698 * v - 5636 * u) / 16384);
            const uint16_t r = clamp16((yy + 22986 * v) / 16384);
            TDst* p = d + x * Channels;
            if constexpr (sizeof(TDst) == 2) {
                p[0] = b;
                p[1] = g;
                p[2] = r;
                // Alpha is fully opaque in 16 bits.
                p[3] = 65535;
            } else {
                // The 8-bit formats keep the high byte of the limited 16-bit result; for example,
                // 44030 >> 8 = 171.
                p[0] = static_cast<uint8_t>(b >> 8);
                p[1] = static_cast<uint8_t>(g >> 8);
                p[2] = static_cast<uint8_t>(r >> 8);
                if constexpr (Channels == 4) {
                    p[3] = 255;
                }
            }
        }
    }
}

void transform_YUV16p_to_RGB24_c0(img::img_descriptor dst, img::img_descriptor src) {
    yuv16p_to_rgb<uint8_t, 3>(dst, src);
}
void transform_YUV16p_to_RGB32_c0(img::img_descriptor dst, img::img_descriptor src) {
    yuv16p_to_rgb<uint8_t, 4>(dst, src);
}
void transform_YUV16p_to_RGB64_c0(img::img_descriptor dst, img::img_descriptor src) {
    yuv16p_to_rgb<uint16_t, 4>(dst, src);
}

// Each chroma output covers a 2 x 2 block; with an odd width the last block's right column is
// its left one, with an odd height the last block's lower line its upper one (the plane has no
// column or line beyond the image).
void subsample_plane_2x2_c(uint8_t* d, int d_pitch, const uint8_t* s, int s_pitch, int width,
                           int height) noexcept {
    // out_w rounds up, so an odd width gets a last output. Example: width 5 gives outputs from
    // columns 0, 2 and 4, the last with l = r = 4. The sum of four is shifted by 2, which
    // truncates: 10, 11, 12, 13 give 46 >> 2 = 11.
    const int out_w = (width + 1) / 2;
    for (int y = 0; y < (height + 1) / 2; ++y) {
        const uint8_t* s0 = s + ptrdiff_t(2 * y) * s_pitch;
        // With an odd height, the last line is paired with itself, so its samples count twice in
        // the mean.
        const uint8_t* s1 = 2 * y + 1 < height ? s0 + s_pitch : s0;
        uint8_t* o = d + ptrdiff_t(y) * d_pitch;
        for (int x = 0; x < out_w; ++x) {
            const int l = 2 * x;
            const int r = l + 1 < width ? l + 1 : l;
            o[x] = static_cast<uint8_t>((s0[l] + s0[r] + s1[l] + s1[r]) >> 2);
        }
    }
}

void transform_YUV8p_to_YV12_c(img::img_descriptor dst, img::img_descriptor src) {
    // The luma plane is copied unchanged.
    img::memcpy_image(dst.planes[0], src.planes[0], dst.dim.cy, dst.dim.cx);
    // YV12 holds V in plane 1 and U in plane 2.
    subsample_plane_2x2_c(dst.planes[1].data, dst.planes[1].pitch, src.planes[2].data,
                          src.planes[2].pitch, dst.dim.cx, dst.dim.cy);
    // Both chroma calls take the full image size; the helper works out the halved output size
    // itself.
    subsample_plane_2x2_c(dst.planes[2].data, dst.planes[2].pitch, src.planes[1].data,
                          src.planes[1].pitch, dst.dim.cx, dst.dim.cy);
}

} // namespace

yuv_transform_func get_transform_Y411_YUV8p_c(const img::img_type& dst, const img::img_type& src) {
    // A "Y411" group holds four pixels, so the width must be a multiple of 4 in both directions.
    if (!fmt::same_size(dst, src) || src.dim.cx % 4 != 0) {
        return nullptr;
    }
    // Only the two directions between these formats are offered; any other pair returns null.
    if (fmt::code(dst) == fcc("YU8p") && fmt::code(src) == fcc("Y411")) {
        return &unpack_lines<&c::y411_to_yuv8p_line>;
    }
    if (fmt::code(dst) == fcc("Y411") && fmt::code(src) == fcc("YU8p")) {
        return &pack_lines<&c::yuv8p_to_y411_line>;
    }
    return nullptr;
}

yuv_transform_func get_transform_YUY2_YUV8p_c(const img::img_type& dst, const img::img_type& src) {
    // A "YUY2" pair holds two pixels sharing one U and one V, so the width must be even.
    if (!fmt::same_size(dst, src) || src.dim.cx % 2 != 0) {
        return nullptr;
    }
    if (fmt::code(dst) == fcc("YU8p") && fmt::code(src) == fcc("YUY2")) {
        return &unpack_lines<&c::yuy2_to_yuv8p_line>;
    }
    if (fmt::code(dst) == fcc("YUY2") && fmt::code(src) == fcc("YU8p")) {
        return &pack_lines<&c::yuv8p_to_yuy2_line>;
    }
    return nullptr;
}

yuv_transform_func get_transform_YUV8p_to_RGB_c(const img::img_type& dst,
                                                const img::img_type& src) {
    // Only "YU8p" sources are accepted. Any width works, since the kernel goes one pixel at a
    // time.
    if (!fmt::same_size(dst, src) || fmt::code(src) != fcc("YU8p")) {
        return nullptr;
    }
    if (fmt::code(dst) == fcc("BGR4")) {
        return &transform_YUV8p_to_RGB32_c;
    }
    if (fmt::code(dst) == fcc("BGR3")) {
        return &transform_YUV8p_to_RGB24_c;
    }
    return nullptr;
}

yuv_transform_func get_transform_yuv16p_to_dst_function_c(const img::img_type& dst,
                                                          const img::img_type& src) {
    // Only "YUGp" sources are accepted, with three possible destinations; any width works.
    if (!fmt::same_size(dst, src) || fmt::code(src) != fcc("YUGp")) {
        return nullptr;
    }
    if (fmt::code(dst) == fcc("BGR4")) {
        return &transform_YUV16p_to_RGB32_c0;
    }
    if (fmt::code(dst) == fcc("RGB6")) {
        return &transform_YUV16p_to_RGB64_c0;
    }
    if (fmt::code(dst) == fcc("BGR3")) {
        return &transform_YUV16p_to_RGB24_c0;
    }
    return nullptr;
}

yuv_transform_func get_transform_YUV8p_to_YV12_c(const img::img_type& dst,
                                                 const img::img_type& src) {
    if (!fmt::same_size(dst, src) || fmt::code(dst) != fcc("YV12") ||
        fmt::code(src) != fcc("YU8p")) {
        return nullptr;
    }
    return &transform_YUV8p_to_YV12_c;
}

} // namespace img_filter::transform::yuv
