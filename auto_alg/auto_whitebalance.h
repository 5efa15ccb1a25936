#pragma once

// Automatic white balance on the sample points: grey world on float points, grey world in 1/64
// steps for gains applied in software, one grey-world step for gains the camera applies, and a
// colour-temperature search against a per-sensor table.

#include "auto_alg/auto_alg_pass_itf.h"
#include "auto_alg/sample_points.h"

#include <cstdint>

namespace auto_alg {

// Outcome of the white-balance step of a pass.
struct whitebalance_values {
    bool changed = false;
    wb_channel_factors factors;
    bool one_push_running = false;
    int32_t temperature = 0; // kelvin; 0 outside temperature mode
};

} // namespace auto_alg

namespace auto_alg::detail {
struct auto_pass_state;

const wb_channel_factors* get_temperature_map_for_sensor(sensor_type sensor);
} // namespace auto_alg::detail

namespace auto_alg::impl {

// Result of a grey-world algorithm: whether it finished (the points are balanced) and the gains.
struct wb_step_result {
    bool finished = false;
    wb_channel_factors factors;
};

// Float grey world; gains 1..4 in steps of 0.001, up to 40 iterations. Finishes when every
// channel mean lies within 0.1 % of the mean level (or when there is no level to balance).
wb_step_result auto_whitebalance_soft(const image_sampling_points_rgbf& points,
                                      const wb_channel_factors& gains);

// Grey world in 1/64 steps (gains 64..255 in Q6) for gains the element applies in software.
wb_step_result auto_whitebalance_soft(const auto_sample_points& points,
                                      const wb_channel_factors& gains);

// One grey-world step for gains the camera applies (the points are already balanced).
wb_step_result auto_whitebalance_cam(const auto_sample_points& points,
                                     const wb_channel_factors& gains);

// The temperature tmin, tmin + 100, ... below tmax with the most neutral points; -1 when
// tmin >= tmax.
int calc_temperature_for_pixels(const auto_sample_points& points, int tmin, int tmax,
                                const wb_channel_factors* table);

// The next temperature of a continuous balance: a third of the way to the best one.
int calc_temperature_auto_step(const auto_sample_points& points, int current, int tmin, int tmax,
                               const wb_channel_factors* table);

// Gains of the table row for `temperature`.
wb_channel_factors calc_whitebalance_values(int temperature, const wb_channel_factors* table);

// The white-balance step of a pass on the state's samples (after the colour matrix).
whitebalance_values exec_auto_whitebalance_steps_on_pixels(detail::auto_pass_state& state,
                                                           const auto_pass_params& params);

} // namespace auto_alg::impl
