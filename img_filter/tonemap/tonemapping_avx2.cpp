// AVX2 tone mapping of 16-bit Bayer images in place (AVX2 kernel library only), eight samples
// a step: the power-table values by eight loads, the division by a reciprocal estimate refined
// by one Newton-Raphson step, the final stretch by a fused multiply-add, rounding to nearest.

#include "img_filter/tonemap/tonemapping.h"

#include <immintrin.h>

#include <cstring>

namespace img_filter::tonemapping::detail {

namespace {
namespace avx2 {

// What every sample of a call shares.
struct mapping {
    const float* table; // 65537 entries, indexed by the luminance 0 .. 65519
    __m256 scale;       // 65535 * scale
    __m256 offset;      // 65535 * offset
};

// Eight samples v with their neighbour sums (sample + right neighbour + the next line's
// non-green sample): the luminance index (sum * 2730) >> 13, x = v / 65535,
// q = x / (x + table[index]) and y = q * scale + offset rounded, limited to 0 .. 65535.
inline __m256i map8(__m256i v, __m256i sum, const mapping& m) {
    const __m256i index = _mm256_srli_epi32(_mm256_mullo_epi32(sum, _mm256_set1_epi32(2730)), 13);
    // Eight table loads: on processors whose gather instruction is microcoded (as on recent
    // AMD cores) they are markedly faster than one vector gather, and they fetch the same values.
    alignas(32) int32_t i[8];
    _mm256_store_si256(reinterpret_cast<__m256i*>(i), index);
    const float* tb = m.table;
    const __m256 t = _mm256_setr_ps(tb[i[0]], tb[i[1]], tb[i[2]], tb[i[3]], tb[i[4]], tb[i[5]],
                                    tb[i[6]], tb[i[7]]);
    const __m256 x = _mm256_mul_ps(_mm256_cvtepi32_ps(v), _mm256_set1_ps(1.0f / 65535.0f));
    const __m256 d = _mm256_add_ps(x, t);
    __m256 r = _mm256_rcp_ps(d);
    r = _mm256_sub_ps(_mm256_add_ps(r, r), _mm256_mul_ps(r, _mm256_mul_ps(r, d)));
    __m256 y = _mm256_fmadd_ps(_mm256_mul_ps(x, r), m.scale, m.offset);
    // max() takes its second operand for a non-number: NaN becomes 0. The upper limit keeps
    // the conversion inside the int range.
    y = _mm256_min_ps(_mm256_max_ps(y, _mm256_setzero_ps()), _mm256_set1_ps(65535.0f));
    return _mm256_cvtps_epi32(y);
}

inline __m256i load8(const uint16_t* p) {
    return _mm256_cvtepu16_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)));
}

inline void store8(uint16_t* p, __m256i v) {
    _mm_storeu_si128(reinterpret_cast<__m128i*>(p),
                     _mm_packus_epi32(_mm256_castsi256_si128(v), _mm256_extracti128_si256(v, 1)));
}

// One line mapped in place, with `next` the line below as it was before the call. Every sample
// is computed from values before the call: a block reads its eight samples and the one after
// them before it stores, and the last columns work on a copy taken before the line is touched.
// NextEven: the next line's sample of column j's sum comes from an even column (j for even j,
// j + 1 for odd j); otherwise from an odd one (j + 1 for even j, j for odd j). The last column
// takes its left neighbour instead of its right one. Every column is mapped by the rule of its
// own parity, odd widths included.
template <bool NextEven>
void apply_line_by16_v0(uint16_t* line, const uint16_t* next, int w, const mapping& m) {
    const int x_tail = ((w - 1) >> 3) << 3; // the vector blocks cover columns 0 .. x_tail - 1
    const int first_saved = x_tail > 0 ? x_tail - 1 : 0;
    uint16_t saved[10];
    std::memcpy(saved, line + first_saved,
                sizeof(uint16_t) * static_cast<std::size_t>(w - first_saved));
    const auto before = [&](int j) { return int(saved[j - first_saved]); };

    for (int x0 = 0; x0 < x_tail; x0 += 8) {
        const __m256i v = load8(line + x0);
        const __m256i n0 = load8(next + x0);
        const __m256i n1 = load8(next + x0 + 1);
        // x0 is even: lanes 0, 2, ... are even columns.
        const __m256i q =
            NextEven ? _mm256_blend_epi32(n0, n1, 0xAA) : _mm256_blend_epi32(n1, n0, 0xAA);
        const __m256i sum = _mm256_add_epi32(_mm256_add_epi32(v, load8(line + x0 + 1)), q);
        store8(line + x0, map8(v, sum, m));
    }
    // The last one to eight columns, one sample at a time into a block of eight.
    alignas(32) int32_t v[8] = {};
    alignas(32) int32_t s[8] = {};
    alignas(32) int32_t out[8];
    const int n = w - x_tail;
    for (int i = 0; i < n; ++i) {
        const int j = x_tail + i;
        v[i] = before(j);
        if (j + 1 < w) {
            s[i] = v[i] + before(j + 1) + next[NextEven ? ((j + 1) & ~1) : (j | 1)];
        } else {
            // The last column, as the portable kernel takes it for any width: the next line's
            // sample of column w - 2 or w - 1.
            s[i] = v[i] + before(j - 1) + next[NextEven ? w - 2 : w - 1];
        }
    }
    _mm256_store_si256(reinterpret_cast<__m256i*>(out),
                       map8(_mm256_load_si256(reinterpret_cast<const __m256i*>(v)),
                            _mm256_load_si256(reinterpret_cast<const __m256i*>(s)), m));
    for (int i = 0; i < n; ++i) {
        line[x_tail + i] = static_cast<uint16_t>(out[i]);
    }
}

} // namespace avx2
} // namespace

void apply_by16_avx2_v0(const img::img_descriptor& img, const tonemapping_factors& factors,
                        pow_lookup_table& table, void* scratch, uint64_t scratch_size) {
    const int w = img.dim.cx;
    const int h = img.dim.cy;
    if (w < 4 || h < 2 || scratch == nullptr || scratch_size < get_scratch_space_size(img)) {
        return;
    }
    update_pow_table(table, factors);
    const avx2::mapping m{table.table, _mm256_set1_ps(65535.0f * factors.scale),
                          _mm256_set1_ps(65535.0f * factors.offset)};
    // Scratch line 0: line h - 2 as it was, the next line of line h - 1.
    uint16_t* saved = static_cast<uint16_t*>(scratch);
    const std::size_t line_bytes = sizeof(uint16_t) * static_cast<std::size_t>(w);
    std::memcpy(saved, img::line_ptr(img.planes[0], h - 2), line_bytes);
    const bool next_even_on_even_lines = green_first_on_even_lines(img.type);
    for (int y = 0; y < h; ++y) {
        uint16_t* line = img::line_ptr_as<uint16_t>(img.planes[0], y);
        const uint16_t* next =
            y + 1 < h ? img::line_ptr_as<const uint16_t>(img.planes[0], y + 1) : saved;
        if ((y % 2 == 0) == next_even_on_even_lines) {
            avx2::apply_line_by16_v0<true>(line, next, w, m);
        } else {
            avx2::apply_line_by16_v0<false>(line, next, w, m);
        }
    }
}

} // namespace img_filter::tonemapping::detail

namespace img_filter::tonemapping {

detail::kernel_func get_transform_function_avx2(img::img_type type) {
    if (type.dim.cx < 16 || type.dim.cy < 2 || !img::is_bayer16(type.type)) {
        return nullptr;
    }
    return &detail::apply_by16_avx2_v0;
}

} // namespace img_filter::tonemapping
