#pragma once

// Sample point lists of the auto algorithms. A pass measures the image on a sparse grid; each
// grid position gives one point: four bytes R, G, B, G (the green of the red line first, then
// the green of the blue line) for byte sources, or three floats R, G, B for float and PWL
// sources. Both lists share one buffer in the pass state.

#include <cstdint>

namespace auto_alg::impl {

struct by_sample_point {
    uint8_t r;
    uint8_t g0; // green of the red line
    uint8_t b;
    uint8_t g1; // green of the blue line
};

struct rgbf_sample_point {
    float r;
    float g;
    float b;
};

// Byte points: a count, then the points.
struct auto_sample_points {
    static constexpr int32_t max_points = 4500;

    int32_t cnt;
    by_sample_point samples[max_points];
};

// Float points: a count, then the points.
struct image_sampling_points_rgbf {
    static constexpr int32_t max_points = 1500;

    int32_t cnt;
    rgbf_sample_point samples[max_points];
};

static_assert(sizeof(auto_sample_points) == sizeof(image_sampling_points_rgbf),
              "both views share one buffer");

// The samples of the current pass; `is_float` tells which view the last sampling wrote.
struct image_sampling_data {
    bool is_float = false;
    union {
        auto_sample_points points;
        image_sampling_points_rgbf points_float;
    };

    image_sampling_data() : points{} {}
};

// Brightness of a measurement: (brightness 0..1, over-exposed fraction 0..1); (-1, -1) when
// nothing was measured.
struct brightness_params {
    float brightness = -1.f;
    float over_exposed = -1.f;
};

} // namespace auto_alg::impl
