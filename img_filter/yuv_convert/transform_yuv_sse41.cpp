// Vector YUV conversions: SSSE3 kernels for "Y411" and "YU8p" to RGB, SSE4.1 kernels for "YUY2",
// the 16-bit and float planar sources and "YV12" (all built with the SSE4.1 flags).

#include "img_filter/yuv_convert/transform_yuv.h"

#include "img/img_helper.h"
#include "img_filter/fmt_common/fcc_code.h"

#include <cstdint>
#include <smmintrin.h>

namespace img_filter::transform::yuv::sse41 {

#include "img_filter/yuv_convert/yuv_packed_rules-inl.h"

namespace {

// Unaligned 16-byte and, below, 8-byte loads and stores, so plane data and pitches need no
// alignment.
inline __m128i loadu(const void* p) noexcept {
    return _mm_loadu_si128(static_cast<const __m128i*>(p));
}
inline void storeu(void* p, __m128i v) noexcept {
    _mm_storeu_si128(static_cast<__m128i*>(p), v);
}
inline __m128i loadl(const void* p) noexcept {
    return _mm_loadl_epi64(static_cast<const __m128i*>(p));
}
// Only the low 8 bytes are written, so a 24-byte output can end exactly where it should.
inline void storel(void* p, __m128i v) noexcept {
    _mm_storel_epi64(static_cast<__m128i*>(p), v);
}

// Number of 16-pixel steps of the packed conversions: only lines of at least 17 pixels use
// them, and at least one pixel is always left for the portable rule.
inline int packed_steps(int width) noexcept {
    // Example: width 16 gives 0 steps, 17 and 32 give 1, and 33 gives 2. The step count times 16
    // is a multiple of 4, so the portable rule always starts on a whole "Y411" group or "YUY2"
    // pair.
    return width >= 17 ? (width - 17) / 16 + 1 : 0;
}

// Every line of a packed source to the three planes: step(s, py, pu, pv, n) for 16-pixel steps
// n = 0 .. packed_steps - 1, then the portable Rule for the rest of the line.
template <auto Rule, typename Step>
inline void packed_to_planar_lines(const img::img_descriptor& dst, const img::img_descriptor& src,
                                   Step&& step) noexcept {
    const int width = src.dim.cx;
    // Computed once, since every line has the same width.
    const int steps = packed_steps(width);
    for (int y = 0; y < src.dim.cy; ++y) {
        const uint8_t* s = fmt::line_ptr<const uint8_t>(src, y);
        uint8_t* py = fmt::line_ptr(dst, y, 0);
        uint8_t* pu = fmt::line_ptr(dst, y, 1);
        uint8_t* pv = fmt::line_ptr(dst, y, 2);
        for (int n = 0; n < steps; ++n) {
            step(s, py, pu, pv, n);
        }
        // The rule gets the first pixel it must do and the width, and finishes the line.
        Rule(py, pu, pv, s, 16 * steps, width);
    }
}

// The same from the three planes to a packed destination: step(d, py, pu, pv, n).
template <auto Rule, typename Step>
inline void planar_to_packed_lines(const img::img_descriptor& dst, const img::img_descriptor& src,
                                   Step&& step) noexcept {
    const int width = src.dim.cx;
    const int steps = packed_steps(width);
    for (int y = 0; y < src.dim.cy; ++y) {
        const uint8_t* py = fmt::line_ptr<const uint8_t>(src, y, 0);
        const uint8_t* pu = fmt::line_ptr<const uint8_t>(src, y, 1);
        const uint8_t* pv = fmt::line_ptr<const uint8_t>(src, y, 2);
        uint8_t* d = fmt::line_ptr(dst, y);
        for (int n = 0; n < steps; ++n) {
            step(d, py, pu, pv, n);
        }
        // The rule writes the packed bytes from pixel 16 * steps to the end of the line.
        Rule(d, py, pu, pv, 16 * steps, width);
    }
}

// ---- "Y411" ----------------------------------------------------------------------------------

void transform_Y411_to_YUV8p_ssse3_v0(img::img_descriptor dst, img::img_descriptor src) {
    // Byte masks for _mm_shuffle_epi8, where an entry of -1 clears its byte. Each mask fills one
    // half of the result from a or from b and leaves the other half zero for the OR below. The
    // chroma masks repeat one byte four times, since a group's U and V apply to all four of its
    // pixels.
    const __m128i ya = _mm_setr_epi8(1, 2, 4, 5, 7, 8, 10, 11, -1, -1, -1, -1, -1, -1, -1, -1);
    const __m128i yb = _mm_setr_epi8(-1, -1, -1, -1, -1, -1, -1, -1, 5, 6, 8, 9, 11, 12, 14, 15);
    const __m128i ua = _mm_setr_epi8(0, 0, 0, 0, 6, 6, 6, 6, -1, -1, -1, -1, -1, -1, -1, -1);
    const __m128i ub = _mm_setr_epi8(-1, -1, -1, -1, -1, -1, -1, -1, 4, 4, 4, 4, 10, 10, 10, 10);
    const __m128i va = _mm_setr_epi8(3, 3, 3, 3, 9, 9, 9, 9, -1, -1, -1, -1, -1, -1, -1, -1);
    const __m128i vb = _mm_setr_epi8(-1, -1, -1, -1, -1, -1, -1, -1, 7, 7, 7, 7, 13, 13, 13, 13);
    const auto step = [&](const uint8_t* s, uint8_t* py, uint8_t* pu, uint8_t* pv, int n) {
        // Step n covers 16 pixels, which is four groups of 6 bytes, so the packed line advances 24
        // bytes a step.
        const __m128i a = loadu(s + 24 * n);     // groups 0, 1 (and part of 2)
        const __m128i b = loadu(s + 24 * n + 8); // groups 2, 3 from byte 4 on
        // The luma of groups 0 and 1 comes from a and that of groups 2 and 3 from b; the OR joins
        // them into 16 bytes.
        storeu(py + 16 * n, _mm_or_si128(_mm_shuffle_epi8(a, ya), _mm_shuffle_epi8(b, yb)));
        storeu(pu + 16 * n, _mm_or_si128(_mm_shuffle_epi8(a, ua), _mm_shuffle_epi8(b, ub)));
        storeu(pv + 16 * n, _mm_or_si128(_mm_shuffle_epi8(a, va), _mm_shuffle_epi8(b, vb)));
    };
    packed_to_planar_lines<&y411_to_yuv8p_line>(dst, src, step);
}

// Truncated mean of each group of four bytes, in the low 4 16-bit lanes.
inline __m128i sum4_div4(__m128i v) noexcept {
    // _mm_maddubs_epi16 with ones adds neighbouring bytes into 16-bit sums, and _mm_hadd_epi16
    // adds neighbouring sums, giving the sum of each four bytes. The shift truncates: 10, 11, 12,
    // 13 give 46 >> 2 = 11.
    const __m128i pairs = _mm_maddubs_epi16(v, _mm_set1_epi8(1));
    return _mm_srli_epi16(_mm_hadd_epi16(pairs, pairs), 2);
}

void transform_YUV8p_to_Y411_ssse3_v0(img::img_descriptor dst, img::img_descriptor src) {
    // output bytes 0..15 and 16..23 of four groups U Y0 Y1 V Y2 Y3; w holds U0..U3, V0..V3
    const __m128i y_lo = _mm_setr_epi8(-1, 0, 1, -1, 2, 3, -1, 4, 5, -1, 6, 7, -1, 8, 9, -1);
    const __m128i w_lo = _mm_setr_epi8(0, -1, -1, 4, -1, -1, 1, -1, -1, 5, -1, -1, 2, -1, -1, 6);
    const __m128i y_hi =
        _mm_setr_epi8(10, 11, -1, 12, 13, -1, 14, 15, -1, -1, -1, -1, -1, -1, -1, -1);
    const __m128i w_hi =
        _mm_setr_epi8(-1, -1, 3, -1, -1, 7, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1);
    const auto step = [&](uint8_t* d, const uint8_t* py, const uint8_t* pu, const uint8_t* pv,
                          int n) {
        // Sixteen pixels make four groups. Each group's U and V are the truncated mean of its four
        // chroma samples.
        const __m128i yv = loadu(py + 16 * n);
        const __m128i us = sum4_div4(loadu(pu + 16 * n));
        const __m128i vs = sum4_div4(loadu(pv + 16 * n));
        // The means are at most 255, so the pack only narrows them to bytes.
        const __m128i w = _mm_packus_epi16(_mm_unpacklo_epi64(us, vs), _mm_setzero_si128());
        // 16 + 8 bytes are exactly the 24 bytes of four groups; nothing past them is written.
        storeu(d + 24 * n, _mm_or_si128(_mm_shuffle_epi8(yv, y_lo), _mm_shuffle_epi8(w, w_lo)));
        storel(d + 24 * n + 16,
               _mm_or_si128(_mm_shuffle_epi8(yv, y_hi), _mm_shuffle_epi8(w, w_hi)));
    };
    planar_to_packed_lines<&yuv8p_to_y411_line>(dst, src, step);
}

// ---- "YUY2" ----------------------------------------------------------------------------------

void transform_YUY2_to_YUV8p_sse4_1_v0(img::img_descriptor dst, img::img_descriptor src) {
    // "YUY2" stores Y0 U Y1 V per pixel pair. The even bytes are luma, and each pair's U and V are
    // repeated for both of its pixels.
    const __m128i ys = _mm_setr_epi8(0, 2, 4, 6, 8, 10, 12, 14, -1, -1, -1, -1, -1, -1, -1, -1);
    const __m128i us = _mm_setr_epi8(1, 1, 5, 5, 9, 9, 13, 13, -1, -1, -1, -1, -1, -1, -1, -1);
    const __m128i vs = _mm_setr_epi8(3, 3, 7, 7, 11, 11, 15, 15, -1, -1, -1, -1, -1, -1, -1, -1);
    const auto step = [&](const uint8_t* s, uint8_t* py, uint8_t* pu, uint8_t* pv, int n) {
        // 16 pixels are 32 packed bytes. Each shuffle fills the low 8 bytes, and
        // _mm_unpacklo_epi64 joins the two halves.
        const __m128i a = loadu(s + 32 * n);
        const __m128i b = loadu(s + 32 * n + 16);
        storeu(py + 16 * n, _mm_unpacklo_epi64(_mm_shuffle_epi8(a, ys), _mm_shuffle_epi8(b, ys)));
        storeu(pu + 16 * n, _mm_unpacklo_epi64(_mm_shuffle_epi8(a, us), _mm_shuffle_epi8(b, us)));
        storeu(pv + 16 * n, _mm_unpacklo_epi64(_mm_shuffle_epi8(a, vs), _mm_shuffle_epi8(b, vs)));
    };
    packed_to_planar_lines<&yuy2_to_yuv8p_line>(dst, src, step);
}

void transform_YUV8p_to_YUY2_sse4_1_v0(img::img_descriptor dst, img::img_descriptor src) {
    // Mask that keeps the low (even) byte of each 16-bit lane.
    const __m128i even = _mm_set1_epi16(0x00FF);
    const auto step = [&](uint8_t* d, const uint8_t* py, const uint8_t* pu, const uint8_t* pv,
                          int n) {
        const __m128i yv = loadu(py + 16 * n);
        const __m128i u = loadu(pu + 16 * n);
        const __m128i v = loadu(pv + 16 * n);
        // rounded pair means land in the even bytes
        const __m128i ua = _mm_avg_epu8(u, _mm_srli_si128(u, 1));
        const __m128i va = _mm_avg_epu8(v, _mm_srli_si128(v, 1));
        // U means sit in the even bytes and V means move to the odd bytes, so interleaving with
        // luma gives Y U Y V.
        const __m128i uv = _mm_or_si128(_mm_and_si128(ua, even), _mm_slli_epi16(va, 8));
        // Pixels 0..7 and then 8..15, 32 bytes in all.
        storeu(d + 32 * n, _mm_unpacklo_epi8(yv, uv));
        storeu(d + 32 * n + 16, _mm_unpackhi_epi8(yv, uv));
    };
    planar_to_packed_lines<&yuv8p_to_yuy2_line>(dst, src, step);
}

// ---- "YU8p" to "BGR3"/"BGR4" -------------------------------------------------------------------

// B, G, R of 16 pixels as bytes: 64Y + 111U', 64Y - 45V' - 22U', 64Y + 88V', >> 6, saturated.
inline void yuv8_to_bgr16(const uint8_t* py, const uint8_t* pu, const uint8_t* pv, __m128i& b,
                          __m128i& g, __m128i& r) noexcept {
    const __m128i z = _mm_setzero_si128();
    // Chroma is stored with 128 as neutral.
    const __m128i off = _mm_set1_epi16(128);
    const __m128i yv = loadu(py), uv = loadu(pu), vv = loadu(pv);
    __m128i out_b[2], out_g[2], out_r[2];
    for (int h = 0; h < 2; ++h) {
        // 64Y plus the products stays within signed 16 bits, so no lane wraps. The largest is
        // 16320 + 111 * 127 = 30417 and the smallest -111 * 128 = -14208. The arithmetic shift
        // floors, and a negative result is saturated to 0 by the pack anyway.
        const __m128i y16 =
            _mm_slli_epi16(h ? _mm_unpackhi_epi8(yv, z) : _mm_unpacklo_epi8(yv, z), 6);
        const __m128i u16 =
            _mm_sub_epi16(h ? _mm_unpackhi_epi8(uv, z) : _mm_unpacklo_epi8(uv, z), off);
        const __m128i v16 =
            _mm_sub_epi16(h ? _mm_unpackhi_epi8(vv, z) : _mm_unpacklo_epi8(vv, z), off);
        // Example: Y 100, U 128, V 200 gives B = 100, G = (6400 - 3240) >> 6 = 49 and R = (6400 +
        // 6336) >> 6 = 199.
        out_b[h] = _mm_srai_epi16(_mm_add_epi16(y16, _mm_mullo_epi16(u16, _mm_set1_epi16(111))), 6);
        out_g[h] = _mm_srai_epi16(
            _mm_sub_epi16(_mm_sub_epi16(y16, _mm_mullo_epi16(v16, _mm_set1_epi16(45))),
                          _mm_mullo_epi16(u16, _mm_set1_epi16(22))),
            6);
        out_r[h] = _mm_srai_epi16(_mm_add_epi16(y16, _mm_mullo_epi16(v16, _mm_set1_epi16(88))), 6);
    }
    // The low and high halves of 16 lanes pack back into 16 bytes, saturated to 0..255.
    b = _mm_packus_epi16(out_b[0], out_b[1]);
    g = _mm_packus_epi16(out_g[0], out_g[1]);
    r = _mm_packus_epi16(out_r[0], out_r[1]);
}

// Masks that spread 16 bytes of one channel over 48 interleaved bytes (chunk k, channel c).
struct bgr24_masks {
    // m[k][c] fills bytes 16k..16k+15 of the 48 output bytes from channel c. Byte i takes pixel i
    // / 3 when i % 3 equals c and is cleared otherwise. Example: m[1][1] holds 5 in its byte 0,
    // because output byte 16 is the G of pixel 5.
    __m128i m[3][3];
    bgr24_masks() noexcept {
        for (int k = 0; k < 3; ++k) {
            for (int c = 0; c < 3; ++c) {
                alignas(16) int8_t t[16];
                for (int j = 0; j < 16; ++j) {
                    const int i = 16 * k + j;
                    t[j] = (i % 3 == c) ? static_cast<int8_t>(i / 3) : int8_t(-1);
                }
                // t is declared 16-byte aligned, as the aligned load requires.
                m[k][c] = _mm_load_si128(reinterpret_cast<const __m128i*>(t));
            }
        }
    }
};

inline void store_bgr24(uint8_t* d, __m128i b, __m128i g, __m128i r,
                        const bgr24_masks& mk) noexcept {
    // Each chunk ORs the three shuffles, since every output byte comes from exactly one channel.
    for (int k = 0; k < 3; ++k) {
        const __m128i v = _mm_or_si128(
            _mm_or_si128(_mm_shuffle_epi8(b, mk.m[k][0]), _mm_shuffle_epi8(g, mk.m[k][1])),
            _mm_shuffle_epi8(r, mk.m[k][2]));
        storeu(d + 16 * k, v);
    }
}

inline void store_bgra32(uint8_t* d, __m128i b, __m128i g, __m128i r, __m128i a) noexcept {
    // Bytes are interleaved to B G and R A, then the 16-bit pairs are joined into B G R A per
    // pixel. The four stores cover 16 pixels, 64 bytes.
    const __m128i bg_lo = _mm_unpacklo_epi8(b, g), bg_hi = _mm_unpackhi_epi8(b, g);
    const __m128i ra_lo = _mm_unpacklo_epi8(r, a), ra_hi = _mm_unpackhi_epi8(r, a);
    storeu(d, _mm_unpacklo_epi16(bg_lo, ra_lo));
    storeu(d + 16, _mm_unpackhi_epi16(bg_lo, ra_lo));
    storeu(d + 32, _mm_unpacklo_epi16(bg_hi, ra_hi));
    storeu(d + 48, _mm_unpackhi_epi16(bg_hi, ra_hi));
}

// 16 pixels a step; a line whose width is not a multiple of 16 ends with one step over its
// last 16 pixels (the getter guarantees a width of at least 16).
template <int Channels>
void yuv8p_to_rgb_lines(const img::img_descriptor& dst, const img::img_descriptor& src) noexcept {
    // Built once, on the first call; a function-local static is initialised only once, even with
    // several threads.
    static const bgr24_masks masks;
    // Opaque alpha for "BGR4".
    const __m128i alpha = _mm_set1_epi8(-1);
    const int width = dst.dim.cx;
    for (int y = 0; y < dst.dim.cy; ++y) {
        const uint8_t* py = fmt::line_ptr<const uint8_t>(src, y, 0);
        const uint8_t* pu = fmt::line_ptr<const uint8_t>(src, y, 1);
        const uint8_t* pv = fmt::line_ptr<const uint8_t>(src, y, 2);
        uint8_t* d = fmt::line_ptr(dst, y);
        for (int x = 0; x < width; x += 16) {
            // The last step moves back to width - 16 and rewrites the overlap with the same
            // values, since the source is only read. Example: width 20 gives steps at 0 and 4. The
            // width must be at least 16.
            const int xs = x + 16 <= width ? x : width - 16;
            __m128i b, g, r;
            yuv8_to_bgr16(py + xs, pu + xs, pv + xs, b, g, r);
            if constexpr (Channels == 3) {
                // The store offset uses 3 bytes per pixel for "BGR3" and 4 for "BGR4".
                store_bgr24(d + 3 * xs, b, g, r, masks);
            } else {
                store_bgra32(d + 4 * xs, b, g, r, alpha);
            }
        }
    }
}

void transform_YUV8planar_to_BGR24_ssse3_unaligned_v0(img::img_descriptor dst,
                                                      img::img_descriptor src) {
    yuv8p_to_rgb_lines<3>(dst, src);
}
void transform_YUV8p_to_BGRA32_ssse3(img::img_descriptor dst, img::img_descriptor src) {
    yuv8p_to_rgb_lines<4>(dst, src);
}

// ---- "YUGp"/"YUfp" to "RGB6", "BGR4", "BGR3"
// ------------------------------------------------------

inline img::img_descriptor oriented(img::img_descriptor dst) noexcept {
    // dst is returned as is when the flag is set, otherwise fmt::flip_vertical's descriptor.
    return (dst.flags & img::desc_flags::orientation_handled) ? dst : fmt::flip_vertical(dst);
}

// 4 pixels: (16384Y + k·chroma) >> 14 in 32 bits.
inline void yuv16_to_bgr4(__m128i y32, __m128i u32, __m128i v32, __m128i& b, __m128i& g,
                          __m128i& r) noexcept {
    // 16384 is 1.0, as in the portable rule, and every sum fits int32_t. _mm_mullo_epi32 keeps the
    // low 32 bits of the signed products.
    const __m128i yy = _mm_slli_epi32(y32, 14);
    const __m128i u = _mm_sub_epi32(u32, _mm_set1_epi32(32768));
    const __m128i v = _mm_sub_epi32(v32, _mm_set1_epi32(32768));
    b = _mm_srai_epi32(_mm_add_epi32(yy, _mm_mullo_epi32(u, _mm_set1_epi32(28999))), 14);
    g = _mm_srai_epi32(_mm_sub_epi32(_mm_sub_epi32(yy, _mm_mullo_epi32(v, _mm_set1_epi32(11698))),
                                     _mm_mullo_epi32(u, _mm_set1_epi32(5636))),
                       14);
    r = _mm_srai_epi32(_mm_add_epi32(yy, _mm_mullo_epi32(v, _mm_set1_epi32(22986))), 14);
}

// 8 pixels as three vectors of eight 16-bit values limited to 0..65535.
inline void yuv16_to_bgr8(const uint16_t* py, const uint16_t* pu, const uint16_t* pv, __m128i& b,
                          __m128i& g, __m128i& r) noexcept {
    const __m128i yv = loadu(py), uv = loadu(pu), vv = loadu(pv);
    const __m128i z = _mm_setzero_si128();
    __m128i b0, g0, r0, b1, g1, r1;
    yuv16_to_bgr4(_mm_unpacklo_epi16(yv, z), _mm_unpacklo_epi16(uv, z), _mm_unpacklo_epi16(vv, z),
                  b0, g0, r0);
    yuv16_to_bgr4(_mm_unpackhi_epi16(yv, z), _mm_unpackhi_epi16(uv, z), _mm_unpackhi_epi16(vv, z),
                  b1, g1, r1);
    // _mm_packus_epi32 saturates to 0..65535, the same limits as the portable clamp.
    b = _mm_packus_epi32(b0, b1);
    g = _mm_packus_epi32(g0, g1);
    r = _mm_packus_epi32(r0, r1);
}

// d counts 16-bit words, four per pixel, so d + 8 is pixel 2 and the four stores write 8 pixels.
inline void store_bgra64(uint16_t* d, __m128i b, __m128i g, __m128i r) noexcept {
    const __m128i a = _mm_set1_epi16(-1);
    const __m128i bg_lo = _mm_unpacklo_epi16(b, g), bg_hi = _mm_unpackhi_epi16(b, g);
    const __m128i ra_lo = _mm_unpacklo_epi16(r, a), ra_hi = _mm_unpackhi_epi16(r, a);
    storeu(d, _mm_unpacklo_epi32(bg_lo, ra_lo));
    storeu(d + 8, _mm_unpackhi_epi32(bg_lo, ra_lo));
    storeu(d + 16, _mm_unpacklo_epi32(bg_hi, ra_hi));
    storeu(d + 24, _mm_unpackhi_epi32(bg_hi, ra_hi));
}

// One pixel by the same rule (the shift equals the portable division once limited).
inline void yuv16_pixel(uint16_t y, uint16_t u, uint16_t v, uint16_t& b, uint16_t& g,
                        uint16_t& r) noexcept {
    const auto lim = [](int32_t x) {
        return static_cast<uint16_t>(x < 0 ? 0 : (x > 65535 ? 65535 : x));
    };
    const int32_t yy = int32_t(y) << 14;
    const int32_t uu = int32_t(u) - 32768;
    const int32_t vv = int32_t(v) - 32768;
    // Example: Y 30000, U 32768, V 42768 gives R = (491520000 + 229860000) >> 14 = 44029, G =
    // (491520000 - 116980000) >> 14 = 22860 and B = 30000.
    b = lim((yy + 28999 * uu) >> 14);
    g = lim((yy - 11698 * vv - 5636 * uu) >> 14);
    r = lim((yy + 22986 * vv) >> 14);
}

// Whole 8-pixel steps from the line start, the rest one pixel at a time, so every width works
// and nothing past the line is written.
template <int Kind> // 0 RGB6, 1 BGR4, 2 BGR3
void yuv16p_to_dst_lines(img::img_descriptor dst, const img::img_descriptor& src) noexcept {
    // The flip happens before the loop, so source line y maps to line y of the oriented
    // destination.
    dst = oriented(dst);
    static const bgr24_masks masks;
    const int width = dst.dim.cx;
    for (int y = 0; y < dst.dim.cy; ++y) {
        const uint16_t* py = fmt::line_ptr<const uint16_t>(src, y, 0);
        const uint16_t* pu = fmt::line_ptr<const uint16_t>(src, y, 1);
        const uint16_t* pv = fmt::line_ptr<const uint16_t>(src, y, 2);
        uint8_t* d = fmt::line_ptr(dst, y);
        // x carries over from the vector loop into the per-pixel loop below.
        int x = 0;
        if constexpr (Kind == 2) {
            // 16 pixels a step, so the 48 interleaved bytes are stored whole.
            for (; x + 16 <= width; x += 16) {
                __m128i b0, g0, r0, b1, g1, r1;
                yuv16_to_bgr8(py + x, pu + x, pv + x, b0, g0, r0);
                yuv16_to_bgr8(py + x + 8, pu + x + 8, pv + x + 8, b1, g1, r1);
                // Keeping the high byte of each 16-bit value gives 0..255, so the pack only
                // narrows.
                const __m128i b = _mm_packus_epi16(_mm_srli_epi16(b0, 8), _mm_srli_epi16(b1, 8));
                const __m128i g = _mm_packus_epi16(_mm_srli_epi16(g0, 8), _mm_srli_epi16(g1, 8));
                const __m128i r = _mm_packus_epi16(_mm_srli_epi16(r0, 8), _mm_srli_epi16(r1, 8));
                store_bgr24(d + 3 * x, b, g, r, masks);
            }
        } else {
            // 8 pixels per step for the 16-bit and 4-byte outputs.
            for (; x + 8 <= width; x += 8) {
                __m128i b, g, r;
                yuv16_to_bgr8(py + x, pu + x, pv + x, b, g, r);
                if constexpr (Kind == 0) {
                    // Four 16-bit words per pixel.
                    store_bgra64(reinterpret_cast<uint16_t*>(d) + 4 * x, b, g, r);
                } else {
                    // Only the low 8 bytes of each vector are used. 8 pixels of B G R A make 32
                    // bytes, written in two stores.
                    const __m128i b8 = _mm_packus_epi16(_mm_srli_epi16(b, 8), _mm_setzero_si128());
                    const __m128i g8 = _mm_packus_epi16(_mm_srli_epi16(g, 8), _mm_setzero_si128());
                    const __m128i r8 = _mm_packus_epi16(_mm_srli_epi16(r, 8), _mm_setzero_si128());
                    const __m128i bg = _mm_unpacklo_epi8(b8, g8);
                    const __m128i ra = _mm_unpacklo_epi8(r8, _mm_set1_epi8(-1));
                    storeu(d + 4 * x, _mm_unpacklo_epi16(bg, ra));
                    storeu(d + 4 * x + 16, _mm_unpackhi_epi16(bg, ra));
                }
            }
        }
        // Remaining pixels are done one by one. For example, width 20 as "BGR3" gives one 16-pixel
        // step and 4 single pixels, and width 13 gives 13 single pixels.
        for (; x < width; ++x) {
            uint16_t b, g, r;
            yuv16_pixel(py[x], pu[x], pv[x], b, g, r);
            if constexpr (Kind == 0) {
                uint16_t* p = reinterpret_cast<uint16_t*>(d) + 4 * x;
                p[0] = b;
                p[1] = g;
                p[2] = r;
                p[3] = 65535;
            } else {
                // 4 bytes per pixel for "BGR4", 3 for "BGR3".
                uint8_t* p = d + (Kind == 1 ? 4 : 3) * x;
                p[0] = static_cast<uint8_t>(b >> 8);
                p[1] = static_cast<uint8_t>(g >> 8);
                p[2] = static_cast<uint8_t>(r >> 8);
                if constexpr (Kind == 1) {
                    p[3] = 255;
                }
            }
        }
    }
}

void transform_YUV16p_to_BGRA64_sse4_1_v0(img::img_descriptor dst, img::img_descriptor src) {
    yuv16p_to_dst_lines<0>(dst, src);
}
void transform_YUV16p_to_BGRA32_sse4_1_v0_(img::img_descriptor dst, img::img_descriptor src) {
    yuv16p_to_dst_lines<1>(dst, src);
}
void transform_YUV16p_to_BGR24_sse4_1_v0_(img::img_descriptor dst, img::img_descriptor src) {
    yuv16p_to_dst_lines<2>(dst, src);
}

// Float planar: R = Y + 1.403 V', G = Y - 0.714 V' - 0.344 U', B = Y + 1.770 U', times 65535,
// rounded to nearest (ties to even), limited to 0..65535.
inline __m128i float_to_u16x4(__m128 v) noexcept {
    // _mm_cvtps_epi32 rounds in the current mode. The limit to 0..65535 comes from the unsigned
    // pack in the caller.
    return _mm_cvtps_epi32(_mm_mul_ps(v, _mm_set1_ps(65535.f)));
}

inline void yuvf_to_bgr4(__m128 y, __m128 u, __m128 v, __m128i& b, __m128i& g,
                         __m128i& r) noexcept {
    const __m128 h = _mm_set1_ps(0.5f);
    // Float chroma has 0.5 as neutral.
    const __m128 uu = _mm_sub_ps(u, h);
    const __m128 vv = _mm_sub_ps(v, h);
    r = float_to_u16x4(_mm_add_ps(y, _mm_mul_ps(_mm_set1_ps(1.403f), vv)));
    g = float_to_u16x4(_mm_sub_ps(_mm_sub_ps(y, _mm_mul_ps(_mm_set1_ps(0.714f), vv)),
                                  _mm_mul_ps(_mm_set1_ps(0.344f), uu)));
    b = float_to_u16x4(_mm_add_ps(y, _mm_mul_ps(_mm_set1_ps(1.770f), uu)));
}

void transform_YUVFp_to_BGRA64_sse4_1_v0_(img::img_descriptor dst, img::img_descriptor src) {
    dst = oriented(dst);
    const int width = dst.dim.cx;
    // Alpha is kept as 32-bit lanes so it packs with R like the colour values.
    const __m128i a = _mm_set1_epi32(65535);
    for (int y = 0; y < dst.dim.cy; ++y) {
        const float* py = fmt::line_ptr<const float>(src, y, 0);
        const float* pu = fmt::line_ptr<const float>(src, y, 1);
        const float* pv = fmt::line_ptr<const float>(src, y, 2);
        uint16_t* d = fmt::line_ptr<uint16_t>(dst, y);
        int x = 0;
        for (; x + 4 <= width; x += 4) {
            __m128i b, g, r;
            yuvf_to_bgr4(_mm_loadu_ps(py + x), _mm_loadu_ps(pu + x), _mm_loadu_ps(pv + x), b, g, r);
            // two pixels per store: B G R A as 16-bit words, limited by the unsigned pack
            const __m128i bg = _mm_packus_epi32(_mm_unpacklo_epi32(b, g), _mm_unpackhi_epi32(b, g));
            const __m128i ra = _mm_packus_epi32(_mm_unpacklo_epi32(r, a), _mm_unpackhi_epi32(r, a));
            storeu(d + 4 * x, _mm_unpacklo_epi32(bg, ra));
            storeu(d + 4 * x + 8, _mm_unpackhi_epi32(bg, ra));
        }
        for (; x < width; ++x) {
            __m128i b, g, r;
            // _mm_set_ss puts the sample in lane 0 and zeros the rest. The 8-byte store writes
            // just that pixel.
            yuvf_to_bgr4(_mm_set_ss(py[x]), _mm_set_ss(pu[x]), _mm_set_ss(pv[x]), b, g, r);
            const __m128i bg = _mm_packus_epi32(_mm_unpacklo_epi32(b, g), _mm_setzero_si128());
            const __m128i ra = _mm_packus_epi32(_mm_unpacklo_epi32(r, a), _mm_setzero_si128());
            storel(d + 4 * x, _mm_unpacklo_epi32(bg, ra));
        }
    }
}

// ---- "YV12" ------------------------------------------------------------------------------------

// 16 outputs from 32 samples of two lines: rounded vertical means, then their rounded mean.
inline __m128i subsample16(const uint8_t* s0, const uint8_t* s1) noexcept {
    // Example: columns 10, 11 over 12, 13 give vertical means 11 and 12, then 12. The portable
    // truncated mean of the same four gives 11.
    const __m128i even = _mm_set1_epi16(0x00FF);
    const __m128i a = _mm_avg_epu8(loadu(s0), loadu(s1));
    const __m128i b = _mm_avg_epu8(loadu(s0 + 16), loadu(s1 + 16));
    // Even columns are masked and odd columns shifted down, then both are packed, so l and r hold
    // the left and right columns of 16 blocks.
    const __m128i l = _mm_packus_epi16(_mm_and_si128(a, even), _mm_and_si128(b, even));
    const __m128i r = _mm_packus_epi16(_mm_srli_epi16(a, 8), _mm_srli_epi16(b, 8));
    return _mm_avg_epu8(l, r);
}

// width / 2 outputs a line (at least 16), the last step overlapping; with an odd width the
// extra last output covers only the last column (its right neighbour does not exist).
void subsample_plane_2x2_sse41(uint8_t* d, int d_pitch, const uint8_t* s, int s_pitch, int width,
                               int height) noexcept {
    // out_w rounds down. With a width of at least 32, which the getter checks, it is at least 16,
    // one full step.
    const int out_w = width / 2;
    // With an odd height the last chroma line comes from the last line alone.
    for (int y = 0; y < (height + 1) / 2; ++y) {
        const uint8_t* s0 = s + ptrdiff_t(2 * y) * s_pitch;
        const uint8_t* s1 = 2 * y + 1 < height ? s0 + s_pitch : s0;
        uint8_t* o = d + ptrdiff_t(y) * d_pitch;
        for (int x = 0; x < out_w; x += 16) {
            // Example: width 41 gives out_w 20, steps at 0 and 4, then the extra output 20 from
            // column 40.
            const int xs = x + 16 <= out_w ? x : out_w - 16;
            storeu(o + xs, subsample16(s0 + 2 * xs, s1 + 2 * xs));
        }
        if (width & 1) {
            const int l = width - 1;
            // Rounded mean of the last column of the two lines.
            const int v = (s0[l] + s1[l] + 1) >> 1;
            o[out_w] = static_cast<uint8_t>(v);
        }
    }
}

void transform_YUV8p_to_YV12_sse41(img::img_descriptor dst, img::img_descriptor src) {
    // The luma plane is copied unchanged.
    img::memcpy_image(dst.planes[0], src.planes[0], dst.dim.cy, dst.dim.cx);
    // Source plane 2 fills destination plane 1 and source plane 1 fills plane 2, as in the
    // portable kernel.
    subsample_plane_2x2_sse41(dst.planes[1].data, dst.planes[1].pitch, src.planes[2].data,
                              src.planes[2].pitch, dst.dim.cx, dst.dim.cy);
    subsample_plane_2x2_sse41(dst.planes[2].data, dst.planes[2].pitch, src.planes[1].data,
                              src.planes[1].pitch, dst.dim.cx, dst.dim.cy);
}

} // namespace
} // namespace img_filter::transform::yuv::sse41

namespace img_filter::transform::yuv {

using fmt::fcc;

yuv_transform_func get_transform_Y411_YUV8p_ssse3(const img::img_type& dst,
                                                  const img::img_type& src) {
    // The width must be a multiple of 4; lines of up to 16 pixels are done by the portable rule
    // alone.
    if (!fmt::same_size(dst, src) || src.dim.cx % 4 != 0) {
        return nullptr;
    }
    if (fmt::code(dst) == fcc("YU8p") && fmt::code(src) == fcc("Y411")) {
        return &sse41::transform_Y411_to_YUV8p_ssse3_v0;
    }
    if (fmt::code(dst) == fcc("Y411") && fmt::code(src) == fcc("YU8p")) {
        return &sse41::transform_YUV8p_to_Y411_ssse3_v0;
    }
    return nullptr;
}

yuv_transform_func get_transform_YUY2_YUV8p_sse41(const img::img_type& dst,
                                                  const img::img_type& src) {
    // The width must be even; lines of up to 16 pixels are done by the portable rule alone.
    if (!fmt::same_size(dst, src) || src.dim.cx % 2 != 0) {
        return nullptr;
    }
    if (fmt::code(dst) == fcc("YU8p") && fmt::code(src) == fcc("YUY2")) {
        return &sse41::transform_YUY2_to_YUV8p_sse4_1_v0;
    }
    if (fmt::code(dst) == fcc("YUY2") && fmt::code(src) == fcc("YU8p")) {
        return &sse41::transform_YUV8p_to_YUY2_sse4_1_v0;
    }
    return nullptr;
}

yuv_transform_func get_transform_YUV8p_to_RGB_ssse3(const img::img_type& dst,
                                                    const img::img_type& src) {
    // At least 16 pixels, one full step, since the last step starts at width - 16.
    if (!fmt::same_size(dst, src) || src.dim.cx < 16 || fmt::code(src) != fcc("YU8p")) {
        return nullptr;
    }
    if (fmt::code(dst) == fcc("BGR4")) {
        return &sse41::transform_YUV8p_to_BGRA32_ssse3;
    }
    if (fmt::code(dst) == fcc("BGR3")) {
        return &sse41::transform_YUV8planar_to_BGR24_ssse3_unaligned_v0;
    }
    return nullptr;
}

yuv_transform_func get_transform_yuv16p_to_dst_function_sse41(const img::img_type& dst,
                                                              const img::img_type& src) {
    // No width limit: the 16-bit and float kernels finish any line pixel by pixel.
    if (!fmt::same_size(dst, src)) {
        return nullptr;
    }
    if (fmt::code(src) == fcc("YUGp")) {
        if (fmt::code(dst) == fcc("BGR4")) {
            return &sse41::transform_YUV16p_to_BGRA32_sse4_1_v0_;
        }
        if (fmt::code(dst) == fcc("RGB6")) {
            return &sse41::transform_YUV16p_to_BGRA64_sse4_1_v0;
        }
        if (fmt::code(dst) == fcc("BGR3")) {
            return &sse41::transform_YUV16p_to_BGR24_sse4_1_v0_;
        }
    } else if (fmt::code(src) == fcc("YUfp") && fmt::code(dst) == fcc("RGB6")) {
        // From float planes, only "RGB6" is offered.
        return &sse41::transform_YUVFp_to_BGRA64_sse4_1_v0_;
    }
    return nullptr;
}

yuv_transform_func get_transform_YUV8p_to_YV12_sse41(const img::img_type& dst,
                                                     const img::img_type& src) {
    // 32 columns give 16 outputs, one full step of subsample16.
    if (!fmt::same_size(dst, src) || src.dim.cx < 32 || fmt::code(dst) != fcc("YV12") ||
        fmt::code(src) != fcc("YU8p")) {
        return nullptr;
    }
    return &sse41::transform_YUV8p_to_YV12_sse41;
}

} // namespace img_filter::transform::yuv
