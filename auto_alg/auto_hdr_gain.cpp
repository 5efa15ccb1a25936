// Automatic HDR gain of PWL sources: the digital gain in dB that brings the decompanded samples'
// mean 8-bit level to the reference.

#include "auto_alg/auto_hdr_gain.h"

#include <algorithm>
#include <cmath>

namespace auto_alg::impl {

namespace {

float limit_db(float v) noexcept {
    return std::clamp(v, 0.f, 120.f);
}

} // namespace

hdr_gain_result auto_hdr_gain(const hdr_gain_selection& sel,
                              const image_sampling_points_rgbf& points) noexcept {
    const float g0 = std::isnan(sel.gain_db) ? 0.f : limit_db(sel.gain_db);
    // The levels are computed with the gain as passed in, before limiting.
    const double m = std::pow(10.0, double(sel.gain_db) * 0.05) * 255.0;

    const int n = std::clamp(points.cnt, 0, image_sampling_points_rgbf::max_points);
    int64_t sum = 0;
    for (int i = 0; i < n; ++i) {
        const rgbf_sample_point& p = points.samples[i];
        const float y = 0.299f * p.r + 0.587f * p.g + 0.114f * p.b;
        const double v = std::trunc(double(y) * m + 0.5);
        if (!(v >= 0.0)) {
            continue; // negative (or not a number): not counted
        }
        sum += v > 255.0 ? 255 : static_cast<int64_t>(v);
    }

    float gain;
    if (n < 1 || sum == 0) {
        gain = g0 + 48.f;
    } else {
        const double ratio = 256.0 * double(sel.reference) / double(sum) * double(n);
        const double g = double(g0) + 20.0 * std::log10(ratio);
        gain = std::isnan(g) ? g0 : float(std::clamp(g, -1.0, 1000.0));
    }
    gain = limit_db(gain);
    return {gain != g0, gain};
}

} // namespace auto_alg::impl
