#pragma once

// The per-stream half of the processing engine: stream start and stop with the transform
// state, and the per-frame work (camera white balance and HDR gain, one auto pass with its
// camera writes, the transform, timing statistics and the statistics overlay).
//
// Threads: start_stream, stop_stream and transform_and_auto run on the streaming thread (stop
// also on the application thread that changes the state); the settings are shared with the
// application's property calls through the settings mutex, which is never held while the
// pipeline or the auto algorithms run. The camera property handles of the environment are
// used only under env_mutex, which the element also takes when the camera's device closes, so
// a device that goes away while frames flow is never used after its handles were destroyed.

#include "auto_alg/auto_alg_pass_itf.h"
#include "img/img_type.h"
#include "img_pipe/profiler.h"
#include "img_pipe/transform_state.h"
#include "src/gstovixvarnis/varnis_impl.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <utility>

namespace ovixvarnis {

class VarnisEngine : public VarnisImpl {
public:
    // env and env_mutex belong to the owner and outlive the engine.
    VarnisEngine(const varnis_environment& env, std::mutex& env_mutex);
    ~VarnisEngine() override;

    // Stores the negotiated formats and the frame rate (30 for fps <= 0); with both formats set,
    // sets up the transform path, applies the white-balance rule, resets the auto pass and the
    // statistics and enters the streaming state.
    void start_stream(const img::img_type& src, const img::img_type& dst, double fps);
    // Streaming becomes connected; the formats are cleared.
    void stop_stream();
    // The negotiated (source, destination) pair, copied under the stream mutex.
    std::pair<img::img_type, img::img_type> stream_types();

    // False when the transform state could not be created (no frame can be processed).
    bool can_transform() const noexcept { return transform_state_ != nullptr; }

    // One frame: the source first. The stream must have been started with matching formats.
    void transform_and_auto(const img::img_descriptor& src, const img::img_descriptor& dst);

    // Resets the auto pass, the transform state's running statistics and the frame statistics.
    void reset_varnis_contexts();

    // Element properties and environment switches, read once per frame.
    std::atomic<bool> show_overlay{false};
    std::atomic<int> max_concurrency{0};
    std::atomic<bool> print_timing{false};
    std::atomic<bool> enable_profiler{false};

    // Streaming thread only.
    const std::string& statistics_text() const noexcept { return statistics_text_; }
    std::int64_t frame_counter() const noexcept { return frame_counter_; }

    // Timing of the passes the engine asks for.
    static constexpr auto_alg::timing_params auto_timing{2, 5, 100000};

private:
    void auto_pass(const img::img_descriptor& src);
    void update_device_values_for_auto_props(auto_alg::auto_pass_params& params);
    void update_autopass_properties_locked(const auto_alg::auto_pass_results& results);
    void write_camera_locked(const auto_alg::auto_pass_results& results);
    void transform(const img::img_descriptor& src, const img::img_descriptor& dst);
    void update_statistics(const img::img_descriptor& dst);
    void reset_statistics() noexcept;

    std::mutex& env_mutex_; // the owner's: guards the camera handles of env_

    std::mutex stream_mutex_; // guards stream start and stop and the two types
    img::img_type dst_type_;
    img::img_type src_type_;

    // Streaming thread only.
    std::int64_t frame_counter_ = 0;
    std::int64_t stat_start_time_ = -1;
    std::int64_t stat_frames_ = 0;
    std::int64_t frame_start_time_ = -1;
    std::int64_t stat_total_time_ = 0;
    double stat_fps_ = 0.0;
    std::int64_t stat_avg_time_ = 0;
    std::string statistics_text_;

    struct transform_state_deleter {
        void operator()(img_pipe::transform_state* s) const noexcept;
    };
    struct auto_state_deleter {
        void operator()(auto_alg::detail::auto_pass_state* s) const noexcept;
    };
    struct profiler_deleter {
        void operator()(img_pipe::profiler_instance* p) const noexcept;
    };
    std::unique_ptr<img_pipe::transform_state, transform_state_deleter> transform_state_;
    std::unique_ptr<auto_alg::detail::auto_pass_state, auto_state_deleter> auto_state_;
    std::unique_ptr<img_pipe::profiler_instance, profiler_deleter> profiler_;
};

// Wall clock in microseconds.
std::int64_t wall_clock_us() noexcept;

} // namespace ovixvarnis
