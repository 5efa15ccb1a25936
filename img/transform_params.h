#pragma once

// Per-frame processing parameters of the transform pipeline and the small parameter records
// that stages hand to kernels unchanged.

#include <cstdint>

namespace img {

// White-balance request. Gains are 1.0 for unchanged; the pipeline keeps them within 0 to 4 and
// applies white balance only when apply is set.
struct whitebalance_params {
    bool apply = false;
    float r = 1.f;
    float gr = 1.f; // green on red lines
    float b = 1.f;
    float gb = 1.f; // green on blue lines
};

// PWL decompanding gain in dB (factor 10^(gain_db / 20)).
struct pwl_transform_params {
    float gain_db = 0.f;
};

enum class polarization_visualization : std::int32_t {
    intensity = 0,
    degree_of_linear_polarization = 1,
    angle_of_linear_polarization = 2,
    minimum = 3,
    reduced_reflection = 4,
};

// Nine floats or nine Q6 integers (64 = 1.0) in the same storage; row-major, row i gives output
// R, G, B (i = 0, 1, 2) from the input R, G, B.
union color_matrix_storage {
    float f[9];
    std::int16_t q6[9];
};

struct img_transform_params {
    std::uint32_t cpu_features = 0; // 0: the processor's own
    std::int32_t concurrency = 0;   // 0: one slice per hardware thread, 1: no slicing

    bool prefer_matrix_demosaic = false;
    bool apply_color_matrix = false;
    bool color_matrix_is_float = false;
    color_matrix_storage color_matrix{};

    whitebalance_params whitebalance;

    float saturation = 1.f;
    float hue = 0.f;
    std::int32_t brightness = 0;
    std::int32_t contrast = 0;
    std::int32_t sharpness = 0;
    std::int32_t denoise = 0;
    float gamma = 1.f;

    bool tonemapping_enable = false;
    bool tonemapping_factors_given = false;
    float tonemapping_intensity = 0.f;
    float tonemapping_global_brightness = 0.f;
    // Written back by the pipeline whenever it computes tone-mapping factors.
    float tonemapping_scale = 0.f;
    float tonemapping_offset = 0.f;
    float tonemapping_contrast_power = 0.f;
    float tonemapping_adaptation_level = 0.f;

    bool smooth_2x2 = false;
    bool sensor_fix = false;
    bool pixel_fix = false;
    std::int32_t polarization_mode = 0;
    float hdr_gain_db = 0.f;
};

// Which software corrections a transform path can apply.
struct transform_params_support {
    bool color_matrix = false;
    bool whitebalance = false;
    bool saturation_hue = false;
    bool brightness_contrast = false;
    bool sharpness_denoise = false;
    bool gamma = false;
    bool tonemapping = false;
    bool pol_color_visualization = false;
    bool pol_mono_visualization = false;
    bool pwl = false;
};

} // namespace img
