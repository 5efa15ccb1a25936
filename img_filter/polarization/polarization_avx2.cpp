// AVX2 packing of 2x2 polarization mosaics into four-angle pixels (AVX2 kernel library only):
// "P180"/"P280" to "PPM1"/"PPB1" and "P116"/"P216" to "PPM2"/"PPB2", 32 source bytes of both
// lines of a cell row a step. Pure data movement: the results equal the portable ones.

#include "img_filter/polarization/polarization.h"

#include <immintrin.h>

#include <cstdint>

namespace img_filter::polarization::avx2 {
namespace {

using H = PolarizationToADIHelper;

// Every line pair of the source as a destination line: blocks of `step` source samples from
// column 0 while the block starts before width - step, then one block at width - step.
template <int Step, class Block>
void for_each_block(const uint8_t* src, int width, int height, int src_pitch, uint8_t* dst,
                    int dst_pitch, Block block) {
    for (int r = 0; 2 * r < height; ++r) {
        const uint8_t* l0 = src + static_cast<std::ptrdiff_t>(2 * r) * src_pitch;
        const uint8_t* l1 = l0 + src_pitch;
        uint8_t* d = dst + static_cast<std::ptrdiff_t>(r) * dst_pitch;
        for (int x = 0; x < width - Step; x += Step) {
            block(l0, l1, d, x);
        }
        block(l0, l1, d, width - Step);
    }
}

// Two 32-byte halves of the interleaved cells, put in memory order and reordered inside each
// cell by `order`.
inline void store_cells(uint8_t* p, __m256i lo, __m256i hi, __m256i order) {
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(p),
                        _mm256_shuffle_epi8(_mm256_permute2x128_si256(lo, hi, 0x20), order));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(p + 32),
                        _mm256_shuffle_epi8(_mm256_permute2x128_si256(lo, hi, 0x31), order));
}

inline __m256i load32(const uint8_t* p) {
    return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
}

// Packs every line pair of a mosaic of `Bytes`-byte samples: 32 source bytes of both lines a
// block become 64 destination bytes. A cell interleaved line by line is (line 0 left, line 1
// left, line 0 right, line 1 right); the pixel wants (line 1 right, line 0 right, line 0 left,
// line 1 left).
template <int Bytes>
void pack_four_angles(const uint8_t* src, int width, int height, int src_pitch, uint8_t* dst,
                      int dst_pitch) {
    const __m256i order =
        Bytes == 1 ? _mm256_setr_epi8(3, 2, 0, 1, 7, 6, 4, 5, 11, 10, 8, 9, 15, 14, 12, 13, //
                                      3, 2, 0, 1, 7, 6, 4, 5, 11, 10, 8, 9, 15, 14, 12, 13)
                   : _mm256_setr_epi8(6, 7, 4, 5, 0, 1, 2, 3, 14, 15, 12, 13, 8, 9, 10, 11, //
                                      6, 7, 4, 5, 0, 1, 2, 3, 14, 15, 12, 13, 8, 9, 10, 11);
    for_each_block<32 / Bytes>(src, width, height, src_pitch, dst, dst_pitch,
                               [&](const uint8_t* l0, const uint8_t* l1, uint8_t* d, int x) {
                                   const __m256i a = load32(l0 + Bytes * x);
                                   const __m256i b = load32(l1 + Bytes * x);
                                   if constexpr (Bytes == 1) {
                                       store_cells(d + 2 * x, _mm256_unpacklo_epi8(a, b),
                                                   _mm256_unpackhi_epi8(a, b), order);
                                   } else {
                                       store_cells(d + 4 * x, _mm256_unpacklo_epi16(a, b),
                                                   _mm256_unpackhi_epi16(a, b), order);
                                   }
                               });
}

} // namespace
} // namespace img_filter::polarization::avx2

// The implementations below are members of the global classes of polarization.h.
namespace avx2 = img_filter::polarization::avx2;

bool TransformPolarizationPatternToReduced4ChannelImage::AVX2Implementation(
    const uint8_t* src, int width, int height, int src_pitch, uint8_t* dst, int dst_pitch,
    uint64_t dst_size) {
    if (width < 32 ||
        !avx2::H::checkPrerequisitesForTransformPolarizationPatternToReduced4ChannelImage(
            width, height, src_pitch, dst_pitch, dst_size)) {
        return false;
    }
    avx2::pack_four_angles<1>(src, width, height, src_pitch, dst, dst_pitch);
    return true;
}

bool TransformPolarizationPatternToReduced4ChannelImage16bit::AVX2Implementation(
    const uint8_t* src, int width, int height, int src_pitch, uint8_t* dst, int dst_pitch,
    uint64_t dst_size) {
    if (width < 32 ||
        !avx2::H::checkPrerequisitesForTransformPolarizationPatternToReduced4ChannelImage16bit(
            width, height, src_pitch, dst_pitch, dst_size)) {
        return false;
    }
    avx2::pack_four_angles<2>(src, width, height, src_pitch, dst, dst_pitch);
    return true;
}

namespace img_filter::polarization {

namespace {

void run_packing(bool (*impl)(const uint8_t*, int, int, int, uint8_t*, int, uint64_t),
                 const img::img_descriptor& dst, const img::img_descriptor& src) {
    impl(src.planes[0].data, src.dim.cx, src.dim.cy, src.planes[0].pitch, dst.planes[0].data,
         dst.planes[0].pitch, dst.buffer_length);
}

void transform_polpattern_to_ANGLES_PACKED8(img::img_descriptor dst, img::img_descriptor src) {
    run_packing(&TransformPolarizationPatternToReduced4ChannelImage::AVX2Implementation, dst, src);
}

void transform_polpattern_to_ANGLES_PACKED16(img::img_descriptor dst, img::img_descriptor src) {
    run_packing(&TransformPolarizationPatternToReduced4ChannelImage16bit::AVX2Implementation, dst,
                src);
}

} // namespace

transform_func get_transform_func_avx2(const img::img_type& dst, const img::img_type& src) {
    using img::fourcc;
    // Odd widths are refused here (the packing would refuse them anyway and write nothing), so
    // the next module is asked instead.
    if (src.dim.cx < 32 || src.dim.cy < 2 || (src.dim.cx & 1) || dst.dim.cx != (src.dim.cx >> 1) ||
        dst.dim.cy != (src.dim.cy >> 1)) {
        return nullptr;
    }
    if ((src.type == fourcc::P180 && dst.type == fourcc::PPM1) ||
        (src.type == fourcc::P280 && dst.type == fourcc::PPB1)) {
        return &transform_polpattern_to_ANGLES_PACKED8;
    }
    if ((src.type == fourcc::P116 && dst.type == fourcc::PPM2) ||
        (src.type == fourcc::P216 && dst.type == fourcc::PPB2)) {
        return &transform_polpattern_to_ANGLES_PACKED16;
    }
    return nullptr;
}

} // namespace img_filter::polarization
