// Matrix demosaic: factor builder, portable kernels against a double-precision reference
// written from the rules, SSE4.1 kernels bit for bit against a same-order single-precision
// model, "YV12" chroma, slicing, border columns and the getters.

#include "img_filter/demosaic_mtx/by_matrix.h"
#include "img_filter/demosaic_mtx/by_transform_matrix_internal.h"
#include "img_pipe/img/img_helper.h"
#include "tests/img_filter/demosaic_test_util.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

namespace {

using namespace demosaic_test;
using by_matrix_impl::calc_by_mat_factors;
using by_matrix_impl::mul_factors_for_by_arr;
using img::fourcc;
using img_filter::transform::by_matrix::by_alg_options;
using img_filter::transform::by_matrix::transform_function;

bool have_sse41()
{
    return __builtin_cpu_supports("sse4.1");
}

// ---------------------------------------------------------------------------------------------
// Independent reference of the factors, in double precision

struct ref_factors {
    double f[4][21];
};

// Weights in sixteenths: [phase][sample colour R, G, B][group].
const double k_interp[4][3][6] = {
    {{12, 0, -3, 0, 4, -3}, {8, 4, -2, 4, 0, -2}, {16, 0, 0, 0, 0, 0}},
    {{10, 0, 1, 8, -2, -2}, {12, 0, -1, 0, 2, -1}, {10, 8, -2, 0, -2, 1}},
    {{10, 8, -2, 0, -2, 1}, {12, 0, -1, 0, 2, -1}, {10, 0, 1, 8, -2, -2}},
    {{16, 0, 0, 0, 0, 0}, {8, 4, -2, 4, 0, -2}, {12, 0, -3, 0, 4, -3}},
};

ref_factors reference_factors(const by_alg_options& o, bool yuv, double full_scale)
{
    auto limit = [](double v, double lo, double hi) { return !(v >= lo) ? lo : (v > hi ? hi : v); };
    const double br = limit(o.brightness, -1, 1);
    const double ct = limit(o.contrast, -2, 2);
    double y_gain = 1, y_offset = br;
    if (ct > 0) {
        y_gain = 1 + ct;
        y_offset = br - 0.5 * ct;
    } else if (ct < 0) {
        y_gain = 1 + 0.5 * ct;
        y_offset = br - 0.25 * ct;
    }
    const double pi = 3.14159265358979;
    const double uv_cos = o.saturation * std::cos(pi * o.hue);
    const double uv_sin = o.saturation * std::sin(pi * o.hue);
    const double uv_offset = (1 - (uv_sin + uv_cos)) * 0.5;

    const double ty[3] = {0.299, 0.587, 0.114}, tu[3] = {-0.173, -0.339, 0.512}, tv[3] = {0.512, -0.427, -0.084};
    double ys[3], us[3], vs[3];
    for (int m = 0; m < 3; ++m) {
        ys[m] = y_gain * ty[m];
        us[m] = uv_cos * tu[m] + uv_sin * tv[m];
        vs[m] = uv_sin * tu[m] + uv_cos * tv[m];
    }
    const double oc = uv_offset + 0.5 * (uv_cos + uv_sin);
    double a[3][3], c[3];
    for (int m = 0; m < 3; ++m) {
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
            w[r][col] = o.use_color_matrix ? o.gain[r] * o.color_matrix[3 * r + col] : (r == col ? o.gain[r] : 0.0);
        }
    }
    ref_factors out{};
    for (int p = 0; p < 4; ++p) {
        for (int k = 0; k < 3; ++k) {
            double kk[3];
            for (int j = 0; j < 3; ++j) {
                kk[j] = a[k][0] * w[0][j] + a[k][1] * w[1][j] + a[k][2] * w[2][j];
            }
            for (int i = 0; i < 6; ++i) {
                out.f[p][6 * k + i] = (kk[0] * k_interp[p][0][i] + kk[1] * k_interp[p][1][i] +
                                       kk[2] * k_interp[p][2][i]) / 16.0;
            }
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
    int y0;          // first line of the slice inside the buffer
    uint32_t flags;  // bit 0: the lines above may be read; bit 1: the lines below
    bool wide;       // 16-bit samples
    int p0;          // pattern of line 0

    int at(int x, int y) const
    {
        if (y < 0 && !(flags & 1)) {
            y += 2;
        } else if (y >= h && !(flags & 2)) {
            y -= 2;
        }
        const uint8_t* l = src->line(y0 + y);
        return wide ? reinterpret_cast<const uint16_t*>(l)[x] : l[x];
    }
    // Phase of pixel (x, y): the line's pattern in even columns, the pattern with its colours
    // exchanged in odd ones.
    int phase(int x, int y) const
    {
        const int line_pattern = (y & 1) ? (p0 ^ 2) : p0;
        return (x & 1) ? (line_pattern ^ 1) : line_pattern;
    }
    void groups(int x, int y, double g[6]) const
    {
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

channels make_channels(int w, int h)
{
    return channels(3, std::vector<int>(std::size_t(w) * h, 0));
}

void copy_border_columns(std::vector<int>& plane, int w, int h)
{
    for (int y = 0; y < h; ++y) {
        int* l = plane.data() + std::size_t(y) * w;
        l[0] = l[1] = l[2];
        l[w - 2] = l[w - 1] = l[w - 3];
    }
}

// Portable rule on the double reference: truncation after clamping.
channels reference_portable(const bayer_view& v, const ref_factors& rf, double max_value)
{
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
channels model_sse41(const bayer_view& v, const mul_factors_for_by_arr& fr, float max_value)
{
    channels out = make_channels(v.w, v.h);
    for (int y = 0; y < v.h; ++y) {
        for (int x = 2; x <= v.w - 3; ++x) {
            double gd[6];
            v.groups(x, y, gd);
            float g[6];
            for (int i = 0; i < 6; ++i) {
                g[i] = float(gd[i]);
            }
            const float* f = fr.factors[v.phase(x, y)];
            for (int k = 0; k < 3; ++k) {
                const float* w = f + 6 * k;
                const float c = f[18 + k];
                float s;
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

    dst_image(fourcc t, int w_, int h_, int pitch_pad = 0) : type(t), w(w_), h(h_)
    {
        switch (t) {
        case fourcc::BGR3: planes.emplace_back(new plane_buffer(w * 3, h, w * 3 + pitch_pad)); break;
        case fourcc::BGR4: planes.emplace_back(new plane_buffer(w * 4, h, w * 4 + pitch_pad)); break;
        case fourcc::RGB6: planes.emplace_back(new plane_buffer(w * 8, h, w * 8 + pitch_pad)); break;
        case fourcc::YU8p:
            for (int k = 0; k < 3; ++k) {
                planes.emplace_back(new plane_buffer(w, h, w + k * pitch_pad)); // pitches differ per plane
            }
            break;
        case fourcc::YUGp:
            for (int k = 0; k < 3; ++k) {
                planes.emplace_back(new plane_buffer(w * 2, h, w * 2 + 2 * k * pitch_pad));
            }
            break;
        case fourcc::YV12:
            planes.emplace_back(new plane_buffer(w, h, w + pitch_pad));
            planes.emplace_back(new plane_buffer(w / 2, h / 2, w / 2 + pitch_pad));
            planes.emplace_back(new plane_buffer(w / 2, h / 2, w / 2 + 2 * pitch_pad));
            break;
        default: planes.emplace_back(new plane_buffer(w, h)); break;
        }
    }

    img::img_descriptor desc() const
    {
        img::img_descriptor d = make_desc(type, w, h, planes[0]->data(), planes[0]->pitch());
        for (std::size_t k = 1; k < planes.size(); ++k) {
            d.planes[k] = {planes[k]->data(), planes[k]->pitch()};
        }
        return d;
    }

    // Channels 0, 1, 2 (R or Y, G or U, B or V) of every pixel; checks the alpha values.
    channels read(bool& alpha_ok) const
    {
        channels c = make_channels(w, h);
        alpha_ok = true;
        for (int y = 0; y < h; ++y) {
            for (int x = 0; x < w; ++x) {
                const std::size_t i = std::size_t(y) * w + x;
                if (type == fourcc::BGR3 || type == fourcc::BGR4) {
                    const int bpp = type == fourcc::BGR4 ? 4 : 3;
                    const uint8_t* p = planes[0]->line(y) + bpp * x;
                    c[0][i] = p[2];
                    c[1][i] = p[1];
                    c[2][i] = p[0];
                    alpha_ok = alpha_ok && (bpp == 3 || p[3] == 255);
                } else if (type == fourcc::RGB6) {
                    const uint16_t* p = reinterpret_cast<const uint16_t*>(planes[0]->line(y)) + 4 * x;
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

    std::vector<uint8_t> bytes() const
    {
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
int max_difference(const channels& got, const channels& expected, int shift = 0)
{
    int d = 0;
    for (int k = 0; k < 3; ++k) {
        for (std::size_t i = 0; i < got[k].size(); ++i) {
            d = std::max(d, std::abs(got[k][i] - (expected[k][i] >> shift)));
        }
    }
    return d;
}

struct options_case {
    const char* name;
    by_alg_options o;
};

std::vector<options_case> option_cases()
{
    std::vector<options_case> v;
    v.push_back({"neutral", by_alg_options{}});
    by_alg_options m{};
    m.use_color_matrix = true;
    const float cm[9] = {1.40625f, -0.203125f, -0.203125f, -0.203125f, 1.40625f, -0.203125f, -0.203125f, -0.203125f, 1.40625f};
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
    n.saturation = 0.f;
    v.push_back({"grey, low contrast", n});
    by_alg_options b{};
    b.brightness = 1.f;
    v.push_back({"full brightness", b});
    return v;
}

const fourcc k_sources8[] = {fourcc::BA81, fourcc::GBRG, fourcc::GRBG, fourcc::RGGB};
const fourcc k_sources16[] = {fourcc::BA16, fourcc::GB16, fourcc::BG16, fourcc::RG16};

bool is_yuv(fourcc f)
{
    return f == fourcc::YU8p || f == fourcc::YUGp || f == fourcc::YV12;
}

using getter_fn = transform_function (*)(img::img_type, img::img_type);

// Converts with the kernel the getter returns and compares every channel: within `tolerance`
// of the double reference (portable), or bit for bit with the single-precision model (SSE4.1).
void check_kernels(getter_fn getter, bool sse, bool wide, const std::vector<std::pair<int, int>>& sizes,
                   const std::vector<fourcc>& dsts)
{
    for (const auto& [w, h] : sizes) {
        for (const fourcc src_type : (wide ? std::vector<fourcc>(std::begin(k_sources16), std::end(k_sources16))
                                           : std::vector<fourcc>(std::begin(k_sources8), std::end(k_sources8)))) {
            plane_buffer src(w * (wide ? 2 : 1), h);
            if (wide) {
                fill_bayer16(src, w, h, uint32_t(w * 7 + h));
            } else {
                fill_bayer8(src, w, h, uint32_t(w * 7 + h));
            }
            const bayer_view view{&src, w, h, 0, 0, wide,
                                  static_cast<int>(img_filter::transform::by_pattern_from_fourcc(src_type))};
            for (const fourcc dst_type : dsts) {
                const auto kernel = getter(img::make_img_type(dst_type, {w, h}), img::make_img_type(src_type, {w, h}));
                ASSERT_NE(kernel, nullptr) << w << "x" << h << " " << img::fcc_to_string(dst_type);
                const float max_value = wide ? 65535.f : 255.f;
                for (const auto& oc : option_cases()) {
                    dst_image dst(dst_type, w, h, 4);
                    kernel(dst.desc(), make_desc(src_type, w, h, src.data(), src.pitch()), oc.o);
                    bool alpha_ok = false;
                    const channels got = dst.read(alpha_ok);
                    EXPECT_TRUE(alpha_ok);
                    // "BGR4" from 16-bit samples keeps the high byte of each 16-bit result.
                    const int shift = (wide && dst_type == fourcc::BGR4) ? 8 : 0;
                    const std::string what = img::fcc_to_string(src_type) + " to " + img::fcc_to_string(dst_type) +
                                             " " + std::to_string(w) + "x" + std::to_string(h) + " " + oc.name;
                    if (sse) {
                        const auto model = model_sse41(view, calc_by_mat_factors(oc.o, dst_type, max_value), max_value);
                        ASSERT_EQ(got, model) << what;
                        // Against the portable rule: equal or one more.
                        const auto ref = reference_portable(view, reference_factors(oc.o, is_yuv(dst_type), max_value),
                                                            max_value);
                        EXPECT_LE(max_difference(got, ref), 2) << what;
                    } else {
                        const auto ref = reference_portable(view, reference_factors(oc.o, is_yuv(dst_type), max_value),
                                                            max_value);
                        ASSERT_LE(max_difference(got, ref, shift), 1) << what;
                    }
                }
            }
        }
    }
}

// ---------------------------------------------------------------------------------------------
// Factors

TEST(DemosaicMatrixFactors, ColourMatrixIgnoredWhenNotUsed)
{
    by_alg_options a{}, b{};
    for (int i = 0; i < 9; ++i) {
        b.color_matrix[i] = float(i) * 3.5f - 7.f;
    }
    const auto fa = calc_by_mat_factors(a, fourcc::BGR4, 255.f);
    const auto fb = calc_by_mat_factors(b, fourcc::BGR4, 255.f);
    EXPECT_EQ(0, std::memcmp(&fa, &fb, sizeof fa));
    b.use_color_matrix = true;
    const auto fc = calc_by_mat_factors(b, fourcc::BGR4, 255.f);
    EXPECT_NE(0, std::memcmp(&fa, &fc, sizeof fa));
}

TEST(DemosaicMatrixFactors, NeutralSettingsInterpolateOnly)
{
    const auto f = calc_by_mat_factors(by_alg_options{}, fourcc::BGR3, 255.f);
    // Blue channel of a blue pixel: the sample itself.
    EXPECT_NEAR(f.factors[0][12], 1.0, 0.005);
    for (int i = 1; i < 6; ++i) {
        EXPECT_NEAR(f.factors[0][12 + i], 0.0, 0.005);
    }
    // A flat grey source v gives v in every channel of every phase (group counts 1,2,2,2,4,2).
    for (int p = 0; p < 4; ++p) {
        for (int k = 0; k < 3; ++k) {
            const float* w = f.factors[p] + 6 * k;
            const double v = 200.0;
            const double out = v * (w[0] + 2 * w[1] + 2 * w[2] + 2 * w[3] + 4 * w[4] + 2 * w[5]) + f.factors[p][18 + k];
            EXPECT_NEAR(out, v, v * 0.005) << "phase " << p << " channel " << k;
        }
    }
}

TEST(DemosaicMatrixFactors, MatchTheDoubleReference)
{
    for (const auto& oc : option_cases()) {
        for (const fourcc dst : {fourcc::BGR4, fourcc::YU8p, fourcc::YV12, fourcc::RGB6, fourcc::YUGp}) {
            const float full = (dst == fourcc::RGB6 || dst == fourcc::YUGp) ? 65535.f : 255.f;
            const auto f = calc_by_mat_factors(oc.o, dst, full);
            const auto r = reference_factors(oc.o, is_yuv(dst), full);
            for (int p = 0; p < 4; ++p) {
                for (int j = 0; j < 21; ++j) {
                    EXPECT_NEAR(f.factors[p][j], r.f[p][j], 1e-5 * (j >= 18 ? full : 1.0))
                        << oc.name << " " << img::fcc_to_string(dst) << " phase " << p << " entry " << j;
                }
            }
        }
    }
}

TEST(DemosaicMatrixFactors, SaturationZeroMakesGrey)
{
    by_alg_options o{};
    o.saturation = 0.f;
    const auto rgb = calc_by_mat_factors(o, fourcc::BGR4, 255.f);
    for (int p = 0; p < 4; ++p) {
        for (int i = 0; i < 6; ++i) {
            EXPECT_FLOAT_EQ(rgb.factors[p][i], rgb.factors[p][6 + i]);
            EXPECT_FLOAT_EQ(rgb.factors[p][i], rgb.factors[p][12 + i]);
        }
    }
    const auto yuv = calc_by_mat_factors(o, fourcc::YU8p, 255.f);
    for (int p = 0; p < 4; ++p) {
        for (int i = 0; i < 6; ++i) {
            EXPECT_EQ(yuv.factors[p][6 + i], 0.f);
            EXPECT_EQ(yuv.factors[p][12 + i], 0.f);
        }
        EXPECT_NEAR(yuv.factors[p][19], 127.5f, 1e-4);
        EXPECT_NEAR(yuv.factors[p][20], 127.5f, 1e-4);
    }
}

TEST(DemosaicMatrixFactors, HueOneMirrorsChroma)
{
    by_alg_options o{};
    o.hue = 1.f;
    const auto n = calc_by_mat_factors(by_alg_options{}, fourcc::YU8p, 255.f);
    const auto f = calc_by_mat_factors(o, fourcc::YU8p, 255.f);
    for (int p = 0; p < 4; ++p) {
        for (int i = 0; i < 6; ++i) {
            EXPECT_NEAR(f.factors[p][6 + i], -n.factors[p][6 + i], 1e-5);
            EXPECT_NEAR(f.factors[p][12 + i], -n.factors[p][12 + i], 1e-5);
            EXPECT_FLOAT_EQ(f.factors[p][i], n.factors[p][i]);
        }
        EXPECT_NEAR(f.factors[p][19], 127.5f, 1e-3);
    }
}

TEST(DemosaicMatrixFactors, ContrastAndBrightness)
{
    const auto n = calc_by_mat_factors(by_alg_options{}, fourcc::YU8p, 255.f);
    by_alg_options c{};
    c.contrast = 1.f;
    const auto f = calc_by_mat_factors(c, fourcc::YU8p, 255.f);
    for (int p = 0; p < 4; ++p) {
        for (int i = 0; i < 6; ++i) {
            EXPECT_NEAR(f.factors[p][i], 2 * n.factors[p][i], 1e-6); // y_gain 2
        }
        EXPECT_NEAR(f.factors[p][18], -0.5f * 255.f, 1e-4);          // y_offset -0.5
    }
    for (const float b : {1.f, 2.f}) {
        by_alg_options o{};
        o.brightness = b; // clamped to 1
        const auto rgb = calc_by_mat_factors(o, fourcc::BGR3, 255.f);
        const auto rn = calc_by_mat_factors(by_alg_options{}, fourcc::BGR3, 255.f);
        for (int k = 0; k < 3; ++k) {
            EXPECT_NEAR(rgb.factors[0][18 + k], rn.factors[0][18 + k] + 255.f, 1e-3);
        }
        const auto yuv = calc_by_mat_factors(o, fourcc::YU8p, 255.f);
        EXPECT_NEAR(yuv.factors[0][18], 255.f, 1e-4);
    }
}

TEST(DemosaicMatrixFactors, DestinationCodeAndFullScale)
{
    by_alg_options o{};
    o.saturation = 1.3f;
    o.brightness = 0.1f;
    const auto bgr = calc_by_mat_factors(o, fourcc::BGR4, 255.f);
    const auto mono = calc_by_mat_factors(o, fourcc::Y800, 255.f); // not a YUV code: RGB factors
    EXPECT_EQ(0, std::memcmp(&bgr, &mono, sizeof bgr));
    const auto wide = calc_by_mat_factors(o, fourcc::BGR4, 65535.f);
    for (int p = 0; p < 4; ++p) {
        for (int j = 0; j < 18; ++j) {
            EXPECT_EQ(bgr.factors[p][j], wide.factors[p][j]);
        }
        for (int k = 0; k < 3; ++k) {
            EXPECT_NEAR(wide.factors[p][18 + k], bgr.factors[p][18 + k] * 257.f, 1e-2);
        }
    }
    for (const fourcc f : {fourcc::I420, fourcc::Y411, fourcc::IYU1, fourcc::NV12, fourcc::YV12, fourcc::IYU2,
                           fourcc::YUY2, fourcc::UYVY, fourcc::YU8p, fourcc::YUGp, fourcc::YUfp}) {
        const auto y = calc_by_mat_factors(o, f, 255.f);
        EXPECT_NEAR(y.factors[0][19], 127.5f, 1e-3) << img::fcc_to_string(f);
    }
}

// ---------------------------------------------------------------------------------------------
// Kernels against the reference and the model

TEST(DemosaicMatrix, Portable8BitWithinOneOfReference)
{
    check_kernels(&img_filter::transform::by_matrix::get_transform_bayer_to_dst_c, false, false,
                  {{6, 4}, {8, 4}, {10, 6}, {20, 4}, {34, 8}, {40, 6}},
                  {fourcc::BGR3, fourcc::BGR4, fourcc::YU8p});
}

TEST(DemosaicMatrix, Portable16BitWithinOneOfReference)
{
    check_kernels(&img_filter::transform::by_matrix::get_transform_bayer_to_dst_c, false, true,
                  {{6, 4}, {12, 4}, {20, 6}}, {fourcc::RGB6, fourcc::BGR4, fourcc::YUGp});
}

TEST(DemosaicMatrix, Sse41With8BitSamplesMatchesModelBitForBit)
{
    if (!have_sse41()) {
        GTEST_SKIP() << "no SSE4.1";
    }
    check_kernels(&img_filter::transform::by_matrix::get_transform_bayer_to_dst_sse41, true, false,
                  {{20, 4}, {22, 4}, {32, 6}, {34, 8}, {36, 4}, {50, 6}, {98, 4}, {256, 32}},
                  {fourcc::BGR3, fourcc::BGR4, fourcc::YU8p});
}

TEST(DemosaicMatrix, Sse41With16BitSamplesMatchesModelBitForBit)
{
    if (!have_sse41()) {
        GTEST_SKIP() << "no SSE4.1";
    }
    check_kernels(&img_filter::transform::by_matrix::get_transform_bayer_to_dst_sse41, true, true,
                  {{12, 4}, {14, 4}, {20, 6}, {26, 4}, {40, 6}}, {fourcc::RGB6, fourcc::YUGp});
}

// SSE4.1 results are the portable ones or one more (outside "YV12" chroma).
TEST(DemosaicMatrix, Sse41IsPortableOrOneMore)
{
    if (!have_sse41()) {
        GTEST_SKIP() << "no SSE4.1";
    }
    for (const bool wide : {false, true}) {
        const int w = 44, h = 8;
        const fourcc src_type = wide ? fourcc::BA16 : fourcc::GBRG;
        const fourcc dst_type = wide ? fourcc::RGB6 : fourcc::BGR4;
        plane_buffer src(w * (wide ? 2 : 1), h);
        if (wide) {
            fill_bayer16(src, w, h, 3);
        } else {
            fill_bayer8(src, w, h, 3);
        }
        const auto s = make_desc(src_type, w, h, src.data(), src.pitch());
        for (const auto& oc : option_cases()) {
            dst_image c(dst_type, w, h), v(dst_type, w, h);
            const auto td = img::make_img_type(dst_type, {w, h});
            const auto ts = img::make_img_type(src_type, {w, h});
            img_filter::transform::by_matrix::get_transform_bayer_to_dst_c(td, ts)(c.desc(), s, oc.o);
            img_filter::transform::by_matrix::get_transform_bayer_to_dst_sse41(td, ts)(v.desc(), s, oc.o);
            bool a = false;
            const auto cc = c.read(a);
            const auto vv = v.read(a);
            for (int k = 0; k < 3; ++k) {
                for (std::size_t i = 0; i < cc[k].size(); ++i) {
                    ASSERT_TRUE(vv[k][i] == cc[k][i] || vv[k][i] == cc[k][i] + 1) << oc.name << " channel " << k << " " << i;
                }
            }
        }
    }
}

// ---------------------------------------------------------------------------------------------
// "YV12"

struct yv12_result {
    channels luma;                // only channel 0 used
    std::vector<int> u, v;        // (w/2) x (h/2)
};

// Expected "YV12" from per-pixel channel values: luma with the border rule; chroma from the
// 2 by 2 blocks of inner column pairs, then entries 0, 1 from entry 2 and n-2, n-1 from n-3.
void expected_yv12(const channels& px, int w, int h, bool sse, std::vector<int>& u, std::vector<int>& v)
{
    const int n = w / 2;
    u.assign(std::size_t(n) * (h / 2), 0);
    v.assign(std::size_t(n) * (h / 2), 0);
    for (int j = 0; j < h / 2; ++j) {
        for (int k = 1; k <= n - 2; ++k) {
            auto block = [&](int ch) {
                int s = 0;
                for (int dy = 0; dy < 2; ++dy) {
                    for (int dx = 0; dx < 2; ++dx) {
                        s += px[ch][std::size_t(2 * j + dy) * w + 2 * k + dx];
                    }
                }
                return sse ? s >> 2 : (s + 2) >> 2;
            };
            u[std::size_t(j) * n + k] = block(1);
            v[std::size_t(j) * n + k] = block(2);
        }
        for (auto* c : {&u, &v}) {
            int* l = c->data() + std::size_t(j) * n;
            l[0] = l[1] = l[2];
            l[n - 2] = l[n - 1] = l[n - 3];
        }
    }
}

void check_yv12(getter_fn getter, bool sse, const std::vector<std::pair<int, int>>& sizes)
{
    for (const auto& [w, h] : sizes) {
        for (const fourcc src_type : k_sources8) {
            plane_buffer src(w, h);
            fill_bayer8(src, w, h, uint32_t(w + 3 * h));
            const bayer_view view{&src, w, h, 0, 0, false,
                                  static_cast<int>(img_filter::transform::by_pattern_from_fourcc(src_type))};
            const auto kernel = getter(img::make_img_type(fourcc::YV12, {w, h}), img::make_img_type(src_type, {w, h}));
            ASSERT_NE(kernel, nullptr);
            for (const auto& oc : option_cases()) {
                dst_image dst(fourcc::YV12, w, h, 2);
                kernel(dst.desc(), make_desc(src_type, w, h, src.data(), src.pitch()), oc.o);
                const channels px = sse ? model_sse41(view, calc_by_mat_factors(oc.o, fourcc::YV12, 255.f), 255.f)
                                        : reference_portable(view, reference_factors(oc.o, true, 255.0), 255.0);
                std::vector<int> eu, ev;
                expected_yv12(px, w, h, sse, eu, ev);
                const int tol = sse ? 0 : 1;
                const std::string what = img::fcc_to_string(src_type) + " " + std::to_string(w) + "x" +
                                         std::to_string(h) + " " + oc.name;
                for (int y = 0; y < h; ++y) {
                    for (int x = 0; x < w; ++x) {
                        ASSERT_LE(std::abs(dst.planes[0]->line(y)[x] - px[0][std::size_t(y) * w + x]), tol)
                            << what << " luma " << x << "," << y;
                    }
                }
                for (int j = 0; j < h / 2; ++j) {
                    for (int k = 0; k < w / 2; ++k) {
                        // Plane 1 holds V, plane 2 holds U.
                        ASSERT_LE(std::abs(dst.planes[2]->line(j)[k] - eu[std::size_t(j) * (w / 2) + k]), tol)
                            << what << " U " << k << "," << j;
                        ASSERT_LE(std::abs(dst.planes[1]->line(j)[k] - ev[std::size_t(j) * (w / 2) + k]), tol)
                            << what << " V " << k << "," << j;
                    }
                }
            }
        }
    }
}

TEST(DemosaicMatrix, PortableYv12WithinOneOfReference)
{
    check_yv12(&img_filter::transform::by_matrix::get_transform_bayer_to_dst_c, false,
               {{8, 4}, {10, 4}, {20, 6}, {36, 8}});
}

TEST(DemosaicMatrix, Sse41Yv12MatchesModelBitForBit)
{
    if (!have_sse41()) {
        GTEST_SKIP() << "no SSE4.1";
    }
    check_yv12(&img_filter::transform::by_matrix::get_transform_bayer_to_dst_sse41, true,
               {{20, 4}, {22, 4}, {34, 6}, {40, 8}, {66, 4}});
}

// The neutral chroma constant 127.5 is truncated by the portable kernels: a flat grey image
// with neutral settings gives U = V = 127 at every level.
TEST(DemosaicMatrix, NeutralGreyChromaIs127)
{
    const int w = 20, h = 4;
    for (const int level : {0, 60, 255}) {
        plane_buffer src(w, h);
        std::memset(src.data(), level, std::size_t(w) * h);
        for (const fourcc dst_type : {fourcc::YU8p, fourcc::YV12}) {
            dst_image dst(dst_type, w, h);
            const auto kernel = img_filter::transform::by_matrix::get_transform_bayer_to_dst_c(
                img::make_img_type(dst_type, {w, h}), img::make_img_type(fourcc::BA81, {w, h}));
            kernel(dst.desc(), make_desc(fourcc::BA81, w, h, src.data(), w), by_alg_options{});
            const int cw = dst_type == fourcc::YV12 ? w / 2 : w;
            const int ch = dst_type == fourcc::YV12 ? h / 2 : h;
            for (int k = 1; k < 3; ++k) {
                for (int y = 0; y < ch; ++y) {
                    for (int x = 0; x < cw; ++x) {
                        ASSERT_EQ(dst.planes[k]->line(y)[x], 127) << level << " plane " << k;
                    }
                }
            }
        }
    }
}

TEST(DemosaicMatrix, Yv12OfWidthEightRepeatsEntryTwo)
{
    const int w = 8, h = 4;
    plane_buffer src(w, h);
    fill_bayer8(src, w, h, 21);
    dst_image dst(fourcc::YV12, w, h);
    by_alg_options o{};
    o.saturation = 2.f;
    o.hue = 0.2f;
    img_filter::transform::by_matrix::get_transform_bayer_to_dst_c(img::make_img_type(fourcc::YV12, {w, h}),
                                                                   img::make_img_type(fourcc::RGGB, {w, h}))(
        dst.desc(), make_desc(fourcc::RGGB, w, h, src.data(), w), o);
    for (int k = 1; k < 3; ++k) {
        for (int j = 0; j < 2; ++j) {
            const uint8_t* l = dst.planes[k]->line(j);
            EXPECT_TRUE(l[0] == l[2] && l[1] == l[2] && l[3] == l[2]) << "plane " << k << " line " << j;
        }
    }
}

// ---------------------------------------------------------------------------------------------
// Slices, other destinations, getters

struct kernel_case {
    std::string name;
    getter_fn getter;
    fourcc src, dst;
    bool wide;
};

std::vector<kernel_case> all_kernels()
{
    using namespace img_filter::transform::by_matrix;
    std::vector<kernel_case> v;
    for (const fourcc d : {fourcc::BGR3, fourcc::BGR4, fourcc::YU8p, fourcc::YV12}) {
        v.push_back({"portable", &get_transform_bayer_to_dst_c, fourcc::GRBG, d, false});
        if (have_sse41()) {
            v.push_back({"sse41", &get_transform_bayer_to_dst_sse41, fourcc::GRBG, d, false});
        }
    }
    for (const fourcc d : {fourcc::RGB6, fourcc::BGR4, fourcc::YUGp}) {
        v.push_back({"portable", &get_transform_bayer_to_dst_c, fourcc::BG16, d, true});
        if (have_sse41() && d != fourcc::BGR4) {
            v.push_back({"sse41", &get_transform_bayer_to_dst_sse41, fourcc::BG16, d, true});
        }
    }
    return v;
}

TEST(DemosaicMatrix, SlicedRunEqualsWholeRun)
{
    const int w = 40, h = 24;
    for (const auto& kc : all_kernels()) {
        plane_buffer src(w * (kc.wide ? 2 : 1), h);
        if (kc.wide) {
            fill_bayer16(src, w, h, 8);
        } else {
            fill_bayer8(src, w, h, 8);
        }
        const auto kernel = kc.getter(img::make_img_type(kc.dst, {w, h}), img::make_img_type(kc.src, {w, h}));
        ASSERT_NE(kernel, nullptr);
        by_alg_options o{};
        o.saturation = 1.2f;
        o.contrast = 0.3f;
        const auto s = make_desc(kc.src, w, h, src.data(), src.pitch());
        dst_image whole(kc.dst, w, h);
        kernel(whole.desc(), s, o);
        for (const int slice_h : {4, 8, 12}) {
            dst_image sliced(kc.dst, w, h);
            run_sliced(sliced.desc(), s, slice_h,
                       [&](const img::img_descriptor& d, const img::img_descriptor& ss) { kernel(d, ss, o); },
                       kc.dst == fourcc::YV12);
            EXPECT_EQ(sliced.bytes(), whole.bytes())
                << kc.name << " " << img::fcc_to_string(kc.dst) << " slices of " << slice_h;
        }
    }
}

TEST(DemosaicMatrix, UnknownDestinationIsLeftUntouched)
{
    using namespace img_filter::transform::by_matrix::functions;
    const int w = 24, h = 4;
    plane_buffer src8(w, h), src16(w * 2, h);
    fill_bayer8(src8, w, h, 1);
    fill_bayer16(src16, w, h, 1);
    using fn = void (*)(const img::img_descriptor&, const img::img_descriptor&, const by_alg_options&);
    struct c {
        fn f;
        bool wide;
        fourcc dst;
    };
    std::vector<c> cases = {{&transform_by8_to_dst_by_mtx_c, false, fourcc::Y800},
                            {&transform_by8_to_dst_by_mtx_c, false, fourcc::RGB6},
                            {&transform_by16_to_dst_by_mtx_c, true, fourcc::Y16},
                            {&transform_by16_to_dst_by_mtx_c, true, fourcc::BGR3}};
    if (have_sse41()) {
        cases.push_back({&transform_by8_to_dst_by_mtx_sse4_1_v0, false, fourcc::Y800});
        cases.push_back({&transform_by16_to_dst_by_mtx_sse4_1_v0, true, fourcc::BGR4});
    }
    for (const auto& cs : cases) {
        plane_buffer dst(w * 8, h);
        const std::vector<uint8_t> before(dst.data(), dst.data() + std::size_t(w) * 8 * h);
        const auto& src = cs.wide ? src16 : src8;
        cs.f(make_desc(cs.dst, w, h, dst.data(), dst.pitch()),
             make_desc(cs.wide ? fourcc::BA16 : fourcc::BA81, w, h, src.data(), src.pitch()), by_alg_options{});
        EXPECT_EQ(std::vector<uint8_t>(dst.data(), dst.data() + before.size()), before)
            << img::fcc_to_string(cs.dst);
    }
}

TEST(DemosaicMatrix, GetterAcceptanceTable)
{
    using namespace img_filter::transform::by_matrix;
    using namespace img_filter::transform::by_matrix::functions;
    using k = transform_function;
    struct getter_case {
        fourcc dst, src;
        int w, h, dw, dh;
        k portable, sse41;
    } cases[] = {
        {fourcc::BGR3, fourcc::BA81, 640, 480, 640, 480, &transform_by8_to_dst_by_mtx_c, &transform_by8_to_dst_by_mtx_sse4_1_v0},
        {fourcc::BGR4, fourcc::RGGB, 640, 480, 640, 480, &transform_by8_to_dst_by_mtx_c, &transform_by8_to_dst_by_mtx_sse4_1_v0},
        {fourcc::YU8p, fourcc::GBRG, 640, 480, 640, 480, &transform_by8_to_dst_by_mtx_c, &transform_by8_to_dst_by_mtx_sse4_1_v0},
        {fourcc::YV12, fourcc::GRBG, 640, 480, 640, 480, &transform_by8_to_yv12_by_mtx_c, &transform_by8_to_yv12_by_mtx_sse41},
        {fourcc::RGB6, fourcc::BA16, 640, 480, 640, 480, &transform_by16_to_dst_by_mtx_c, &transform_by16_to_dst_by_mtx_sse4_1_v0},
        {fourcc::YUGp, fourcc::RG16, 640, 480, 640, 480, &transform_by16_to_dst_by_mtx_c, &transform_by16_to_dst_by_mtx_sse4_1_v0},
        {fourcc::BGR4, fourcc::GB16, 640, 480, 640, 480, &transform_by16_to_dst_by_mtx_c, nullptr},
        {fourcc::YV12, fourcc::RGGB, 641, 480, 641, 480, nullptr, nullptr},
        {fourcc::BGR3, fourcc::RGGB, 640, 481, 640, 481, nullptr, nullptr},
        {fourcc::YU8p, fourcc::BA81, 6, 4, 6, 4, &transform_by8_to_dst_by_mtx_c, nullptr},
        {fourcc::YU8p, fourcc::BA81, 4, 4, 4, 4, nullptr, nullptr},
        {fourcc::YU8p, fourcc::BA81, 6, 2, 6, 2, nullptr, nullptr},
        {fourcc::YV12, fourcc::BA81, 6, 4, 6, 4, nullptr, nullptr},
        {fourcc::YV12, fourcc::BA81, 8, 4, 8, 4, &transform_by8_to_yv12_by_mtx_c, nullptr},
        {fourcc::BGR4, fourcc::BA81, 18, 4, 18, 4, &transform_by8_to_dst_by_mtx_c, nullptr},
        {fourcc::BGR4, fourcc::BA81, 20, 4, 20, 4, &transform_by8_to_dst_by_mtx_c, &transform_by8_to_dst_by_mtx_sse4_1_v0},
        {fourcc::YV12, fourcc::BA81, 20, 4, 20, 4, &transform_by8_to_yv12_by_mtx_c, &transform_by8_to_yv12_by_mtx_sse41},
        {fourcc::RGB6, fourcc::BA16, 10, 4, 10, 4, &transform_by16_to_dst_by_mtx_c, nullptr},
        {fourcc::RGB6, fourcc::BA16, 12, 4, 12, 4, &transform_by16_to_dst_by_mtx_c, &transform_by16_to_dst_by_mtx_sse4_1_v0},
        {fourcc::BGR3, fourcc::BA81, 640, 480, 642, 480, nullptr, nullptr},
        {fourcc::BGR3, fourcc::BA81, 640, 480, 640, 482, nullptr, nullptr},
        {fourcc::BGR3, fourcc::BA16, 640, 480, 640, 480, nullptr, nullptr},
        {fourcc::RGB6, fourcc::BA81, 640, 480, 640, 480, nullptr, nullptr},
        {fourcc::YUGp, fourcc::BA81, 640, 480, 640, 480, nullptr, nullptr},
        {fourcc::YU8p, fourcc::BA16, 640, 480, 640, 480, nullptr, nullptr},
        {fourcc::BGR4, fourcc::Y800, 640, 480, 640, 480, nullptr, nullptr},
        {fourcc::BGR4, fourcc::BA10, 640, 480, 640, 480, nullptr, nullptr},
    };
    for (const auto& gc : cases) {
        const auto d = img::make_img_type(gc.dst, {gc.dw, gc.dh});
        const auto s = img::make_img_type(gc.src, {gc.w, gc.h});
        EXPECT_EQ(get_transform_bayer_to_dst_c(d, s), gc.portable)
            << img::fcc_to_string(gc.src) << " to " << img::fcc_to_string(gc.dst) << " " << gc.w << "x" << gc.h;
        EXPECT_EQ(get_transform_bayer_to_dst_sse41(d, s), gc.sse41)
            << img::fcc_to_string(gc.src) << " to " << img::fcc_to_string(gc.dst) << " " << gc.w << "x" << gc.h;
    }
}

} // namespace

namespace {

// Every width the getters accept, from the smallest on, with exact-size buffers: under
// AddressSanitizer any access outside the images fails the run. Results are checked against
// the reference (portable) or the model (SSE4.1).
TEST(DemosaicMatrix, EveryAcceptedSmallWidthStaysInsideTheImages)
{
    for (const auto& kc : all_kernels()) {
        const bool sse = kc.name == "sse41";
        const int min_w = sse ? (kc.wide ? 12 : 20) : (kc.dst == fourcc::YV12 ? 8 : 6);
        for (int w = min_w; w <= min_w + 36; w += 2) {
            for (const int h : {4, 6}) {
                const auto kernel = kc.getter(img::make_img_type(kc.dst, {w, h}), img::make_img_type(kc.src, {w, h}));
                ASSERT_NE(kernel, nullptr) << kc.name << " " << w << "x" << h;
                ASSERT_EQ(kc.getter(img::make_img_type(kc.dst, {min_w - 2, h}), img::make_img_type(kc.src, {min_w - 2, h})),
                          nullptr);
                plane_buffer src(w * (kc.wide ? 2 : 1), h);
                if (kc.wide) {
                    fill_bayer16(src, w, h, uint32_t(w));
                } else {
                    fill_bayer8(src, w, h, uint32_t(w));
                }
                by_alg_options o{};
                o.hue = 0.1f;
                o.contrast = 0.2f;
                dst_image dst(kc.dst, w, h);
                kernel(dst.desc(), make_desc(kc.src, w, h, src.data(), src.pitch()), o);
                if (kc.dst == fourcc::YV12) {
                    continue; // chroma is checked by the YV12 tests; this run only must stay inside
                }
                const bayer_view view{&src, w, h, 0, 0, kc.wide,
                                      static_cast<int>(img_filter::transform::by_pattern_from_fourcc(kc.src))};
                const float max_value = kc.wide ? 65535.f : 255.f;
                bool alpha_ok = false;
                const channels got = dst.read(alpha_ok);
                EXPECT_TRUE(alpha_ok);
                if (sse) {
                    ASSERT_EQ(got, model_sse41(view, calc_by_mat_factors(o, kc.dst, max_value), max_value))
                        << img::fcc_to_string(kc.dst) << " " << w << "x" << h;
                } else {
                    const int shift = (kc.wide && kc.dst == fourcc::BGR4) ? 8 : 0;
                    ASSERT_LE(max_difference(got, reference_portable(view, reference_factors(o, is_yuv(kc.dst), max_value),
                                                                     max_value),
                                             shift),
                              1)
                        << img::fcc_to_string(kc.dst) << " " << w << "x" << h;
                }
            }
        }
    }
}

} // namespace
