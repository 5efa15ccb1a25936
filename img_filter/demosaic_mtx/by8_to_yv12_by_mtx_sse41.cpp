// SSE4.1 matrix demosaic of 8-bit Bayer straight into "YV12", 16 columns a block.
//
// Each chroma byte is the truncating mean of the four rounded values of its 2 by 2 block.

#include "img_filter/demosaic_mtx/by8_mtx_block_sse41_inl.h"
#include "img_filter/demosaic_mtx/by_matrix.h"

#include <cstring>

namespace img_filter::transform::by_matrix {

namespace {

using namespace impl;
using namespace impl::sse41;

// The zeroed pair-sum block of one call.
struct scratch_block {
    explicit scratch_block(std::size_t bytes) : data(new uint8_t[bytes]()) {}
    ~scratch_block() { delete[] data; }
    scratch_block(const scratch_block&) = delete;
    scratch_block& operator=(const scratch_block&) = delete;
    uint8_t* data;
};

// Sums of the bytes of each column pair: eight 16-bit values.
inline __m128i pair_sums(__m128i v) {
    return _mm_maddubs_epi16(v, _mm_set1_epi8(1));
}

// Even lines (Odd false) leave their chroma pair sums in sum_a/sum_b; odd lines add theirs and
// write the chroma line.
template <bool Odd>
void transform_line_by8_to_yv12_sse41(int width, transform_line_params_yv12 lp,
                                      const transform_line_src& s,
                                      const by_matrix_factors_sse4& rec) {
    uint8_t* luma = Odd ? lp.luma_odd : lp.luma_even;
    for_each_block8(width, [&](int x0) {
        const block8 px = compute_block8(s.lines, x0, rec);
        store16(luma + x0, px.ch[0]);
        if constexpr (Odd) {
            const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(lp.sum_a + x0 / 2));
            const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(lp.sum_b + x0 / 2));
            const __m128i u = _mm_srli_epi16(_mm_add_epi16(pair_sums(px.ch[1]), a), 2);
            const __m128i v = _mm_srli_epi16(_mm_add_epi16(pair_sums(px.ch[2]), b), 2);
            _mm_storel_epi64(reinterpret_cast<__m128i*>(lp.chroma_u + x0 / 2),
                             _mm_packus_epi16(u, u));
            _mm_storel_epi64(reinterpret_cast<__m128i*>(lp.chroma_v + x0 / 2),
                             _mm_packus_epi16(v, v));
        } else {
            _mm_storeu_si128(reinterpret_cast<__m128i*>(lp.sum_a + x0 / 2), pair_sums(px.ch[1]));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(lp.sum_b + x0 / 2), pair_sums(px.ch[2]));
        }
    });
    repeat_border_columns(luma, width, 1);
    if constexpr (Odd) {
        repeat_border_columns(lp.chroma_u, width / 2, 1);
        repeat_border_columns(lp.chroma_v, width / 2, 1);
    }
}

} // namespace

namespace functions {

void transform_by8_to_yv12_by_mtx_sse41(const img::img_descriptor& dst,
                                        const img::img_descriptor& src, const by_alg_options& opt) {
    const mul_factors_for_by_arr factors = calc_by_mat_factors(opt, dst.type, 255.f);
    factor_records records;
    build_records(factors, records);

    const int width = src.dim.cx;
    const int e = dst.dim.cx & ~1;
    // A at byte 0, B at byte e; 16 spare bytes.
    const scratch_block scratch(2 * std::size_t(e) + 16);
    transform_line_params_yv12 lp{};
    lp.sum_a = reinterpret_cast<uint16_t*>(scratch.data);
    lp.sum_b = reinterpret_cast<uint16_t*>(scratch.data + e);

    walk_lines(src, [&](int y, img::by_transform::by_pattern p, const transform_line_src& s) {
        const by_matrix_factors_sse4& rec = records.rec[static_cast<int>(p)];
        if ((y & 1) == 0) {
            lp.luma_even = plane_line(dst.planes[0], y);
            transform_line_by8_to_yv12_sse41<false>(width, lp, s, rec);
        } else {
            lp.luma_odd = plane_line(dst.planes[0], y);
            lp.chroma_u = plane_line(dst.planes[2], y / 2);
            lp.chroma_v = plane_line(dst.planes[1], y / 2);
            transform_line_by8_to_yv12_sse41<true>(width, lp, s, rec);
        }
    });
}

} // namespace functions

} // namespace img_filter::transform::by_matrix
