// One pass of the auto algorithms per due frame: sampling, then exposure, gain, iris, white
// balance, HDR gain and focus.

#include "auto_alg/auto_alg_pass_itf.h"

#include "auto_alg/auto_exposure.h"
#include "auto_alg/auto_hdr_gain.h"
#include "auto_alg/auto_pass_state.h"
#include "auto_alg/auto_whitebalance.h"
#include "auto_alg/image_sampling.h"
#include "auto_alg/profiler_scope.h"
#include "img/img_helper.h"

#include <algorithm>
#include <cstring>

namespace auto_alg {

namespace detail {

// A frame is due at once when no pass has been recorded (pass_time_us 0), or when the clock or the
// frame counter has gone back. Otherwise it needs at least min_frames since the last pass, and
// then either more than time_distance_us elapsed (a negative distance counts as 0) or more than
// frame_distance frames. With {2, 5, 100000} and a last pass at frame 10, t = 1,000,000: frame 12
// at t = 1,050,000 is not due (2 frames, 50 ms), but frame 16 is due because 6 > 5.
bool is_frame_due(const auto_pass_state& state, uint64_t frame, uint64_t time_us) noexcept {
    const int64_t f = static_cast<int64_t>(frame);
    if (state.pass_time_us == 0 || time_us < state.pass_time_us || f < state.pass_frame) {
        return true;
    }
    const int64_t frames = f - state.pass_frame;
    const uint64_t elapsed = time_us - state.pass_time_us;
    return frames >= state.timing.min_frames &&
           (elapsed > uint64_t(std::max<int64_t>(state.timing.time_distance_us, 0)) ||
            frames > state.timing.frame_distance);
}

} // namespace detail

namespace {

using detail::auto_pass_state;

// Copies the three pacing fields into the state; the pacing of passes reads only this copy.
void take_timing(auto_pass_state& state, const timing_params& timing) noexcept {
    state.timing = {timing.min_frames, timing.frame_distance, timing.time_distance_us};
}

// Only gain, exposure and iris count here; white balance and HDR gain are requested separately.
bool any_auto(const auto_pass_params& p) noexcept {
    return p.gain.auto_enabled || p.exposure.auto_enabled || p.iris.auto_enabled;
}

struct color_measurement {
    impl::brightness_params brightness;
    whitebalance_values wb;
    impl::hdr_gain_result hdr;
};

// Returns the default measurement when the image cannot be sampled. Otherwise white balance is
// measured on the matrix-corrected samples. Brightness and HDR are measured only when automatic
// controls or HDR are requested.
color_measurement exec_color_image_auto(auto_pass_state& state, const img::img_descriptor& image,
                                        const auto_pass_params& params) {
    color_measurement out;
    if (!impl::auto_sample_by_img(image, state.sampling)) {
        return out;
    }
    // The colour matrix goes first, so that white balance and brightness see the colours the user
    // gets.
    impl::apply_software_clrmtx_to_sampling_data(state.sampling, params.clrmtx);

    if (params.wb_continuous || params.wb_one_push) {
        out.wb = impl::exec_auto_whitebalance_steps_on_pixels(state, params);
    } else {
        out.wb.factors = params.wb_factors;
    }

    const bool hdr = img::is_pwl_bayer(image.type) && params.hdr_gain.enabled;
    if (!(any_auto(params) || hdr)) {
        return out;
    }
    // The element balances in software, so the samples are not balanced yet. Applying the gains
    // here lets brightness and HDR gain be measured as on the balanced image.
    if (params.wb_in_software) {
        impl::apply_software_wb_to_sampling_data(state.sampling, out.wb.factors);
    }
    // The HDR gain is computed only from float samples.
    if (hdr && state.sampling.is_float) {
        out.hdr = impl::auto_hdr_gain(params.hdr_gain, state.sampling.points_float);
    }
    if (any_auto(params)) {
        out.brightness = impl::calc_resulting_brightness_params(state.sampling);
    }
    return out;
}

// Both comparisons are false when either value is not a number, so a gain that is not a number is
// never reported as changed.
bool differs(float a, float b) noexcept {
    return a < b || a > b; // an unordered comparison counts as equal
}

} // namespace

// The sample-point buffer is zeroed and the focus search starts idle.
detail::auto_pass_state* allocate_auto_pass_state(const timing_params& timing) {
    auto* state = new auto_pass_state();
    std::memset(static_cast<void*>(&state->sampling.points), 0, sizeof(state->sampling.points));
    take_timing(*state, timing);
    state->focus.end();
    return state;
}

void deallocate_auto_pass_state(detail::auto_pass_state* state) {
    delete state;
}

// 128 is highlight_factor_full, the whole exposure reference. Clearing pass_time_us makes
// is_frame_due report the next frame as due.
void reset_auto_pass_context(detail::auto_pass_state& state, const timing_params& timing) {
    state.seen_frame = 0;
    state.pass_frame = 0;
    state.pass_time_us = 0;
    state.one_push_countdown = 0;
    state.highlight_factor_held = 128;
    state.highlight_factor = 128;
    take_timing(state, timing);
    state.pid.reset();
    state.focus.end();
}

bool should_prepare_auto_pass_step(detail::auto_pass_state& state, const auto_pass_params& params) {
    // Storing the frame number here means that auto_pass, called for the same frame, skips its own
    // due check and runs the pass.
    state.seen_frame = static_cast<int64_t>(params.frame_number);
    if (detail::is_frame_due(state, params.frame_number, params.time_us)) {
        return true;
    }
    return state.focus.is_auto_alg_run_needed(params.focus);
}

auto_pass_results auto_pass(detail::auto_pass_state& state, const img::img_descriptor& src,
                            const auto_pass_params& params) {
    auto_pass_results res;

    // Focus runs before the pacing check, on every call while a search needs it. res.focus starts
    // at the current value, so focus_changed stays false when the run sets no new target.
    if (state.focus.is_auto_alg_run_needed(params.focus)) {
        res.focus = params.focus.value;
        state.focus.auto_alg_run(params.time_us, src, params.focus, params.sensor_offset,
                                 params.binning, res.focus);
        res.focus_running = state.focus.is_running();
        res.focus_changed = res.focus != params.focus.value;
    }

    const int64_t frame = static_cast<int64_t>(params.frame_number);
    // A frame not yet seen by should_prepare_auto_pass_step is checked for being due here. A frame
    // that was seen has already been accepted.
    if (frame != state.seen_frame &&
        !detail::is_frame_due(state, params.frame_number, params.time_us)) {
        return res;
    }
    state.seen_frame = frame;
    state.pass_frame = frame;
    state.pass_time_us = params.time_us;

    const bool automatic = any_auto(params);
    const bool wb_requested = params.wb_continuous || params.wb_one_push;
    const bool hdr_requested = img::is_pwl_bayer(src.type) && params.hdr_gain.enabled;
    // With nothing requested, no measurement is made and only focus results can be set.
    if (!automatic && !wb_requested && !hdr_requested) {
        return res;
    }

    impl::profiler_scope scope("auto_alg::auto_pass running auto-stuff");

    img::img_descriptor image = src;
    // The ROI is given in sensor coordinates and is clipped to the image; an all-zero result
    // leaves the whole image in use.
    const img::rect roi =
        img::clip_to_img_desc_region(params.roi, params.sensor_offset, params.binning, src.dim);
    if (!(roi == img::rect{})) {
        image = img::make_safe_img_view(src, roi);
    }

    impl::brightness_params brightness;
    // Measures a colour image and takes its brightness and white-balance results.
    auto measure_colour = [&] {
        const color_measurement m = exec_color_image_auto(state, image, params);
        brightness = m.brightness;
        res.wb_changed = m.wb.changed;
        res.wb_factors = m.wb.factors;
        res.wb_one_push_running = m.wb.one_push_running;
        res.wb_temperature = m.wb.temperature;
        return m;
    };
    // Mono images give brightness only for automatic controls. PWL Bayer images are always
    // measured when anything is requested, because of HDR. Other colour types are measured only if
    // they can be sampled and white balance or an automatic control is requested.
    if (img::is_mono_fcc(image.type)) {
        if (automatic) {
            brightness = impl::auto_sample_mono_img(image);
        }
    } else if (img::is_pwl_bayer(image.type)) {
        if (wb_requested || hdr_requested || automatic) {
            const color_measurement m = measure_colour();
            if (m.hdr.changed) {
                res.hdr_gain_changed = true;
                res.hdr_gain = m.hdr.gain_db;
            }
        }
    } else if (impl::can_auto_sample_by_img(image.type) && (wb_requested || automatic)) {
        measure_colour();
    }

    // A negative brightness ends the pass, with only focus and white-balance results filled in.
    if (brightness.brightness < 0.f) {
        return res;
    }
    res.brightness = brightness.brightness;

    int32_t target = params.exposure_reference;
    // The highlight reduction applies only when an over-exposure share was measured, the reduction
    // is enabled and an automatic control runs. Otherwise the held factor returns to full, so the
    // target is the whole reference.
    if (brightness.over_exposed >= 0.f && params.highlight_reduction && automatic) {
        target = impl::calc_highlight_reduction(state.highlight_factor_held, state.highlight_factor,
                                                brightness.over_exposed, params.exposure_reference);
    } else {
        state.highlight_factor_held = impl::highlight_factor_full;
    }

    property_cont_iris iris = params.iris;
    // A PWM iris is kept out of the stepping calculation; its position comes from the PID
    // controller below.
    if (iris.pwm) {
        iris.auto_enabled = false;
    }
    // The target is turned from 0..255 into 0..1 to match the brightness; a reference of 128 gives
    // about 0.502.
    impl::gain_exposure_iris_values step = impl::calc_auto_gain_exposure_iris(
        brightness.brightness, float(target) / 255.f, params.gain, params.exposure, iris);

    if (params.iris.pwm && params.iris.auto_enabled) {
        // The PID controller gets the brightness normalised to the gain and exposure of this step,
        // compared with the 0..255 reference.
        const float v = impl::normalise_brightness_for_pwm(brightness.brightness, params.gain,
                                                           params.exposure, step);
        step.iris = impl::calc_auto_pwm_iris(v, params.exposure_reference, params.iris, state.pid);
    }

    res.exposure = step.exposure;
    res.exposure_changed = step.exposure != params.exposure.value;
    res.gain = step.gain;
    // The gain is a float, so it is compared through differs.
    res.gain_changed = differs(step.gain, params.gain.value);
    res.iris = step.iris;
    res.iris_changed = step.iris != params.iris.value;
    return res;
}

} // namespace auto_alg
