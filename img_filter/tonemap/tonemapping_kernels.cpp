// Derived tone-mapping tables, the portable kernels and the getters.

#include "img_filter/tonemap/tonemapping.h"

#include <algorithm>
#include <cstring>
#include <emmintrin.h>

namespace img_filter::tonemapping::detail {

namespace {

using img::fourcc;

constexpr float inv255 = 1.0f / 255.0f;
constexpr float inv65535 = 1.0f / 65535.0f;

// Truncation of f limited to 0..hi; negative values and NaN give 0.
inline int to_range(float f, float hi) {
    // Examples: 300.7 with hi 255 gives 255, 12.9 gives 12, and NaN gives 0.
    if (!(f > 0.0f)) {
        return 0;
    }
    if (f >= hi) {
        return static_cast<int>(hi);
    }
    return static_cast<int>(f);
}

// Makes sure `kind` is in the precalc area for these factors. Returns false when it has to
// be computed (the caller then fills it).
bool precalc_current(pow_lookup_table& table, const tonemapping_factors& f, precalc_kind kind) {
    // update_pow_table clears every precalc flag when it rebuilds the table, so a table made from
    // old factors is never reported current.
    update_pow_table(table, f);
    // The color16 table depends only on the power table. The other kinds also depend on scale and
    // offset, compared exactly.
    const bool uses_scale_offset = kind != precalc_color16;
    if (table.precalc_valid[kind] && (!uses_scale_offset || (table.precalc_scale == f.scale &&
                                                             table.precalc_offset == f.offset))) {
        return true;
    }
    return false;
}

void mark_precalc(pow_lookup_table& table, const tonemapping_factors& f, precalc_kind kind) {
    // All kinds share the one table.precalc buffer, so filling one kind makes all the others
    // invalid.
    std::fill(std::begin(table.precalc_valid), std::end(table.precalc_valid), false);
    table.precalc_valid[kind] = true;
    table.precalc_scale = f.scale;
    table.precalc_offset = f.offset;
}

inline bool scratch_ok(const img::img_descriptor& img, const void* scratch, uint64_t size) {
    return scratch != nullptr && size >= get_scratch_space_size(img);
}

// Walks a Bayer image line by line with the neighbour rule: for every sample v the sum
// s = v + n + q of its right (or, in the last column, left) neighbour n and the non-green
// sample q of the reference line, all from before the call. `scratch` holds two lines: the
// copy of line h - 2 (reference of the last line) and the copy of the current line.
template <typename T, typename Fn>
void run_bayer(const img::img_descriptor& img, void* scratch, Fn fn) {
    const int w = img.dim.cx;
    const int h = img.dim.cy;
    T* saved = static_cast<T*>(scratch);
    // The first scratch line holds line h - 2, the second the current line. This is why
    // get_scratch_space_size asks for two lines.
    T* cur = saved + w;
    // Lines are processed top down, so line y + 1 is still unchanged when line y is mapped. The
    // exception is line h - 1, whose reference line h - 2 is already overwritten by then and
    // therefore copied before the loop.
    std::memcpy(saved, img::line_ptr(img.planes[0], h - 2), sizeof(T) * static_cast<size_t>(w));
    const bool green_first_even = green_first_on_even_lines(img.type);
    for (int y = 0; y < h; ++y) {
        T* line = img::line_ptr_as<T>(img.planes[0], y);
        const T* ref = y + 1 < h ? img::line_ptr_as<const T>(img.planes[0], y + 1) : saved;
        // The kernel reads from the copy, so writing line[x] cannot change the neighbour that
        // column x + 1 still needs.
        std::memcpy(cur, line, sizeof(T) * static_cast<size_t>(w));
        const bool green_first = (y % 2 == 0) == green_first_even;
        for (int x = 0; x + 1 < w; ++x) {
            // The reference line's non-green sample in column x or x + 1.
            const int qx = green_first ? ((x + 1) & ~1) : (x | 1);
            line[x] = fn(cur[x], cur[x], cur[x + 1], ref[qx]);
        }
        const int x = w - 1;
        // The last column has no right neighbour, so it takes its left one. Its reference is
        // column w - 2 or w - 1 by line parity.
        line[x] = fn(cur[x], cur[x], cur[x - 1], ref[green_first ? w - 2 : w - 1]);
    }
}

} // namespace

const float* get_pow_precalc_color16(pow_lookup_table& table, const tonemapping_factors& f) {
    auto* out = reinterpret_cast<float*>(table.precalc);
    if (!precalc_current(table, f, precalc_color16)) {
        for (int k = 0; k < 65536; ++k) {
            // The power table is scaled to the 0..65535 sample range.
            out[k] = table.table[k] * 65535.0f;
        }
        mark_precalc(table, f, precalc_color16);
    }
    return out;
}

const pow_table_color8_lum_lut* get_pow_precalc_color8(pow_lookup_table& table,
                                                       const tonemapping_factors& f) {
    auto* out = reinterpret_cast<pow_table_color8_lum_lut*>(table.precalc);
    if (!precalc_current(table, f, precalc_color8)) {
        for (int v = 0; v < 256; ++v) {
            const float x = static_cast<float>(v) * inv255;
            for (int j = 0; j < 256; ++j) {
                // The lut holds one entry per 8-bit sample v and per luminance j. The table is
                // read every 256th entry, at index 256 * j, and the result is scaled to 0..255 and
                // truncated.
                const float r = (x / (table.table[256 * j] + x)) * f.scale + f.offset;
                out[v].lum[j] = static_cast<uint8_t>(to_range(r * 255.0f, 255.0f));
            }
        }
        mark_precalc(table, f, precalc_color8);
    }
    return out;
}

const uint8_t* get_pow_precalc_mono8(pow_lookup_table& table, const tonemapping_factors& f) {
    auto* out = reinterpret_cast<uint8_t*>(table.precalc);
    if (!precalc_current(table, f, precalc_mono8)) {
        for (int v = 0; v < 256; ++v) {
            const float fv = static_cast<float>(v);
            // Multiplying through by 255 gives the same ratio as L / (t + L) with L = v / 255. The
            // result is then scaled by 256 and capped at 255.
            const float r = (fv / (table.table[256 * v] * 255.0f + fv)) * f.scale + f.offset;
            out[v] = static_cast<uint8_t>(to_range(r * 256.0f, 255.0f));
        }
        mark_precalc(table, f, precalc_mono8);
    }
    return out;
}

const uint16_t* get_pow_precalc_mono16(pow_lookup_table& table, const tonemapping_factors& f) {
    auto* out = reinterpret_cast<uint16_t*>(table.precalc);
    if (!precalc_current(table, f, precalc_mono16)) {
        // Four entries a step; the division is an approximate reciprocal refined by one
        // Newton-Raphson step (SSE, part of every x86-64 processor).
        const __m128 scale = _mm_set1_ps(f.scale);
        const __m128 offset = _mm_set1_ps(f.offset);
        const __m128 k65535 = _mm_set1_ps(65535.0f);
        for (int k = 0; k < 65536; k += 4) {
            const __m128 kf = _mm_setr_ps(static_cast<float>(k), static_cast<float>(k + 1),
                                          static_cast<float>(k + 2), static_cast<float>(k + 3));
            // The denominator is table[k] * 65535 + k, so k / d equals L / (t + L) with L = k /
            // 65535.
            const __m128 d = _mm_add_ps(_mm_mul_ps(_mm_loadu_ps(table.table + k), k65535), kf);
            __m128 r = _mm_rcp_ps(d);
            // One Newton-Raphson step turns the reciprocal estimate r of 1 / d into 2r - d * r *
            // r.
            r = _mm_sub_ps(_mm_add_ps(r, r), _mm_mul_ps(_mm_mul_ps(d, r), r));
            const __m128 res = _mm_add_ps(_mm_mul_ps(_mm_mul_ps(kf, r), scale), offset);
            alignas(16) float v[4];
            _mm_store_ps(v, _mm_mul_ps(res, k65535));
            for (int i = 0; i < 4; ++i) {
                out[k + i] = static_cast<uint16_t>(to_range(v[i], 65535.0f));
            }
        }
        mark_precalc(table, f, precalc_mono16);
    }
    return out;
}

void apply_pix_mono8_c_v0(const img::img_descriptor& img, const tonemapping_factors& factors,
                          pow_lookup_table& table, void*, uint64_t) {
    if (img.type != fourcc::Y800) {
        return;
    }
    // The lookup uses the sample value alone, with no neighbours, so it is done in place and needs
    // no scratch.
    const uint8_t* lut = get_pow_precalc_mono8(table, factors);
    for (int y = 0; y < img.dim.cy; ++y) {
        uint8_t* line = img::line_ptr(img.planes[0], y);
        for (int x = 0; x < img.dim.cx; ++x) {
            line[x] = lut[line[x]];
        }
    }
}

void apply_pix_mono16_c_v0(const img::img_descriptor& img, const tonemapping_factors& factors,
                           pow_lookup_table& table, void*, uint64_t) {
    if (img.type != fourcc::Y16) {
        return;
    }
    const uint16_t* lut = get_pow_precalc_mono16(table, factors);
    for (int y = 0; y < img.dim.cy; ++y) {
        auto* line = img::line_ptr_as<uint16_t>(img.planes[0], y);
        for (int x = 0; x < img.dim.cx; ++x) {
            line[x] = lut[line[x]];
        }
    }
}

void apply_pix8_c_v0(const img::img_descriptor& img, const tonemapping_factors& factors,
                     pow_lookup_table& table, void* scratch, uint64_t scratch_size) {
    if (img.dim.cx < 2 || img.dim.cy < 2 || !img::is_bayer8(img.type) ||
        !scratch_ok(img, scratch, scratch_size)) {
        return;
    }
    const pow_table_color8_lum_lut* lut = get_pow_precalc_color8(table, factors);
    run_bayer<uint8_t>(img, scratch, [lut](uint8_t v, int a, int b, int c) {
        // The index is the truncated average of the three samples. Example: 100 + 120 + 80 = 300
        // gives index 100, which uses power-table entry 25600.
        return lut[v].lum[(a + b + c) / 3];
    });
}

void apply_pix16_c_v0(const img::img_descriptor& img, const tonemapping_factors& factors,
                      pow_lookup_table& table, void* scratch, uint64_t scratch_size) {
    if (img.dim.cx < 2 || img.dim.cy < 2 || !img::is_bayer16(img.type) ||
        !scratch_ok(img, scratch, scratch_size)) {
        return;
    }
    update_pow_table(table, factors);
    const float* t = table.table;
    const float scale = factors.scale * 65535.0f;
    const float offset = factors.offset * 65535.0f;
    run_bayer<uint16_t>(img, scratch, [t, scale, offset](uint16_t v, int a, int b, int c) {
        // The luminance index is the truncated mean of three 16-bit samples, so it lies in
        // 0..65535.
        const int i = static_cast<int>(static_cast<float>(a + b + c) * 0.33333334f);
        const float L = static_cast<float>(v) * inv65535;
        const float out = L / (t[i] + L) * scale + offset;
        return static_cast<uint16_t>(to_range(out, 65535.0f));
    });
}

void apply_byfloat_c_v0(const img::img_descriptor& img, const tonemapping_factors& factors,
                        pow_lookup_table& table, void* scratch, uint64_t scratch_size) {
    if (img.dim.cx < 2 || img.dim.cy < 2 || !img::is_bayer_float(img.type) ||
        !scratch_ok(img, scratch, scratch_size)) {
        return;
    }
    update_pow_table(table, factors);
    const float* t = table.table;
    const float scale = factors.scale;
    const float offset = factors.offset;
    run_bayer<float>(img, scratch, [t, scale, offset](float v, float a, float b, float c) {
        // The factor 21845 is 65535 / 3. It turns the sum of three 0..1 samples into a table index
        // in 0..65535.
        const float s = (a + b + c) * 21845.0f;
        const int i = s > 0.0f ? (s >= 65535.0f ? 65535 : static_cast<int>(s)) : 0;
        const float out = v / (t[i] + v) * scale + offset;
        // The output is limited to 0..1, and a NaN fails this comparison and gives 0.
        if (!(out > 0.0f)) {
            return 0.0f;
        }
        return out > 1.0f ? 1.0f : out;
    });
}

} // namespace img_filter::tonemapping::detail

namespace img_filter::tonemapping {

detail::kernel_func get_transform_function_c(img::img_type type) {
    using img::fourcc;
    // The mono kernels are chosen before the size check, so they are returned for any size.
    if (type.type == fourcc::Y800) {
        return &detail::apply_pix_mono8_c_v0;
    }
    if (type.type == fourcc::Y16) {
        return &detail::apply_pix_mono16_c_v0;
    }
    if (type.dim.cx < 2 || type.dim.cy < 2) {
        return nullptr;
    }
    if (img::is_bayer_float(type.type)) {
        return &detail::apply_byfloat_c_v0;
    }
    if (img::is_bayer8(type.type)) {
        return &detail::apply_pix8_c_v0;
    }
    if (img::is_bayer16(type.type)) {
        return &detail::apply_pix16_c_v0;
    }
    return nullptr;
}

detail::kernel_func get_transform_function_sse41_v0(img::img_type type) {
    // This getter returns kernels only for float and 16-bit Bayer images at least 16 wide and 2
    // high, and null for everything else.
    if (type.dim.cx < 16 || type.dim.cy < 2) {
        return nullptr;
    }
    if (img::is_bayer_float(type.type)) {
        return &detail::apply_byfloat_sse41_v0;
    }
    if (img::is_bayer16(type.type)) {
        return &detail::apply_pix16_sse4_1_v0;
    }
    return nullptr;
}

} // namespace img_filter::tonemapping
