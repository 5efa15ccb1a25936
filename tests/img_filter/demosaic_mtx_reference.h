/*
 * Builds independent models of the matrix demosaic: reference_factors turns the options into 21
 * double factors for each of the four phases. bayer_view reads samples with the border
 * substitution of a slice and sums them into six neighbour groups. reference_portable applies the
 * double factors with truncation, while model_sse41 reproduces the kernel's float factors in its
 * exact order of additions with rounding. Tests compare the results against dst_image::read output
 * using max_difference, and option_cases supplies the option sets.
 */
#pragma once

// References of the matrix demosaic shared by the tests of every variant: the factors in double
// precision, the source with the border substitution of a slice, the portable rule, the SSE4.1
// single-precision model, destination images and the option cases.

#include "img/img_helper.h"
#include "img_filter/demosaic_mtx/by_matrix.h"
#include "img_filter/demosaic_mtx/by_transform_matrix_internal.h"
#include "tests/img_filter/demosaic_test_util.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

namespace demosaic_test::mtx_ref {

using img::fourcc;
using img_filter::transform::by_matrix::by_alg_options;
using img_filter::transform::by_matrix::impl::mul_factors_for_by_arr;

// ---------------------------------------------------------------------------------------------
// Independent reference of the factors, in double precision

struct ref_factors {
    // Layout per phase: entries 6k..6k+5 weight the six sample groups for output channel k, and
    // entries 18..20 are the three offsets.
    double f[4][21];
};

// Weights in sixteenths: [phase][sample colour R, G, B][group].
inline const double k_interp[4][3][6] = {
    {{12, 0, -3, 0, 4, -3}, {8, 4, -2, 4, 0, -2}, {16, 0, 0, 0, 0, 0}},
    {{10, 0, 1, 8, -2, -2}, {12, 0, -1, 0, 2, -1}, {10, 8, -2, 0, -2, 1}},
    {{10, 8, -2, 0, -2, 1}, {12, 0, -1, 0, 2, -1}, {10, 0, 1, 8, -2, -2}},
    {{16, 0, 0, 0, 0, 0}, {8, 4, -2, 4, 0, -2}, {12, 0, -3, 0, 4, -3}},
};

inline ref_factors reference_factors(const by_alg_options& o, bool yuv, double full_scale) {
    // Written as !(v >= lo) so that a NaN maps to lo.
    auto limit = [](double v, double lo, double hi) { return !(v >= lo) ? lo : (v > hi ? hi : v); };
    const double br = limit(o.brightness, -1, 1);
    const double ct = limit(o.contrast, -2, 2);
    double y_gain = 1, y_offset = br;
    // Example: contrast 0.5 with brightness -0.1 gives gain 1.5 and offset -0.35, while contrast
    // -0.75 with brightness 0.2 gives gain 0.625 and offset 0.3875.
    if (ct > 0) {
        y_gain = 1 + ct;
        y_offset = br - 0.5 * ct;
    } else if (ct < 0) {
        y_gain = 1 + 0.5 * ct;
        y_offset = br - 0.25 * ct;
    }
    const double pi = 3.14159265358979;
    // Hue is in units of pi. A saturation of 0 makes both terms 0, so u and v lose every sample
    // weight.
    const double uv_cos = o.saturation * std::cos(pi * o.hue);
    const double uv_sin = o.saturation * std::sin(pi * o.hue);
    const double uv_offset = (1 - (uv_sin + uv_cos)) * 0.5;

    const double ty[3] = {0.299, 0.587, 0.114}, tu[3] = {-0.173, -0.339, 0.512},
                 tv[3] = {0.512, -0.427, -0.084};
    double ys[3], us[3], vs[3];
    for (int m = 0; m < 3; ++m) {
        ys[m] = y_gain * ty[m];
        us[m] = uv_cos * tu[m] + uv_sin * tv[m];
        vs[m] = uv_sin * tu[m] + uv_cos * tv[m];
    }
    // Up to rounding, oc equals 0.5 for any hue and saturation, since the 0.5 * (cos + sin) term
    // cancels the one inside uv_offset.
    const double oc = uv_offset + 0.5 * (uv_cos + uv_sin);
    double a[3][3], c[3];
    for (int m = 0; m < 3; ++m) {
        // For YUV outputs, the rows are the scaled Y, U, V transforms. For RGB outputs, they are
        // converted back to R, G, B with the constants below.
        if (yuv) {
            a[0][m] = ys[m];
            a[1][m] = us[m];
            a[2][m] = vs[m];
        } else {
            a[0][m] = ys[m] + 1.370705 * vs[m];
            a[1][m] = ys[m] - 0.698001 * vs[m] - 0.328125 * us[m];
            a[2][m] = ys[m] + 1.732446 * us[m];
        }
    }
    if (yuv) {
        c[0] = y_offset;
        c[1] = c[2] = oc;
    } else {
        c[0] = y_offset + 1.370705 * (oc - 0.5);
        c[1] = y_offset + 0.513063 - (0.698001 + 0.328125) * oc;
        c[2] = y_offset + 1.732446 * (oc - 0.5);
    }
    double w[3][3];
    for (int r = 0; r < 3; ++r) {
        for (int col = 0; col < 3; ++col) {
            // Each output colour's gain scales its whole matrix row; without the matrix, only the
            // diagonal gains remain.
            w[r][col] = o.use_color_matrix ? o.gain[r] * o.color_matrix[3 * r + col]
                                           : (r == col ? o.gain[r] : 0.0);
        }
    }
    ref_factors out{};
    for (int p = 0; p < 4; ++p) {
        for (int k = 0; k < 3; ++k) {
            double kk[3];
            for (int j = 0; j < 3; ++j) {
                // kk[j] is the weight of input colour j in output channel k. Spreading it over the
                // interpolation weights of each sample colour, divided by 16, gives the group
                // factors of this phase.
                kk[j] = a[k][0] * w[0][j] + a[k][1] * w[1][j] + a[k][2] * w[2][j];
            }
            for (int i = 0; i < 6; ++i) {
                out.f[p][6 * k + i] = (kk[0] * k_interp[p][0][i] + kk[1] * k_interp[p][1][i] +
                                       kk[2] * k_interp[p][2][i]) /
                                      16.0;
            }
            // The offsets are scaled to the sample range, so brightness 1 adds full_scale to Y
            // before clamping.
            out.f[p][18 + k] = c[k] * full_scale;
        }
    }
    return out;
}

// ---------------------------------------------------------------------------------------------
// Source access with the border substitution of a slice

struct bayer_view {
    const plane_buffer* src;
    int w, h;
    int y0;         // first line of the slice inside the buffer
    uint32_t flags; // bit 0: the lines above may be read; bit 1: the lines below
    bool wide;      // 16-bit samples
    int p0;         // pattern of line 0

    int at(int x, int y) const {
        // Missing lines move two lines inward, which keeps the colour order: -1 becomes 1, -2
        // becomes 0 and h becomes h - 2. Columns are never substituted, since callers only read x
        // from 0 to w - 1.
        if (y < 0 && !(flags & img::desc_flags::lines_above_valid)) {
            y += 2;
        } else if (y >= h && !(flags & img::desc_flags::lines_below_valid)) {
            y -= 2;
        }
        const uint8_t* l = src->line(y0 + y);
        return wide ? reinterpret_cast<const uint16_t*>(l)[x] : l[x];
    }
    // Phase of pixel (x, y): the line's pattern in even columns, the pattern with its colours
    // exchanged in odd ones.
    int phase(int x, int y) const {
        // Example: p0 = 0 gives pattern 2 on odd lines, and odd columns on those lines get phase
        // 3.
        const int line_pattern = (y & 1) ? (p0 ^ 2) : p0;
        return (x & 1) ? (line_pattern ^ 1) : line_pattern;
    }
    // The groups are: the centre, the horizontal neighbours at distance 1 and 2, the vertical ones
    // at distance 1, the four diagonals, and the vertical ones at distance 2.
    void groups(int x, int y, double g[6]) const {
        g[0] = at(x, y);
        g[1] = at(x - 1, y) + at(x + 1, y);
        g[2] = at(x - 2, y) + at(x + 2, y);
        g[3] = at(x, y - 1) + at(x, y + 1);
        g[4] = at(x - 1, y - 1) + at(x + 1, y - 1) + at(x - 1, y + 1) + at(x + 1, y + 1);
        g[5] = at(x, y - 2) + at(x, y + 2);
    }
};

// Channel images [3][h][w].
using channels = std::vector<std::vector<int>>;

inline channels make_channels(int w, int h) {
    return channels(3, std::vector<int>(std::size_t(w) * h, 0));
}

// Only columns 2 to w - 3 are computed, so columns 0 and 1 copy column 2 and the last two copy
// column w - 3.
inline void copy_border_columns(std::vector<int>& plane, int w, int h) {
    for (int y = 0; y < h; ++y) {
        int* l = plane.data() + std::size_t(y) * w;
        l[0] = l[1] = l[2];
        l[w - 2] = l[w - 1] = l[w - 3];
    }
}

// Portable rule on the double reference: truncation after clamping.
inline channels reference_portable(const bayer_view& v, const ref_factors& rf, double max_value) {
    channels out = make_channels(v.w, v.h);
    for (int y = 0; y < v.h; ++y) {
        for (int x = 2; x <= v.w - 3; ++x) {
            double g[6];
            v.groups(x, y, g);
            const double* f = rf.f[v.phase(x, y)];
            for (int k = 0; k < 3; ++k) {
                double s = f[18 + k];
                for (int i = 0; i < 6; ++i) {
                    s += f[6 * k + i] * g[i];
                }
                // Negative sums become 0, others are capped at max_value and then truncated: 12.9
                // gives 12, and -0.3 gives 0.
                out[k][std::size_t(y) * v.w + x] = s < 0 ? 0 : int(std::min(s, max_value));
            }
        }
    }
    for (auto& pl : out) {
        copy_border_columns(pl, v.w, v.h);
    }
    return out;
}

// SSE4.1 rule, bit for bit: single precision in the stated order, no fused operations, then
// rounding to nearest (ties to even) and clamping.
inline channels model_sse41(const bayer_view& v, const mul_factors_for_by_arr& fr,
                            float max_value) {
    channels out = make_channels(v.w, v.h);
    for (int y = 0; y < v.h; ++y) {
        for (int x = 2; x <= v.w - 3; ++x) {
            double gd[6];
            v.groups(x, y, gd);
            float g[6];
            for (int i = 0; i < 6; ++i) {
                g[i] = float(gd[i]);
            }
            // Uses the float factors of mul_factors_for_by_arr instead of the double reference, so
            // its results match the kernel bit for bit rather than approximately.
            const float* f = fr.factors[v.phase(x, y)];
            for (int k = 0; k < 3; ++k) {
                const float* w = f + 6 * k;
                const float c = f[18 + k];
                float s;
                // Float addition is not associative, so the two sample widths need their own
                // orders of additions to match bit for bit.
                if (v.wide) {
                    s = w[0] * g[0];
                    s = s + c;
                    s = s + w[2] * g[2];
                    s = s + w[3] * g[3];
                    s = s + w[5] * g[5];
                    s = s + w[1] * g[1];
                    s = s + w[4] * g[4];
                } else {
                    float p0 = w[0] * g[0];
                    float p5 = w[5] * g[5];
                    s = p0 + p5;
                    s = s + c;
                    s = s + w[2] * g[2];
                    s = s + w[3] * g[3];
                    s = s + w[4] * g[4];
                    s = s + w[1] * g[1];
                }
                int r = 0;
                // A NaN sum gives 0. nearbyint follows the current rounding mode, which by default
                // rounds 2.5 to 2.
                if (!std::isnan(s)) {
                    r = int(std::clamp(std::nearbyint(double(s)), 0.0, double(max_value)));
                }
                out[k][std::size_t(y) * v.w + x] = r;
            }
        }
    }
    for (auto& pl : out) {
        copy_border_columns(pl, v.w, v.h);
    }
    return out;
}

// ---------------------------------------------------------------------------------------------
// Destinations

struct dst_image {
    fourcc type;
    int w, h;
    std::vector<std::unique_ptr<plane_buffer>> planes;

    // pitch_pad adds bytes at each line's end; the planar layouts give plane k k times that
    // padding, doubled in bytes for 16-bit planes. RGB6 takes 8 bytes, four 16-bit values, per
    // pixel.
    dst_image(fourcc t, int w_, int h_, int pitch_pad = 0) : type(t), w(w_), h(h_) {
        switch (t) {
        case fourcc::BGR3:
            planes.emplace_back(new plane_buffer(w * 3, h, w * 3 + pitch_pad));
            break;
        case fourcc::BGR4:
            planes.emplace_back(new plane_buffer(w * 4, h, w * 4 + pitch_pad));
            break;
        case fourcc::RGB6:
            planes.emplace_back(new plane_buffer(w * 8, h, w * 8 + pitch_pad));
            break;
        case fourcc::YU8p:
            for (int k = 0; k < 3; ++k) {
                planes.emplace_back(
                    new plane_buffer(w, h, w + k * pitch_pad)); // pitches differ per plane
            }
            break;
        case fourcc::YUGp:
            for (int k = 0; k < 3; ++k) {
                planes.emplace_back(new plane_buffer(w * 2, h, w * 2 + 2 * k * pitch_pad));
            }
            break;
        case fourcc::YV12:
            planes.emplace_back(new plane_buffer(w, h, w + pitch_pad));
            // The two chroma planes have half the width and half the height.
            planes.emplace_back(new plane_buffer(w / 2, h / 2, w / 2 + pitch_pad));
            planes.emplace_back(new plane_buffer(w / 2, h / 2, w / 2 + 2 * pitch_pad));
            break;
        default:
            planes.emplace_back(new plane_buffer(w, h));
            break;
        }
    }

    img::img_descriptor desc() const {
        // make_desc fills only plane 0, so the other planes are added afterwards.
        img::img_descriptor d = make_desc(type, w, h, planes[0]->data(), planes[0]->pitch());
        for (std::size_t k = 1; k < planes.size(); ++k) {
            d.planes[k] = {planes[k]->data(), planes[k]->pitch()};
        }
        return d;
    }

    // Channels 0, 1, 2 (R or Y, G or U, B or V) of every pixel; checks the alpha values.
    channels read(bool& alpha_ok) const {
        channels c = make_channels(w, h);
        alpha_ok = true;
        for (int y = 0; y < h; ++y) {
            for (int x = 0; x < w; ++x) {
                const std::size_t i = std::size_t(y) * w + x;
                // Packed layouts store B, G, R in memory, so they are read in reverse. Alpha must
                // be 255 for BGR4 and 65535 for RGB6. YV12 and other types leave all channels 0.
                if (type == fourcc::BGR3 || type == fourcc::BGR4) {
                    const int bpp = type == fourcc::BGR4 ? 4 : 3;
                    const uint8_t* p = planes[0]->line(y) + bpp * x;
                    c[0][i] = p[2];
                    c[1][i] = p[1];
                    c[2][i] = p[0];
                    alpha_ok = alpha_ok && (bpp == 3 || p[3] == 255);
                } else if (type == fourcc::RGB6) {
                    const uint16_t* p =
                        reinterpret_cast<const uint16_t*>(planes[0]->line(y)) + 4 * x;
                    c[0][i] = p[2];
                    c[1][i] = p[1];
                    c[2][i] = p[0];
                    alpha_ok = alpha_ok && p[3] == 65535;
                } else if (type == fourcc::YU8p) {
                    for (int k = 0; k < 3; ++k) {
                        c[k][i] = planes[k]->line(y)[x];
                    }
                } else if (type == fourcc::YUGp) {
                    for (int k = 0; k < 3; ++k) {
                        c[k][i] = reinterpret_cast<const uint16_t*>(planes[k]->line(y))[x];
                    }
                }
            }
        }
        return c;
    }

    // Concatenates line_bytes() of each line of every plane, for a byte-for-byte comparison of
    // whole destinations.
    std::vector<uint8_t> bytes() const {
        std::vector<uint8_t> out;
        for (const auto& p : planes) {
            for (int y = 0; y < p->lines(); ++y) {
                out.insert(out.end(), p->line(y), p->line(y) + p->line_bytes());
            }
        }
        return out;
    }
};

// Largest difference between two channel images (after an optional shift of the expected).
inline int max_difference(const channels& got, const channels& expected, int shift = 0) {
    int d = 0;
    for (int k = 0; k < 3; ++k) {
        for (std::size_t i = 0; i < got[k].size(); ++i) {
            // The shift scales a wider expected image down, for example >> 8 to compare 16-bit
            // expected values with 8-bit output.
            d = std::max(d, std::abs(got[k][i] - (expected[k][i] >> shift)));
        }
    }
    return d;
}

struct options_case {
    const char* name;
    by_alg_options o;
};

inline std::vector<options_case> option_cases() {
    std::vector<options_case> v;
    v.push_back({"neutral", by_alg_options{}});
    by_alg_options m{};
    m.use_color_matrix = true;
    // Each row sums to 1 (1.40625 - 2 * 0.203125), so grey stays grey before the gains. gain[1]
    // keeps its default.
    const float cm[9] = {1.40625f,   -0.203125f, -0.203125f, -0.203125f, 1.40625f,
                         -0.203125f, -0.203125f, -0.203125f, 1.40625f};
    std::copy(cm, cm + 9, m.color_matrix);
    m.gain[0] = 1.2f;
    m.gain[2] = 0.8f;
    v.push_back({"matrix and gains", m});
    by_alg_options a{};
    a.contrast = 0.5f;
    a.brightness = -0.1f;
    a.saturation = 1.4f;
    a.hue = 0.3f;
    v.push_back({"adjusted", a});
    by_alg_options n{};
    n.contrast = -0.75f;
    n.brightness = 0.2f;
    // Saturation 0 removes every sample weight from U and V.
    n.saturation = 0.f;
    v.push_back({"grey, low contrast", n});
    by_alg_options b{};
    b.brightness = 1.f;
    v.push_back({"full brightness", b});
    return v;
}

inline const fourcc k_sources8[] = {fourcc::BA81, fourcc::GBRG, fourcc::GRBG, fourcc::RGGB};
// The 16-bit counterparts of the 8-bit source orders.
inline const fourcc k_sources16[] = {fourcc::BA16, fourcc::GB16, fourcc::BG16, fourcc::RG16};

inline bool is_yuv(fourcc f) {
    // YUV destinations take the yuv path of reference_factors.
    return f == fourcc::YU8p || f == fourcc::YUGp || f == fourcc::YV12;
}

} // namespace demosaic_test::mtx_ref
