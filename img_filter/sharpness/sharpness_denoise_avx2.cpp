// AVX2 sharpness and denoise of 16-bit planes ("Y16 ", "YUGp"), AVX2 kernel library only:
// getter, luma filter and the 5x5 chroma mean, eight samples a step.
//
// The luma filter is the one of the portable and SSE4.1 16-bit kernels with fused multiply-adds
// and rounding to nearest; the chroma mean is (S * 41) >> 10 of the 5x5 sum S. Border lines and
// columns follow the shared window rules (window_rows.h), the slice flags included.

#include "img_filter/sharpness/sharpness_denoise.h"

#include "img_filter/sharpness/window_rows.h"
#include "img_filter/yuv_adjust/yuv_planar.h"

#include <immintrin.h>

namespace img_filter::sharpness_denoise::detail {

namespace {
namespace avx2 {

inline const uint8_t* source_line(const img::img_plane& plane, int y) {
    return plane.data + static_cast<ptrdiff_t>(y) * plane.pitch;
}

// Eight 16-bit samples at column x of a line, widened to 32-bit lanes.
inline __m256i load8(const uint8_t* line, int x) {
    return _mm256_cvtepu16_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(line + 2 * x)));
}

// Columns x - 2 .. x + 9 of a row of values: `lo` holds x - 2 .. x + 5, `hi` x + 2 .. x + 9, so
// that within each 128-bit lane a byte alignment yields the columns shifted by k.
struct cols {
    __m256i lo;
    __m256i hi;
};

inline cols load_cols(const uint8_t* line, int x) {
    return {load8(line, x - 2), load8(line, x + 2)};
}

inline cols add(const cols& a, const cols& b) {
    return {_mm256_add_epi32(a.lo, b.lo), _mm256_add_epi32(a.hi, b.hi)};
}

inline cols sub(const cols& a, const cols& b) {
    return {_mm256_sub_epi32(a.lo, b.lo), _mm256_sub_epi32(a.hi, b.hi)};
}

// Columns x - 2 + K .. x + 5 + K (K = 0 .. 4).
template <int K>
inline __m256i at(const cols& c) {
    if constexpr (K == 0) {
        return c.lo;
    } else if constexpr (K == 4) {
        return c.hi;
    } else {
        return _mm256_alignr_epi8(c.hi, c.lo, 4 * K);
    }
}

inline __m256i sum5(const cols& v) {
    return _mm256_add_epi32(_mm256_add_epi32(_mm256_add_epi32(at<0>(v), at<1>(v)),
                                             _mm256_add_epi32(at<2>(v), at<3>(v))),
                            at<4>(v));
}

inline __m256i sum3(const cols& v) {
    return _mm256_add_epi32(_mm256_add_epi32(at<1>(v), at<2>(v)), at<3>(v));
}

// The window terms of eight output columns: centre, 5x5 sum and edge measure 0 .. 65535.
struct terms {
    __m256i c;
    __m256i s;
    __m256i e;
};

inline terms window_terms(const uint8_t* const* l, int x) {
    const cols r0 = load_cols(l[0], x);
    const cols r1 = load_cols(l[1], x);
    const cols r2 = load_cols(l[2], x);
    const cols r3 = load_cols(l[3], x);
    const cols r4 = load_cols(l[4], x);
    const cols v3 = add(add(r1, r2), r3);
    const cols v5 = add(add(v3, r0), r4);
    const __m256i gx = _mm256_sub_epi32(at<3>(v3), at<1>(v3));
    const __m256i gy = sum3(sub(r3, r1));
    __m256i e = _mm256_slli_epi32(_mm256_add_epi32(_mm256_abs_epi32(gx), _mm256_abs_epi32(gy)), 1);
    e = _mm256_min_epi32(e, _mm256_set1_epi32(65535));
    return {at<2>(r2), sum5(v5), e};
}

struct params {
    __m256 a;        // denoise strength
    __m256 a_plus_b; // strength plus offset
    __m256 g;        // sharpening gain
    __m256 m;        // weight of the 5x5 sum
};

// One of the three paths: both steps, denoise only, sharpen only.
template <bool Denoise, bool Sharpen>
inline __m256i filter(const terms& t, const params& p) {
    const __m256 e = _mm256_mul_ps(_mm256_cvtepi32_ps(t.e), _mm256_set1_ps(1.0f / 65535.0f));
    const __m256 s = _mm256_cvtepi32_ps(t.s);
    __m256 v = _mm256_cvtepi32_ps(t.c);
    if constexpr (Denoise) {
        __m256 w = _mm256_fnmadd_ps(p.a, e, p.a_plus_b);
        w = _mm256_max_ps(_mm256_min_ps(w, _mm256_set1_ps(1.0f)), _mm256_setzero_ps());
        v = _mm256_fmadd_ps(w, _mm256_fmsub_ps(_mm256_set1_ps(0.04f), s, v), v);
    }
    if constexpr (Sharpen) {
        __m256 h = _mm256_fmsub_ps(p.g, v, _mm256_mul_ps(p.m, s));
        h = _mm256_max_ps(_mm256_min_ps(h, _mm256_set1_ps(65535.0f)), _mm256_setzero_ps());
        v = _mm256_fmadd_ps(e, _mm256_sub_ps(h, v), v);
    }
    // v lies in 0 .. 65535: the denoised value between the sample and the mean, the sharpened
    // one between that and the clamped target.
    return _mm256_cvtps_epi32(v);
}

inline void store8(uint8_t* out, int x, __m256i v) {
    const __m128i packed =
        _mm_packus_epi32(_mm256_castsi256_si128(v), _mm256_extracti128_si256(v, 1));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 2 * x), packed);
}

// Copies the border lines and columns of a 16-bit plane and calls block(l, x) for the filtered
// columns 2 .. w - 3 of every filtered line, eight a step; the last step ends at column w - 3
// and may overlap the one before with the same values. Width at least 12.
template <typename Block>
void run_plane(const img::img_descriptor& dst, const img::img_descriptor& src, Block block) {
    const int w = src.dim.cx;
    const int h = src.dim.cy;
    const window_rows rows = calc_window_rows(src.flags, h);
    copy_window_borders(dst.planes[0].data, dst.planes[0].pitch, src.planes[0].data,
                        src.planes[0].pitch, w, h, 2, rows);
    for (int y = rows.first; y < rows.end; ++y) {
        const uint8_t* l[5];
        for (int i = 0; i < 5; ++i) {
            l[i] = source_line(src.planes[0], y - 2 + i);
        }
        uint8_t* out = dst.planes[0].data + static_cast<ptrdiff_t>(y) * dst.planes[0].pitch;
        int x = 2;
        for (; x <= w - 10; x += 8) {
            store8(out, x, block(l, x));
        }
        if (x < w - 2) {
            store8(out, w - 10, block(l, w - 10));
        }
    }
}

template <bool Denoise, bool Sharpen>
void luma(const img::img_descriptor& dst, const img::img_descriptor& src, const params& p) {
    run_plane(dst, src, [&p](const uint8_t* const* l, int x) {
        return filter<Denoise, Sharpen>(window_terms(l, x), p);
    });
}

// min((S * 41) >> 10, 65535) of the 5x5 sum S of one plane.
void plane_5x5_avg(const img::img_descriptor& dst, const img::img_descriptor& src) {
    run_plane(dst, src, [](const uint8_t* const* l, int x) {
        cols v = load_cols(l[0], x);
        for (int i = 1; i < 5; ++i) {
            v = add(v, load_cols(l[i], x));
        }
        const __m256i m = _mm256_srli_epi32(_mm256_mullo_epi32(sum5(v), _mm256_set1_epi32(41)), 10);
        return _mm256_min_epu32(m, _mm256_set1_epi32(65535));
    });
}

// Smooths plane 1 and then plane 2 of a "YUGp" image, each as an image of its own that keeps
// the slice flags, so a sliced run gives the same chroma as a run over the whole image.
void apply_y16_plane_5x5_avg_avx2_v1_(const img::img_descriptor& dst,
                                      const img::img_descriptor& src) {
    plane_5x5_avg(dst, src);
}

void apply_y16_plane_5x5_avg_avx2_v0(img::img_descriptor dst, img::img_descriptor src) {
    if (dst.dim.cx < 16 || src.type != img::fourcc::YUGp) {
        return;
    }
    for (int plane : {1, 2}) {
        apply_y16_plane_5x5_avg_avx2_v1_(make_plane_view(dst, plane, img::fourcc::RAW2),
                                         make_plane_view(src, plane, img::fourcc::RAW2));
    }
}

} // namespace avx2
} // namespace

void apply_y16_avx2_v0(img::img_descriptor dst, img::img_descriptor src, int sharpness,
                       int denoise) {
    const alg_params_f32 ap = calc_alg_params(denoise, sharpness);
    const avx2::params p{_mm256_set1_ps(ap.denoise_strength),
                         _mm256_set1_ps(ap.denoise_strength + ap.denoise_bias),
                         _mm256_set1_ps(ap.sharpen_center), _mm256_set1_ps(ap.sharpen_sum)};
    // A step runs when its level selects parameters (the pipeline never asks with both off).
    const bool denoise_on = ap.denoise_strength != 0.0f;
    const bool sharpen_on = ap.sharpen_center != 0.0f;
    if (denoise_on && sharpen_on) {
        avx2::luma<true, true>(dst, src, p);
    } else if (denoise_on) {
        avx2::luma<true, false>(dst, src, p);
    } else if (sharpen_on) {
        avx2::luma<false, true>(dst, src, p);
    } else {
        avx2::luma<false, false>(dst, src, p);
    }
    if (src.type == img::fourcc::YUGp) {
        if (denoise != 0) {
            avx2::apply_y16_plane_5x5_avg_avx2_v0(dst, src);
        } else {
            img::yuv::copy_yuv_uv_planes(dst, src);
        }
    }
}

} // namespace img_filter::sharpness_denoise::detail

namespace img_filter::sharpness_denoise {

kernel_func get_sharpness_denoise_avx2(img::img_type dst, img::img_type src) {
    if (dst.type != src.type || dst.dim.cx != src.dim.cx || dst.dim.cy != src.dim.cy) {
        return nullptr;
    }
    if (src.type != img::fourcc::Y16 && src.type != img::fourcc::YUGp) {
        return nullptr;
    }
    return src.dim.cx >= 16 && src.dim.cy > 0 ? &detail::apply_y16_avx2_v0 : nullptr;
}

} // namespace img_filter::sharpness_denoise
