// AVX2 edge-directed demosaic (AVX2 kernel library only): getter, image loop, line dispatcher
// and 32-pixel line kernels.
//
// The values are those of the SSE4.1 kernels, byte for byte: rounding averages (p + q + 1) >> 1,
// nested four-sample means, the smoothing limit 6 and colour-matrix sums formed in 32 bits (they
// never wrap), divided by 64 rounding down and limited to 0..255.

#include "img_filter/demosaic_edge/by_edge.h"
#include "img_filter/demosaic_edge/by_edge_loop.h"
#include "img_filter/fmt_common/bgr_pack_avx2.h"

#include <immintrin.h>

#include <cstdint>
#include <cstring>
#include <type_traits>

namespace img_filter::transform::by_edge::avx2 {

namespace {

using by_edge_internal::line_data;
using img::by_transform::by_pattern;

// Per-call constants: each Q6 coefficient in all sixteen 16-bit lanes.
struct alignas(32) alg_context_sse {
    __m256i color_matrix[9];
    bool use_color_matrix;
    bool use_green_smoothing;
    // Aligned "BGR4" lines may bypass the cache: not with white balance, nor into a destination
    // that is likely still cached.
    bool streaming_stores;
};

// Samples x - 1, x and x + 1 of the three source lines for the 32 columns of a block.
struct block_samples {
    __m256i al, ac, ar;
    __m256i cl, cc, cr;
    __m256i bl, bc, br;
};

struct block_rgb {
    __m256i r, g, b;
};

inline __m256i load32(const uint8_t* p) {
    return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
}

inline __m256i absdiff_u8(__m256i p, __m256i q) {
    return _mm256_or_si256(_mm256_subs_epu8(p, q), _mm256_subs_epu8(q, p));
}

// The 32 bytes moved up by one byte across the lane boundary, a zero shifted in at byte 0.
inline __m256i shift_in_zero(__m256i c) {
    const __m256i low_lane_up = _mm256_permute2x128_si256(c, c, 0x08); // [0 | c.lo]
    return _mm256_alignr_epi8(c, low_lane_up, 15);
}

// Columns s - 1 .. s + 32 of one line for a block starting at s. The block at 0 takes column -1
// as 0 and reads nothing before the line.
template <bool AtLineStart>
inline void load_line(const uint8_t* line, int s, __m256i& l, __m256i& c, __m256i& r) {
    c = load32(line + s);
    r = load32(line + s + 1);
    if constexpr (AtLineStart) {
        l = shift_in_zero(c);
    } else {
        l = load32(line + s - 1);
    }
}

// The line pointers held in locals: the stores may alias anything, and the line record would
// otherwise be read again after each of them.
struct source_lines {
    const uint8_t* above;
    const uint8_t* current;
    const uint8_t* below;
};

template <bool AtLineStart>
inline block_samples load_block(const source_lines& ld, int s) {
    block_samples in;
    load_line<AtLineStart>(ld.above, s, in.al, in.ac, in.ar);
    load_line<AtLineStart>(ld.current, s, in.cl, in.cc, in.cr);
    load_line<AtLineStart>(ld.below, s, in.bl, in.bc, in.br);
    return in;
}

constexpr bool is_blue_line(int p) {
    return p == 0 || p == 1;
}

// Lanes whose column holds a red or blue sample get 0xFF.
template <int P, bool OddStart>
inline __m256i site_mask() {
    constexpr bool site_at_even = (P == 0 || P == 3);
    return (site_at_even != OddStart) ? _mm256_set1_epi16(0x00FF)
                                      : _mm256_set1_epi16(static_cast<short>(0xFF00));
}

template <int P, bool GS>
inline block_rgb interpolate(const block_samples& in, __m256i site) {
    const __m256i h = _mm256_avg_epu8(in.cl, in.cr);
    const __m256i v = _mm256_avg_epu8(in.ac, in.bc);
    const __m256i diag =
        _mm256_avg_epu8(_mm256_avg_epu8(in.al, in.ar), _mm256_avg_epu8(in.bl, in.br));

    // Green at red and blue sites: along the smaller gradient, the mean of both on a tie.
    const __m256i dh = absdiff_u8(in.cl, in.cr);
    const __m256i dv = absdiff_u8(in.ac, in.bc);
    const __m256i eq = _mm256_cmpeq_epi8(dh, dv);
    const __m256i h_not_larger = _mm256_cmpeq_epi8(_mm256_min_epu8(dh, dv), dh);
    __m256i g_site = _mm256_blendv_epi8(v, h, h_not_larger);
    g_site = _mm256_blendv_epi8(g_site, _mm256_avg_epu8(h, v), eq);

    __m256i g_green = in.cc;
    if constexpr (GS) {
        const __m256i d = _mm256_max_epu8(absdiff_u8(in.al, in.ar), absdiff_u8(in.al, in.bl));
        const __m256i flat = _mm256_cmpeq_epi8(_mm256_min_epu8(d, _mm256_set1_epi8(6)), d);
        g_green = _mm256_blendv_epi8(in.cc, _mm256_avg_epu8(in.cc, diag), flat);
    }

    const __m256i g = _mm256_blendv_epi8(g_green, g_site, site);
    const __m256i own = _mm256_blendv_epi8(h, in.cc, site);  // the line's own non-green colour
    const __m256i other = _mm256_blendv_epi8(v, diag, site); // the other non-green colour
    if constexpr (is_blue_line(P)) {
        return {other, g, own};
    } else {
        return {own, g, other};
    }
}

// Q6 coefficients arranged for _mm256_madd_epi16: (k0, k1) pairs and (k2, 0) pairs per row.
struct matrix_pairs {
    __m256i rg[3];
    __m256i b0[3];
};

inline matrix_pairs make_pairs(const alg_context_sse& ctx) {
    matrix_pairs m;
    for (int row = 0; row < 3; ++row) {
        m.rg[row] = _mm256_unpacklo_epi16(ctx.color_matrix[3 * row], ctx.color_matrix[3 * row + 1]);
        m.b0[row] = _mm256_unpacklo_epi16(ctx.color_matrix[3 * row + 2], _mm256_setzero_si256());
    }
    return m;
}

// floor(sum / 64) limited to 0..255, the sums formed in 32 bits. Unpacking and packing both
// work inside the 128-bit lanes, so the pixels come back in their order.
inline __m256i matrix_row(const __m256i rg[4], const __m256i b0[4], __m256i krg, __m256i kb) {
    __m256i s[4];
    for (int j = 0; j < 4; ++j) {
        s[j] = _mm256_add_epi32(_mm256_madd_epi16(rg[j], krg), _mm256_madd_epi16(b0[j], kb));
        s[j] = _mm256_srai_epi32(s[j], 6);
    }
    return _mm256_packus_epi16(_mm256_packs_epi32(s[0], s[1]), _mm256_packs_epi32(s[2], s[3]));
}

inline block_rgb apply_matrix(const block_rgb& in, const matrix_pairs& m) {
    const __m256i zero = _mm256_setzero_si256();
    const __m256i r_lo = _mm256_unpacklo_epi8(in.r, zero), r_hi = _mm256_unpackhi_epi8(in.r, zero);
    const __m256i g_lo = _mm256_unpacklo_epi8(in.g, zero), g_hi = _mm256_unpackhi_epi8(in.g, zero);
    const __m256i b_lo = _mm256_unpacklo_epi8(in.b, zero), b_hi = _mm256_unpackhi_epi8(in.b, zero);
    const __m256i rg[4] = {_mm256_unpacklo_epi16(r_lo, g_lo), _mm256_unpackhi_epi16(r_lo, g_lo),
                           _mm256_unpacklo_epi16(r_hi, g_hi), _mm256_unpackhi_epi16(r_hi, g_hi)};
    const __m256i b0[4] = {_mm256_unpacklo_epi16(b_lo, zero), _mm256_unpackhi_epi16(b_lo, zero),
                           _mm256_unpacklo_epi16(b_hi, zero), _mm256_unpackhi_epi16(b_hi, zero)};
    return {matrix_row(rg, b0, m.rg[0], m.b0[0]), matrix_row(rg, b0, m.rg[1], m.b0[1]),
            matrix_row(rg, b0, m.rg[2], m.b0[2])};
}

// Pixel 0 of a block becomes a copy of pixel 1: the first block of a line carries the copy the
// dispatcher makes, so a line stored with cache-bypassing stores is never read back.
inline block_rgb repeat_pixel_1(const block_rgb& px) {
    const __m256i index = _mm256_setr_epi8(1, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, //
                                           0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15);
    return {_mm256_shuffle_epi8(px.r, index), _mm256_shuffle_epi8(px.g, index),
            _mm256_shuffle_epi8(px.b, index)};
}

template <class PixT>
constexpr int bytes_per_pixel = std::is_same_v<PixT, img::pixel_type::BGRA32> ? 4 : 3;

template <class PixT, bool Stream>
inline void store_block(uint8_t* dst, const block_rgb& px) {
    if constexpr (std::is_same_v<PixT, img::pixel_type::BGRA32>) {
        bgr_pack::avx2::store_bgra_x32<Stream>(dst, px.b, px.g, px.r);
    } else {
        bgr_pack::avx2::store_bgr3_x32(dst, px.b, px.g, px.r);
    }
}

// One output line of an even `width` (>= 34): pixels 0 .. width - 2 from the samples 0 ..
// width - 1 of the three lines. Blocks of 32 pixels at every multiple of 32 below width - 33,
// then one block at width - 33 (an odd column), which may overlap the one before it. Pixel 0 is
// written as a copy of pixel 1; pixel width - 1 is not written.
template <class PixT, int P, bool CM, bool GS, bool Aligned>
void conv_line(const alg_context_sse& ctx, const line_data& ld, int width) {
    constexpr bool stream = Aligned && std::is_same_v<PixT, img::pixel_type::BGRA32>;
    constexpr int bpp = bytes_per_pixel<PixT>;
    matrix_pairs m{};
    if constexpr (CM) {
        m = make_pairs(ctx);
    }
    auto compute = [&](const block_samples& in, __m256i site) {
        block_rgb px = interpolate<P, GS>(in, site);
        if constexpr (CM) {
            px = apply_matrix(px, m);
        }
        return px;
    };

    const source_lines lines{ld.above, ld.current, ld.below};
    uint8_t* const dst = ld.dst;
    const __m256i even_site = site_mask<P, false>();
    store_block<PixT, stream>(dst, repeat_pixel_1(compute(load_block<true>(lines, 0), even_site)));
    const int last = width - 33;
    for (int s = 32; s < last; s += 32) {
        store_block<PixT, stream>(dst + s * bpp, compute(load_block<false>(lines, s), even_site));
    }
    store_block<PixT, false>(dst + last * bpp,
                             compute(load_block<false>(lines, last), site_mask<P, true>()));
}

template <class PixT, int P, bool CM, bool GS>
inline void conv_line_by_alignment(const alg_context_sse& ctx, const line_data& ld, int width) {
    // "BGR3" stores are the same either way: one body serves both.
    if (std::is_same_v<PixT, img::pixel_type::BGRA32> && ctx.streaming_stores &&
        (reinterpret_cast<uintptr_t>(ld.dst) & 31u) == 0) {
        conv_line<PixT, P, CM, GS, true>(ctx, ld, width);
    } else {
        conv_line<PixT, P, CM, GS, false>(ctx, ld, width);
    }
}

// Converts one line with the kernel of its pattern, options and alignment; pixel 0 then repeats
// pixel 1 (already in the line kernel's first block) and pixel width - 1 repeats pixel width - 2
// (whole pixels, alpha included).
template <class PixT>
void transform_line(by_pattern p, const line_data& ld, int width, const alg_context_sse& ctx) {
    by_edge_internal::dispatch_line(p, ctx.use_color_matrix, ctx.use_green_smoothing,
                                    [&]<int P, bool CM, bool GS>() {
                                        conv_line_by_alignment<PixT, P, CM, GS>(ctx, ld, width);
                                    });
    constexpr int bpp = bytes_per_pixel<PixT>;
    std::memcpy(ld.dst + (width - 1) * bpp, ld.dst + (width - 2) * bpp, bpp);
}

// One line white-balanced, 32 samples at a time: min(255, (sample * gain) >> 6). Unpacking and
// packing stay inside the 128-bit lanes, and every lane starts on an even column, so the gains
// alternate in the 16-bit lanes. The last 32 samples are taken from width - 32 (an even column:
// widths are even), overlapping the block before them; `out` is another buffer than `in`.
void balance_line(uint8_t* out, const uint8_t* in, int width, uint8_t g_even, uint8_t g_odd) {
    const __m256i g = _mm256_set1_epi32(int(g_even) | (int(g_odd) << 16));
    const __m256i zero = _mm256_setzero_si256();
    auto block = [&](int x) {
        const __m256i v = load32(in + x);
        const __m256i lo =
            _mm256_srli_epi16(_mm256_mullo_epi16(_mm256_unpacklo_epi8(v, zero), g), 6);
        const __m256i hi =
            _mm256_srli_epi16(_mm256_mullo_epi16(_mm256_unpackhi_epi8(v, zero), g), 6);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + x), _mm256_packus_epi16(lo, hi));
    };
    int x = 0;
    for (; x + 32 <= width; x += 32) {
        block(x);
    }
    if (x < width) {
        block(width - 32);
    }
}

// Requires an even width of at least 34 and an even height of at least 2 (see the getter).
template <class PixT>
void by_edge_image_loop_avx2(img::img_descriptor dst, img::img_descriptor src, const options& opt) {
    alg_context_sse ctx;
    std::memset(static_cast<void*>(&ctx), 0, sizeof ctx);
    for (int i = 0; i < 9; ++i) {
        ctx.color_matrix[i] = _mm256_set1_epi16(opt.color_matrix[i]);
    }
    ctx.use_color_matrix = opt.use_color_matrix;
    ctx.use_green_smoothing = opt.use_green_smoothing;
    // Cache-bypassing stores queued behind the stores of the balanced line buffers made a
    // balanced frame half as fast again on one thread: with white balance the lines are written
    // through the cache. So is a destination that is likely still cached.
    ctx.streaming_stores = !opt.use_whitebalance && !opt.destination_cached;
    by_edge_internal::walk_slice(
        dst, src, opt, balance_line,
        [&](by_pattern p, const line_data& ld) { transform_line<PixT>(p, ld, src.dim.cx, ctx); });
    if constexpr (std::is_same_v<PixT, img::pixel_type::BGRA32>) {
        _mm_sfence(); // the streaming stores are ordered before the slice reports done
    }
}

} // namespace

} // namespace img_filter::transform::by_edge::avx2

namespace img_filter::transform::by_edge {

transform_function get_transform_by8_to_dst_avx2(img::img_type dst, img::img_type src) {
    if (!img::is_bayer8(src.type) || dst.dim.cx != src.dim.cx || dst.dim.cy != src.dim.cy) {
        return nullptr;
    }
    // 34 columns hold two blocks of 32 pixels with their neighbours. The line kernels assign the
    // colours of the last block for an even width, and the line walk pairs the lines of an even
    // height: odd sizes are left to the other modules, which refuse them too.
    if (src.dim.cx < 34 || src.dim.cy < 2 || (src.dim.cx & 1) || (src.dim.cy & 1)) {
        return nullptr;
    }
    if (dst.type == img::fourcc::BGR3) {
        return &avx2::by_edge_image_loop_avx2<img::pixel_type::B8G8R8>;
    }
    if (dst.type == img::fourcc::BGR4) {
        return &avx2::by_edge_image_loop_avx2<img::pixel_type::BGRA32>;
    }
    return nullptr;
}

} // namespace img_filter::transform::by_edge
