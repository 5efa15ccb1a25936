// Portable kernels for piecewise-linear companded 12-bit Bayer data: decompanding to float (with
// or without white balance) or to 8 bits through maps, and float to 8 bits.

#include "img_filter/pwl/transform_pwl.h"

#include "img_filter/fmt_common/fcc_code.h"

#include <cmath>

namespace img_filter {

bayer_pattern_parameters::bayer_pattern_parameters(img::by_transform::by_pattern pattern,
                                                   const img::whitebalance_params& wb) noexcept {
    using img::by_transform::by_pattern;
    switch (pattern) {
    case by_pattern::BG:
        gains[0] = wb.b;
        gains[1] = wb.gb;
        gains[2] = wb.gr;
        gains[3] = wb.r;
        break;
    case by_pattern::GB:
        gains[0] = wb.gb;
        gains[1] = wb.b;
        gains[2] = wb.r;
        gains[3] = wb.gr;
        break;
    case by_pattern::GR:
        gains[0] = wb.gr;
        gains[1] = wb.r;
        gains[2] = wb.b;
        gains[3] = wb.gb;
        break;
    case by_pattern::RG:
        gains[0] = wb.r;
        gains[1] = wb.gr;
        gains[2] = wb.gb;
        gains[3] = wb.b;
        break;
    // An unknown pattern leaves all four gains at their initial 0.
    default:
        break;
    }
}

} // namespace img_filter

namespace img_filter::transform::pwl {

using fmt::fcc;

namespace {

enum class pwl_layout { mipi, low12, high12 };

// Sets `layout` and returns true only for the three PWL codes; for any other code it returns false
// and leaves `layout` as it was.
bool find_pwl_layout(uint32_t c, pwl_layout& layout) noexcept {
    if (c == fcc("PWL1")) {
        layout = pwl_layout::mipi;
    } else if (c == fcc("PWL2")) {
        layout = pwl_layout::low12;
    } else if (c == fcc("PWL3")) {
        layout = pwl_layout::high12;
    } else {
        return false;
    }
    return true;
}

// 12-bit code of sample x; always within 0..4095.
template <pwl_layout L>
inline unsigned pwl_code(const uint8_t* line, int x) noexcept {
    if constexpr (L == pwl_layout::mipi) {
        // Each pair of samples takes 3 bytes. For x = 5, p is line + 6, and the odd sample is byte
        // 7 * 16 plus the high nibble of byte 8.
        const uint8_t* p = line + (x / 2) * 3;
        return (x & 1) ? ((unsigned(p[1]) << 4) | (unsigned(p[2]) >> 4))
                       : ((unsigned(p[0]) << 4) | (unsigned(p[2]) & 15u));
    } else {
        // Assembles the little-endian word byte by byte, so the result does not depend on the
        // host's byte order or on the alignment of the line.
        const unsigned w = unsigned(line[2 * x]) | (unsigned(line[2 * x + 1]) << 8);
        if constexpr (L == pwl_layout::low12) {
            return w & 0xFFFu;
        } else {
            // A 16-bit word shifted right by 4 is at most 4095, so no mask is needed here.
            return w >> 4;
        }
    }
}

// Codes of a whole line. A "PWL1" line of odd width (floor(width * 12 / 8) bytes) ends in half
// a pair: one byte with the high bits of the last sample; its missing low nibble counts as 0.
template <pwl_layout L, typename F>
inline void for_each_code(const uint8_t* line, int width, F&& f) noexcept {
    if constexpr (L == pwl_layout::mipi) {
        // For width 5 there are 2 pairs: samples 0..3 come from bytes 0..5, and sample 4 comes
        // from byte 6 alone.
        const int pairs = width / 2;
        for (int x = 0; x < 2 * pairs; ++x) {
            f(x, pwl_code<L>(line, x));
        }
        if (width & 1) {
            f(width - 1, unsigned(line[pairs * 3]) << 4);
        }
    } else {
        for (int x = 0; x < width; ++x) {
            f(x, pwl_code<L>(line, x));
        }
    }
}

// Loops over src rows and columns and writes dst with the same indices, so dst must be at least as
// large; the getters check for equal sizes. A null `gains` copies the table values; otherwise each
// value is scaled by its cell's gain and limited to 1 from above.
template <pwl_layout L>
void pwl_to_float(const img::img_descriptor& dst, const img::img_descriptor& src,
                  const float* gains) noexcept {
    const float* lut = transform_pwl_internal::get_lut_for_transform_pwl_to_float();
    for (int y = 0; y < src.dim.cy; ++y) {
        float* d = fmt::line_ptr<float>(dst, y);
        if (gains == nullptr) {
            for_each_code<L>(fmt::line_ptr<const uint8_t>(src, y), src.dim.cx,
                             [&](int x, unsigned c) { d[x] = lut[c]; });
        } else {
            // The line parity picks the row of the cell: for y = 1 this uses gains[2] for even
            // columns and gains[3] for odd ones, which with an RG cell are gb and b.
            const float ge = gains[(y & 1) * 2];
            const float go = gains[(y & 1) * 2 + 1];
            for_each_code<L>(fmt::line_ptr<const uint8_t>(src, y), src.dim.cx,
                             [&](int x, unsigned c) {
                                 const float v = lut[c] * ((x & 1) ? go : ge);
                                 d[x] = v > 1.f ? 1.f : v;
                             });
        }
    }
}

// These thin wrappers have the signature of pwl_transform_func and convert without white balance.
void transform_pwl12_mipi_to_fccfloat_c_v0(img::img_descriptor dst, img::img_descriptor src) {
    pwl_to_float<pwl_layout::mipi>(dst, src, nullptr);
}
void transform_pwl12_to_fccfloat_c_v0(img::img_descriptor dst, img::img_descriptor src) {
    pwl_to_float<pwl_layout::low12>(dst, src, nullptr);
}
void transform_pwl16H12_to_fccfloat_c_v0(img::img_descriptor dst, img::img_descriptor src) {
    pwl_to_float<pwl_layout::high12>(dst, src, nullptr);
}

template <pwl_layout L>
void pwl_to_float_wb(const img::img_descriptor& dst, const img::img_descriptor& src,
                     const filter_params& params) noexcept {
    // Without `wb.apply` the output is the same as the plain conversion.
    if (!params.wb.apply) {
        pwl_to_float<L>(dst, src, nullptr);
        return;
    }
    // every PWL layout is RGGB
    const bayer_pattern_parameters cell(img::by_transform::by_pattern::RG, params.wb);
    pwl_to_float<L>(dst, src, cell.gains);
}

// The `_line_` form takes const parameters; the wrapper below gives it the non-const signature
// that pwl_transform_param_func expects.
void transform_pwl12_mipi_to_fccfloat_wb_line_c_v0(const img::img_descriptor& dst,
                                                   const img::img_descriptor& src,
                                                   const filter_params& p) {
    pwl_to_float_wb<pwl_layout::mipi>(dst, src, p);
}
void transform_pwl12_mipi_to_fccfloat_wb_c_v0(const img::img_descriptor& dst,
                                              const img::img_descriptor& src, filter_params& p) {
    transform_pwl12_mipi_to_fccfloat_wb_line_c_v0(dst, src, p);
}
void transform_pwl12_to_fccfloat_wb_c_v0(const img::img_descriptor& dst,
                                         const img::img_descriptor& src, filter_params& p) {
    pwl_to_float_wb<pwl_layout::low12>(dst, src, p);
}
void transform_pwl16H12_to_fccfloat_wb_c_v0(const img::img_descriptor& dst,
                                            const img::img_descriptor& src, filter_params& p) {
    pwl_to_float_wb<pwl_layout::high12>(dst, src, p);
}

// RGGB: line 0 takes R (even) and green of red lines (odd), line 1 green of blue lines (even)
// and B (odd).
template <pwl_layout L>
void pwl_to_fcc8(const img::img_descriptor& dst, const img::img_descriptor& src,
                 const filter_params& params) noexcept {
    // Without maps the kernel returns and leaves dst unwritten.
    if (params.pwl_maps == nullptr) {
        return;
    }
    const auto& maps = params.pwl_maps->maps;
    for (int y = 0; y < src.dim.cy; ++y) {
        // Even lines use maps[0] (R) for even columns and maps[1] for odd ones; odd lines use
        // maps[3] for even columns and maps[2] (B) for odd ones. Codes are at most 4095, so each
        // index stays inside a map.
        const uint8_t* me = (y & 1) ? maps[3] : maps[0];
        const uint8_t* mo = (y & 1) ? maps[2] : maps[1];
        uint8_t* d = fmt::line_ptr(dst, y);
        for_each_code<L>(fmt::line_ptr<const uint8_t>(src, y), src.dim.cx,
                         [&](int x, unsigned c) { d[x] = ((x & 1) ? mo : me)[c]; });
    }
}

void transform_pwl12_mipi_to_fcc8_line_c_v0(const img::img_descriptor& dst,
                                            const img::img_descriptor& src,
                                            const filter_params& p) {
    pwl_to_fcc8<pwl_layout::mipi>(dst, src, p);
}
void transform_pwl12_mipi_to_fcc8_c_v0(const img::img_descriptor& dst,
                                       const img::img_descriptor& src, filter_params& p) {
    transform_pwl12_mipi_to_fcc8_line_c_v0(dst, src, p);
}
void transform_pwl12_to_fcc8_c_v0(const img::img_descriptor& dst, const img::img_descriptor& src,
                                  filter_params& p) {
    pwl_to_fcc8<pwl_layout::low12>(dst, src, p);
}
void transform_pwl16H12_to_fcc8_c_v0(const img::img_descriptor& dst, const img::img_descriptor& src,
                                     filter_params& p) {
    pwl_to_fcc8<pwl_layout::high12>(dst, src, p);
}

// Neither less nor greater: equal, or unordered.
inline bool same_value(float a, float b) noexcept {
    // Because unordered counts as the same, a request whose gain_db is not a number matches any
    // stored value and does not cause a rebuild.
    return !(a < b) && !(a > b);
}

inline float clamp_gain(float g) noexcept {
    // A negative value or a non-number gives 0, 5 gives 4, and 2.5 is kept.
    if (!(g >= 0.f)) {
        return 0.f; // negative or not a number
    }
    return g > 4.f ? 4.f : g;
}

// Rounds half up: since v is at least 0 when it is cast, the truncation acts as floor(x * m +
// 0.5). With gain_db 0, m is 255, so a sample of 0.5 gives 127.5 + 0.5 = 128. Negative values and
// non-numbers give 0, and anything above 255 gives 255.
void transform_RawFloat_to_Raw8_c(img::img_descriptor dst, img::img_descriptor src,
                                  const img::pwl_transform_params& params) {
    const float m = fccfloat_to_fcc8_scale(params.gain_db);
    for (int y = 0; y < dst.dim.cy; ++y) {
        const float* s = fmt::line_ptr<const float>(src, y);
        uint8_t* d = fmt::line_ptr(dst, y);
        for (int x = 0; x < dst.dim.cx; ++x) {
            const float v = s[x] * m + 0.5f;
            d[x] = !(v >= 0.f) ? 0 : (v > 255.f ? 255 : static_cast<uint8_t>(v));
        }
    }
}

} // namespace

// A gain_db of 0 gives 255, -20 gives 25.5, and 6 gives about 508.8.
float fccfloat_to_fcc8_scale(float gain_db) noexcept {
    return 255.f * std::pow(10.f, 0.05f * gain_db);
}

// The line and x are used without checks; x must lie inside the line.
float calc_pwl12_mipi_pixel_to_float(const uint8_t* line, int x) noexcept {
    return transform_pwl_internal::get_lut_for_transform_pwl_to_float()[pwl_code<pwl_layout::mipi>(
        line, x)];
}

float calc_pwl12_pixel_to_float(const uint8_t* line, int x) noexcept {
    return transform_pwl_internal::get_lut_for_transform_pwl_to_float()[pwl_code<pwl_layout::low12>(
        line, x)];
}

float calc_pwl16H12_pixel_to_float(const uint8_t* line, int x) noexcept {
    return transform_pwl_internal::get_lut_for_transform_pwl_to_float()
        [pwl_code<pwl_layout::high12>(line, x)];
}

void update_pwl12_to_fcc8_wb_map_data(pwl12_to_fcc8_wb_map_data& data,
                                      const img::pwl_transform_params& params,
                                      const img::whitebalance_params& wb) {
    const bool apply = wb.apply;
    // The gains are clamped before the comparison, and the clamped values are what gets stored, so
    // an unchanged request matches the stored values exactly.
    const float r = apply ? clamp_gain(wb.r) : 1.f;
    const float gr = apply ? clamp_gain(wb.gr) : 1.f;
    const float b = apply ? clamp_gain(wb.b) : 1.f;
    const float gb = apply ? clamp_gain(wb.gb) : 1.f;
    // Every map entry is rebuilt when any input differs. A fresh record holds gain_db minus
    // infinity, so it differs from any finite request.
    if (data.wb_applied == apply && same_value(data.gain_db, params.gain_db) &&
        same_value(data.r, r) && same_value(data.gr, gr) && same_value(data.b, b) &&
        same_value(data.gb, gb)) {
        return;
    }
    // G is computed once for all 4 * 4096 entries.
    const float g = std::pow(10.f, params.gain_db * 0.05f);
    const float channel_gain[4] = {r, gr, b, gb};
    for (int ch = 0; ch < 4; ++ch) {
        for (int c = 0; c < 4096; ++c) {
            // With gain 1, gain_db 0 and a decompanded value of 0.5, this gives 255 * 0.5 + 0.5 =
            // 128, so the entry is 128.
            const float v = 255.f * channel_gain[ch] * g *
                                transform_pwl_internal::transform_pwl_to_float_single_value(c) +
                            0.5f;
            data.maps[ch][c] = !(v >= 0.f) ? 0 : (v > 255.f ? 255 : static_cast<uint8_t>(v));
        }
    }
    // The inputs are stored only after every map is written, so the stored values describe the
    // maps they sit beside.
    data.wb_applied = apply;
    data.r = r;
    data.gr = gr;
    data.b = b;
    data.gb = gb;
    data.gain_db = params.gain_db;
}

namespace {

// The kernel for the source's layout when both sizes match and dst has code dst_code; else null.
template <typename Fn>
Fn pick_by_layout(const img::img_type& dst, const img::img_type& src, uint32_t dst_code, Fn mipi,
                  Fn low12, Fn high12) noexcept {
    // `layout` is read only after find_pwl_layout has returned true, which means it has been set.
    pwl_layout layout;
    if (!fmt::same_size(dst, src) || fmt::code(dst) != dst_code ||
        !find_pwl_layout(fmt::code(src), layout)) {
        return nullptr;
    }
    switch (layout) {
    case pwl_layout::mipi:
        return mipi;
    case pwl_layout::low12:
        return low12;
    case pwl_layout::high12:
        return high12;
    }
    // Reached only for a layout value outside the three enumerators; find_pwl_layout never
    // produces one.
    return nullptr;
}

} // namespace

// "RGf0" from any of the three PWL layouts, with no white balance.
pwl_transform_func get_transform_pwl_to_fccfloat_c(const img::img_type& dst,
                                                   const img::img_type& src) {
    return pick_by_layout<pwl_transform_func>(
        dst, src, fcc("RGf0"), &transform_pwl12_mipi_to_fccfloat_c_v0,
        &transform_pwl12_to_fccfloat_c_v0, &transform_pwl16H12_to_fccfloat_c_v0);
}

pwl_transform_param_func get_transform_pwl_to_fccfloat_wb_c(const img::img_type& dst,
                                                            const img::img_type& src) {
    return pick_by_layout<pwl_transform_param_func>(
        dst, src, fcc("RGf0"), &transform_pwl12_mipi_to_fccfloat_wb_c_v0,
        &transform_pwl12_to_fccfloat_wb_c_v0, &transform_pwl16H12_to_fccfloat_wb_c_v0);
}

pwl_transform_param_func get_transform_pwl12_to_fcc8_c(const img::img_type& dst,
                                                       const img::img_type& src) {
    // These kernels read `pwl_maps` from the parameters, so update_pwl12_to_fcc8_wb_map_data
    // should fill them before the call.
    return pick_by_layout<pwl_transform_param_func>(
        dst, src, fcc("RGGB"), &transform_pwl12_mipi_to_fcc8_c_v0, &transform_pwl12_to_fcc8_c_v0,
        &transform_pwl16H12_to_fcc8_c_v0);
}

// Shared by both float-to-8-bit getters.
bool fccfloat_to_fcc8_pair(const img::img_type& dst, const img::img_type& src) noexcept {
    if (!fmt::same_size(dst, src)) {
        return false;
    }
    struct pair {
        uint32_t f;
        uint32_t b;
    };
    // Each float source code accepts exactly one 8-bit destination code: for example, "RGf0" needs
    // "RGGB" and "BGf0" needs "BA81".
    static constexpr pair pairs[] = {{fcc("BAf0"), fcc("GRBG")}, {fcc("GBf0"), fcc("GBRG")},
                                     {fcc("BGf0"), fcc("BA81")}, {fcc("RGf0"), fcc("RGGB")},
                                     {fcc("MONf"), fcc("Y800")}, {fcc("RAWf"), fcc("RAW1")}};
    // The first entry that matches src decides the result; a src code that is not in the table
    // returns false.
    for (const auto& p : pairs) {
        if (p.f == fmt::code(src)) {
            return p.b == fmt::code(dst);
        }
    }
    return false;
}

fccfloat_to_fcc8_func get_transform_fccfloat_to_fcc8_c(img::img_type dst, img::img_type src) {
    // This portable getter has no width minimum, unlike the SSE4.1 getter (16) and the AVX2 getter
    // (32).
    return fccfloat_to_fcc8_pair(dst, src) ? &transform_RawFloat_to_Raw8_c : nullptr;
}

} // namespace img_filter::transform::pwl
