// SSE4.1 edge-directed demosaic: image loop, line driver and 16-pixel line kernels.
//
// Same site and gradient decisions as the portable kernels, but with rounding averages
// (p + q + 1) >> 1, so every interpolated byte equals the portable one or exceeds it by 1.

#include "img_filter/demosaic_edge/by_edge.h"
#include "img_filter/demosaic_edge/by_edge_loop.h"
#include "img_filter/demosaic_edge/by_edge_sse41.h"
#include "img_filter/fmt_common/bgr_pack_sse41.h"

#include <smmintrin.h>

#include <cstdint>
#include <cstring>
#include <type_traits>

namespace img_filter::transform::by_edge::sse41 {

namespace {

using by_edge_internal::line_data;
using img::by_transform::by_pattern;

// Per-slice constants: each Q6 coefficient in all eight 16-bit lanes.
struct alignas(16) alg_context_sse {
    __m128i color_matrix[9];
    bool use_color_matrix;
    bool use_green_smoothing;
    // Aligned "BGR4" lines may bypass the cache: not with white balance, nor into a destination
    // that is likely still cached.
    bool streaming_stores;
};

// Samples x - 1, x and x + 1 of the three source lines for the 16 columns of a block.
struct block_samples {
    __m128i al, ac, ar;
    __m128i cl, cc, cr;
    __m128i bl, bc, br;
};

struct block_rgb {
    __m128i r, g, b;
};

inline __m128i absdiff_u8(__m128i p, __m128i q) {
    return _mm_or_si128(_mm_subs_epu8(p, q), _mm_subs_epu8(q, p));
}

// Columns s - 1 .. s + 16 of one line for a block starting at s (s + 16 < width).
inline void load_line(const uint8_t* line, int s, __m128i& l, __m128i& c, __m128i& r) {
    c = _mm_loadu_si128(reinterpret_cast<const __m128i*>(line + s));
    r = _mm_loadu_si128(reinterpret_cast<const __m128i*>(line + s + 1));
    if (s == 0) {
        l = _mm_slli_si128(c, 1); // column -1 taken as 0; nothing before the line is read
    } else {
        l = _mm_loadu_si128(reinterpret_cast<const __m128i*>(line + s - 1));
    }
}

inline block_samples load_block(const line_data& ld, int s) {
    block_samples in;
    load_line(ld.above, s, in.al, in.ac, in.ar);
    load_line(ld.current, s, in.cl, in.cc, in.cr);
    load_line(ld.below, s, in.bl, in.bc, in.br);
    return in;
}

constexpr bool is_blue_line(int p) {
    return p == 0 || p == 1;
}

// Lanes whose column holds a red or blue sample get 0xFF. `odd_start` tells whether the
// block's first column is odd.
template <int P>
inline __m128i site_mask(bool odd_start) {
    const __m128i even = _mm_set1_epi16(0x00FF);
    const __m128i odd = _mm_set1_epi16(static_cast<short>(0xFF00));
    const bool site_at_even = (P == 0 || P == 3);
    return (site_at_even != odd_start) ? even : odd;
}

template <int P, bool GS>
inline block_rgb interpolate(const block_samples& in, __m128i site) {
    const __m128i h = _mm_avg_epu8(in.cl, in.cr);
    const __m128i v = _mm_avg_epu8(in.ac, in.bc);
    const __m128i diag = _mm_avg_epu8(_mm_avg_epu8(in.al, in.ar), _mm_avg_epu8(in.bl, in.br));

    // Green at red and blue sites: along the smaller gradient, the mean of both on a tie.
    const __m128i dh = absdiff_u8(in.cl, in.cr);
    const __m128i dv = absdiff_u8(in.ac, in.bc);
    const __m128i eq = _mm_cmpeq_epi8(dh, dv);
    const __m128i h_smaller = _mm_cmpeq_epi8(_mm_min_epu8(dh, dv), dh); // dh <= dv
    __m128i g_site = _mm_blendv_epi8(v, h, h_smaller);
    g_site = _mm_blendv_epi8(g_site, _mm_avg_epu8(h, v), eq);

    __m128i g_green = in.cc;
    if constexpr (GS) {
        const __m128i d = _mm_max_epu8(absdiff_u8(in.al, in.ar), absdiff_u8(in.al, in.bl));
        const __m128i flat = _mm_cmpeq_epi8(_mm_min_epu8(d, _mm_set1_epi8(6)), d); // d <= 6
        g_green = _mm_blendv_epi8(in.cc, _mm_avg_epu8(in.cc, diag), flat);
    }

    const __m128i g = _mm_blendv_epi8(g_green, g_site, site);
    const __m128i own = _mm_blendv_epi8(h, in.cc, site);  // the line's own non-green colour
    const __m128i other = _mm_blendv_epi8(v, diag, site); // the other non-green colour
    if constexpr (is_blue_line(P)) {
        return {other, g, own};
    } else {
        return {own, g, other};
    }
}

// Q6 matrix coefficients arranged for _mm_madd_epi16: (k0, k1) pairs and (k2, 0) pairs.
struct matrix_pairs {
    __m128i rg[3];
    __m128i b0[3];
};

inline matrix_pairs make_pairs(const alg_context_sse& ctx) {
    matrix_pairs m;
    for (int row = 0; row < 3; ++row) {
        m.rg[row] = _mm_unpacklo_epi16(ctx.color_matrix[3 * row], ctx.color_matrix[3 * row + 1]);
        m.b0[row] = _mm_unpacklo_epi16(ctx.color_matrix[3 * row + 2], _mm_setzero_si128());
    }
    return m;
}

// floor(sum / 64) limited to 0..255, the sums formed in 32 bits so that no coefficient wraps.
inline __m128i matrix_row(const __m128i rg[4], const __m128i b0[4], __m128i krg, __m128i kb) {
    __m128i s[4];
    for (int j = 0; j < 4; ++j) {
        s[j] = _mm_add_epi32(_mm_madd_epi16(rg[j], krg), _mm_madd_epi16(b0[j], kb));
        s[j] = _mm_srai_epi32(s[j], 6);
    }
    return _mm_packus_epi16(_mm_packs_epi32(s[0], s[1]), _mm_packs_epi32(s[2], s[3]));
}

inline block_rgb apply_matrix(const block_rgb& in, const matrix_pairs& m) {
    const __m128i zero = _mm_setzero_si128();
    const __m128i r_lo = _mm_unpacklo_epi8(in.r, zero), r_hi = _mm_unpackhi_epi8(in.r, zero);
    const __m128i g_lo = _mm_unpacklo_epi8(in.g, zero), g_hi = _mm_unpackhi_epi8(in.g, zero);
    const __m128i b_lo = _mm_unpacklo_epi8(in.b, zero), b_hi = _mm_unpackhi_epi8(in.b, zero);
    const __m128i rg[4] = {_mm_unpacklo_epi16(r_lo, g_lo), _mm_unpackhi_epi16(r_lo, g_lo),
                           _mm_unpacklo_epi16(r_hi, g_hi), _mm_unpackhi_epi16(r_hi, g_hi)};
    const __m128i b0[4] = {_mm_unpacklo_epi16(b_lo, zero), _mm_unpackhi_epi16(b_lo, zero),
                           _mm_unpacklo_epi16(b_hi, zero), _mm_unpackhi_epi16(b_hi, zero)};
    return {matrix_row(rg, b0, m.rg[0], m.b0[0]), matrix_row(rg, b0, m.rg[1], m.b0[1]),
            matrix_row(rg, b0, m.rg[2], m.b0[2])};
}

template <class PixT, bool Stream>
inline void store_block(uint8_t* dst, const block_rgb& px) {
    if constexpr (std::is_same_v<PixT, img::pixel_type::BGRA32>) {
        bgr_pack::sse41::store_bgra_x16<Stream>(dst, px.b, px.g, px.r);
    } else {
        bgr_pack::sse41::store_bgr3_x16(dst, px.b, px.g, px.r);
    }
}

template <class PixT>
constexpr int bytes_per_pixel = std::is_same_v<PixT, img::pixel_type::BGRA32> ? 4 : 3;

// One output line of `width` (>= 18) pixels. Column 0 is computed with zeros for column -1
// (the driver overwrites it); column width - 1 repeats column width - 2.
template <class PixT, int P, bool CM, bool GS, bool AlignedDst>
void conv_line(const alg_context_sse& ctx, const line_data& ld, int width) {
    constexpr bool stream = AlignedDst && std::is_same_v<PixT, img::pixel_type::BGRA32>;
    constexpr int bpp = bytes_per_pixel<PixT>;
    matrix_pairs m{};
    if constexpr (CM) {
        m = make_pairs(ctx);
    }
    auto compute = [&](bool odd_start, const block_samples& in) {
        block_rgb px = interpolate<P, GS>(in, site_mask<P>(odd_start));
        if constexpr (CM) {
            px = apply_matrix(px, m);
        }
        return px;
    };

    // Blocks at every multiple of 16 that leaves column s + 16 inside the line.
    for (int s = 0; s <= width - 17; s += 16) {
        const block_rgb px = compute(false, load_block(ld, s));
        store_block<PixT, stream>(ld.dst + s * bpp, px);
    }

    // Last block: columns width - 17 .. width - 2 from the samples width - 18 .. width - 1,
    // stored one column to the right with column width - 2 repeated in column width - 1.
    const int s = width - 17;
    block_samples in;
    in.al = _mm_loadu_si128(reinterpret_cast<const __m128i*>(ld.above + s - 1));
    in.ac = _mm_loadu_si128(reinterpret_cast<const __m128i*>(ld.above + s));
    in.ar = _mm_loadu_si128(reinterpret_cast<const __m128i*>(ld.above + s + 1));
    in.cl = _mm_loadu_si128(reinterpret_cast<const __m128i*>(ld.current + s - 1));
    in.cc = _mm_loadu_si128(reinterpret_cast<const __m128i*>(ld.current + s));
    in.cr = _mm_loadu_si128(reinterpret_cast<const __m128i*>(ld.current + s + 1));
    in.bl = _mm_loadu_si128(reinterpret_cast<const __m128i*>(ld.below + s - 1));
    in.bc = _mm_loadu_si128(reinterpret_cast<const __m128i*>(ld.below + s));
    in.br = _mm_loadu_si128(reinterpret_cast<const __m128i*>(ld.below + s + 1));
    block_rgb px = compute((s & 1) != 0, in);
    const __m128i shift = _mm_setr_epi8(1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 15);
    px.r = _mm_shuffle_epi8(px.r, shift);
    px.g = _mm_shuffle_epi8(px.g, shift);
    px.b = _mm_shuffle_epi8(px.b, shift);
    store_block<PixT, false>(ld.dst + (width - 16) * bpp, px);
}

template <class PixT, int P, bool CM, bool GS>
inline void conv_line_aligned(const alg_context_sse& ctx, const line_data& ld, int width) {
    if (ctx.streaming_stores && (reinterpret_cast<uintptr_t>(ld.dst) & 15u) == 0) {
        conv_line<PixT, P, CM, GS, true>(ctx, ld, width);
    } else {
        conv_line<PixT, P, CM, GS, false>(ctx, ld, width);
    }
}

template <class PixT>
void transform_line(by_pattern p, const line_data& ld, int width, const alg_context_sse& ctx) {
    by_edge_internal::dispatch_line(
        p, ctx.use_color_matrix, ctx.use_green_smoothing,
        [&]<int P, bool CM, bool GS>() { conv_line_aligned<PixT, P, CM, GS>(ctx, ld, width); });
    constexpr int bpp = bytes_per_pixel<PixT>;
    std::memcpy(ld.dst, ld.dst + bpp, bpp);
}

// One line white-balanced, 16 samples at a time: min(255, (sample * gain) >> 6). The last 16
// samples are taken from width - 16 (an even column: widths are even), overlapping the block
// before them; `out` is another buffer than `in`.
void balance_line(uint8_t* out, const uint8_t* in, int width, uint8_t g_even, uint8_t g_odd) {
    const __m128i g = _mm_setr_epi16(g_even, g_odd, g_even, g_odd, g_even, g_odd, g_even, g_odd);
    const __m128i zero = _mm_setzero_si128();
    auto block = [&](int x) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + x));
        const __m128i lo = _mm_srli_epi16(_mm_mullo_epi16(_mm_unpacklo_epi8(v, zero), g), 6);
        const __m128i hi = _mm_srli_epi16(_mm_mullo_epi16(_mm_unpackhi_epi8(v, zero), g), 6);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + x), _mm_packus_epi16(lo, hi));
    };
    int x = 0;
    for (; x + 16 <= width; x += 16) {
        block(x);
    }
    if (x < width) {
        block(width - 16);
    }
}

} // namespace

template <class PixT>
void by_edge_image_loop_sse41(img::img_descriptor dst, img::img_descriptor src,
                              const options& opt) {
    alg_context_sse ctx;
    for (int i = 0; i < 9; ++i) {
        ctx.color_matrix[i] = _mm_set1_epi16(opt.color_matrix[i]);
    }
    ctx.use_color_matrix = opt.use_color_matrix;
    ctx.use_green_smoothing = opt.use_green_smoothing;
    // As in the AVX2 kernel: with white balance the lines are written through the cache.
    ctx.streaming_stores = !opt.use_whitebalance && !opt.destination_cached;
    by_edge_internal::walk_slice(
        dst, src, opt, balance_line,
        [&](by_pattern p, const line_data& ld) { transform_line<PixT>(p, ld, src.dim.cx, ctx); });
    if constexpr (std::is_same_v<PixT, img::pixel_type::BGRA32>) {
        _mm_sfence(); // the streaming stores are ordered before the slice reports done
    }
}

template void by_edge_image_loop_sse41<img::pixel_type::B8G8R8>(img::img_descriptor,
                                                                img::img_descriptor,
                                                                const options&);
template void by_edge_image_loop_sse41<img::pixel_type::BGRA32>(img::img_descriptor,
                                                                img::img_descriptor,
                                                                const options&);

} // namespace img_filter::transform::by_edge::sse41
