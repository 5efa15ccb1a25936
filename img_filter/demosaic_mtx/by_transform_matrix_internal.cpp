// Factor builder of the matrix demosaic: folds gains, colour matrix, brightness, contrast,
// saturation, hue and the output colour space into per-phase interpolation weights.
// Single precision throughout.

#include "img_filter/demosaic_mtx/by_transform_matrix_internal.h"
#include "img_filter/yuv_adjust/yuv_factors.h"

namespace img_filter::transform::by_matrix::impl {

namespace {

using img_filter::transform::by_matrix::by_alg_options;

// Interpolation weights in sixteenths: [phase][sample colour R, G, B][group 0..5].
// Each row sums to 16 over the samples of its own colour and to 0 over each other colour.
constexpr float by_to_rgb_mul_data[4][3][6] = {
    // phase 0, blue pixel
    {{12, 0, -3, 0, 4, -3}, {8, 4, -2, 4, 0, -2}, {16, 0, 0, 0, 0, 0}},
    // phase 1, green pixel on a blue line
    {{10, 0, 1, 8, -2, -2}, {12, 0, -1, 0, 2, -1}, {10, 8, -2, 0, -2, 1}},
    // phase 2, green pixel on a red line
    {{10, 8, -2, 0, -2, 1}, {12, 0, -1, 0, 2, -1}, {10, 0, 1, 8, -2, -2}},
    // phase 3, red pixel
    {{16, 0, 0, 0, 0, 0}, {8, 4, -2, 4, 0, -2}, {12, 0, -3, 0, 4, -3}},
};

struct matrix3x3 {
    float m[3][3];
};

struct output_rows {
    float k[3][3]; // [output channel][sensor colour]
    float c[3];    // constants on a 0..1 scale
};

// Output rows over the corrected colours, then combined with the sensor matrix.
output_rows calc_by_mat_factors2_(const matrix3x3& w, const img::yuv::detail::y_factors& yf,
                                  const img::yuv::detail::uv_factors& uvf, bool yuv) {
    // RGB to YUV on a 0..1 scale; the U and V offsets 0.5 enter through the chroma constant.
    constexpr float yuv_factors[12] = {0.299f, 0.587f,  0.114f,  -0.173f, -0.339f, 0.512f,
                                       0.512f, -0.427f, -0.084f, 0.f,     0.5f,    0.5f};
    const float* t_y = yuv_factors;
    const float* t_u = yuv_factors + 3;
    const float* t_v = yuv_factors + 6;

    float ys[3], us[3], vs[3];
    for (int m = 0; m < 3; ++m) {
        ys[m] = yf.gain * t_y[m];
        us[m] = uvf.direct * t_u[m] + uvf.cross * t_v[m];
        vs[m] = uvf.cross * t_u[m] + uvf.direct * t_v[m];
    }
    // The chroma mix applied to the offsets 0.5: neutral whatever saturation and hue are.
    const float o = uvf.offset + 0.5f * (uvf.direct + uvf.cross);

    float a[3][3];
    output_rows out{};
    if (yuv) {
        for (int m = 0; m < 3; ++m) {
            a[0][m] = ys[m];
            a[1][m] = us[m];
            a[2][m] = vs[m];
        }
        out.c[0] = yf.offset;
        out.c[1] = o;
        out.c[2] = o;
    } else {
        for (int m = 0; m < 3; ++m) {
            a[0][m] = ys[m] + 1.370705f * vs[m];
            a[1][m] = ys[m] - 0.698001f * vs[m] - 0.328125f * us[m];
            a[2][m] = ys[m] + 1.732446f * us[m];
        }
        out.c[0] = yf.offset + 1.370705f * (o - 0.5f);
        out.c[1] = yf.offset + 0.513063f - (0.698001f + 0.328125f) * o;
        out.c[2] = yf.offset + 1.732446f * (o - 0.5f);
    }
    for (int k = 0; k < 3; ++k) {
        for (int j = 0; j < 3; ++j) {
            out.k[k][j] = a[k][0] * w.m[0][j] + a[k][1] * w.m[1][j] + a[k][2] * w.m[2][j];
        }
    }
    return out;
}

} // namespace

mul_factors_for_by_arr calc_by_mat_factors(const by_alg_options& opt, img::fourcc dst_type,
                                           float full_scale) {
    const bool yuv = img::is_yuv_fcc(dst_type);
    const auto yf = img::yuv::detail::calc_y_factors(opt.brightness, opt.contrast);
    const auto uvf = img::yuv::detail::calc_uv_factors(opt.saturation, opt.hue);

    matrix3x3 w{};
    for (int r = 0; r < 3; ++r) {
        for (int c = 0; c < 3; ++c) {
            if (opt.use_color_matrix) {
                w.m[r][c] = opt.gain[r] * opt.color_matrix[3 * r + c];
            } else {
                w.m[r][c] = (r == c) ? opt.gain[r] : 0.f;
            }
        }
    }
    const output_rows rows = calc_by_mat_factors2_(w, yf, uvf, yuv);

    mul_factors_for_by_arr f{};
    for (int p = 0; p < 4; ++p) {
        for (int k = 0; k < 3; ++k) {
            for (int i = 0; i < 6; ++i) {
                f.factors[p][6 * k + i] = (rows.k[k][0] * by_to_rgb_mul_data[p][0][i] +
                                           rows.k[k][1] * by_to_rgb_mul_data[p][1][i] +
                                           rows.k[k][2] * by_to_rgb_mul_data[p][2][i]) *
                                          0.0625f;
            }
            f.factors[p][18 + k] = rows.c[k] * full_scale;
        }
    }
    return f;
}

} // namespace img_filter::transform::by_matrix::impl
