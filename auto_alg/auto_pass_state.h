#pragma once

// The state the auto algorithms keep from pass to pass, one per stream element.

#include "auto_alg/auto_alg_pass_itf.h"
#include "auto_alg/auto_focus.h"
#include "auto_alg/pid_controller.h"
#include "auto_alg/sample_points.h"

#include <cstdint>

namespace auto_alg::detail {

struct auto_pass_state {
    struct timing_state {
        int64_t min_frames = 0;
        int64_t frame_distance = 0;
        int64_t time_distance_us = 0;
    };

    pid_controller pid{0.4f, 2.0f, 1.0f, 4000.f}; // controller of the PWM iris
    timing_state timing;
    int64_t seen_frame = 0;              // frame number recorded by the last due check
    int64_t pass_frame = 0;              // frame number of the last pass
    uint64_t pass_time_us = 0;           // time of the last pass; 0 = no pass yet
    int32_t highlight_factor_held = 128; // brightness-target factor in use, 128 = 100 %
    int32_t highlight_factor = 128;      // factor being adjusted, 0..255
    int32_t one_push_countdown = 0;      // passes left in a temperature one-push run
    impl::auto_focus focus;
    impl::auto_sample_points temperature_points{}; // samples with the camera's gains divided out
    impl::image_sampling_data sampling;            // samples of the current pass
};

// Whether a frame with number `frame` at `time_us` is due by the timing rule alone.
bool is_frame_due(const auto_pass_state& state, uint64_t frame, uint64_t time_us) noexcept;

} // namespace auto_alg::detail
