// SSE4.1 brightness/contrast and saturation/hue kernels. Compiled with -msse4.1; every
// helper of this file has internal linkage.

#include "img_filter/yuv_adjust/yuv_planar.h"

#include <smmintrin.h>

namespace img_filter::yuv_planar::detail {

namespace {

namespace sse41 {

// Start of line y of a plane. The pitch is in bytes, and the product is formed in ptrdiff_t so a
// tall image with a large pitch does not overflow int.
inline uint8_t* line8(const img::img_descriptor& img, int plane, int y) {
    return img.planes[plane].data + static_cast<ptrdiff_t>(y) * img.planes[plane].pitch;
}

// 16 luma samples: (v * G) >> 6 + O, limited to 0..255.
inline __m128i y8_step(__m128i v, __m128i gain, __m128i offset) {
    // Bytes are widened to 16-bit lanes by interleaving them with zero. The multiply keeps the low
    // 16 bits, the logical shift by 6 divides by 64 (a gain of 64 keeps the sample) and the
    // saturating add applies the offset. Example: v = 100, gain 64, offset 10 gives 6400 >> 6 =
    // 100, then 110.
    const __m128i zero = _mm_setzero_si128();
    __m128i lo = _mm_unpacklo_epi8(v, zero);
    __m128i hi = _mm_unpackhi_epi8(v, zero);
    lo = _mm_adds_epi16(_mm_srli_epi16(_mm_mullo_epi16(lo, gain), 6), offset);
    hi = _mm_adds_epi16(_mm_srli_epi16(_mm_mullo_epi16(hi, gain), 6), offset);
    lo = _mm_max_epi16(lo, zero);
    hi = _mm_max_epi16(hi, zero);
    return _mm_packus_epi16(lo, hi);
}

// 8 luma samples of 16 bits: (v * G) >> 6 + O, limited to 0..65535.
inline __m128i y16_step(__m128i v, __m128i gain, __m128i offset) {
    const __m128i zero = _mm_setzero_si128();
    // Samples are widened to 32-bit lanes so the product with the gain keeps its high bits.
    // _mm_packus_epi32 then saturates a negative sum to 0 and anything above 65535 to 65535.
    __m128i lo = _mm_unpacklo_epi16(v, zero);
    __m128i hi = _mm_unpackhi_epi16(v, zero);
    lo = _mm_add_epi32(_mm_srli_epi32(_mm_mullo_epi32(lo, gain), 6), offset);
    hi = _mm_add_epi32(_mm_srli_epi32(_mm_mullo_epi32(hi, gain), 6), offset);
    return _mm_packus_epi32(lo, hi);
}

// 8 chroma pairs in 16-bit lanes: O + floor(D*a/32) + floor(X*b/32).
inline __m128i uv8_half(__m128i a, __m128i b, __m128i d, __m128i x, __m128i o) {
    // The arithmetic shift floors, so a negative product rounds towards minus infinity. A factor
    // of 32 keeps a sample: a = 200, d = 32, x = 0, o = 0 gives 6400 >> 5 = 200.
    const __m128i da = _mm_srai_epi16(_mm_mullo_epi16(a, d), 5);
    const __m128i xb = _mm_srai_epi16(_mm_mullo_epi16(b, x), 5);
    return _mm_adds_epi16(_mm_adds_epi16(da, xb), o);
}

inline void uv8_step(__m128i u, __m128i v, __m128i d, __m128i x, __m128i o, __m128i& nu,
                     __m128i& nv) {
    const __m128i zero = _mm_setzero_si128();
    const __m128i ulo = _mm_unpacklo_epi8(u, zero);
    const __m128i uhi = _mm_unpackhi_epi8(u, zero);
    const __m128i vlo = _mm_unpacklo_epi8(v, zero);
    const __m128i vhi = _mm_unpackhi_epi8(v, zero);
    // The new U takes the direct factor on U and the cross factor on V, and the new V swaps the
    // roles, so one pair of factors serves both channels. packus limits each result to 0..255.
    nu = _mm_packus_epi16(uv8_half(ulo, vlo, d, x, o), uv8_half(uhi, vhi, d, x, o));
    nv = _mm_packus_epi16(uv8_half(vlo, ulo, d, x, o), uv8_half(vhi, uhi, d, x, o));
}

// 4 chroma pairs in 32-bit lanes: O + ((D*a + X*b) >> 6).
inline __m128i uv16_quarter(__m128i a, __m128i b, __m128i d, __m128i x, __m128i o) {
    // Here a factor of 64 keeps a sample. The two products are added before the single shift, so
    // only the sum is rounded.
    const __m128i sum = _mm_add_epi32(_mm_mullo_epi32(a, d), _mm_mullo_epi32(b, x));
    return _mm_add_epi32(_mm_srai_epi32(sum, 6), o);
}

inline void uv16_step(__m128i u, __m128i v, __m128i d, __m128i x, __m128i o, __m128i& nu,
                      __m128i& nv) {
    const __m128i zero = _mm_setzero_si128();
    const __m128i ulo = _mm_unpacklo_epi16(u, zero);
    const __m128i uhi = _mm_unpackhi_epi16(u, zero);
    const __m128i vlo = _mm_unpacklo_epi16(v, zero);
    const __m128i vhi = _mm_unpackhi_epi16(v, zero);
    nu = _mm_packus_epi32(uv16_quarter(ulo, vlo, d, x, o), uv16_quarter(uhi, vhi, d, x, o));
    nv = _mm_packus_epi32(uv16_quarter(vlo, ulo, d, x, o), uv16_quarter(vhi, uhi, d, x, o));
}

// Unaligned loads and stores, so plane data and pitches need no 16-byte alignment.
inline __m128i load(const uint8_t* p) {
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
}

inline void store(uint8_t* p, __m128i v) {
    _mm_storeu_si128(reinterpret_cast<__m128i*>(p), v);
}

// Runs `step` over n samples of `bytes_per_sample` starting at p (one plane): full 16-byte
// steps, then one last step over the final 16 bytes, loaded before any write.
template <typename Step>
inline void run_line(uint8_t* p, int n_bytes, Step step) {
    // The tail is read before the loop writes anything, so the last overlapping step sees the
    // original samples and no byte is adjusted twice. Example with 40 bytes: steps at 0 and 16,
    // then the tail step rewrites bytes 24..39, where 24..31 get the same values again. n_bytes
    // must be at least 16, and the callers return earlier on narrower lines.
    const __m128i tail = load(p + n_bytes - 16);
    int i = 0;
    for (; i + 16 <= n_bytes; i += 16) {
        store(p + i, step(load(p + i)));
    }
    if (i < n_bytes) {
        store(p + n_bytes - 16, step(tail));
    }
}

// Same walk over a U line and a V line together, since each new U depends on the old V and the
// reverse. Both tails are read before any write.
template <typename Step>
inline void run_pair(uint8_t* pu, uint8_t* pv, int n_bytes, Step step) {
    const __m128i tu = load(pu + n_bytes - 16);
    const __m128i tv = load(pv + n_bytes - 16);
    int i = 0;
    __m128i nu;
    __m128i nv;
    for (; i + 16 <= n_bytes; i += 16) {
        step(load(pu + i), load(pv + i), nu, nv);
        store(pu + i, nu);
        store(pv + i, nv);
    }
    if (i < n_bytes) {
        step(tu, tv, nu, nv);
        store(pu + n_bytes - 16, nu);
        store(pv + n_bytes - 16, nv);
    }
}

} // namespace sse41

} // namespace

void apply_y_params_y8_sse4_1(img::img_descriptor img, float brightness, float contrast) {
    // With these parameter values the pass is skipped and the plane is left as it is.
    if (brightness == 0.0f && contrast == 0.0f) {
        return;
    }
    // A line shorter than one 16-byte step cannot be walked by run_line, so the image is returned
    // unchanged.
    if (img.dim.cx < 16) {
        return;
    }
    const y_params_fixed p = calc_y_params_y8(brightness, contrast);
    // The fixed-point parameters are narrowed to 16-bit lanes to match the products in y8_step.
    const __m128i gain = _mm_set1_epi16(static_cast<short>(p.gain));
    const __m128i offset = _mm_set1_epi16(static_cast<short>(p.offset));
    for (int y = 0; y < img.dim.cy; ++y) {
        // Only plane 0 is adjusted. With one byte per sample, the line length in bytes is the
        // width.
        sse41::run_line(sse41::line8(img, 0, y), img.dim.cx,
                        [&](__m128i v) { return sse41::y8_step(v, gain, offset); });
    }
}

void apply_y_params_y16_sse4_1(img::img_descriptor img, float brightness, float contrast) {
    if (brightness == 0.0f && contrast == 0.0f) {
        return;
    }
    // With two bytes per sample, 8 pixels fill one 16-byte step.
    if (img.dim.cx < 8) {
        return;
    }
    const y_params_fixed p = calc_y_params_y16(brightness, contrast);
    const __m128i gain = _mm_set1_epi32(p.gain);
    const __m128i offset = _mm_set1_epi32(p.offset);
    for (int y = 0; y < img.dim.cy; ++y) {
        // The byte count passed is twice the width, because the samples are 16 bits.
        sse41::run_line(sse41::line8(img, 0, y), 2 * img.dim.cx,
                        [&](__m128i v) { return sse41::y16_step(v, gain, offset); });
    }
}

void apply_uv_params_y8_sse4_1(img::img_descriptor img, float saturation, float hue) {
    // With these parameter values the chroma planes are left untouched.
    if (saturation == 1.0f && hue == 0.0f) {
        return;
    }
    if (img.dim.cx < 16) {
        return;
    }
    const uv_params_fixed p = calc_uv_params_y8(saturation, hue);
    // Direct, cross and offset are broadcast to every 16-bit lane. uv8_half shifts by 5 and
    // uv16_quarter by 6, so the 8-bit and 16-bit variants take their own fixed-point values from
    // calc_uv_params_y8 and calc_uv_params_y16.
    const __m128i d = _mm_set1_epi16(static_cast<short>(p.direct));
    const __m128i x = _mm_set1_epi16(static_cast<short>(p.cross));
    const __m128i o = _mm_set1_epi16(static_cast<short>(p.offset));
    for (int y = 0; y < img.dim.cy; ++y) {
        // Plane 1 is passed as the U line and plane 2 as the V line.
        sse41::run_pair(sse41::line8(img, 1, y), sse41::line8(img, 2, y), img.dim.cx,
                        [&](__m128i u, __m128i v, __m128i& nu, __m128i& nv) {
                            sse41::uv8_step(u, v, d, x, o, nu, nv);
                        });
    }
}

void apply_uv_params_y16_sse4_1(img::img_descriptor img, float saturation, float hue) {
    if (saturation == 1.0f && hue == 0.0f) {
        return;
    }
    if (img.dim.cx < 8) {
        return;
    }
    const uv_params_fixed p = calc_uv_params_y16(saturation, hue);
    const __m128i d = _mm_set1_epi32(p.direct);
    const __m128i x = _mm_set1_epi32(p.cross);
    const __m128i o = _mm_set1_epi32(p.offset);
    auto step = [&](__m128i u, __m128i v, __m128i& nu, __m128i& nv) {
        sse41::uv16_step(u, v, d, x, o, nu, nv);
    };
    const int line_bytes = 2 * img.dim.cx;
    // When none of the three planes has padding after a line, each chroma plane is continuous. It
    // is then walked as one run, and only its very end needs an overlapping step. Example: width
    // 100 and height 50 give 200-byte lines and one run of 10000 bytes.
    if (img.planes[0].pitch == line_bytes && img.planes[1].pitch == line_bytes &&
        img.planes[2].pitch == line_bytes) {
        // Lines stored back to back: each chroma plane is one run of width * height samples.
        const int64_t total = static_cast<int64_t>(line_bytes) * img.dim.cy;
        // run_pair takes an int, so a run beyond INT32_MAX bytes, or an empty image, falls through
        // to the line loop.
        if (total > 0 && total <= INT32_MAX) {
            sse41::run_pair(img.planes[1].data, img.planes[2].data, static_cast<int>(total), step);
            return;
        }
    }
    // With padded lines, each line is a separate run with its own tail step.
    for (int y = 0; y < img.dim.cy; ++y) {
        sse41::run_pair(sse41::line8(img, 1, y), sse41::line8(img, 2, y), line_bytes, step);
    }
}

} // namespace img_filter::yuv_planar::detail
