#pragma once

// Automatic HDR gain of PWL sources: the digital gain in dB that brings the mean 8-bit level of
// the decompanded samples to the reference.

#include "auto_alg/auto_alg_pass_itf.h"
#include "auto_alg/sample_points.h"

namespace auto_alg::impl {

struct hdr_gain_result {
    bool changed = false;
    float gain_db = 0.f; // 0..120
};

hdr_gain_result auto_hdr_gain(const hdr_gain_selection& sel,
                              const image_sampling_points_rgbf& points) noexcept;

} // namespace auto_alg::impl
