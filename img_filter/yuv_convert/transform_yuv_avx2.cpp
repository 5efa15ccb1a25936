// AVX2 planar YUV to RGB (AVX2 kernel library only): "YUGp" to "RGB6" in single-precision
// float with fused multiply-adds, "YU8p" to "BGR4" and "BGR3" in 16-bit integer lanes with
// rounding high multiplies. Results are rounded to nearest and saturated.

#include "img_filter/fmt_common/bgr_pack_avx2.h"
#include "img_filter/yuv_convert/transform_yuv.h"

#include <immintrin.h>

#include <cstdint>

namespace img_filter::transform::yuv {

namespace avx2 {
namespace {

// Line y of a source plane. The product is formed in ptrdiff_t, so a negative pitch walks upwards.
inline const uint8_t* src_line(const img::img_plane& plane, int y) {
    return plane.data + static_cast<std::ptrdiff_t>(y) * plane.pitch;
}

inline uint8_t* dst_line(const img::img_plane& plane, int y) {
    return plane.data + static_cast<std::ptrdiff_t>(y) * plane.pitch;
}

// Destination data and pitch both multiples of 32: whole blocks may bypass the cache.
inline bool streamable(const img::img_plane& plane) {
    // Alignment does not depend on the pitch's sign, so its absolute value is tested. OR-ing it
    // with the address leaves a low bit set if either is off a 32-byte boundary; in that case not
    // every line start would be aligned as _mm256_stream_si256 requires.
    const auto pitch = static_cast<std::uintptr_t>(plane.pitch < 0 ? -plane.pitch : plane.pitch);
    return ((reinterpret_cast<std::uintptr_t>(plane.data) | pitch) & 31u) == 0;
}

template <bool Stream>
inline void store32(uint8_t* p, __m256i v) {
    // Streaming stores bypass the cache and need a 32-byte-aligned address. The other branch
    // stores unaligned.
    if constexpr (Stream) {
        _mm256_stream_si256(reinterpret_cast<__m256i*>(p), v);
    } else {
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(p), v);
    }
}

// ---- "YUGp" to "RGB6" ----------------------------------------------------------------------

inline __m256 load8_u16(const uint8_t* line, int x) {
    // Eight 16-bit samples are zero-extended to 32 bits and converted to float exactly.
    return _mm256_cvtepi32_ps(
        _mm256_cvtepu16_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(line + 2 * x))));
}

// Rounded to nearest, saturated to 0 .. 65535, as eight 16-bit samples.
inline __m128i to_u16(__m256 v) {
    // Values are clamped before the conversion so every lane fits the unsigned pack. The
    // conversion rounds in the current mode, which is to nearest by default.
    v = _mm256_min_ps(_mm256_max_ps(v, _mm256_setzero_ps()), _mm256_set1_ps(65535.0f));
    const __m256i i = _mm256_cvtps_epi32(v);
    return _mm_packus_epi32(_mm256_castsi256_si128(i), _mm256_extracti128_si256(i, 1));
}

// Pixels x .. x + 7 of one line.
template <bool Stream>
inline void yuv16_block(uint8_t* d, const uint8_t* ly, const uint8_t* lu, const uint8_t* lv,
                        int x) {
    // Chroma is centred at 32768. Example: Y 30000, U 32768, V 42768 gives V' = 10000, R = 30000 +
    // 14030 = 44030, G = 30000 - 7140 = 22860 and B = 30000.
    const __m256 neutral = _mm256_set1_ps(32768.0f);
    const __m256 y = load8_u16(ly, x);
    const __m256 u = _mm256_sub_ps(load8_u16(lu, x), neutral);
    const __m256 v = _mm256_sub_ps(load8_u16(lv, x), neutral);
    const __m256 r = _mm256_fmadd_ps(v, _mm256_set1_ps(1.403f), y);
    const __m256 g = _mm256_add_ps(
        _mm256_fmadd_ps(v, _mm256_set1_ps(-0.714f), _mm256_mul_ps(u, _mm256_set1_ps(-0.344f))), y);
    const __m256 b = _mm256_fmadd_ps(u, _mm256_set1_ps(1.77f), y);
    const __m128i r16 = to_u16(r), g16 = to_u16(g), b16 = to_u16(b);
    // Four 16-bit channels make 8 bytes per pixel.
    uint8_t* p = d + 8 * x;
    if constexpr (Stream) {
        const __m128i alpha = _mm_set1_epi16(-1);
        // B,G and R,A words are interleaved first, then joined in 32-bit pairs into B G R A per
        // pixel. _mm256_set_m128i puts its first argument in the upper half, so each 32-byte store
        // holds pixels 0..3 or 4..7 in order.
        const __m128i bg_lo = _mm_unpacklo_epi16(b16, g16), bg_hi = _mm_unpackhi_epi16(b16, g16);
        const __m128i ra_lo = _mm_unpacklo_epi16(r16, alpha),
                      ra_hi = _mm_unpackhi_epi16(r16, alpha);
        store32<true>(p, _mm256_set_m128i(_mm_unpackhi_epi32(bg_lo, ra_lo),
                                          _mm_unpacklo_epi32(bg_lo, ra_lo)));
        store32<true>(p + 32, _mm256_set_m128i(_mm_unpackhi_epi32(bg_hi, ra_hi),
                                               _mm_unpacklo_epi32(bg_hi, ra_hi)));
    } else {
        // 16-byte stores: a destination on a 16-byte boundary then never splits a store across
        // two cache lines.
        img_filter::transform::bgr_pack::sse41::store_bgra64_x8(p, b16, g16, r16);
    }
}

template <bool Stream>
void yuv16_line(uint8_t* d, const uint8_t* ly, const uint8_t* lu, const uint8_t* lv, int w) {
    // Whole 8-pixel blocks come first, then one block over the last 8 pixels. That block rewrites
    // the overlap with the same values, since it only reads the source. It starts at 8 * (w - 8)
    // bytes, which need not be 32-byte aligned, so it is always stored unaligned. w must be at
    // least 8, which the getter checks.
    int x = 0;
    for (; x + 8 <= w; x += 8) {
        yuv16_block<Stream>(d, ly, lu, lv, x);
    }
    if (x < w) {
        yuv16_block<false>(d, ly, lu, lv, w - 8);
    }
}

void transform_YUV16p_to_RGB64_avx2_v0(img::img_descriptor dst, img::img_descriptor src) {
    img::img_plane out = dst.planes[0];
    const int w = dst.dim.cx;
    const int h = dst.dim.cy;
    if ((dst.flags & img::desc_flags::orientation_handled) == 0) {
        out.data += static_cast<std::ptrdiff_t>(h - 1) * out.pitch;
        out.pitch = -out.pitch;
    }
    // The test runs on the possibly flipped plane; using the absolute pitch makes it the same in
    // both directions.
    const bool stream = streamable(out);
    for (int y = 0; y < h; ++y) {
        uint8_t* d = dst_line(out, y);
        const uint8_t* ly = src_line(src.planes[0], y);
        const uint8_t* lu = src_line(src.planes[1], y);
        const uint8_t* lv = src_line(src.planes[2], y);
        if (stream) {
            yuv16_line<true>(d, ly, lu, lv, w);
        } else {
            yuv16_line<false>(d, ly, lu, lv, w);
        }
    }
    if (stream) {
        _mm_sfence(); // the streaming stores are ordered before the slice reports done
    }
}

// ---- "YU8p" to "BGR4" and "BGR3" -------------------------------------------------------------

// B, G, R of 16 pixels in 16-bit lanes, from Y, U, V widened to 16 bits. H(a, k) =
// (a * k + 16384) >> 15 is the rounding high multiply.
struct bgr16 {
    // B, G and R of 16 pixels as signed 16-bit values, before saturation to bytes.
    __m256i b, g, r;
};

inline bgr16 convert16(__m256i y, __m256i u, __m256i v) {
    // U and V are the raw 0..255 samples, and the constants 221, 131 and 175 remove the 128 offset
    // after the multiply. Doubling an input lets a factor above 1 fit a signed 16-bit constant:
    // H(2V, 22457) is about 1.371 V and H(2U, 28384) about 1.732 U. Example with V = 128: H(256,
    // 22457) = 175, so R = Y. With U = V = 128 the G terms are 89 and 42, and G = Y + 131 - 131 =
    // Y.
    const __m256i hb = _mm256_mulhrs_epi16(_mm256_add_epi16(u, u), _mm256_set1_epi16(28384));
    const __m256i hgv = _mm256_mulhrs_epi16(v, _mm256_set1_epi16(22872));
    const __m256i hgu = _mm256_mulhrs_epi16(u, _mm256_set1_epi16(10752));
    const __m256i hr = _mm256_mulhrs_epi16(_mm256_add_epi16(v, v), _mm256_set1_epi16(22457));
    return {
        _mm256_sub_epi16(_mm256_add_epi16(y, hb), _mm256_set1_epi16(221)),
        _mm256_sub_epi16(_mm256_sub_epi16(_mm256_add_epi16(y, _mm256_set1_epi16(131)), hgv), hgu),
        _mm256_sub_epi16(_mm256_add_epi16(y, hr), _mm256_set1_epi16(175))};
}

inline __m256i widen(const uint8_t* p) {
    return _mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)));
}

// Two halves of 16 pixels as 32 saturated bytes in pixel order.
inline __m256i pack32(__m256i lo, __m256i hi) {
    // _mm256_packus_epi16 packs within each 128-bit half, leaving the 64-bit blocks in the order
    // lo0 hi0 lo1 hi1. The permutation with 0xD8 reorders them to lo0 lo1 hi0 hi1, which is pixels
    // 0..31.
    return _mm256_permute4x64_epi64(_mm256_packus_epi16(lo, hi), 0xD8);
}

// Pixels x .. x + 31 as "BGR4".
template <bool Stream>
inline void yuv8_bgra_block(uint8_t* d, const uint8_t* ly, const uint8_t* lu, const uint8_t* lv,
                            int x) {
    // Two groups of 16 pixels each; every output pixel takes 4 bytes.
    const bgr16 lo = convert16(widen(ly + x), widen(lu + x), widen(lv + x));
    const bgr16 hi = convert16(widen(ly + x + 16), widen(lu + x + 16), widen(lv + x + 16));
    const __m256i b = pack32(lo.b, hi.b), g = pack32(lo.g, hi.g), r = pack32(lo.r, hi.r);
    img_filter::transform::bgr_pack::avx2::store_bgra_x32<Stream>(d + 4 * x, b, g, r);
}

template <bool Stream>
void yuv8_bgra_line(uint8_t* d, const uint8_t* ly, const uint8_t* lu, const uint8_t* lv, int w) {
    int x = 0;
    for (; x + 32 <= w; x += 32) {
        if constexpr (Stream) {
            // The source planes are read once: fetch them ahead without filling the caches.
            _mm_prefetch(reinterpret_cast<const char*>(ly + x + 256), _MM_HINT_NTA);
            _mm_prefetch(reinterpret_cast<const char*>(lu + x + 256), _MM_HINT_NTA);
            _mm_prefetch(reinterpret_cast<const char*>(lv + x + 256), _MM_HINT_NTA);
        }
        yuv8_bgra_block<Stream>(d, ly, lu, lv, x);
    }
    if (x < w) {
        // The last block covers pixels w - 32 .. w - 1 and overlaps the previous one. It needs w
        // of at least 32 and is stored unaligned.
        yuv8_bgra_block<false>(d, ly, lu, lv, w - 32);
    }
}

void transform_YUV8p_to_RGB32_avx2(img::img_descriptor dst, img::img_descriptor src) {
    const int w = src.dim.cx;
    // Only the destination alignment decides streaming. Lines are written top-down here, and the
    // orientation flag is not read.
    const bool stream = streamable(dst.planes[0]);
    for (int y = 0; y < src.dim.cy; ++y) {
        uint8_t* d = dst_line(dst.planes[0], y);
        const uint8_t* ly = src_line(src.planes[0], y);
        const uint8_t* lu = src_line(src.planes[1], y);
        const uint8_t* lv = src_line(src.planes[2], y);
        if (stream) {
            yuv8_bgra_line<true>(d, ly, lu, lv, w);
        } else {
            yuv8_bgra_line<false>(d, ly, lu, lv, w);
        }
    }
    if (stream) {
        _mm_sfence(); // the streaming stores are ordered before the slice reports done
    }
}

// Pixels x .. x + 31 as "BGR3".
inline void yuv8_bgr_block(uint8_t* d, const uint8_t* ly, const uint8_t* lu, const uint8_t* lv,
                           int x) {
    // Three bytes per pixel; this path never uses streaming stores.
    const bgr16 lo = convert16(widen(ly + x), widen(lu + x), widen(lv + x));
    const bgr16 hi = convert16(widen(ly + x + 16), widen(lu + x + 16), widen(lv + x + 16));
    img_filter::transform::bgr_pack::avx2::store_bgr3_x32(d + 3 * x, pack32(lo.b, hi.b),
                                                          pack32(lo.g, hi.g), pack32(lo.r, hi.r));
}

void transform_YUV8p_to_RGB24_avx2(img::img_descriptor dst, img::img_descriptor src) {
    const int w = src.dim.cx;
    for (int y = 0; y < src.dim.cy; ++y) {
        uint8_t* d = dst_line(dst.planes[0], y);
        const uint8_t* ly = src_line(src.planes[0], y);
        const uint8_t* lu = src_line(src.planes[1], y);
        const uint8_t* lv = src_line(src.planes[2], y);
        int x = 0;
        for (; x + 32 <= w; x += 32) {
            yuv8_bgr_block(d, ly, lu, lv, x);
        }
        // An overlapping last block over pixels w - 32 .. w - 1.
        if (x < w) {
            yuv8_bgr_block(d, ly, lu, lv, w - 32);
        }
    }
}

} // namespace
} // namespace avx2

yuv_transform_func get_transform_yuv16p_to_dst_function_avx2(const img::img_type& dst,
                                                             const img::img_type& src) {
    // Only this pair of formats is accepted, from 8 pixels on, which is the width of one block.
    if (src.type != img::fourcc::YUGp || dst.type != img::fourcc::RGB6 ||
        dst.dim.cx != src.dim.cx || dst.dim.cy != src.dim.cy || src.dim.cx < 8) {
        return nullptr;
    }
    return &avx2::transform_YUV16p_to_RGB64_avx2_v0;
}

yuv_transform_func get_transform_YUV8p_to_RGB_avx2(const img::img_type& dst,
                                                   const img::img_type& src) {
    // 32 pixels is the width of one block, and the last block starts at w - 32.
    if (src.type != img::fourcc::YU8p || dst.dim.cx != src.dim.cx || dst.dim.cy != src.dim.cy ||
        dst.dim.cx < 32) {
        return nullptr;
    }
    if (dst.type == img::fourcc::BGR4) {
        return &avx2::transform_YUV8p_to_RGB32_avx2;
    }
    if (dst.type == img::fourcc::BGR3) {
        return &avx2::transform_YUV8p_to_RGB24_avx2;
    }
    return nullptr;
}

} // namespace img_filter::transform::yuv
