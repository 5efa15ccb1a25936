// The per-stream processing engine: stream start and stop, and the per-frame work (auto pass,
// camera writes, transform, timing statistics and the statistics overlay).

#include "src/gstovixvarnis/varnis_engine.h"

#include "img_pipe/text_overlay.h"
#include "img_pipe/transform_pipe.h"

#include <fmt/format.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <limits>
#include <optional>
#include <type_traits>

namespace ovixvarnis {

namespace {

// Truncates toward zero into int32, saturating (NaN gives 0).
std::int32_t to_int32(double v) noexcept {
    // NaN compares false against both limits below, and casting NaN to an integer is undefined
    // behaviour, so it has to be caught first.
    if (std::isnan(v)) {
        return 0;
    }
    // The int32 limits are exactly representable as doubles, so the comparisons are exact: 3e9
    // gives 2147483647 and -3e9 gives -2147483648.
    if (v >= static_cast<double>(std::numeric_limits<std::int32_t>::max())) {
        return std::numeric_limits<std::int32_t>::max();
    }
    if (v <= static_cast<double>(std::numeric_limits<std::int32_t>::min())) {
        return std::numeric_limits<std::int32_t>::min();
    }
    // Only values strictly inside the range reach this cast, which truncates: 2.9 gives 2 and -2.9
    // gives -2.
    return static_cast<std::int32_t>(v);
}

// Current values of the camera properties the auto pass drives; none where the camera has no
// such handle or its read failed.
struct device_values {
    // Each field stays empty when its handle is null or its read fails, so the auto pass keeps its
    // previous value for that property.
    std::optional<double> exposure;
    std::optional<double> gain;
    std::optional<std::int64_t> iris;
    std::optional<std::int64_t> focus;
};

// The result is an optional of the read's value type, with const and references stripped. A null
// handle and a failed read both give nullopt, so callers cannot tell them apart.
template <class Handle>
auto read_value(const Handle& handle)
    -> std::optional<std::remove_cvref_t<decltype(handle->get_property_value().value())>> {
    if (!handle) {
        return std::nullopt;
    }
    auto r = handle->get_property_value();
    if (!r) {
        return std::nullopt;
    }
    return r.value();
}

// A claim the camera granted still holds unless it reads false; without a claim handle the
// function is the element's for good.
template <class Handle>
bool claim_held(const Handle& claim) {
    // An empty read (no handle, or a failed read) counts as held. Only an explicit false gives the
    // function back to the camera.
    const auto held = read_value(claim);
    return !held || *held;
}

} // namespace

std::int64_t wall_clock_us() noexcept {
    using namespace std::chrono;
    // Nanoseconds are integer-divided by 1000, so the result is whole microseconds since the
    // epoch, truncated.
    return duration_cast<nanoseconds>(system_clock::now().time_since_epoch()).count() / 1000;
}

void VarnisEngine::transform_state_deleter::operator()(
    img_pipe::transform_state* s) const noexcept {
    // Each deleter frees through the library's own deallocator, so the owning members release the
    // states and the profiler the way they were allocated.
    img_pipe::deallocate_transform_state(s);
}

void VarnisEngine::auto_state_deleter::operator()(
    auto_alg::detail::auto_pass_state* s) const noexcept {
    auto_alg::deallocate_auto_pass_state(s);
}

void VarnisEngine::profiler_deleter::operator()(img_pipe::profiler_instance* p) const noexcept {
    img_pipe::deallocate_profiler(p);
}

// `env_mutex` is kept by reference. Every read or write of `env_` in this file happens under it.
VarnisEngine::VarnisEngine(const varnis_environment& env, std::mutex& env_mutex)
    : VarnisImpl(env), env_mutex_(env_mutex) {
    auto_state_.reset(auto_alg::allocate_auto_pass_state(auto_timing));
    transform_state_.reset(img_pipe::allocate_transform_state());
}

VarnisEngine::~VarnisEngine() = default;

void VarnisEngine::reset_statistics() noexcept {
    frame_counter_ = 0;
    stat_start_time_ = -1;
    stat_total_time_ = 0;
    stat_fps_ = 0.0;
}

void VarnisEngine::start_stream(const img::img_type& src, const img::img_type& dst, double fps) {
    // Holding `stream_mutex_` keeps `stream_types()` from seeing one type updated and the other
    // not.
    std::lock_guard stream_lock(stream_mutex_);
    src_type_ = src;
    dst_type_ = dst;
    // A rate of zero or below falls back to 30, so the frame-period limit in the auto pass always
    // divides by a positive rate.
    const double rate = fps > 0.0 ? fps : 30.0;
    // With either side unknown, only the rate is stored. The profiler, transform setup, streaming
    // entry and context reset are all skipped.
    if (src.type == img::fourcc::none || dst.type == img::fourcc::none) {
        std::lock_guard lock(settings_mutex_);
        fps_ = rate;
        return;
    }

    // When profiling is enabled, a fresh profiler is allocated on every start. Otherwise any
    // profiler from an earlier stream is dropped.
    if (enable_profiler.load(std::memory_order_relaxed)) {
        profiler_.reset(img_pipe::allocate_profiler());
    } else {
        profiler_.reset();
    }
    if (transform_state_) {
        img_pipe::setup_transform_pipe(*transform_state_, dst, src);
    }
    // A format pair without support info yields default-constructed support.
    const auto support = img_pipe::get_transform_pipe_support_info(dst.type, src.type)
                             .value_or(img::transform_params_support{});
    {
        // The white-balance rule reads the camera environment.
        std::lock_guard env_lock(env_mutex_);
        enter_streaming(support, rate);
    }
    // This runs after `enter_streaming`, so the auto context, transform params and counters start
    // fresh for the new stream.
    reset_varnis_contexts();
}

void VarnisEngine::reset_varnis_contexts() {
    if (auto_state_) {
        auto_alg::reset_auto_pass_context(*auto_state_, auto_timing);
    }
    if (transform_state_) {
        img_pipe::reset_transform_state_params(*transform_state_);
    }
    reset_statistics();
}

void VarnisEngine::stop_stream() {
    std::lock_guard stream_lock(stream_mutex_);
    // The types are cleared after leaving, so `stream_types()` reports none once stopped.
    leave_streaming();
    dst_type_ = {};
    src_type_ = {};
}

std::pair<img::img_type, img::img_type> VarnisEngine::stream_types() {
    std::lock_guard stream_lock(stream_mutex_);
    return {src_type_, dst_type_};
}

void VarnisEngine::transform_and_auto(const img::img_descriptor& src,
                                      const img::img_descriptor& dst) {
    const bool overlay = show_overlay.load(std::memory_order_relaxed);
    const bool timing = print_timing.load(std::memory_order_relaxed);
    if (overlay || timing) {
        // The start stamp is taken only when statistics are wanted. `update_statistics` runs under
        // the same condition, so it never reads a stamp from an earlier frame.
        frame_start_time_ = wall_clock_us();
    }

    // The scope makes the profiler current for this frame's work and clears it on every exit path.
    struct profiler_scope {
        explicit profiler_scope(img_pipe::profiler_instance* p) : active(p != nullptr) {
            if (active) {
                img_pipe::profiler_set_current(p);
            }
        }
        ~profiler_scope() {
            if (active) {
                img_pipe::profiler_set_current(nullptr);
            }
        }
        bool active;
    } profiling(profiler_.get());

    // Values the camera measures itself: white-balance gains and the HDR gain. They are applied
    // here only while the camera's claim holds; once it is released the camera applies them.
    std::optional<double> wb[3];
    bool camera_wb = false;
    bool wb_claimed = false;
    std::optional<double> hdr_gain;
    bool has_hdr_gain = false;
    {
        std::lock_guard env_lock(env_mutex_);
        // The camera values are copied into locals under the environment lock, and that lock is
        // released before the settings lock is taken.
        if (env_.camera_whitebalance_values) {
            camera_wb = true;
            wb_claimed = claim_held(env_.wb_claim);
            wb[0] = read_value(env_.wb_red);
            wb[1] = read_value(env_.wb_green);
            wb[2] = read_value(env_.wb_blue);
        }
        if (env_.hdr_gain && claim_held(env_.hdr_claim)) {
            has_hdr_gain = true;
            hdr_gain = read_value(env_.hdr_gain);
        }
    }
    {
        std::lock_guard lock(settings_mutex_);
        if (camera_wb) {
            for (int i = 0; i < 3; ++i) {
                if (wb[i]) {
                    // A channel whose read failed keeps its cached gain.
                    balance_white_[i] = static_cast<float>(*wb[i]);
                }
            }
            auto& gains = transform_params_.whitebalance;
            // Once the claim is released, the gains become 1.0 and `apply` is false, so neither
            // the transform nor the auto pass applies white balance.
            auto_params_.wb_in_software = wb_claimed;
            gains.apply = wb_claimed;
            gains.r = wb_claimed ? balance_white_[0] : 1.f;
            gains.gr = wb_claimed ? balance_white_[1] : 1.f;
            gains.b = wb_claimed ? balance_white_[2] : 1.f;
            // Both green sites of the 2x2 pattern use the single green gain.
            gains.gb = wb_claimed ? balance_white_[1] : 1.f;
        }
        // With no HDR handle, or a released claim, the gain is 0 dB. A held claim whose read
        // failed keeps the previous value.
        if (!has_hdr_gain) {
            transform_params_.hdr_gain_db = 0.f;
        } else if (hdr_gain) {
            transform_params_.hdr_gain_db = static_cast<float>(*hdr_gain);
        }
    }

    // This runs after `wb_in_software` was set above, so the auto pass sees this frame's claim
    // state.
    auto_pass(src);

    // "BGR3", "BGR4" and "RGB6" are written through a bottom-up view; the pipeline's orientation
    // rule turns them back, so the buffer ends up upright and top-down.
    img::img_descriptor dst_view = dst;
    if (img::is_rgb_format(dst_view.type)) {
        auto& plane = dst_view.planes[0];
        if (dst_view.dim.cy > 0) {
            plane.data = img::line_ptr(plane, dst_view.dim.cy - 1);
        }
        plane.pitch = -plane.pitch;
    }

    transform(src, dst_view);

    if (overlay || timing) {
        update_statistics(dst_view);
    }
    // The counter advances on every frame, whether or not statistics are kept.
    ++frame_counter_;
}

void VarnisEngine::auto_pass(const img::img_descriptor& src) {
    if (!auto_state_) {
        return;
    }
    {
        std::lock_guard lock(settings_mutex_);
        // The software factors come from the cached gains only while white balance is done in
        // software; otherwise they are the defaults.
        auto_params_.wb_factors =
            auto_params_.wb_in_software
                ? auto_alg::wb_channel_factors{balance_white_[0], balance_white_[1],
                                               balance_white_[2]}
                : auto_alg::wb_channel_factors{};
        // When the step is not due, the return skips every camera read and write for this frame.
        auto_params_.frame_number = static_cast<std::uint64_t>(frame_counter_);
        auto_params_.time_us = static_cast<std::uint64_t>(wall_clock_us());
        if (!auto_alg::should_prepare_auto_pass_step(*auto_state_, auto_params_)) {
            return;
        }
        auto_params_.clrmtx.use_color_matrix = color_transformation_enable_;
        if (color_transformation_enable_) {
            std::copy(color_transformation_.begin(), color_transformation_.end(),
                      auto_params_.clrmtx.color_matrix);
        }
    }

    // Camera reads happen outside the settings lock (the camera handles have their own lock,
    // taken before the settings lock, never after it).
    auto_alg::auto_pass_params params;
    {
        device_values values;
        {
            std::lock_guard env_lock(env_mutex_);
            values.exposure = read_value(env_.exposure_time);
            values.gain = read_value(env_.gain);
            values.iris = read_value(env_.iris);
            values.focus = read_value(env_.focus);
        }
        std::lock_guard lock(settings_mutex_);
        // Only successful reads replace the values the previous pass left.
        if (values.exposure) {
            auto_params_.exposure.value = to_int32(*values.exposure);
        }
        if (values.gain) {
            auto_params_.gain.value = static_cast<float>(*values.gain);
        }
        if (values.iris) {
            auto_params_.iris.value = static_cast<std::int32_t>(*values.iris);
        }
        if (values.focus) {
            auto_params_.focus.value = static_cast<std::int32_t>(*values.focus);
        }
        // The pass works on a copy, so no lock is held while the algorithm runs.
        params = auto_params_;
        // The exposure ceiling becomes the frame period in microseconds: at 30 fps that is 1000000
        // / 30 = 33333. The limit can only lower `max`, never raise it.
        if (exposure_upper_limit_auto_ && fps_ > 0.0) {
            params.exposure.max = std::min(params.exposure.max, to_int32(1000000.0 / fps_));
        }
        // One request triggers one focus run.
        auto_params_.focus.run = false;
    }

    const auto results = auto_alg::auto_pass(*auto_state_, src, params);

    {
        std::lock_guard lock(settings_mutex_);
        // The settings lock is released before the environment lock is taken, so the two are never
        // held together here.
        update_autopass_properties_locked(results);
    }
    std::lock_guard env_lock(env_mutex_);
    write_camera_locked(results);
}

void VarnisEngine::update_autopass_properties_locked(const auto_alg::auto_pass_results& results) {
    // Only values the pass reports as changed overwrite the stored ones.
    if (results.exposure_changed) {
        auto_params_.exposure.value = results.exposure;
    }
    if (results.gain_changed) {
        auto_params_.gain.value = results.gain;
    }
    if (results.iris_changed) {
        auto_params_.iris.value = results.iris;
    }
    if (results.wb_changed) {
        auto_params_.wb_factors = results.wb_factors;
        balance_white_ = {results.wb_factors.r, results.wb_factors.g, results.wb_factors.b};
        auto_params_.wb_one_push = results.wb_one_push_running;
    }
    auto& wb = transform_params_.whitebalance;
    // While software white balance applies, the transform gains follow the auto factors; otherwise
    // they stay neutral.
    if (wb.apply) {
        wb.r = auto_params_.wb_factors.r;
        wb.gr = auto_params_.wb_factors.g;
        wb.b = auto_params_.wb_factors.b;
        wb.gb = auto_params_.wb_factors.g;
    } else {
        wb.r = wb.gr = wb.b = wb.gb = 1.f;
    }
}

void VarnisEngine::write_camera_locked(const auto_alg::auto_pass_results& results) {
    // Failed writes are ignored: the next pass tries again.
    if (results.exposure_changed && env_.exposure_time) {
        (void)env_.exposure_time->set_property_value(static_cast<double>(results.exposure));
    }
    // Each write needs both a changed result and an existing handle.
    if (results.gain_changed && env_.gain) {
        (void)env_.gain->set_property_value(static_cast<double>(results.gain));
    }
    if (results.focus_changed && env_.focus) {
        (void)env_.focus->set_property_value(static_cast<std::int64_t>(results.focus));
    }
    if (results.iris_changed && env_.iris) {
        (void)env_.iris->set_property_value(static_cast<std::int64_t>(results.iris));
    }
}

void VarnisEngine::transform(const img::img_descriptor& src, const img::img_descriptor& dst) {
    if (!transform_state_) {
        return;
    }
    img::img_transform_params params;
    {
        std::lock_guard lock(settings_mutex_);
        // The matrix is copied every frame, even when disabled, and it is always marked as float.
        transform_params_.color_matrix_is_float = true;
        transform_params_.apply_color_matrix = color_transformation_enable_;
        std::copy(color_transformation_.begin(), color_transformation_.end(),
                  transform_params_.color_matrix.f);
        params = transform_params_;
    }
    // Concurrency is read per frame, so a change takes effect on the next frame.
    params.concurrency = max_concurrency.load(std::memory_order_relaxed);
    img_pipe::transform_pipe(*transform_state_, dst, src, params);
    {
        std::lock_guard lock(settings_mutex_);
        // The tonemapping fields are copied back as the transform left them in `params`, so the
        // next frame starts from them.
        transform_params_.tonemapping_scale = params.tonemapping_scale;
        transform_params_.tonemapping_offset = params.tonemapping_offset;
        transform_params_.tonemapping_contrast_power = params.tonemapping_contrast_power;
        transform_params_.tonemapping_adaptation_level = params.tonemapping_adaptation_level;
    }
}

void VarnisEngine::update_statistics(const img::img_descriptor& dst) {
    const bool overlay = show_overlay.load(std::memory_order_relaxed);
    const bool timing = print_timing.load(std::memory_order_relaxed);

    const std::int64_t now = wall_clock_us();
    const std::int64_t frame_time = now - frame_start_time_;
    stat_total_time_ += frame_time;

    bool new_interval = false;
    // -1 marks that no interval has started, as `reset_statistics` leaves it. The first frame
    // opens an interval with a count of 1 and an average equal to its own time.
    if (stat_start_time_ == -1) {
        stat_start_time_ = now;
        stat_frames_ = 1;
        stat_avg_time_ = frame_time;
    } else {
        ++stat_frames_;
        // An interval closes once more than 2999999 µs have passed. For example, 90 frames over
        // 3000500 µs give 29.995 fps. The average is total time divided by frames, using integer
        // division. The count restarts at 0, so the next frame counts as 1.
        if (now - stat_start_time_ > 2999999) {
            new_interval = true;
            stat_avg_time_ = stat_total_time_ / stat_frames_;
            stat_fps_ = static_cast<double>(stat_frames_) * 1000000.0 /
                        static_cast<double>(now - stat_start_time_);
            stat_total_time_ = 0;
            stat_frames_ = 0;
            stat_start_time_ = now;
        }
    }

    // The text is rebuilt only at the end of an interval, when it is still empty, or on every
    // frame while the overlay is shown.
    if (!new_interval && !statistics_text_.empty() && !overlay) {
        return;
    }
    // The counter shown is the value before this frame's increment.
    statistics_text_ = fmt::format("ovixvarnis: counter={:6}, trans-time={:6}, fps={:6.3}",
                                   frame_counter_, stat_avg_time_, stat_fps_);

    // The profiler is dumped and then reset, so each printed dump covers exactly one interval.
    if (new_interval && timing) {
        fmt::print("{}\n", statistics_text_);
        if (profiler_) {
            for (const auto& group : img_pipe::profiler_dump(*profiler_)) {
                for (const auto& entry : group) {
                    fmt::print("  {}\n", img_pipe::profiler_format_dump_entry(entry));
                }
                fmt::print("\n");
            }
            img_pipe::profiler_reset(*profiler_);
        }
        // The flush makes the lines appear at once even when stdout is buffered, for example when
        // piped.
        std::fflush(stdout);
    }

    if (overlay) {
        const int w = dst.dim.cx;
        // The scale is 1 plus the number of whole 1024-pixel widths. At width 1920: scale 2, y =
        // 70. At width 800: scale 1, y = 40.
        const img::point pos{10, 30 * (w / 1024) + 40};
        // The text is drawn into the bottom-up view, the same one the transform wrote through.
        img_lib::overlay::render_text(dst, pos, w / 1024 + 1, statistics_text_.c_str(),
                                      statistics_text_.size(),
                                      img::pixel_type::R8G8B8A8{255, 0, 0, 255},
                                      img::pixel_type::R8G8B8A8{255, 255, 255, 255});
    }
}

} // namespace ovixvarnis
