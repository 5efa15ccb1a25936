// SSE4.1 sharpness/denoise and 5x5 plane means. Compiled with -msse4.1; helpers have
// internal linkage. Border lines and columns follow the portable rules (window_rows.h).

#include "img_filter/sharpness/sharpness_denoise.h"

#include "img_filter/sharpness/window_rows.h"
#include "img_filter/yuv_adjust/yuv_planar.h"

#include <smmintrin.h>

namespace img_filter::sharpness_denoise::detail {

namespace {
namespace sse41 {

// Start of line y of a plane (kept local: inline helpers shared with portable code would be
// compiled with this file's instruction set too).
inline uint8_t* row_of(const img::img_plane& plane, int y) {
    return plane.data + static_cast<ptrdiff_t>(y) * plane.pitch;
}
inline __m128i load16(const uint8_t* p) {
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
}

// Copies the border lines and columns of a plane with samples of `sample_size` bytes and calls
// `line(l, out)` for every filtered line, l[0..4] pointing at the source lines y - 2 .. y + 2
// and out at destination line y.
template <typename Line>
void window_lines(const img::img_descriptor& dst, const img::img_descriptor& src, int sample_size,
                  Line line) {
    const int w = src.dim.cx;
    const int h = src.dim.cy;
    // calc_window_rows picks, from the slice flags and the height, the lines to filter;
    // copy_window_borders then copies every other line and columns 0, 1, w - 2 and w - 1 of the
    // filtered ones, so `line` only has to write columns 2 .. w - 3.
    const window_rows rows = calc_window_rows(src.flags, h);
    copy_window_borders(dst.planes[0].data, dst.planes[0].pitch, src.planes[0].data,
                        src.planes[0].pitch, w, h, sample_size, rows);
    for (int y = rows.first; y < rows.end; ++y) {
        const uint8_t* l[5];
        for (int i = 0; i < 5; ++i) {
            l[i] = row_of(src.planes[0], y - 2 + i);
        }
        // l holds source lines y - 2 .. y + 2, so every callback takes its centre line from l[2].
        line(l, row_of(dst.planes[0], y));
    }
}

// ---- 8-bit samples: 8 outputs a block, 16-bit lanes -------------------------------------

// Columns x - 2 .. x + 13 of one line as two vectors of 16-bit lanes. `tail` marks the
// block at the end of the line, whose 16 bytes are loaded 4 bytes earlier and shifted so
// that nothing past the line is read.
struct cols8 {
    __m128i lo; // x - 2 .. x + 5
    __m128i hi; // x + 6 .. x + 13
};

// A normal block reads bytes x - 2 .. x + 13. The tail block reads x - 6 .. x + 9 and shifts right
// by 4 bytes, so lo again starts at x - 2 and the top four lanes of hi are zero. Those lanes (x +
// 10 .. x + 13) are never used, because outputs x .. x + 7 need columns up to x + 9 only. At x = w
// - 10 the load ends exactly at byte w - 1.
inline cols8 load_cols8(const uint8_t* line, int x, bool tail) {
    __m128i v = tail ? _mm_srli_si128(load16(line + x - 6), 4) : load16(line + x - 2);
    const __m128i zero = _mm_setzero_si128();
    return {_mm_unpacklo_epi8(v, zero), _mm_unpackhi_epi8(v, zero)};
}

// Lanes for columns x - 2 + k .. x + 5 + k.
template <int K>
inline __m128i at16(const cols8& c) {
    if constexpr (K == 0) {
        return c.lo;
    } else {
        // alignr joins hi:lo and drops the first K 16-bit lanes; K = 4 gives x + 2 .. x + 9, the
        // widest shift any caller uses.
        return _mm_alignr_epi8(c.hi, c.lo, 2 * K);
    }
}

// 16-bit sums cannot overflow: a full 5x5 sum of 8-bit samples is at most 25 * 255 = 6375.
inline cols8 add(const cols8& a, const cols8& b) {
    return {_mm_add_epi16(a.lo, b.lo), _mm_add_epi16(a.hi, b.hi)};
}

inline __m128i sum5_16(const cols8& v) {
    return _mm_add_epi16(
        _mm_add_epi16(_mm_add_epi16(at16<0>(v), at16<1>(v)), _mm_add_epi16(at16<2>(v), at16<3>(v))),
        at16<4>(v));
}

// Columns x - 1 .. x + 1 only, for the 3x3 gradients.
inline __m128i sum3_16(const cols8& v) {
    return _mm_add_epi16(_mm_add_epi16(at16<1>(v), at16<2>(v)), at16<3>(v));
}

struct terms8 {
    __m128i c;
    __m128i s;
    __m128i e;
};

// v3 sums lines y - 1 .. y + 1 and v5 all five. gx is the 3-line column sum at x + 1 minus that at
// x - 1; gy is the 3-column sum of line y + 1 minus that of line y - 1. The edge measure 2 * (|gx|
// + |gy|) is at most 2 * 1530 = 3060 before the clamp to 255, so it fits signed 16-bit lanes.
inline terms8 window_terms8(const uint8_t* const* l, int x, bool tail) {
    const cols8 r0 = load_cols8(l[0], x, tail);
    const cols8 r1 = load_cols8(l[1], x, tail);
    const cols8 r2 = load_cols8(l[2], x, tail);
    const cols8 r3 = load_cols8(l[3], x, tail);
    const cols8 r4 = load_cols8(l[4], x, tail);
    const cols8 v3 = add(add(r1, r2), r3);
    const cols8 v5 = add(add(v3, r0), r4);
    const __m128i gx = _mm_sub_epi16(at16<3>(v3), at16<1>(v3));
    const __m128i gy = _mm_sub_epi16(sum3_16(r3), sum3_16(r1));
    __m128i e = _mm_slli_epi16(_mm_add_epi16(_mm_abs_epi16(gx), _mm_abs_epi16(gy)), 1);
    e = _mm_min_epi16(e, _mm_set1_epi16(255));
    return {at16<2>(r2), sum5_16(v5), e};
}

inline __m128i clamp255(__m128i v) {
    return _mm_min_epi16(_mm_max_epi16(v, _mm_setzero_si128()), _mm_set1_epi16(255));
}

struct params8 {
    bool denoise;
    bool sharpen;
    __m128i gain;
    __m128i bias;
    __m128i center; // sharpen_center (Q12, used as Q15 with 8 * d)
    __m128i sum8;   // 8 * sharpen_sum
};

inline __m128i filter8(const terms8& t, const params8& p) {
    __m128i d = t.c;
    if (p.denoise) {
        // m is the 5x5 mean: mulhrs computes (s * 1310 + 16384) >> 15, about s / 25; for s = 2500
        // it gives (3275000 + 16384) >> 15 = 100.
        const __m128i m = _mm_mulhrs_epi16(t.s, _mm_set1_epi16(1310));
        // The blend weight w falls as the edge measure rises: ((255 - e) * gain) >> 6 plus bias,
        // clamped to 0 .. 255.
        __m128i w =
            _mm_srai_epi16(_mm_mullo_epi16(_mm_sub_epi16(_mm_set1_epi16(255), t.e), p.gain), 6);
        w = clamp255(_mm_add_epi16(w, p.bias));
        // w << 7 is w / 256 in Q15 (at most 32640), so d moves from c towards m by w / 256 of
        // their difference; w = 128 halves the gap.
        d = _mm_add_epi16(t.c, _mm_mulhrs_epi16(_mm_sub_epi16(m, t.c), _mm_slli_epi16(w, 7)));
    }
    if (!p.sharpen) {
        return clamp255(d);
    }
    // mulhrs(8 * d, center) is d * center / 4096 and mulhrs(s, 8 * sum) is s * sum / 4096, so both
    // Q12 factors apply with rounding; d <= 255 keeps 8 * d within 16 bits.
    __m128i h = _mm_sub_epi16(_mm_mulhrs_epi16(_mm_slli_epi16(d, 3), p.center),
                              _mm_mulhrs_epi16(t.s, p.sum8));
    h = clamp255(h);
    // The clamped target h is weighted by e / 256: flat areas (e = 0) keep d, strong edges (e =
    // 255) come close to h.
    const __m128i out =
        _mm_add_epi16(d, _mm_mulhrs_epi16(_mm_sub_epi16(h, d), _mm_slli_epi16(t.e, 7)));
    return clamp255(out);
}

// Runs `block(lines, x, tail) -> 8 outputs` over the filtered part of an 8-bit plane of
// width >= 16, border lines and columns copied.
template <typename Block>
void run8(const img::img_descriptor& dst, const img::img_descriptor& src, Block block) {
    const int w = src.dim.cx;
    window_lines(dst, src, 1, [&](const uint8_t* const* l, uint8_t* out) {
        auto store = [out](int x, __m128i v) {
            _mm_storel_epi64(reinterpret_cast<__m128i*>(out + x), _mm_packus_epi16(v, v));
        };
        int x = 2;
        // A block at x reads bytes x - 2 .. x + 13, so x <= w - 14 stays inside the line.
        for (; x <= w - 14; x += 8) {
            store(x, block(l, x, false));
        }
        // Overlapping blocks at the end; they write the same values again where they overlap.
        store(w - 14, block(l, w - 14, false));
        store(w - 10, block(l, w - 10, true));
    });
}

// ---- 16-bit samples: 4 outputs a block, 32-bit lanes -------------------------------------

struct cols16 {
    __m128i lo; // x - 2 .. x + 1
    __m128i hi; // x + 2 .. x + 5
};

inline cols16 load_cols16(const uint8_t* line, int x) {
    // Loads samples x - 2 .. x + 5 (bytes 2x - 4 .. 2x + 11) zero-extended to 32 bits, so the four
    // outputs x .. x + 3 read nothing past column x + 5.
    const __m128i v = load16(line + 2 * (x - 2));
    const __m128i zero = _mm_setzero_si128();
    return {_mm_unpacklo_epi16(v, zero), _mm_unpackhi_epi16(v, zero)};
}

template <int K>
inline __m128i at32(const cols16& c) {
    if constexpr (K == 0) {
        return c.lo;
    } else if constexpr (K == 4) {
        return c.hi;
    } else {
        return _mm_alignr_epi8(c.hi, c.lo, 4 * K);
    }
}

// 32-bit lanes hold any 5x5 sum of 16-bit samples: at most 25 * 65535 = 1638375.
inline cols16 add(const cols16& a, const cols16& b) {
    return {_mm_add_epi32(a.lo, b.lo), _mm_add_epi32(a.hi, b.hi)};
}

inline __m128i sum5_32(const cols16& v) {
    return _mm_add_epi32(
        _mm_add_epi32(_mm_add_epi32(at32<0>(v), at32<1>(v)), _mm_add_epi32(at32<2>(v), at32<3>(v))),
        at32<4>(v));
}

inline __m128i sum3_32(const cols16& v) {
    return _mm_add_epi32(_mm_add_epi32(at32<1>(v), at32<2>(v)), at32<3>(v));
}

struct terms16 {
    __m128i c;
    __m128i s;
    __m128i e;
};

// The same terms as window_terms8 in 32-bit lanes; 2 * (|gx| + |gy|) reaches at most 786420 before
// the clamp to 65535.
inline terms16 window_terms16(const uint8_t* const* l, int x) {
    const cols16 r0 = load_cols16(l[0], x);
    const cols16 r1 = load_cols16(l[1], x);
    const cols16 r2 = load_cols16(l[2], x);
    const cols16 r3 = load_cols16(l[3], x);
    const cols16 r4 = load_cols16(l[4], x);
    const cols16 v3 = add(add(r1, r2), r3);
    const cols16 v5 = add(add(v3, r0), r4);
    const __m128i gx = _mm_sub_epi32(at32<3>(v3), at32<1>(v3));
    const __m128i gy = _mm_sub_epi32(sum3_32(r3), sum3_32(r1));
    __m128i e = _mm_slli_epi32(_mm_add_epi32(_mm_abs_epi32(gx), _mm_abs_epi32(gy)), 1);
    e = _mm_min_epi32(e, _mm_set1_epi32(65535));
    return {at32<2>(r2), sum5_32(v5), e};
}

struct params16 {
    bool denoise;
    bool sharpen;
    __m128 strength;
    __m128 strength_plus_bias;
    __m128 center;
    __m128 sum;
};

// a = e / 65535 lies in 0 .. 1. The denoise weight strength * (1 - a) + bias, clamped to 0 .. 1,
// blends c towards the mean 0.04 * s: c = 1000, s = 30000 (mean 1200) and w = 0.5 give d = 1100.
// Sharpening then blends d towards h = center * d - sum * s, clamped to 0 .. 65535, by a.
// _mm_cvtps_epi32 rounds in the current MXCSR mode, to nearest by default.
inline __m128i filter16(const terms16& t, const params16& p) {
    const __m128 a = _mm_mul_ps(_mm_cvtepi32_ps(t.e), _mm_set1_ps(1.0f / 65535.0f));
    const __m128 c = _mm_cvtepi32_ps(t.c);
    const __m128 s = _mm_cvtepi32_ps(t.s);
    __m128 d = c;
    if (p.denoise) {
        __m128 w = _mm_sub_ps(p.strength_plus_bias, _mm_mul_ps(p.strength, a));
        w = _mm_max_ps(_mm_min_ps(w, _mm_set1_ps(1.0f)), _mm_setzero_ps());
        d = _mm_add_ps(_mm_mul_ps(_mm_sub_ps(_mm_mul_ps(_mm_set1_ps(0.04f), s), c), w), c);
    }
    __m128 v = d;
    if (p.sharpen) {
        __m128 h = _mm_sub_ps(_mm_mul_ps(p.center, d), _mm_mul_ps(s, p.sum));
        h = _mm_max_ps(_mm_min_ps(h, _mm_set1_ps(65535.0f)), _mm_setzero_ps());
        v = _mm_add_ps(_mm_mul_ps(_mm_sub_ps(h, d), a), d);
    }
    return _mm_cvtps_epi32(v);
}

// Runs `block(lines, x) -> 4 outputs (32-bit lanes)` over a 16-bit plane of width >= 8.
template <typename Block>
void run16(const img::img_descriptor& dst, const img::img_descriptor& src, Block block) {
    const int w = src.dim.cx;
    window_lines(dst, src, 2, [&](const uint8_t* const* l, uint8_t* out) {
        auto store = [out](int x, __m128i v) {
            // _mm_packus_epi32 saturates each 32-bit lane to 0 .. 65535 before the four samples
            // are stored.
            _mm_storel_epi64(reinterpret_cast<__m128i*>(out + 2 * x), _mm_packus_epi32(v, v));
        };
        int x = 2;
        // Four outputs need columns x - 2 .. x + 5, hence x <= w - 6.
        for (; x <= w - 6; x += 4) {
            store(x, block(l, x));
        }
        // A final block at w - 6 reaches column w - 3 when the loop stopped short. For w = 13 the
        // loop runs x = 2 and 6, then this block writes 7 .. 10; for w = 12 it is skipped, since 2
        // .. 9 is already done.
        if (x < w - 2) {
            store(w - 6, block(l, w - 6));
        }
    });
}

// ---- 5x5 plane means --------------------------------------------------------------------

void y8_plane_5x5_avg(const img::img_descriptor& dst, const img::img_descriptor& src) {
    run8(dst, src, [](const uint8_t* const* l, int x, bool tail) {
        cols8 v = load_cols8(l[0], x, tail);
        for (int i = 1; i < 5; ++i) {
            v = add(v, load_cols8(l[i], x, tail));
        }
        // Rounded s / 25 as in filter8; the largest sum, 6375, gives 255, so the byte pack never
        // saturates.
        return _mm_mulhrs_epi16(sum5_16(v), _mm_set1_epi16(1310));
    });
}

void y16_plane_5x5_avg(const img::img_descriptor& dst, const img::img_descriptor& src) {
    run16(dst, src, [](const uint8_t* const* l, int x) {
        cols16 v = load_cols16(l[0], x);
        for (int i = 1; i < 5; ++i) {
            v = add(v, load_cols16(l[i], x));
        }
        const __m128i s = sum5_32(v);
        // 41 * s - (s >> 5) - (s >> 7), shifted right by 10, is s times about 40.96 / 1024, close
        // to s / 25: s = 25000 gives 1024024 >> 10 = 1000. 41 * s stays below 2^31 for any 5x5 sum
        // of 16-bit samples.
        __m128i m = _mm_sub_epi32(_mm_mullo_epi32(s, _mm_set1_epi32(41)), _mm_srli_epi32(s, 5));
        m = _mm_srli_epi32(_mm_sub_epi32(m, _mm_srli_epi32(s, 7)), 10);
        // A window of all 65535 gives 65536 here, which the clamp brings back to 65535.
        return _mm_min_epu32(m, _mm_set1_epi32(65535));
    });
}

} // namespace sse41
} // namespace

void apply_y8_plane_5x5_avg_ssse3_v0(img::img_descriptor dst, img::img_descriptor src) {
    // Below width 16 the first block of run8 would start before the line. YU8p planes 1 and 2 are
    // filtered as single RAW1 planes; any other type leaves dst untouched.
    if (dst.dim.cx < 16 || src.dim.cx != dst.dim.cx || src.dim.cy != dst.dim.cy) {
        return;
    }
    if (src.type == img::fourcc::Y800) {
        sse41::y8_plane_5x5_avg(dst, src);
    } else if (src.type == img::fourcc::YU8p) {
        sse41::y8_plane_5x5_avg(make_plane_view(dst, 1, img::fourcc::RAW1),
                                make_plane_view(src, 1, img::fourcc::RAW1));
        sse41::y8_plane_5x5_avg(make_plane_view(dst, 2, img::fourcc::RAW1),
                                make_plane_view(src, 2, img::fourcc::RAW1));
    }
}

void apply_y16_plane_5x5_avg_sse4_1_v0(img::img_descriptor dst, img::img_descriptor src) {
    // Width 8 is the least run16 takes: its first block at x = 2 reads columns 0 .. 7.
    if (dst.dim.cx < 8 || src.dim.cx != dst.dim.cx || src.dim.cy != dst.dim.cy) {
        return;
    }
    if (src.type == img::fourcc::Y16) {
        sse41::y16_plane_5x5_avg(dst, src);
    } else if (src.type == img::fourcc::YUGp) {
        sse41::y16_plane_5x5_avg(make_plane_view(dst, 1, img::fourcc::RAW2),
                                 make_plane_view(src, 1, img::fourcc::RAW2));
        sse41::y16_plane_5x5_avg(make_plane_view(dst, 2, img::fourcc::RAW2),
                                 make_plane_view(src, 2, img::fourcc::RAW2));
    }
}

void apply_y8_sse4_1_v0(img::img_descriptor dst, img::img_descriptor src, int sharpness,
                        int denoise) {
    if (src.dim.cx < 32 || src.dim.cy <= 0 || dst.dim.cx != src.dim.cx ||
        dst.dim.cy != src.dim.cy) {
        return;
    }
    // The enable flags come from the derived parameters, not from the levels. The values are
    // narrowed to 16 bits, and sharpen_sum is multiplied by 8 for the Q12 mulhrs product in
    // filter8.
    const alg_params2 ap = calc_alg_params2_y8(denoise, sharpness);
    const sse41::params8 p{ap.denoise_gain != 0,
                           ap.sharpen_center != 0,
                           _mm_set1_epi16(static_cast<short>(ap.denoise_gain)),
                           _mm_set1_epi16(static_cast<short>(ap.denoise_bias)),
                           _mm_set1_epi16(static_cast<short>(ap.sharpen_center)),
                           _mm_set1_epi16(static_cast<short>(8 * ap.sharpen_sum))};
    // Only plane 0 is filtered here. For YU8p the chroma planes are then either smoothed, when
    // denoise is nonzero, or copied unchanged.
    sse41::run8(dst, src, [&p](const uint8_t* const* l, int x, bool tail) {
        return sse41::filter8(sse41::window_terms8(l, x, tail), p);
    });
    if (src.type == img::fourcc::YU8p) {
        if (denoise != 0) {
            apply_y8_plane_5x5_avg_ssse3_v0(dst, src);
        } else {
            img::yuv::copy_yuv_uv_planes(dst, src);
        }
    }
}

void apply_y16_sse4_1_v0(img::img_descriptor dst, img::img_descriptor src, int sharpness,
                         int denoise) {
    if (src.dim.cx < 8 || src.dim.cy <= 0 || dst.dim.cx != src.dim.cx || dst.dim.cy != src.dim.cy) {
        return;
    }
    const alg_params_f32 ap = calc_alg_params(denoise, sharpness);
    const sse41::params16 p{
        ap.denoise_strength != 0.0f,      ap.sharpen_center != 0.0f,
        _mm_set1_ps(ap.denoise_strength), _mm_set1_ps(ap.denoise_strength + ap.denoise_bias),
        _mm_set1_ps(ap.sharpen_center),   _mm_set1_ps(ap.sharpen_sum)};
    // filter16 tests both flags at run time for each block, so one code path serves every setting.
    sse41::run16(dst, src, [&p](const uint8_t* const* l, int x) {
        return sse41::filter16(sse41::window_terms16(l, x), p);
    });
    if (src.type == img::fourcc::YUGp) {
        if (denoise != 0) {
            apply_y16_plane_5x5_avg_sse4_1_v0(dst, src);
        } else {
            img::yuv::copy_yuv_uv_planes(dst, src);
        }
    }
}

} // namespace img_filter::sharpness_denoise::detail
