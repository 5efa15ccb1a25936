// SSSE3/SSE4.1 polarization implementations. Compiled with -msse4.1; helpers have internal
// linkage. Every line is processed in full steps from its start and finished with one step
// over its last samples, overlapping the step before and writing the same values again.

#include "img_filter/polarization/polarization.h"
#include "img_filter/polarization/polarization_run_inl.h"

#include <smmintrin.h>

#include <cstring>

using H = PolarizationToADIHelper;

namespace img_filter::polarization::sse41 {
namespace {

// The load is unaligned, so line starts and step offsets may sit at any byte address.
inline __m128i load(const uint8_t* p) {
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
}

inline void store(uint8_t* p, __m128i v) {
    _mm_storeu_si128(reinterpret_cast<__m128i*>(p), v);
}

// Calls step(sample offset) for full steps of `n` samples over a line of `width` samples and
// one last step ending at the line's end.
template <typename Step>
inline void steps(int width, int n, Step step) {
    // Callers must have width >= n, or the last step would start at a negative offset. For
    // example, width = 40 and n = 16 run steps at 0 and 16, then at 24, so samples 24..31 are
    // written twice.
    int x = 0;
    for (; x + n <= width; x += n) {
        step(x);
    }
    if (x < width) {
        step(width - n);
    }
}

// 8 cells from 16 samples of both lines of an 8-bit pattern: table index, s and intensity.
struct cells8 {
    // Each index is (x + 256) * 512 + (y + 256) into the angle table.
    alignas(16) int32_t index[8];
    // Each value is ul + lr of a cell, from 0 to 510, and is used as the row of the division
    // table.
    alignas(16) int16_t s[8];
    // Only the first 8 bytes hold cells; the pack below fills the upper 8 with a copy.
    alignas(16) uint8_t intensity[16];
};

inline void load_cells8(const uint8_t* l0, const uint8_t* l1, cells8& c) {
    const __m128i a = load(l0);
    const __m128i b = load(l1);
    const __m128i lo_mask = _mm_set1_epi16(0x00ff);
    // In little-endian 16-bit lanes, the low byte is the even sample of each pair (upper-left or
    // lower-left) and the high byte is the odd one.
    const __m128i ul = _mm_and_si128(a, lo_mask);
    const __m128i ur = _mm_srli_epi16(a, 8);
    const __m128i ll = _mm_and_si128(b, lo_mask);
    const __m128i lr = _mm_srli_epi16(b, 8);
    const __m128i off = _mm_set1_epi16(256);
    // Both x and y land in 1..511 once offset, the same range as the table indices.
    const __m128i x = _mm_add_epi16(_mm_sub_epi16(lr, ul), off);
    const __m128i y = _mm_add_epi16(_mm_sub_epi16(ur, ll), off);
    const __m128i s = _mm_add_epi16(ul, lr);
    // (x + 256) * 512 + (y + 256) in 32-bit lanes
    const __m128i k = _mm_set1_epi32(0x00010200); // pairs (512, 1)
    // unpacklo gives the pairs x0 y0 x1 y1 and so on. madd with the pair (512, 1) gives x * 512 +
    // y in each 32-bit lane, up to 511 * 512 + 511 = 262143.
    _mm_store_si128(reinterpret_cast<__m128i*>(c.index),
                    _mm_madd_epi16(_mm_unpacklo_epi16(x, y), k));
    _mm_store_si128(reinterpret_cast<__m128i*>(c.index + 4),
                    _mm_madd_epi16(_mm_unpackhi_epi16(x, y), k));
    _mm_store_si128(reinterpret_cast<__m128i*>(c.s), s);
    // (s + 1) >> 1 rounds half up: s = 5 gives 3. The largest value, 255, fits the unsigned pack.
    const __m128i inten = _mm_srli_epi16(_mm_add_epi16(s, _mm_set1_epi16(1)), 1);
    _mm_store_si128(reinterpret_cast<__m128i*>(c.intensity), _mm_packus_epi16(inten, inten));
}

// The 4 cells of 8 samples of both lines of a 16-bit pattern, as 32-bit lanes.
struct cells16 {
    // Each 32-bit lane holds one 16-bit sample, zero-extended.
    __m128i ul, ur, ll, lr;
};

inline cells16 load_cells16(const uint8_t* l0, const uint8_t* l1) {
    const __m128i a = load(l0);
    const __m128i b = load(l1);
    const __m128i m = _mm_set1_epi32(0xffff);
    // The low word of each 32-bit lane is the left sample of a pair and the high word is the right
    // one.
    return {_mm_and_si128(a, m), _mm_srli_epi32(a, 16), _mm_and_si128(b, m), _mm_srli_epi32(b, 16)};
}

inline __m128 refined_rcp(__m128 x) {
    const __m128 r = _mm_rcp_ps(x);
    // One Newton step, 2r - x * r * r, refines the approximate reciprocal from _mm_rcp_ps.
    return _mm_sub_ps(_mm_add_ps(r, r), _mm_mul_ps(_mm_mul_ps(x, r), r));
}

inline __m128 select(__m128 mask, __m128 a, __m128 b) // mask ? a : b
{
    // blendv looks only at the sign bit of each mask lane; the compare masks are all ones or all
    // zeros.
    return _mm_blendv_ps(b, a, mask);
}

// Angle (32768 + 10430.378 * phi, low 16 bits), DoLP and intensity of 4 cells.
inline void adi16(const cells16& c, __m128i& angle, __m128i& dolp, __m128i& intensity) {
    // These are the same differences and sum as in the 8-bit path, and they convert to float
    // exactly at these magnitudes.
    const __m128i xi = _mm_sub_epi32(c.lr, c.ul);
    const __m128i yi = _mm_sub_epi32(c.ur, c.ll);
    const __m128i si = _mm_add_epi32(c.ul, c.lr);
    const __m128 x = _mm_cvtepi32_ps(xi);
    const __m128 y = _mm_cvtepi32_ps(yi);
    const __m128 s = _mm_cvtepi32_ps(si);
    const __m128 zero = _mm_setzero_ps();
    const __m128 sign_bit = _mm_set1_ps(-0.0f);

    // arctangent of q = y / x (Cephes single precision)
    const __m128 q = _mm_mul_ps(y, refined_rcp(x));
    const __m128 t = _mm_andnot_ps(sign_bit, q);
    // Range reduction: t above tan(3pi/8) uses -1/t around pi/2, t above tan(pi/8) uses (t - 1)/(t
    // + 1) around pi/4, and smaller t is used as it is.
    const __m128 big = _mm_cmpgt_ps(t, _mm_set1_ps(2.4142137f));
    const __m128 mid = _mm_andnot_ps(big, _mm_cmpgt_ps(t, _mm_set1_ps(0.41421357f)));
    const __m128 one = _mm_set1_ps(1.0f);
    const __m128 z_big = _mm_xor_ps(refined_rcp(t), sign_bit);
    const __m128 z_mid = _mm_mul_ps(_mm_sub_ps(t, one), refined_rcp(_mm_add_ps(t, one)));
    __m128 z = select(big, z_big, select(mid, z_mid, t));
    const __m128 base =
        select(big, _mm_set1_ps(1.5707964f), select(mid, _mm_set1_ps(0.78539819f), zero));
    const __m128 w = _mm_mul_ps(z, z);
    __m128 p = _mm_sub_ps(_mm_mul_ps(_mm_set1_ps(0.080537446f), w), _mm_set1_ps(0.13877685f));
    p = _mm_add_ps(_mm_mul_ps(p, w), _mm_set1_ps(0.19977711f));
    p = _mm_sub_ps(_mm_mul_ps(p, w), _mm_set1_ps(0.3333295f));
    // This computes base + z + z * w * P(w) with w = z², which is the arctangent of t for t >= 0.
    __m128 a = _mm_add_ps(_mm_add_ps(base, z), _mm_mul_ps(_mm_mul_ps(z, w), p));
    // a is non-negative here, so OR-ing in the sign of q gives atan(q) on (-pi/2, pi/2).
    a = _mm_or_ps(a, _mm_and_ps(q, sign_bit));

    // full angle by quadrant
    const __m128 pi = _mm_set1_ps(3.1415927f);
    const __m128 half_pi = _mm_set1_ps(1.5707964f);
    const __m128 x0 = _mm_cmpeq_ps(x, zero);
    const __m128 y0 = _mm_cmpeq_ps(y, zero);
    const __m128 xneg = _mm_cmplt_ps(x, zero);
    const __m128 yneg = _mm_cmplt_ps(y, zero);
    const __m128 ypos = _mm_cmpgt_ps(y, zero);
    __m128 phi = a;
    // These selects extend atan(q) to the atan2 range. For example, x = -1, y = -1 gives pi/4 - pi
    // = -3pi/4.
    phi = select(_mm_and_ps(xneg, yneg), _mm_sub_ps(a, pi), phi);
    phi = select(_mm_and_ps(xneg, ypos), _mm_add_ps(a, pi), phi);
    phi = select(_mm_and_ps(y0, _mm_cmpgt_ps(x, zero)), zero, phi);
    phi = select(_mm_and_ps(y0, xneg), pi, phi);
    // Where x is 0 the result is ±pi/2 by the sign of y, and where both are 0 it is 0, as
    // computeAngle gives for that case.
    phi = select(x0, _mm_or_ps(half_pi, _mm_and_ps(y, sign_bit)), phi);
    phi = select(_mm_and_ps(x0, y0), zero, phi);
    // This is the mapping of computeAngle16bit, but _mm_cvtps_epi32 rounds by the MXCSR mode,
    // which is nearest-even by default. phi = pi gives 65536, which the mask turns into 0.
    angle = _mm_and_si128(_mm_cvtps_epi32(_mm_add_ps(_mm_set1_ps(32768.0f),
                                                     _mm_mul_ps(_mm_set1_ps(10430.378f), phi))),
                          _mm_set1_epi32(0xffff));

    const __m128 len = _mm_sqrt_ps(_mm_add_ps(_mm_mul_ps(x, x), _mm_mul_ps(y, y)));
    __m128 d = _mm_mul_ps(_mm_mul_ps(len, refined_rcp(s)), _mm_set1_ps(46340.242f));
    // The clamp keeps the conversion within the 16-bit range that the later packs expect.
    d = _mm_min_ps(_mm_max_ps(d, zero), _mm_set1_ps(65535.0f));
    // Lanes with s = 0 are forced to 0, matching computeNormalizedLinearity16bit.
    dolp = _mm_andnot_si128(_mm_castps_si128(_mm_cmpeq_ps(s, zero)), _mm_cvtps_epi32(d));
    // The intensity is (s + 1) >> 1, at most 65535.
    intensity = _mm_srli_epi32(_mm_add_epi32(si, _mm_set1_epi32(1)), 1);
}

inline uint8_t* line(uint8_t* p, int pitch, int i) {
    // The cast makes i * pitch computed at pointer width, not as int.
    return p + static_cast<ptrdiff_t>(i) * pitch;
}
inline const uint8_t* line(const uint8_t* p, int pitch, int i) {
    return p + static_cast<ptrdiff_t>(i) * pitch;
}

// Interleaved angle, DoLP, third channel, 0 of an 8-bit pattern: the third channel is the
// intensity, or 255 for the angle visualisation (FullThird).
template <bool FullThird>
inline bool adi8_interleaved(const uint8_t* src, int width, int height, int src_pitch, uint8_t* dst,
                             int dst_pitch, uint64_t dst_size) {
    // At least one full step of 16 samples is needed for the last overlapping step.
    if (width < 16 || !H::checkPrerequisitesForTransformPolarizationPatternToReducedADI(
                          width, height, src_pitch, dst_pitch, dst_size)) {
        return false;
    }
    const H::AngleLinearityLUTEntry* angle_lut = H::angleLinearityLUTData();
    const uint8_t* division_lut = H::linearityDivisionLUTData();
    for (int i = 0; i < height / 2; ++i) {
        const uint8_t* l0 = line(src, src_pitch, 2 * i);
        const uint8_t* l1 = l0 + src_pitch;
        uint8_t* d = line(dst, dst_pitch, i);
        steps(width, 16, [&](int x) {
            cells8 c;
            load_cells8(l0 + x, l1 + x, c);
            // Each 16 samples make 8 cells of 4 output bytes, so sample offset x maps to byte 2x.
            // For example, x = 16 writes bytes 32..63.
            uint8_t* p = d + 2 * x;
            for (int k = 0; k < 8; ++k) {
                const auto& e = angle_lut[c.index[k]];
                p[4 * k] = e.angle;
                // Row s and column linearity give 255 * linearity / s, clamped to 255.
                p[4 * k + 1] = division_lut[c.s[k] * 256 + e.linearity];
                p[4 * k + 2] = FullThird ? uint8_t{255} : c.intensity[k];
                p[4 * k + 3] = 0;
            }
        });
    }
    return true;
}

// The four angles of every cell side by side, samples of `Bytes` bytes: both lines'
// samples interleaved, then put in order by `order`.
template <int Bytes>
inline void four_angles(const uint8_t* src, int width, int height, int src_pitch, uint8_t* dst,
                        int dst_pitch, __m128i order) {
    for (int i = 0; i < height / 2; ++i) {
        const uint8_t* l0 = line(src, src_pitch, 2 * i);
        const uint8_t* l1 = l0 + src_pitch;
        uint8_t* d = line(dst, dst_pitch, i);
        // A step covers 16 / Bytes samples, which is 16 bytes of each line.
        steps(width, 16 / Bytes, [&](int x) {
            const __m128i a = load(l0 + Bytes * x);
            const __m128i b = load(l1 + Bytes * x);
            if constexpr (Bytes == 1) {
                // unpacklo_epi8(a, b) gives a0 b0 a1 b1 and so on, so each cell reads UL LL UR LR
                // before the shuffle. 16 input bytes make 32 output bytes at 2x.
                store(d + 2 * x, _mm_shuffle_epi8(_mm_unpacklo_epi8(a, b), order));
                store(d + 2 * x + 16, _mm_shuffle_epi8(_mm_unpackhi_epi8(a, b), order));
            } else {
                // With 2-byte samples, 8 samples make 4 cells of 8 bytes, which is 32 output bytes
                // at byte 4x.
                store(d + 4 * x, _mm_shuffle_epi8(_mm_unpacklo_epi16(a, b), order));
                store(d + 4 * x + 16, _mm_shuffle_epi8(_mm_unpackhi_epi16(a, b), order));
            }
        });
    }
}

// Colour ADI assembly with samples of `Bytes` bytes: a step covers 4 bytes of the first
// image and writes two vectors, the first from the lower halves of the sources and the second
// from the upper halves, each through the masks mf, mb, ma.
template <int Bytes>
inline void shuffle_adi_color(const uint8_t* first, int first_pitch, const uint8_t* a, int a_pitch,
                              const uint8_t* b, int b_pitch, int width, int height, uint8_t* dst,
                              int dst_pitch, __m128i mf, __m128i mb, __m128i ma) {
    for (int y = 0; y < height; ++y) {
        const uint8_t* f = line(first, first_pitch, y);
        const uint8_t* la = line(a, a_pitch, y);
        const uint8_t* lb = line(b, b_pitch, y);
        uint8_t* d = line(dst, dst_pitch, y);
        // A step covers 4 / Bytes pixels; the callers' width checks ensure at least one full step.
        steps(width, 4 / Bytes, [&](int x) {
            int32_t f4;
            // The memcpy reads the 4 bytes without an unaligned or type-punned load.
            std::memcpy(&f4, f + Bytes * x, 4);
            const __m128i vf = _mm_cvtsi32_si128(f4);
            const __m128i vb = load(lb + 4 * Bytes * x);
            const __m128i va = load(la + 4 * Bytes * x);
            // Mask bytes with the high bit set make pshufb write zero, so the three shuffles fill
            // separate bytes and OR together.
            const __m128i lo =
                _mm_or_si128(_mm_shuffle_epi8(vf, mf),
                             _mm_or_si128(_mm_shuffle_epi8(vb, mb), _mm_shuffle_epi8(va, ma)));
            const __m128i hi =
                _mm_or_si128(_mm_shuffle_epi8(_mm_srli_si128(vf, 2), mf),
                             _mm_or_si128(_mm_shuffle_epi8(_mm_srli_si128(vb, 8), mb),
                                          _mm_shuffle_epi8(_mm_srli_si128(va, 8), ma)));
            // Each output pixel is 8 * Bytes bytes.
            store(d + 8 * Bytes * x, lo);
            store(d + 8 * Bytes * x + 16, hi);
        });
    }
}

} // namespace
} // namespace img_filter::polarization::sse41

// The implementations below are members of the global classes of polarization.h.
namespace sse41 = img_filter::polarization::sse41;

bool TransformPolarizationPatternToReducedADI::SSSE3Implementation(const uint8_t* src, int width,
                                                                   int height, int src_pitch,
                                                                   uint8_t* dst, int dst_pitch,
                                                                   uint64_t dst_size) {
    // With FullThird false, the third channel carries the intensity.
    return sse41::adi8_interleaved<false>(src, width, height, src_pitch, dst, dst_pitch, dst_size);
}

bool TransformPolarizationPatternToReducedADIPlanar::SSSE3Implementation(
    const uint8_t* src, int width, int height, int src_pitch, uint8_t* dst, int dst_pitch,
    uint64_t dst_size) {
    if (width < 16 || !H::checkPrerequisitesForTransformPolarizationPatternToReducedADIPlanar(
                          width, height, src_pitch, dst_pitch, dst_size)) {
        return false;
    }
    // This is the byte distance between consecutive planes, matching the 4 * (height / 2) lines of
    // the check.
    const ptrdiff_t plane = static_cast<ptrdiff_t>(dst_pitch) * (height / 2);
    const H::AngleLinearityLUTEntry* angle_lut = H::angleLinearityLUTData();
    const uint8_t* division_lut = H::linearityDivisionLUTData();
    for (int i = 0; i < height / 2; ++i) {
        const uint8_t* l0 = sse41::line(src, src_pitch, 2 * i);
        const uint8_t* l1 = l0 + src_pitch;
        uint8_t* d = sse41::line(dst, dst_pitch, i);
        sse41::steps(width, 16, [&](int x) {
            sse41::cells8 c;
            sse41::load_cells8(l0 + x, l1 + x, c);
            // Width is even and steps start at multiples of 16 or at width - 16, so x is even and
            // x / 2 is the first cell of the step.
            uint8_t* p = d + x / 2;
            for (int k = 0; k < 8; ++k) {
                const auto& e = angle_lut[c.index[k]];
                p[k] = e.angle;
                p[plane + k] = division_lut[c.s[k] * 256 + e.linearity];
            }
            // The first 8 intensity bytes are the step's 8 cells.
            _mm_storel_epi64(reinterpret_cast<__m128i*>(p + 2 * plane),
                             _mm_loadl_epi64(reinterpret_cast<const __m128i*>(c.intensity)));
            _mm_storel_epi64(reinterpret_cast<__m128i*>(p + 3 * plane), _mm_setzero_si128());
        });
    }
    return true;
}

bool TransformPolarizationPatternToReducedADx::SSSE3Implementation(const uint8_t* src, int width,
                                                                   int height, int src_pitch,
                                                                   uint8_t* dst, int dst_pitch,
                                                                   uint64_t dst_size) {
    // With FullThird true, the third channel is 255 for the angle visualisation.
    return sse41::adi8_interleaved<true>(src, width, height, src_pitch, dst, dst_pitch, dst_size);
}

bool TransformPolarizationPatternToReduced4ChannelImage::SSSE3Implementation(
    const uint8_t* src, int width, int height, int src_pitch, uint8_t* dst, int dst_pitch,
    uint64_t dst_size) {
    if (width < 16 || !H::checkPrerequisitesForTransformPolarizationPatternToReduced4ChannelImage(
                          width, height, src_pitch, dst_pitch, dst_size)) {
        return false;
    }
    // interleaved UL LL UR LR -> LR UR UL LL
    const __m128i order = _mm_setr_epi8(3, 2, 0, 1, 7, 6, 4, 5, 11, 10, 8, 9, 15, 14, 12, 13);
    sse41::four_angles<1>(src, width, height, src_pitch, dst, dst_pitch, order);
    return true;
}

bool TransformPolarizationPatternToReduced4ChannelImage16bit::SSSE3Implementation(
    const uint8_t* src, int width, int height, int src_pitch, uint8_t* dst, int dst_pitch,
    uint64_t dst_size) {
    if (width < 16 ||
        !H::checkPrerequisitesForTransformPolarizationPatternToReduced4ChannelImage16bit(
            width, height, src_pitch, dst_pitch, dst_size)) {
        return false;
    }
    // After unpack_epi16, each cell's words read UL LL UR LR. Taking words 3, 2, 0, 1 gives LR UR
    // UL LL, the order of the 8-bit kernel.
    const __m128i order = _mm_setr_epi8(6, 7, 4, 5, 0, 1, 2, 3, 14, 15, 12, 13, 8, 9, 10, 11);
    sse41::four_angles<2>(src, width, height, src_pitch, dst, dst_pitch, order);
    return true;
}

bool TransformPolarizationPatternToReducedADI16bit::SSE41Implementation(const uint8_t* src,
                                                                        int width, int height,
                                                                        int src_pitch, uint8_t* dst,
                                                                        int dst_pitch,
                                                                        uint64_t dst_size) {
    if (width < 16 || !H::checkPrerequisitesForTransformPolarizationPatternToReducedADI16bit(
                          width, height, src_pitch, dst_pitch, dst_size)) {
        return false;
    }
    for (int i = 0; i < height / 2; ++i) {
        const uint8_t* l0 = sse41::line(src, src_pitch, 2 * i);
        const uint8_t* l1 = l0 + src_pitch;
        uint8_t* d = sse41::line(dst, dst_pitch, i);
        sse41::steps(width, 8, [&](int x) {
            __m128i angle;
            __m128i dolp;
            __m128i inten;
            sse41::adi16(sse41::load_cells16(l0 + 2 * x, l1 + 2 * x), angle, dolp, inten);
            // pixels: angle, dolp, intensity, 0 as 16-bit words
            const __m128i ad = _mm_packus_epi32(angle, dolp); // a0 a1 a2 a3 d0 d1 d2 d3
            const __m128i iz = _mm_packus_epi32(inten, _mm_setzero_si128()); // i0..i3 0 0 0 0
            const __m128i adlo =
                _mm_unpacklo_epi16(ad, _mm_srli_si128(ad, 8)); // a0 d0 a1 d1 a2 d2 a3 d3
            const __m128i iz2 = _mm_unpacklo_epi16(iz, _mm_setzero_si128()); // i0 0 i1 0 i2 0 i3 0
            // Each pixel is 4 words, or 8 bytes, so 4 cells fill 32 bytes at byte 4x.
            sse41::store(d + 4 * x, _mm_unpacklo_epi32(adlo, iz2));
            sse41::store(d + 4 * x + 16, _mm_unpackhi_epi32(adlo, iz2));
        });
    }
    return true;
}

bool TransformPolarizationPatternToReducedADIPlanar16bit::SSE41Implementation(
    const uint8_t* src, int width, int height, int src_pitch, uint8_t* dst, int dst_pitch,
    uint64_t dst_size) {
    if (width < 16 || !H::checkPrerequisitesForTransformPolarizationPatternToReducedADIPlanar16bit(
                          width, height, src_pitch, dst_pitch, dst_size)) {
        return false;
    }
    const ptrdiff_t plane = static_cast<ptrdiff_t>(dst_pitch) * (height / 2);
    for (int i = 0; i < height / 2; ++i) {
        const uint8_t* l0 = sse41::line(src, src_pitch, 2 * i);
        const uint8_t* l1 = l0 + src_pitch;
        uint8_t* d = sse41::line(dst, dst_pitch, i);
        sse41::steps(width, 8, [&](int x) {
            __m128i angle;
            __m128i dolp;
            __m128i inten;
            sse41::adi16(sse41::load_cells16(l0 + 2 * x, l1 + 2 * x), angle, dolp, inten);
            uint8_t* p = d + x; // 4 cells of 2 bytes at cell x / 2
            // Each plane gets the low 8 bytes, which are 4 cells of 2 bytes.
            _mm_storel_epi64(reinterpret_cast<__m128i*>(p), _mm_packus_epi32(angle, angle));
            _mm_storel_epi64(reinterpret_cast<__m128i*>(p + plane), _mm_packus_epi32(dolp, dolp));
            _mm_storel_epi64(reinterpret_cast<__m128i*>(p + 2 * plane),
                             _mm_packus_epi32(inten, inten));
            _mm_storel_epi64(reinterpret_cast<__m128i*>(p + 3 * plane), _mm_setzero_si128());
        });
    }
    return true;
}

bool TransformPolarizationPatternToMinimum::SSSE3Implementation(const uint8_t* src, int width,
                                                                int height, int src_pitch,
                                                                uint8_t* dst, int dst_pitch,
                                                                uint64_t dst_size) {
    // A step takes 32 samples of each line, giving 16 output cells.
    if (width < 32 || !H::checkPrerequisitesForTransformPolarizationPatternToMinimum(
                          width, height, src_pitch, dst_pitch, dst_size)) {
        return false;
    }
    const __m128i lo_mask = _mm_set1_epi16(0x00ff);
    for (int i = 0; i < height / 2; ++i) {
        const uint8_t* l0 = sse41::line(src, src_pitch, 2 * i);
        const uint8_t* l1 = l0 + src_pitch;
        uint8_t* d = sse41::line(dst, dst_pitch, i);
        sse41::steps(width, 32, [&](int x) {
            // The vertical minimum of both lines comes first; the 16-bit lanes then compare each
            // pair's even and odd bytes, giving the minimum of the cell's four samples.
            const __m128i m0 = _mm_min_epu8(sse41::load(l0 + x), sse41::load(l1 + x));
            const __m128i m1 = _mm_min_epu8(sse41::load(l0 + x + 16), sse41::load(l1 + x + 16));
            const __m128i r0 = _mm_min_epi16(_mm_and_si128(m0, lo_mask), _mm_srli_epi16(m0, 8));
            const __m128i r1 = _mm_min_epi16(_mm_and_si128(m1, lo_mask), _mm_srli_epi16(m1, 8));
            // Values stay within 0..255, so the pack is exact; the 16 cells go to byte x / 2.
            sse41::store(d + x / 2, _mm_packus_epi16(r0, r1));
        });
    }
    return true;
}

bool TransformADIToReducedReflection::SSSE3Implementation(const uint8_t* src, int width, int height,
                                                          int src_pitch, uint8_t* dst,
                                                          int dst_pitch, uint64_t dst_size) {
    if (width < 64 || !H::checkPrerequisitesForTransformADIToReducedReflection(
                          width, height, src_pitch, dst_pitch, dst_size)) {
        return false;
    }
    const __m128i byte = _mm_set1_epi32(0xff);
    const __m128i k257 = _mm_set1_epi32(257);
    // Handles 4 ADI pixels: DoLP is byte 1 and intensity is byte 2 of each 4-byte pixel.
    auto four = [&](const uint8_t* p) {
        const __m128i v = sse41::load(p);
        const __m128i dolp = _mm_and_si128(_mm_srli_epi32(v, 8), byte);
        const __m128i inten = _mm_and_si128(_mm_srli_epi32(v, 16), byte);
        // (i * d * 257) >> 16 approximates i * d / 255. For example, i = 200, d = 128 gives 100,
        // so the pixel is 200 - 100 = 100.
        const __m128i t = _mm_srli_epi32(_mm_mullo_epi32(_mm_mullo_epi32(inten, dolp), k257), 16);
        // Even with d = 255, t is i - 1 for i >= 1, so the result never goes negative before the
        // packs.
        return _mm_sub_epi32(inten, t);
    };
    for (int y = 0; y < height; ++y) {
        const uint8_t* s = sse41::line(src, src_pitch, y);
        uint8_t* d = sse41::line(dst, dst_pitch, y);
        sse41::steps(width, 16, [&](int x) {
            const uint8_t* p = s + 4 * x;
            const __m128i a = _mm_packs_epi32(four(p), four(p + 16));
            const __m128i b = _mm_packs_epi32(four(p + 32), four(p + 48));
            // 16 pixels, which is 64 source bytes, become 16 output bytes at x.
            sse41::store(d + x, _mm_packus_epi16(a, b));
        });
    }
    return true;
}

bool ShuffleADIColor::SSSE3Implementation(const uint8_t* first, int first_pitch, const uint8_t* a,
                                          int a_pitch, const uint8_t* b, int b_pitch, int width,
                                          int height, uint8_t* dst, int dst_pitch,
                                          uint64_t dst_size) {
    // b_pitch and a_pitch fill the checker's second and third pitch slots; the checker requires 4
    // * width of both.
    if (width < 4 || !H::checkPrerequisitesForShuffleADIColor(width, height, first_pitch, b_pitch,
                                                              a_pitch, dst_pitch, dst_size)) {
        return false;
    }
    // A high bit in a pshufb mask byte writes zero.
    const int8_t z = -128; // zero the byte
    // Pixels 0, 1 of a step of 4 (pixels 2, 3 use the same masks on the upper halves).
    const __m128i mf = _mm_setr_epi8(0, z, z, z, z, z, z, z, 1, z, z, z, z, z, z, z);
    const __m128i mb = _mm_setr_epi8(z, 2, 1, 0, z, z, z, z, z, 6, 5, 4, z, z, z, z);
    const __m128i ma = _mm_setr_epi8(z, z, z, z, 2, 1, 0, z, z, z, z, z, 6, 5, 4, z);
    sse41::shuffle_adi_color<1>(first, first_pitch, a, a_pitch, b, b_pitch, width, height, dst,
                                dst_pitch, mf, mb, ma);
    return true;
}

bool ShuffleADIColor16bit::SSSE3Implementation(const uint8_t* first, int first_pitch,
                                               const uint8_t* a, int a_pitch, const uint8_t* b,
                                               int b_pitch, int width, int height, uint8_t* dst,
                                               int dst_pitch, uint64_t dst_size) {
    // A step covers 2 pixels, so width must be at least 2.
    if (width < 2 || !H::checkPrerequisitesForShuffleADIColor16bit(
                         width, height, first_pitch, b_pitch, a_pitch, dst_pitch, dst_size)) {
        return false;
    }
    const int8_t z = -128;
    // One pixel: words f, b2, b1, b0, a2, a1, a0, 0.
    const __m128i mf = _mm_setr_epi8(0, 1, z, z, z, z, z, z, z, z, z, z, z, z, z, z);
    const __m128i mb = _mm_setr_epi8(z, z, 4, 5, 2, 3, 0, 1, z, z, z, z, z, z, z, z);
    const __m128i ma = _mm_setr_epi8(z, z, z, z, z, z, z, z, 4, 5, 2, 3, 0, 1, z, z);
    sse41::shuffle_adi_color<2>(first, first_pitch, a, a_pitch, b, b_pitch, width, height, dst,
                                dst_pitch, mf, mb, ma);
    return true;
}

namespace img_filter::polarization {

namespace sse41 {
void transform_polpattern_to_ADI_MONO8(img::img_descriptor dst, img::img_descriptor src) {
    // The implementation's bool result is not passed on to the caller.
    run(&TransformPolarizationPatternToReducedADI::SSSE3Implementation, dst, src);
}
void transform_polpattern_to_ADI8_planar(img::img_descriptor dst, img::img_descriptor src) {
    run(&TransformPolarizationPatternToReducedADIPlanar::SSSE3Implementation, dst, src);
}
void transform_polpattern_to_ANGLES_PACKED8(img::img_descriptor dst, img::img_descriptor src) {
    run(&TransformPolarizationPatternToReduced4ChannelImage::SSSE3Implementation, dst, src);
}
void transform_polpattern_to_ADI_MONO16(img::img_descriptor dst, img::img_descriptor src) {
    run(&TransformPolarizationPatternToReducedADI16bit::SSE41Implementation, dst, src);
}
void transform_polpattern_to_ADI16_planar(img::img_descriptor dst, img::img_descriptor src) {
    run(&TransformPolarizationPatternToReducedADIPlanar16bit::SSE41Implementation, dst, src);
}
void transform_polpattern_to_ANGLES_PACKED16(img::img_descriptor dst, img::img_descriptor src) {
    run(&TransformPolarizationPatternToReduced4ChannelImage16bit::SSSE3Implementation, dst, src);
}

void transform_polpattern_to_viz(img::img_descriptor dst, img::img_descriptor src,
                                 img::polarization_visualization mode) {
    // Each of the three implementations checks its own minimum width: 16, 32 or 64.
    run_viz(&TransformPolarizationPatternToReducedADx::SSSE3Implementation,
            &TransformPolarizationPatternToMinimum::SSSE3Implementation,
            &TransformADIToReducedReflection::SSSE3Implementation, dst, src, mode);
}

void transform_pol_accu_adi_rgb8_sse(img::img_descriptor dst, img::img_descriptor first,
                                     img::img_descriptor second, img::img_descriptor third) {
    // run_shuffle passes third as a and second as b, so second's channels land in output bytes
    // 1..3 and third's in bytes 4..6.
    run_shuffle(&ShuffleADIColor::SSSE3Implementation, dst, first, second, third);
}

void transform_pol_accu_adi_rgb16_sse(img::img_descriptor dst, img::img_descriptor first,
                                      img::img_descriptor second, img::img_descriptor third) {
    run_shuffle(&ShuffleADIColor16bit::SSSE3Implementation, dst, first, second, third);
}
} // namespace sse41

transform_func get_transform_func_sse41(const img::img_type& dst, const img::img_type& src) {
    static constexpr kernel_set k{&sse41::transform_polpattern_to_ADI_MONO8,
                                  &sse41::transform_polpattern_to_ADI8_planar,
                                  &sse41::transform_polpattern_to_ANGLES_PACKED8,
                                  &sse41::transform_polpattern_to_ADI_MONO16,
                                  &sse41::transform_polpattern_to_ADI16_planar,
                                  &sse41::transform_polpattern_to_ANGLES_PACKED16};
    // This matches the 16-sample minimum of the kernels listed here; pick then requires the
    // destination to be exactly half the source in each dimension.
    if (src.dim.cx < 16) {
        return nullptr;
    }
    return pick(k, dst, src);
}

vis_func get_transform_vis_func_sse41(img::img_type, img::img_type src) {
    // The vector implementations need 16 (angle), 32 (minimum) or 64 (reduced reflection)
    // samples a line; narrower sources go to the portable module.
    return is_vis_source(src.type) && src.dim.cx >= 64 ? &sse41::transform_polpattern_to_viz
                                                       : nullptr;
}

accu_func get_transform_pol_accu_sse41(img::img_type dst) {
    // These minimums are one step of the 8-bit (4 pixels) and 16-bit (2 pixels) assembly kernels.
    if (dst.type == fourcc::ADC1 && dst.dim.cx >= 4) {
        return &sse41::transform_pol_accu_adi_rgb8_sse;
    }
    if (dst.type == fourcc::ADC2 && dst.dim.cx >= 2) {
        return &sse41::transform_pol_accu_adi_rgb16_sse;
    }
    return nullptr;
}

} // namespace img_filter::polarization
