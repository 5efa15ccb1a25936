#pragma once

// The auto algorithms of the stream element: automatic exposure, gain and iris, white balance,
// colour temperature, HDR gain and focus. The element owns one pass state, fills a parameter
// record per frame, asks whether the frame is due and runs one pass on due frames:
//
//   auto state = auto_alg::allocate_auto_pass_state({2, 5, 100000});
//   ...
//   params.frame_number = n; params.time_us = now;
//   if (auto_alg::should_prepare_auto_pass_step(*state, params)) {
//       auto res = auto_alg::auto_pass(*state, src, params);
//       if (res.exposure_changed) ...
//   }
//   auto_alg::deallocate_auto_pass_state(state);
//
// A pass is pure computation on the image and the two records: no I/O, no locks, no errors.

#include "img/img_type.h"

#include <cstdint>

namespace auto_alg {

// Pacing of the passes.
struct timing_params {
    int32_t min_frames = 2;            // minimum number of frames between two passes
    int32_t frame_distance = 5;        // due when more frames than this have passed
    int32_t time_distance_us = 100000; // due when more microseconds than this have passed
};

// One controllable gain.
struct property_cont_gain {
    bool auto_enabled = false;
    float min = 0.f;
    float max = 0.f;
    float value = 0.f; // dB when log_scale is set
    bool log_scale = true;
    float db_per_doubling = 6.0f; // decibels that double the signal
};

struct property_cont_exposure {
    bool auto_enabled = false;
    int32_t min = 0;   // microseconds
    int32_t max = 0;   // microseconds
    int32_t value = 0; // microseconds
    int32_t granularity = 1;
};

struct property_cont_iris {
    bool auto_enabled = false;
    int32_t min = 0;   // closed end
    int32_t max = 0;   // open end
    int32_t value = 0; // larger is more open
    bool pwm = false;  // driven through the PID controller
    double pid_time_step = 60.0;
};

// White-balance gains, 1.0 = neutral.
struct wb_channel_factors {
    float r = 1.f;
    float g = 1.f;
    float b = 1.f;

    friend bool operator==(const wb_channel_factors&, const wb_channel_factors&) = default;
};

struct color_matrix_params {
    // Row-major; row 0 gives R, row 1 G, row 2 B from the columns R, G, B.
    float color_matrix[9] = {
        1.40625f,   -0.203125f, -0.203125f, -0.203125f, 1.40625f,
        -0.203125f, -0.203125f, -0.203125f, 1.40625f,
    };
    bool use_color_matrix = false;
};

struct hdr_gain_selection {
    bool enabled = false;   // automatic HDR gain
    float gain_db = 0.f;    // current HDR gain
    float reference = 0.5f; // target level 0..1
};

// The focus request inside the pass parameters.
struct auto_focus_params {
    struct run_cmd_param_struct {
        img::rect roi = {};      // requested region in sensor coordinates; all zero for none
        int32_t min = 0;         // lower end of the focus range
        int32_t max = 0;         // upper end of the focus range
        int32_t travel_ms = 500; // time the lens needs from min to max
        int32_t divisor = 4;     // divisor of the distance to the farther interval end (>= 1)
        bool coarse = false;     // begin with a coarse sweep when the scene shows no contrast
    };

    bool available = false; // the camera has a focus property
    int32_t value = 0;      // the camera's focus value
    bool cancel = false;    // stop a run
    bool run = false;       // start a run
    run_cmd_param_struct run_params;
};

// Sensors with a colour-temperature table.
enum class sensor_type : int32_t {
    none = 0,
    MT9P031 = 1,
    MT9V024 = 2,
    MT9M021 = 3,
    ICX445AQA = 4,
    ICX274AQ = 5,
    ICX618AQA = 6,
    MT9P031_Q58 = 7,
    MT9P006 = 8,
    IMX236 = 9,
};

// Rows of a colour-temperature table: 2500 K, 2600 K, ... 10000 K.
inline constexpr int temperature_map_rows = 76;

struct auto_pass_params {
    uint64_t frame_number = 0;
    uint64_t time_us = 0;
    img::point sensor_offset = {0, 0}; // sensor position of the image's first pixel
    img::dim binning = {1, 1};
    img::rect roi = {}; // sensor coordinates; all zero means the whole image

    property_cont_gain gain;
    property_cont_exposure exposure;
    int32_t exposure_reference = 128; // target brightness 0..255
    property_cont_iris iris;

    bool wb_in_software = false; // the element applies the gains, so the image is not balanced yet
    wb_channel_factors wb_factors;
    bool wb_continuous = false;
    bool wb_one_push = false;
    bool wb_use_temperature = false;
    int32_t wb_temperature = 6500;
    int32_t wb_temperature_min = 3000;
    int32_t wb_temperature_max = 10000;                     // exclusive
    const wb_channel_factors* wb_temperature_map = nullptr; // temperature_map_rows entries or null

    color_matrix_params clrmtx;
    auto_focus_params focus;
    bool highlight_reduction = false;
    hdr_gain_selection hdr_gain;
};

struct auto_pass_results {
    bool exposure_changed = false;
    int32_t exposure = 0;
    bool gain_changed = false;
    float gain = 0.f;
    bool iris_changed = false;
    int32_t iris = 0;
    bool wb_changed = false; // new gains, or a one-push run ended
    wb_channel_factors wb_factors;
    bool wb_one_push_running = false; // read only together with wb_changed
    int32_t wb_temperature = 0;       // chosen temperature in temperature mode, else 0
    bool focus_changed = false;
    int32_t focus = 0;
    bool focus_running = false;
    bool hdr_gain_changed = false;
    float hdr_gain = 0.f;
    float brightness = 0.f; // measured brightness 0..1
};

namespace detail {
struct auto_pass_state;
} // namespace detail

// Returns a new state owned by the caller; the first frame after it is due.
detail::auto_pass_state* allocate_auto_pass_state(const timing_params& timing);
void deallocate_auto_pass_state(detail::auto_pass_state* state);

// Prepares the state for a new stream: forgets the last pass, takes the timing, resets the PID
// controller and the highlight factors and ends a focus search. The sample buffers stay.
void reset_auto_pass_context(detail::auto_pass_state& state, const timing_params& timing);

// Records the frame number and tells whether the frame is due for a pass (or needed by a
// running focus search).
bool should_prepare_auto_pass_step(detail::auto_pass_state& state, const auto_pass_params& params);

// One pass over a due frame.
auto_pass_results auto_pass(detail::auto_pass_state& state, const img::img_descriptor& src,
                            const auto_pass_params& params);

// Colour-temperature tables of the sensors; null for a sensor without one.
const wb_channel_factors* get_temperature_map_for_sensor(sensor_type sensor);

// Gains of the table row for `temperature` (clamped to 2500..10000 K).
wb_channel_factors calc_whitebalance_values_for_temp(int temperature,
                                                     const wb_channel_factors* table);

} // namespace auto_alg
