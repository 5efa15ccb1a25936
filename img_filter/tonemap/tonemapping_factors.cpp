// Per-frame tone-mapping statistics, the smoothing series and the power table.

#include "img_filter/tonemap/tonemapping.h"

#include "img_filter/fmt_common/packed_samples.h"
#include "img_filter/unpack/fcc1x_packed.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <emmintrin.h>

namespace img_filter::tonemapping::detail {

namespace {

using img::fourcc;
using packed_layout = img_filter::transform::fcc1x_packed::packed_layout;

// Factors that bring 8-bit and 16-bit samples into the 0..1 range used by the table formula.
constexpr float inv255 = 1.0f / 255.0f;
constexpr float inv65535 = 1.0f / 65535.0f;

using img::is_bayer16;
using img::is_bayer8;
using img::is_bayer_float;

// 10/12-bit formats (in 16-bit words or packed): mono or Bayer, and their layout.
bool deep_format(fourcc f, packed_layout& layout, bool& mono) {
    // Support is decided by whether a packed layout exists for the code. Only the listed Y codes
    // count as mono, and every other supported code is treated as Bayer.
    if (!img_filter::transform::fcc1x_packed::find_packed_layout(img::to_uint(f), layout)) {
        return false;
    }
    mono = f == fourcc::Y10 || f == fourcc::Y12 || f == fourcc::Y10P || f == fourcc::Y12P ||
           f == fourcc::Y1DP || f == fourcc::Y10p || f == fourcc::Y12p;
    return true;
}

// Grid of the image statistic: lines 2, 10, ... and columns 2, 10, ...
struct stat_grid {
    // The numbers of grid lines and grid columns. A zero in either one means no cell is read and
    // the statistics have no samples.
    int lines;
    int cols;
};

stat_grid make_stat_grid(const img::img_descriptor& img) {
    const int w = img.dim.cx;
    const int h = img.dim.cy;
    if (h < 4 || w < 5) {
        return {0, 0};
    }
    return {(h - 4) / 8 + 1, (w - 5) / 8 + 1};
}

template <packed_layout L>
bool sum_deep(const img::img_descriptor& img, stat_grid g, bool mono, uint64_t& total,
              uint64_t& n) {
    using namespace img_filter::packed_samples;
    // The number of samples and the number of bytes in one packed group. A sample can only be
    // decoded together with its whole group.
    constexpr int gs = layout_group_samples(L);
    constexpr int gb = layout_group_bytes(L);
    const int64_t line_bytes = layout_line_bytes(L, img.dim.cx);
    // A sample is read only when its whole group lies within the line.
    const auto readable = [&](int x) {
        // Example: with x in the third group (x / gs = 2), three whole groups (3 * gb bytes) must
        // fit within the line's byte count.
        return static_cast<int64_t>(x / gs + 1) * gb <= line_bytes;
    };
    for (int i = 0; i < g.lines; ++i) {
        const int r = 2 + 8 * i;
        const uint8_t* l0 = img::line_ptr(img.planes[0], r);
        const uint8_t* l1 = img::line_ptr(img.planes[0], r + 1);
        for (int j = 0; j < g.cols; ++j) {
            const int c = 2 + 8 * j;
            // A skipped cell is not counted in n, so the mean covers only the cells that were
            // summed.
            if (!readable(c + 1)) {
                continue;
            }
            total += read_sample16<L>(l0, c) + read_sample16<L>(l0, c + 1);
            // For mono only line r is summed, which gives two samples a cell. Bayer adds line r +
            // 1 for a full 2x2 cell.
            if (!mono) {
                total += read_sample16<L>(l1, c) + read_sample16<L>(l1, c + 1);
            }
            ++n;
        }
    }
    return true;
}

float deep_mean(const img::img_descriptor& img, stat_grid g, packed_layout layout, bool mono) {
    uint64_t total = 0;
    uint64_t n = 0;
    switch (layout) {
    case packed_layout::p10_in16:
        sum_deep<packed_layout::p10_in16>(img, g, mono, total, n);
        break;
    case packed_layout::p12_in16:
        sum_deep<packed_layout::p12_in16>(img, g, mono, total, n);
        break;
    case packed_layout::p10_mipi:
        sum_deep<packed_layout::p10_mipi>(img, g, mono, total, n);
        break;
    case packed_layout::p12_packed:
        sum_deep<packed_layout::p12_packed>(img, g, mono, total, n);
        break;
    case packed_layout::p12_mipi:
        sum_deep<packed_layout::p12_mipi>(img, g, mono, total, n);
        break;
    case packed_layout::p10_stream:
        sum_deep<packed_layout::p10_stream>(img, g, mono, total, n);
        break;
    case packed_layout::p12_stream:
        sum_deep<packed_layout::p12_stream>(img, g, mono, total, n);
        break;
    }
    // When no cell could be read, the mean is 0 instead of a division by zero.
    if (n == 0) {
        return 0.0f;
    }
    // The shift halves the two-sample sum of each cell before the conversion. For Bayer the
    // four-sample sum is divided by 4 instead. Both give an average per cell in 0..1.
    if (mono) {
        return static_cast<float>(total >> 1) / 65535.0f / static_cast<float>(n);
    }
    return static_cast<float>(total) / (4.0f * 65535.0f) / static_cast<float>(n);
}

template <typename T>
uint64_t sum_pairs(const img::img_descriptor& img, stat_grid g) {
    // The mono statistic adds samples c and c + 1 of each grid line. Callers halve the total to
    // get per-cell means.
    uint64_t total = 0;
    for (int i = 0; i < g.lines; ++i) {
        const T* l = img::line_ptr_as<const T>(img.planes[0], 2 + 8 * i);
        for (int j = 0; j < g.cols; ++j) {
            const int c = 2 + 8 * j;
            total += static_cast<uint64_t>(l[c]) + l[c + 1];
        }
    }
    return total;
}

template <typename T, typename Acc>
Acc sum_cells(const img::img_descriptor& img, stat_grid g) {
    // Acc is uint64_t for integer samples and float for float samples. Because of this the 2x2
    // sums of large images do not wrap around.
    Acc total = 0;
    for (int i = 0; i < g.lines; ++i) {
        const T* l0 = img::line_ptr_as<const T>(img.planes[0], 2 + 8 * i);
        const T* l1 = img::line_ptr_as<const T>(img.planes[0], 3 + 8 * i);
        for (int j = 0; j < g.cols; ++j) {
            const int c = 2 + 8 * j;
            total += static_cast<Acc>(l0[c]) + static_cast<Acc>(l0[c + 1]) +
                     static_cast<Acc>(l1[c]) + static_cast<Acc>(l1[c + 1]);
        }
    }
    return total;
}

// Index into the power table from a float, limited to 0..65535 (NaN gives 0).
inline int table_index(float f) {
    // Examples: 12.7 gives 12, 70000 gives 65535, and -3 or NaN give 0 because the comparison with
    // 0 fails.
    if (!(f > 0.0f)) {
        return 0;
    }
    if (f >= 65535.0f) {
        return 65535;
    }
    return static_cast<int>(f);
}

inline void track(min_max& mm, float v) {
    if (v < mm.min) {
        mm.min = v;
    }
    if (v > mm.max) {
        mm.max = v;
    }
}

// Runs one value through a smoothed series: the first value seeds it; once 21 values are
// kept, each new one is replaced by the median of the last 21.
void add_to_series(float v, float& avg, float (&list)[21], int32_t& count) {
    // A count of 0 or below means an empty or reset series. The value becomes both the average and
    // the first list entry.
    if (count <= 0) {
        avg = v;
        list[0] = v;
        count = 1;
        return;
    }
    // Once the list is full, the oldest value is dropped and the new value is replaced by the
    // median of the 21 kept values before it enters the average.
    if (count >= 21) {
        v = add_to_list_and_get_median<21>(v, list, 21);
        count = 21;
    } else {
        list[count++] = v;
    }
    // Exponential smoothing that moves a fifth of the way to the new value. With avg = 0.5 and v =
    // 1.0 this gives 0.6.
    avg = avg + 0.2f * (v - avg);
}

float clamp_intensity(float v) {
    // NaN becomes 0 here, because std::clamp alone would pass NaN through.
    if (std::isnan(v)) {
        return 0.0f;
    }
    return std::clamp(v, -8.0f, 8.0f);
}

float clamp_unit(float v) {
    if (std::isnan(v)) {
        return 0.0f;
    }
    return std::clamp(v, 0.0f, 1.0f);
}

bool same_param(float built, float wanted) {
    // A NaN on either side counts as a match. Without this a NaN parameter would never compare
    // equal, and the table would be rebuilt on every call.
    return built == wanted || std::isnan(built) || std::isnan(wanted);
}

} // namespace

bool green_first_on_even_lines(img::fourcc f) {
    // The listed codes start their even lines with a non-green sample. Every other code, including
    // non-Bayer ones, reports true.
    switch (f) {
    case fourcc::BA81:
    case fourcc::RGGB:
    case fourcc::BG16:
    case fourcc::RG16:
    case fourcc::BGf0:
    case fourcc::RGf0:
        return false;
    default:
        return true;
    }
}

bool is_bayer16_format(img::fourcc f) {
    return img::is_bayer16(f);
}

bool is_bayer_float_format(img::fourcc f) {
    return img::is_bayer_float(f);
}

img_factors calc_img_factors_for_tonemapping(const img::img_descriptor& img) {
    const fourcc f = img.type;
    const stat_grid g = make_stat_grid(img);
    // The product is taken in float, so a large grid cannot overflow an int. The cell count also
    // serves as the divisor for the mean.
    const float n = static_cast<float>(g.lines) * static_cast<float>(g.cols);
    float mean = 0.0f;
    packed_layout layout{};
    bool mono = false;
    if (f == fourcc::Y16) {
        // Example: if every sample is 65535, each pair adds 131070 and the halved total is n *
        // 65535. Dividing by 65535 and by n then gives a mean of 1.0.
        mean = n > 0 ? static_cast<float>(sum_pairs<uint16_t>(img, g) >> 1) / 65535.0f / n : 0.0f;
    } else if (f == fourcc::Y800) {
        mean = n > 0 ? static_cast<float>(sum_pairs<uint8_t>(img, g) >> 1) / 255.0f / n : 0.0f;
    } else if (is_bayer8(f)) {
        mean = n > 0
                   ? static_cast<float>(sum_cells<uint8_t, uint64_t>(img, g)) / (4.0f * 255.0f) / n
                   : 0.0f;
    } else if (is_bayer16(f)) {
        mean = n > 0 ? static_cast<float>(sum_cells<uint16_t, uint64_t>(img, g)) /
                           (4.0f * 65535.0f) / n
                     : 0.0f;
    } else if (is_bayer_float(f)) {
        // Float samples are taken as already in 0..1. The quarter turns each four-sample sum into
        // a cell average.
        mean = n > 0 ? sum_cells<float, float>(img, g) * 0.25f / n : 0.0f;
    } else if (deep_format(f, layout, mono)) {
        mean = deep_mean(img, g, layout, mono);
    } else {
        return {0.0f, 0.0f};
    }
    // A negative or NaN mean yields zero factors, which the caller treats as "no usable factors".
    if (!(mean >= 0.0f)) {
        return {0.0f, 0.0f};
    }
    // Frames too small for the grid have no defined mean: no usable factors.
    if (n <= 0) {
        return {0.0f, 0.0f};
    }
    // The contrast power is always 0.3 here. Only a zero value marks a failure for
    // calc_tonemapping_apply_factors.
    return {0.3f, mean};
}

min_max calc_min_and_max_for_formula(const img::img_descriptor& img,
                                     const pow_lookup_table& table) {
    const fourcc f = img.type;
    // The start values lose against any real ratio. A frame too small for the grid returns them
    // unchanged, with min greater than max.
    min_max mm{1000000.0f, -1000000.0f};
    const int w = img.dim.cx;
    const int h = img.dim.cy;
    packed_layout layout{};
    bool mono = false;
    if (deep_format(f, layout, mono)) {
        // Packed 10/12-bit formats have statistics but no ratio pass here, so they give {0, 0}.
        return {0.0f, 0.0f};
    }
    const bool bayer = is_bayer8(f) || is_bayer16(f) || is_bayer_float(f);
    if (f != fourcc::Y16 && f != fourcc::Y800 && !bayer) {
        return {0.0f, 0.0f};
    }
    if (h < 2 || w < 1 || (bayer && w < 2)) {
        return mm;
    }
    const int last_line = (h - 2) / 8 * 8;
    const int last_col = 8 * ((w - 3) / 8);
    const float* t = table.table;
    for (int r = 0; r <= last_line; r += 8) {
        const uint8_t* l0 = img::line_ptr(img.planes[0], r);
        const uint8_t* l1 = img::line_ptr(img.planes[0], r + 1);
        for (int c = 0; c <= last_col; c += 8) {
            float L = 0.0f;
            int i = 0;
            if (f == fourcc::Y16) {
                L = static_cast<float>(reinterpret_cast<const uint16_t*>(l0)[c]) * inv65535;
                i = table_index(L * 65535.0f);
            } else if (f == fourcc::Y800) {
                L = static_cast<float>(l0[c]) * inv255;
                i = table_index(L * 65535.0f);
            } else if (is_bayer8(f)) {
                // The non-green sample of line r + 1 is chosen by format only, in column c + 1 for
                // BA81 and RGGB and in column c otherwise.
                const int q = (f == fourcc::BA81 || f == fourcc::RGGB) ? l1[c + 1] : l1[c];
                L = static_cast<float>(l0[c]) * inv255;
                // The largest three-sample sum is 3 * 255 = 765, and 765 * 85.66668 is about
                // 65535. This spreads 8-bit sums over the full table range.
                i = table_index(static_cast<float>(l0[c] + l0[c + 1] + q) * 85.66668f);
            } else if (is_bayer16(f)) {
                const auto* p0 = reinterpret_cast<const uint16_t*>(l0);
                const auto* p1 = reinterpret_cast<const uint16_t*>(l1);
                const int q = (f == fourcc::BG16 || f == fourcc::RG16) ? p1[c + 1] : p1[c];
                L = static_cast<float>(p0[c]) * inv65535;
                // The three 16-bit samples are averaged, so the index lies in 0..65535 before the
                // limit.
                i = table_index(static_cast<float>(p0[c] + p0[c + 1] + q) * 0.33333334f);
            } else {
                const auto* p0 = reinterpret_cast<const float*>(l0);
                const auto* p1 = reinterpret_cast<const float*>(l1);
                L = p0[c];
                // The float formats take the 2x2 average, scaled from 0..1 to a table index.
                i = table_index((p0[c] + p0[c + 1] + p1[c] + p1[c + 1]) * 0.25f * 65535.0f);
            }
            // This is the same ratio L / (t + L) that the kernels compute before scale and offset.
            // Its smoothed minimum and maximum become the stretch range.
            track(mm, L / (t[i] + L));
        }
    }
    return mm;
}

template <int N>
float add_to_list_and_get_median(float value, float (&list)[N], int count) {
    // The list slides left by one, dropping its oldest entry, and the new value goes last. The
    // median comes from a sorted copy, so the list keeps arrival order.
    std::memmove(list, list + 1, sizeof(float) * (N - 1));
    list[N - 1] = value;
    float sorted[N];
    std::memcpy(sorted, list, sizeof(sorted));
    std::sort(sorted, sorted + N, [](float a, float b) { return a < b; });
    // For N = 21 this is index 10 of the sorted copy, the eleventh smallest value.
    return sorted[N / 2];
}

template float add_to_list_and_get_median<21>(float, float (&)[21], int);

tonemapping_factors calc_tonemapping_apply_factors(alg_context& ctx, const img::img_descriptor& img,
                                                   float intensity, float global_brightness) {
    // The first call, or the first call after mark_reset_context, starts with these averages. Zero
    // counts make the next value of each series reseed it.
    if (!ctx.initialised) {
        ctx.power_avg = 0.5f;
        ctx.min_avg = 0.0f;
        ctx.max_avg = 1.0f;
        ctx.power_count = 0;
        ctx.min_count = 0;
        ctx.max_count = 0;
        ctx.initialised = true;
    }
    const img_factors f = calc_img_factors_for_tonemapping(img);
    // When there are no usable statistics, default factors are returned and the series and the
    // table stay untouched.
    if (f.contrast_power == 0.0f || std::isnan(f.contrast_power)) {
        return {};
    }
    add_to_series(f.contrast_power, ctx.power_avg, ctx.power_list, ctx.power_count);

    // The table uses the smoothed power and this frame's mean. It is built here because the
    // min/max pass below reads it.
    generate_pow_table_sse41(ctx.pow_table, intensity, ctx.power_avg, global_brightness, f.mean);
    // The recorded parameters equal the returned factors. A later update_pow_table call with those
    // factors therefore finds the table current and does not rebuild it.
    ctx.pow_table.intensity = intensity;
    ctx.pow_table.global_brightness = global_brightness;
    ctx.pow_table.adaptation_level = f.mean;
    ctx.pow_table.contrast_power = ctx.power_avg;
    std::fill(std::begin(ctx.pow_table.precalc_valid), std::end(ctx.pow_table.precalc_valid),
              false);
    ctx.pow_table.table_built = true;

    const min_max mm = calc_min_and_max_for_formula(img, ctx.pow_table);
    // Max and min are smoothed the same way as the power, each with its own median list.
    add_to_series(mm.max, ctx.max_avg, ctx.max_list, ctx.max_count);
    add_to_series(mm.min, ctx.min_avg, ctx.min_list, ctx.min_count);

    const float range = ctx.max_avg - ctx.min_avg;
    if (!(range > 0.0f)) {
        return {};
    }
    // Scale and offset map the smoothed min to 0 and the smoothed max to 1. Example: min 0.2 and
    // max 0.7 give scale 2 and offset -0.4, so 0.2 maps to 0 and 0.7 maps to 1.
    return {intensity,     global_brightness, f.mean,
            ctx.power_avg, 1.0f / range,      -ctx.min_avg / range};
}

void generate_pow_table_sse41(pow_lookup_table& table, float intensity, float contrast_power,
                              float global_brightness, float adaptation_level) {
    // SSE2 only (part of every x86-64 processor): the pipeline calls this directly.
    const float g = std::exp(-clamp_intensity(intensity));
    // Entry k holds ((1 - brightness) * k / 65535 + mean * brightness) * exp(-intensity), raised
    // to the power. With brightness 0 and intensity 0, entry 65535 is 1 for any power.
    const float a = (1.0f - global_brightness) * inv65535;
    const float b = adaptation_level * global_brightness;
    const __m128 va = _mm_set1_ps(a);
    const __m128 vb = _mm_set1_ps(b);
    const __m128 vg = _mm_set1_ps(g);
    const __m128 power = _mm_set1_ps(contrast_power);
    const __m128i exp_mask = _mm_set1_epi32(0x7f800000);
    const __m128i mant_mask = _mm_set1_epi32(0x007fffff);
    const __m128i one_bits = _mm_set1_epi32(0x3f800000);
    const __m128 one = _mm_set1_ps(1.0f);
    for (int k = 1; k <= 65536; k += 4) {
        const __m128 kf = _mm_setr_ps(static_cast<float>(k), static_cast<float>(k + 1),
                                      static_cast<float>(k + 2), static_cast<float>(k + 3));
        // Four consecutive table arguments x are computed for k .. k + 3.
        const __m128 x = _mm_mul_ps(_mm_add_ps(_mm_mul_ps(va, kf), vb), vg);
        const __m128i bits = _mm_castps_si128(x);
        // log2 x = e + (m - 1) * p(m)
        const __m128 e = _mm_cvtepi32_ps(
            _mm_sub_epi32(_mm_srli_epi32(_mm_and_si128(bits, exp_mask), 23), _mm_set1_epi32(127)));
        // The exponent bits give the integer part of log2 x. The mantissa, with its exponent set
        // to that of 1.0, lies in [1, 2) and feeds the polynomial.
        const __m128 m = _mm_castsi128_ps(_mm_or_si128(_mm_and_si128(bits, mant_mask), one_bits));
        __m128 p = _mm_sub_ps(_mm_mul_ps(_mm_set1_ps(0.05965155f), m), _mm_set1_ps(0.46572563f));
        p = _mm_add_ps(_mm_mul_ps(p, m), _mm_set1_ps(1.4811665f));
        p = _mm_sub_ps(_mm_mul_ps(p, m), _mm_set1_ps(2.5207496f));
        p = _mm_add_ps(_mm_mul_ps(p, m), _mm_set1_ps(2.8882704f));
        const __m128 log2x = _mm_add_ps(e, _mm_mul_ps(_mm_sub_ps(m, one), p));
        // 2^y
        __m128 y = _mm_mul_ps(power, log2x);
        // The product is limited to about -127 .. 129 before it is split into integer and
        // fractional parts.
        y = _mm_min_ps(_mm_max_ps(y, _mm_set1_ps(-126.99999f)), _mm_set1_ps(129.0f));
        // Subtracting 0.5 before the conversion rounds to nearest, giving the integer part t. The
        // polynomial then approximates 2^f for the remainder f.
        const __m128i t = _mm_cvtps_epi32(_mm_sub_ps(y, _mm_set1_ps(0.5f)));
        const __m128 f = _mm_sub_ps(y, _mm_cvtepi32_ps(t));
        __m128 q = _mm_add_ps(_mm_mul_ps(_mm_set1_ps(0.07802452f), f), _mm_set1_ps(0.22606716f));
        q = _mm_add_ps(_mm_mul_ps(q, f), _mm_set1_ps(0.69583356f));
        q = _mm_add_ps(_mm_mul_ps(q, f), _mm_set1_ps(0.9999252f));
        const __m128 two_t =
            _mm_castsi128_ps(_mm_slli_epi32(_mm_add_epi32(t, _mm_set1_epi32(127)), 23));
        const __m128 r = _mm_mul_ps(q, two_t);
        // k runs to 65536 inclusive: the last step stores only its first lane.
        if (k + 3 <= 65536) {
            _mm_storeu_ps(table.table + k, r);
        } else {
            table.table[k] = _mm_cvtss_f32(r);
        }
    }
    // Entry 0 copies entry 1, so a zero luminance index reads the value of k = 1.
    table.table[0] = table.table[1];
}

void generate_pow_table_c(pow_lookup_table& table, float intensity, float contrast_power,
                          float global_brightness, float adaptation_level) {
    const float g = std::exp(-clamp_intensity(intensity));
    const float a = (1.0f - global_brightness) * inv65535;
    const float b = adaptation_level * global_brightness;
    for (int k = 1; k <= 65536; ++k) {
        // The same formula as the SSE2 version, but with std::pow instead of the polynomial
        // approximations.
        const float x = (a * static_cast<float>(k) + b) * g;
        table.table[k] = std::pow(x, contrast_power);
    }
    table.table[0] = table.table[1];
}

void update_pow_table(pow_lookup_table& table, const tonemapping_factors& f) {
    // The table is rebuilt only when it has never been built or when one of the four parameters
    // differs, with NaN counting as a match.
    if (table.table_built && same_param(table.intensity, f.intensity) &&
        same_param(table.global_brightness, f.global_brightness) &&
        same_param(table.adaptation_level, f.adaptation_level) &&
        same_param(table.contrast_power, f.contrast_power)) {
        return;
    }
    // The derived tables come from the power table, so all of them are invalidated before it
    // changes.
    std::fill(std::begin(table.precalc_valid), std::end(table.precalc_valid), false);
    generate_pow_table_sse41(table, f.intensity, f.contrast_power, f.global_brightness,
                             f.adaptation_level);
    table.intensity = f.intensity;
    table.global_brightness = f.global_brightness;
    table.adaptation_level = f.adaptation_level;
    table.contrast_power = f.contrast_power;
    table.table_built = true;
}

} // namespace img_filter::tonemapping::detail

namespace img_filter::tonemapping {

tonemapping_factors calc_tonemapping_factors(const img::img_descriptor& img,
                                             detail::alg_context& ctx, float intensity,
                                             float global_brightness) {
    // Intensity is limited to -8..8 and brightness to 0..1, with NaN becoming 0, before any
    // statistic or table work.
    return detail::calc_tonemapping_apply_factors(ctx, img, detail::clamp_intensity(intensity),
                                                  detail::clamp_unit(global_brightness));
}

void mark_reset_context(detail::alg_context& ctx) {
    // Only the flag is cleared. The next factor calculation resets the averages and counts, and
    // the lists are reseeded from there.
    ctx.initialised = false;
}

uint64_t get_scratch_space_size(const img::img_type& type) {
    // The 8-bit and 16-bit mono kernels use no scratch. Every other format gets two lines at its
    // bits per pixel. Example: 16-bit Bayer at w = 1000 needs 2 * 2000 = 4000 bytes.
    if (type.type == img::fourcc::Y800 || type.type == img::fourcc::Y16 || type.dim.cx <= 0) {
        return 0;
    }
    const int64_t bits = img::get_bits_per_pixel(type.type);
    return 2 * static_cast<uint64_t>(static_cast<int64_t>(type.dim.cx) * bits / 8);
}

uint64_t get_scratch_space_size(const img::img_descriptor& img) {
    return get_scratch_space_size(img.get_type());
}

bool can_calc_tonemapping_factors(const img::img_type& type) {
    using img::fourcc;
    const fourcc f = type.type;
    img_filter::transform::fcc1x_packed::packed_layout layout{};
    bool mono = false;
    // Packed 10/12-bit formats can produce factors here, but can_apply_tonemapping rejects them.
    return f == fourcc::Y16 || f == fourcc::Y800 || img::is_bayer8(f) || img::is_bayer16(f) ||
           img::is_bayer_float(f) || detail::deep_format(f, layout, mono);
}

bool can_apply_tonemapping(const img::img_type& type) {
    using img::fourcc;
    const fourcc f = type.type;
    return f == fourcc::Y16 || f == fourcc::Y800 || img::is_bayer8(f) || img::is_bayer16(f) ||
           img::is_bayer_float(f);
}

} // namespace img_filter::tonemapping
