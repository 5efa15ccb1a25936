/*
 * Reproduces an edge-directed Bayer demosaic in plain integer code and checks the tested kernels
 * against it byte for byte. ref_pixel computes the B, G, R bytes of one interior pixel from the
 * line above (a), its own line (c) and the line below (b). ref_image chooses those three lines for
 * each output line, substituting border lines, fills the two edge columns and applies the flip.
 * Each check first runs a kernel into exact-size buffers, then packs the result with gather and
 * compares it with ref_image, with a second kernel, or with a balance-then-demosaic path.
 */
#pragma once

// Reference of the edge-directed demosaic written from its interpolation rules (truncating as
// the portable kernel, or rounding with nested means as the vector kernels), the option cases and
// the whole-image comparison shared by the tests of every variant.

#include "img/img_helper.h"
#include "img_filter/demosaic_edge/by_edge.h"
#include "img_filter/fmt_common/by_pattern.h"
#include "img_filter/whitebalance/whitebalance.h"
#include "tests/img_filter/demosaic_test_util.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <string>
#include <vector>

namespace demosaic_test::edge_ref {

using img::fourcc;
using img_filter::transform::by_edge::options;
using img_filter::transform::by_edge::transform_function;

// ---------------------------------------------------------------------------------------------
// Reference

enum colour { B = 0, G = 1, R = 2 };

// Colour of column x in a line whose first two samples have pattern p (0 BG, 1 GB, 2 GR, 3 RG).
inline colour colour_at(int p, int x) {
    // Rows are indexed by pattern and columns by the parity of x; for example, p = 2 (GR) and x =
    // 3 gives R.
    static const colour table[4][2] = {{B, G}, {G, B}, {G, R}, {R, G}};
    return table[p][x & 1];
}

// Mirrors the kernel options; each output value is a row sum divided by 64, so the default
// diagonal of 64 leaves every input unchanged.
struct ref_config {
    bool rounding = false; // SSE4.1 rules: rounding averages, nested four-sample means
    bool use_matrix = false;
    bool smoothing = false;
    int16_t k[9] = {64, 0, 0, 0, 64, 0, 0, 0, 64};
};

inline int mean2(const ref_config& c, int p, int q) {
    // Example: p = 3 and q = 4 give 3 when truncating and 4 when rounding.
    return c.rounding ? (p + q + 1) >> 1 : (p + q) >> 1;
}

inline int mean4(const ref_config& c, int p, int q, int r, int s) {
    // Rounding nests three two-sample means, which can exceed the truncated four-sample sum: 1, 2,
    // 1, 2 gives (6 >> 2) = 1 when truncating, but mean2(2, 2) = 2 when rounding.
    return c.rounding ? mean2(c, mean2(c, p, q), mean2(c, r, s)) : (p + q + r + s) >> 2;
}

// Output bytes B, G, R of column x; pc is the pattern of line c, pab that of lines a and b.
inline std::array<int, 3> ref_pixel(const ref_config& cfg, const uint8_t* a, const uint8_t* c,
                                    const uint8_t* b, int pc, int pab, int x) {
    // Indexed by the colour enum, so v[B], v[G] and v[R] hold the three outputs.
    int v[3] = {0, 0, 0};
    const colour own = colour_at(pc, x);
    // At a green site, green comes from the centre sample. The colour of column x + 1 comes from
    // the two horizontal neighbours, and the colour of lines a and b at column x comes from the
    // two vertical neighbours.
    if (own == G) {
        v[G] = c[x];
        // Smoothing applies only when a[x-1] and a[x+1] differ by at most 6 and a[x-1] and b[x-1]
        // differ by at most 6. The centre then carries half of the weight: 4 of 8 when truncating,
        // or one side of the outer mean when rounding.
        if (cfg.smoothing && std::abs(a[x - 1] - a[x + 1]) <= 6 &&
            std::abs(a[x - 1] - b[x - 1]) <= 6) {
            v[G] = cfg.rounding
                       ? mean2(cfg, c[x], mean4(cfg, a[x - 1], a[x + 1], b[x - 1], b[x + 1]))
                       : (a[x - 1] + a[x + 1] + b[x - 1] + b[x + 1] + 4 * c[x]) >> 3;
        }
        v[colour_at(pc, x + 1)] = mean2(cfg, c[x - 1], c[x + 1]);
        v[colour_at(pab, x)] = mean2(cfg, a[x], b[x]);
    } else {
        // At a red or blue site, green is interpolated along the direction with the smaller
        // difference. For example, c[x-1] = 10 and c[x+1] = 12 (gh = 2) against a[x] = 50 and b[x]
        // = 90 (gv = 40) gives the horizontal mean 11; equal differences average all four samples.
        v[own] = c[x];
        const int gh = std::abs(c[x - 1] - c[x + 1]);
        const int gv = std::abs(a[x] - b[x]);
        if (gh < gv) {
            v[G] = mean2(cfg, c[x - 1], c[x + 1]);
        } else if (gv < gh) {
            v[G] = mean2(cfg, a[x], b[x]);
        } else {
            v[G] = mean4(cfg, c[x - 1], c[x + 1], a[x], b[x]);
        }
        // The missing colour is the colour of column x + 1 in lines a and b, taken as the mean of
        // the four diagonal neighbours.
        v[colour_at(pab, x + 1)] = mean4(cfg, a[x - 1], a[x + 1], b[x - 1], b[x + 1]);
    }
    if (cfg.use_matrix) {
        // The matrix works on R, G, B in that order. Each row sum is formed in 64 bits, divided by
        // 64 (truncating toward zero) and clamped to 0..255, so coefficients such as 32767
        // saturate instead of wrapping.
        const int in[3] = {v[R], v[G], v[B]};
        int out[3];
        for (int row = 0; row < 3; ++row) {
            long long s = 0;
            for (int j = 0; j < 3; ++j) {
                s += (long long)cfg.k[3 * row + j] * in[j];
            }
            out[row] = int(std::clamp<long long>(s / 64, 0, 255));
        }
        // The out rows are R, G, B, so they are reversed into the B, G, R byte order.
        return {out[2], out[1], out[0]};
    }
    return {v[B], v[G], v[R]};
}

// Whole-slice reference: output line y (in memory order) of `bpp` bytes a pixel.
inline std::vector<uint8_t> ref_image(const ref_config& cfg, const plane_buffer& src, int w, int h,
                                      int y0, uint32_t flags, fourcc type, int bpp, bool flip) {
    const int p0 = static_cast<int>(img_filter::transform::by_pattern_from_fourcc(type));
    // XOR with 2 swaps BG with GR and GB with RG, which gives the pattern of the odd lines.
    const int p1 = p0 ^ 2;
    std::vector<uint8_t> out(std::size_t(w) * h * bpp);
    auto line = [&](int y) { return src.line(y0 + y); };
    for (int y = 0; y < h; ++y) {
        const uint8_t* a =
            y > 0 ? line(y - 1)
                  : ((flags & img::desc_flags::lines_above_valid) ? line(-1) : line(1));
        const uint8_t* b =
            y < h - 1 ? line(y + 1)
                      : ((flags & img::desc_flags::lines_below_valid) ? line(h) : line(h - 2));
        const uint8_t* c = line(y);
        const int pc = (y & 1) ? p1 : p0;
        const int pab = pc ^ 2;
        // With flip set, source line y is written to output line h - 1 - y.
        uint8_t* o = out.data() + std::size_t(flip ? h - 1 - y : y) * w * bpp;
        // The first and last columns lack a neighbour on one side, so they are copied from columns
        // 1 and w - 2 after the loop.
        for (int x = 1; x < w - 1; ++x) {
            const auto px = ref_pixel(cfg, a, c, b, pc, pab, x);
            for (int ch = 0; ch < 3; ++ch) {
                o[x * bpp + ch] = uint8_t(px[ch]);
            }
            if (bpp == 4) {
                // With 4 bytes a pixel, the fourth byte is always 255.
                o[x * bpp + 3] = 255;
            }
        }
        std::memcpy(o, o + bpp, bpp);
        std::memcpy(o + (w - 1) * bpp, o + (w - 2) * bpp, bpp);
    }
    return out;
}

// Packs w * bpp bytes of each line, dropping any pitch padding, so that a whole image compares as
// one vector.
inline std::vector<uint8_t> gather(const plane_buffer& dst, int w, int h, int bpp) {
    std::vector<uint8_t> out(std::size_t(w) * h * bpp);
    for (int y = 0; y < h; ++y) {
        std::memcpy(out.data() + std::size_t(y) * w * bpp, dst.line(y), std::size_t(w) * bpp);
    }
    return out;
}

struct option_case {
    const char* name;
    bool use_matrix;
    bool smoothing;
    int16_t k[9];
};

// With use_matrix false, the {0} coefficients are copied but never used. The "large matrix" row
// sums reach far beyond 16 bits; for example 32767 * 255 alone does.
inline const option_case k_option_cases[] = {
    {"plain", false, false, {0}},
    {"smoothing", false, true, {0}},
    {"matrix", true, false, {96, -16, -16, -20, 100, -16, 3, -40, 101}},
    {"matrix+smoothing", true, true, {70, -3, -3, -10, 80, -6, -1, -12, 77}},
    // Coefficients far beyond 16-bit sums: the result must clamp, never wrap.
    {"large matrix", true, false, {256, 256, 0, -64, 256, -64, 32767, -32768, 256}},
};

// The fields not set here stay value-initialised, so white balance is off.
inline options make_options(const option_case& oc) {
    options o{};
    std::copy(std::begin(oc.k), std::end(oc.k), o.color_matrix);
    o.use_color_matrix = oc.use_matrix;
    o.use_green_smoothing = oc.smoothing;
    return o;
}

inline ref_config make_config(const option_case& oc, bool rounding) {
    ref_config c;
    c.rounding = rounding;
    c.use_matrix = oc.use_matrix;
    c.smoothing = oc.smoothing;
    std::copy(std::begin(oc.k), std::end(oc.k), c.k);
    return c;
}

// The four 8-bit source orders.
inline const fourcc k_sources[] = {fourcc::BA81, fourcc::GBRG, fourcc::GRBG, fourcc::RGGB};

struct size_case {
    int w, h;
};

using getter_fn = transform_function (*)(img::img_type, img::img_type);

// Converts a w x h image with exact-size buffers and compares with the reference, for every
// source order, both outputs, every option case and both orientations.
inline void check_against_reference(getter_fn getter, bool rounding,
                                    const std::vector<size_case>& sizes) {
    // Loop order: size, source order, destination, then option case and flip. A single source fill
    // and kernel lookup serves every option case and both orientations.
    for (const auto sz : sizes) {
        for (const fourcc src_type : k_sources) {
            for (const fourcc dst_type : {fourcc::BGR3, fourcc::BGR4}) {
                const int bpp = dst_type == fourcc::BGR4 ? 4 : 3;
                const transform_function kernel =
                    getter(img::make_img_type(dst_type, {sz.w, sz.h}),
                           img::make_img_type(src_type, {sz.w, sz.h}));
                ASSERT_NE(kernel, nullptr) << sz.w << "x" << sz.h;
                plane_buffer src(sz.w, sz.h);
                // The seed depends on the size and the source type, so each combination gets
                // different samples.
                fill_bayer8(src, sz.w, sz.h, uint32_t(sz.w * 31 + sz.h + int(src_type)));
                for (const auto& oc : k_option_cases) {
                    for (const bool flip : {false, true}) {
                        plane_buffer dst(sz.w * bpp, sz.h);
                        const auto s = make_desc(src_type, sz.w, sz.h, src.data(), src.pitch());
                        // The destination flag value 4 is set only in the unflipped runs, and
                        // ref_image receives the matching flip argument.
                        const auto d = make_desc(dst_type, sz.w, sz.h, dst.data(), dst.pitch(),
                                                 flip ? 0u : 4u);
                        kernel(d, s, make_options(oc));
                        const auto expected = ref_image(make_config(oc, rounding), src, sz.w, sz.h,
                                                        0, 0, src_type, bpp, flip);
                        ASSERT_EQ(gather(dst, sz.w, sz.h, bpp), expected)
                            << img::fcc_to_string(src_type) << " to "
                            << img::fcc_to_string(dst_type) << " " << sz.w << "x" << sz.h << " "
                            << oc.name << (flip ? " flipped" : "");
                    }
                }
            }
        }
    }
}

// Without the colour matrix every byte of a rounding kernel equals the portable one or exceeds
// it by 1 (8-line "GRBG" images of the given widths, with and without smoothing).
inline void check_portable_or_one_more(getter_fn getter, const std::vector<int>& widths) {
    // Compares the portable kernel with the given kernel on identical options. With the matrix
    // off, the only difference is truncating against rounding means, which can add at most 1 (see
    // mean4).
    for (const int w : widths) {
        const int h = 8;
        for (const bool smoothing : {false, true}) {
            plane_buffer src(w, h);
            fill_bayer8(src, w, h, uint32_t(w + smoothing));
            plane_buffer out_c(w * 4, h), out_v(w * 4, h);
            const auto s = make_desc(fourcc::GRBG, w, h, src.data(), src.pitch());
            options o{};
            o.use_green_smoothing = smoothing;
            const auto t_dst = img::make_img_type(fourcc::BGR4, {w, h});
            const auto t_src = img::make_img_type(fourcc::GRBG, {w, h});
            img_filter::transform::by_edge::get_transform_by8_to_dst_c(t_dst, t_src)(
                make_desc(fourcc::BGR4, w, h, out_c.data(), out_c.pitch(), 4), s, o);
            getter(t_dst, t_src)(make_desc(fourcc::BGR4, w, h, out_v.data(), out_v.pitch(), 4), s,
                                 o);
            const auto c = gather(out_c, w, h, 4);
            const auto v = gather(out_v, w, h, 4);
            // The comparison covers the alpha bytes too, which must match exactly since both
            // kernels write 255.
            for (std::size_t i = 0; i < c.size(); ++i) {
                ASSERT_TRUE(v[i] == c[i] || v[i] == c[i] + 1) << "width " << w << " byte " << i;
            }
        }
    }
}

// White balance folded into the kernel against balance, then demosaic: the portable
// white-balance kernel on a copy of the source, then the kernel without white balance, byte
// for byte. Every source order, both outputs, the option cases, the whole image and slices of
// 4 lines (which balance the lines just outside them themselves), gains that clip and gains of 0.
inline void check_whitebalance_folded(getter_fn getter, const std::vector<size_case>& sizes) {
    // A gain byte n stands for the gain n / 64.
    struct gain_case {
        uint8_t r, gr, b, gb;
    };
    // The cases cover 0 and 255, which zero out or clip samples, and 65 against 64 to expose a
    // one-step difference.
    const gain_case gain_cases[] = {{128, 70, 200, 50}, {255, 0, 96, 255}, {65, 64, 64, 64}};
    for (const auto sz : sizes) {
        for (const fourcc src_type : k_sources) {
            plane_buffer src(sz.w, sz.h);
            fill_bayer8(src, sz.w, sz.h, uint32_t(sz.w * 7 + sz.h + int(src_type)));
            const auto s = make_desc(src_type, sz.w, sz.h, src.data(), src.pitch());
            for (const auto& g : gain_cases) {
                // The gains are applied to a copy, so src stays unbalanced for the folded runs.
                plane_buffer balanced(sz.w, sz.h);
                for (int y = 0; y < sz.h; ++y) {
                    std::memcpy(balanced.line(y), src.line(y), std::size_t(sz.w));
                }
                const auto b = make_desc(src_type, sz.w, sz.h, balanced.data(), balanced.pitch());
                // Gains n / 64 are exact in float and give back gain byte n.
                img_filter::whitebalance::get_apply_img_c(img::make_img_type(src_type, b.dim))(
                    b, img::whitebalance_params{true, g.r / 64.f, g.gr / 64.f, g.b / 64.f,
                                                g.gb / 64.f});
                for (const fourcc dst_type : {fourcc::BGR3, fourcc::BGR4}) {
                    const int bpp = dst_type == fourcc::BGR4 ? 4 : 3;
                    const transform_function kernel =
                        getter(img::make_img_type(dst_type, {sz.w, sz.h}),
                               img::make_img_type(src_type, {sz.w, sz.h}));
                    ASSERT_NE(kernel, nullptr) << sz.w << "x" << sz.h;
                    for (const auto& oc : k_option_cases) {
                        const options plain = make_options(oc);
                        options folded = plain;
                        folded.use_whitebalance = true;
                        folded.wb_gains[0] = g.r;
                        folded.wb_gains[1] = g.gr;
                        folded.wb_gains[2] = g.b;
                        folded.wb_gains[3] = g.gb;
                        plane_buffer expected(sz.w * bpp, sz.h), whole(sz.w * bpp, sz.h),
                            sliced(sz.w * bpp, sz.h);
                        // The expected image comes from the kernel without white balance on the
                        // pre-balanced copy. The whole and sliced images come from the folded
                        // kernel on the raw source; in the slices, the border lines come from the
                        // neighbouring slices unbalanced.
                        kernel(
                            make_desc(dst_type, sz.w, sz.h, expected.data(), expected.pitch(), 4),
                            b, plain);
                        kernel(make_desc(dst_type, sz.w, sz.h, whole.data(), whole.pitch(), 4), s,
                               folded);
                        run_sliced(
                            make_desc(dst_type, sz.w, sz.h, sliced.data(), sliced.pitch(), 4), s, 4,
                            [&](const img::img_descriptor& d, const img::img_descriptor& ss) {
                                kernel(d, ss, folded);
                            });
                        const auto want = gather(expected, sz.w, sz.h, bpp);
                        const std::string what =
                            img::fcc_to_string(src_type) + " to " + img::fcc_to_string(dst_type) +
                            " " + std::to_string(sz.w) + "x" + std::to_string(sz.h) + " " +
                            oc.name + " gains " + std::to_string(g.r) + "," + std::to_string(g.gr) +
                            "," + std::to_string(g.b) + "," + std::to_string(g.gb);
                        ASSERT_EQ(gather(whole, sz.w, sz.h, bpp), want) << what;
                        // Slices of 4 lines make every inner slice read neighbour lines, checking
                        // that those lines are balanced too.
                        ASSERT_EQ(gather(sliced, sz.w, sz.h, bpp), want) << what << " sliced";
                    }
                }
            }
        }
    }
}

} // namespace demosaic_test::edge_ref
