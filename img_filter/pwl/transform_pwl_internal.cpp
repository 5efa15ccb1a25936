// The decompanding curve of piecewise-linear 12-bit data: its ten knees, the value of one code and
// the per-process table of all 4096 codes.

#include "img_filter/pwl/transform_pwl.h"

namespace transform_pwl_internal {

const pwl_control_point transform_pwl_control_points[10] = {
    {0, 0, 16777216},      {384, 384, 5592405},  {1600, 789, 1864135}, {3700, 1022, 211317},
    {24000, 1278, 105658}, {73000, 1586, 52829}, {212312, 2019, 5145}, {1500000, 2415, 2572},
    {5000000, 2951, 1286}, {16777215, 3854, 0},
};

namespace {

constexpr int black_codes = 240;
constexpr int first_top_code = 4094;

} // namespace

int32_t transform_pwl_to_int_single_value(int code) noexcept {
    if (code >= first_top_code) {
        return 0xFFFFFF;
    }
    const int32_t i = code > black_codes ? code - black_codes : 0;
    int s = 0;
    while (s < 8 && transform_pwl_control_points[s + 1].x <= i) {
        ++s;
    }
    const auto& k = transform_pwl_control_points[s];
    return k.y + static_cast<int32_t>((int64_t(i - k.x) << 24) / k.d);
}

float transform_pwl_to_float_single_value(int code) noexcept {
    if (code >= first_top_code) {
        return 0.99999994f;
    }
    return static_cast<float>(transform_pwl_to_int_single_value(code)) * (1.0f / 16777216.0f);
}

const float* get_lut_for_transform_pwl_to_float() noexcept {
    // Function-local static: built by exactly one thread, the others wait for it.
    static const struct table {
        float v[4096];
        table() noexcept {
            for (int c = 0; c < 4096; ++c) {
                v[c] = transform_pwl_to_float_single_value(c);
            }
        }
    } lut;
    return lut.v;
}

} // namespace transform_pwl_internal
