// Pipeline throughput: the stand-in camera plays a file of 1920x1080 bggr frames as fast as
// downstream takes them, and the benchmarks count the frames that reach a fakesink per second:
//   source alone | ovixvarnis to BGRx at max-concurrency 1, 2, 4 and 0 (all cores) | the same
//   behind a queue at 1 and 0 | ovixvarnis to YV12 at 1 and 0 | bayer2rgb to BGRx.
// Beside them, on the same kind of frame in memory: the element's transform (read-only source,
// white balance on with neutral gains, as the element runs it) at concurrency 1, 2, 4 and 0, the
// same with gains that change the samples, its edge demosaic stage alone on one thread, OpenCV's
// bilinear conversion to BGRA on one and on all threads, and the memory floor (read the Bayer
// frame, write BGRx, nothing else) on one and on all threads, once on one frame pair that stays
// in the cache and once on frames taken in turn from main memory, as the pipeline's pools hand
// them out. "frame_time" is the time per frame in every row; the pipeline rows also count the
// page faults, context switches and processor time (all threads) per frame.
// The plug-ins come from the build tree (GST_PLUGIN_PATH is set here unless already given).

#include "img/img_helper.h"
#include "img_pipe/stage_functions.h"
#include "img_pipe/transform_pipe.h"
#include "img_pipe/transform_state.h"

#include <benchmark/benchmark.h>
#include <emmintrin.h>
#include <gst/gst.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <limits>
#include <mutex>
#include <string>
#include <sys/resource.h>
#include <thread>
#include <unistd.h>
#include <vector>

#ifdef CALIQO_HAVE_OPENCV
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>
#endif

namespace {

constexpr int width = 1920;
constexpr int height = 1080;
constexpr int frames_per_iteration = 20;

std::filesystem::path frame_file() {
    static const std::filesystem::path path = [] {
        auto p = std::filesystem::temp_directory_path() /
                 ("ovixvarnis-bench-" + std::to_string(::getpid()) + ".raw");
        // Four different frames: a diagonal ramp with a moving offset, so no two are alike.
        std::ofstream out(p, std::ios::binary);
        std::vector<std::uint8_t> frame(static_cast<std::size_t>(width) * height);
        for (int f = 0; f < 4; ++f) {
            for (int y = 0; y < height; ++y) {
                for (int x = 0; x < width; ++x) {
                    frame[static_cast<std::size_t>(y) * width + x] =
                        static_cast<std::uint8_t>((x + y + 17 * f) & 0xff);
                }
            }
            out.write(reinterpret_cast<const char*>(frame.data()),
                      static_cast<std::streamsize>(frame.size()));
        }
        return p;
    }();
    return path;
}

// Frames that reached the sink. The sink's streaming thread counts them and wakes the benchmark
// only when the count it waits for is reached, so the benchmark's own thread takes no processor
// time from the pipeline while frames flow.
class frame_count {
public:
    void add() {
        const std::int64_t n = frames_.fetch_add(1) + 1;
        if (n >= target_.load()) {
            std::lock_guard lock(mutex_);
            reached_.notify_one();
        }
    }
    std::int64_t now() const { return frames_.load(); }
    void wait_until(std::int64_t target) {
        target_.store(target);
        std::unique_lock lock(mutex_);
        reached_.wait(lock, [&] { return frames_.load() >= target; });
    }

private:
    std::atomic<std::int64_t> frames_{0};
    std::atomic<std::int64_t> target_{std::numeric_limits<std::int64_t>::max()};
    std::mutex mutex_; // orders a count reaching the target with the benchmark's wait
    std::condition_variable reached_;
};

void on_handoff(GstElement*, GstBuffer*, GstPad*, gpointer counter) {
    static_cast<frame_count*>(counter)->add();
}

// The process's page faults, context switches and processor time so far.
struct process_usage {
    static process_usage now() {
        rusage u{};
        getrusage(RUSAGE_SELF, &u);
        const auto seconds = [](const timeval& t) { return t.tv_sec + t.tv_usec * 1e-6; };
        return {static_cast<double>(u.ru_minflt + u.ru_majflt),
                static_cast<double>(u.ru_nvcsw + u.ru_nivcsw),
                seconds(u.ru_utime) + seconds(u.ru_stime)};
    }
    double faults = 0;
    double switches = 0;
    double cpu_seconds = 0;
};

void run_pipeline(benchmark::State& state, const std::string& middle) {
    const std::string description =
        "ovixsrc serial=47110001 sim-free-run=true sim-file=" + frame_file().string() +
        " ! video/x-bayer,format=bggr,width=1920,height=1080 ! " + middle +
        "fakesink name=out sync=false signal-handoffs=true";
    GError* err = nullptr;
    GstElement* pipeline = gst_parse_launch(description.c_str(), &err);
    if (pipeline == nullptr || err != nullptr) {
        state.SkipWithError(err != nullptr ? err->message : "pipeline");
        g_clear_error(&err);
        return;
    }
    frame_count frames;
    GstElement* sink = gst_bin_get_by_name(GST_BIN(pipeline), "out");
    g_signal_connect(sink, "handoff", G_CALLBACK(on_handoff), &frames);
    gst_object_unref(sink);
    if (gst_element_set_state(pipeline, GST_STATE_PLAYING) == GST_STATE_CHANGE_FAILURE) {
        state.SkipWithError("cannot start the pipeline");
        gst_object_unref(pipeline);
        return;
    }
    // Warm up: the first frames negotiate and allocate.
    frames.wait_until(5);

    const auto before = process_usage::now();
    std::int64_t counted = 0;
    for (auto _ : state) {
        frames.wait_until(frames.now() + frames_per_iteration);
        counted += frames_per_iteration;
    }
    const auto after = process_usage::now();
    gst_element_set_state(pipeline, GST_STATE_NULL);
    gst_object_unref(pipeline);

    const auto per_frame = [&](double total) { return total / static_cast<double>(counted); };
    state.SetItemsProcessed(counted);
    state.counters["fps"] =
        benchmark::Counter(static_cast<double>(counted), benchmark::Counter::kIsRate);
    state.counters["MPix/s"] = benchmark::Counter(
        static_cast<double>(counted) * width * height / 1e6, benchmark::Counter::kIsRate);
    state.counters["frame_time"] = benchmark::Counter(
        static_cast<double>(counted), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    // What a frame costs the machine beyond its time: page faults, context switches and the
    // processor time of all threads (spinning workers included).
    state.counters["faults/frame"] = per_frame(after.faults - before.faults);
    state.counters["switches/frame"] = per_frame(after.switches - before.switches);
    state.counters["cpu/frame"] = per_frame(after.cpu_seconds - before.cpu_seconds);
}

void BM_SourceAlone(benchmark::State& state) {
    run_pipeline(state, "");
}

void BM_OvixvarnisBGRx(benchmark::State& state) {
    run_pipeline(state, "ovixvarnis max-concurrency=" + std::to_string(state.range(0)) +
                            " ! video/x-raw,format=BGRx ! ");
}

// The same behind a queue: the source reads its next frame on a thread of its own while the
// element transforms, so the row shows what the element costs once the source's time per frame
// (the "source alone" row) no longer adds to it.
void BM_OvixvarnisBGRxQueued(benchmark::State& state) {
    run_pipeline(state, "queue ! ovixvarnis max-concurrency=" + std::to_string(state.range(0)) +
                            " ! video/x-raw,format=BGRx ! ");
}

// Planar YUV out: the luma and chroma planes GStreamer lays out for the size (at 1920x1080 their
// lines fill the planes; at odd sizes the element also writes the padding around them).
void BM_OvixvarnisYV12(benchmark::State& state) {
    run_pipeline(state, "ovixvarnis max-concurrency=" + std::to_string(state.range(0)) +
                            " ! video/x-raw,format=YV12 ! ");
}

void BM_Bayer2rgbBGRx(benchmark::State& state) {
    run_pipeline(state, "bayer2rgb ! video/x-raw,format=BGRx ! ");
}

// One Bayer frame in memory, as the source delivers it.
const std::vector<std::uint8_t>& bayer_frame() {
    static const std::vector<std::uint8_t> frame = [] {
        std::vector<std::uint8_t> f(static_cast<std::size_t>(width) * height);
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) {
                f[static_cast<std::size_t>(y) * width + x] =
                    static_cast<std::uint8_t>((x + y) & 0xff);
            }
        }
        return f;
    }();
    return frame;
}

void per_frame_counters(benchmark::State& state) {
    const auto frames = static_cast<double>(state.iterations());
    state.counters["fps"] = benchmark::Counter(frames, benchmark::Counter::kIsRate);
    state.counters["frame_time"] =
        benchmark::Counter(frames, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

// Lines first..last of the Bayer frame written as BGRx, each byte read once and its pixel written
// once with SSE2 (what every x86-64 has); the x byte is whatever is fastest.
void expand_lines(const std::uint8_t* src, std::uint8_t* dst, int first, int last) {
    for (int y = first; y < last; ++y) {
        const std::uint8_t* in = src + static_cast<std::size_t>(y) * width;
        auto* out = reinterpret_cast<__m128i*>(dst + static_cast<std::size_t>(y) * width * 4);
        for (int x = 0; x < width; x += 16, out += 4) {
            const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + x));
            const __m128i lo = _mm_unpacklo_epi8(v, v);
            const __m128i hi = _mm_unpackhi_epi8(v, v);
            _mm_storeu_si128(out + 0, _mm_unpacklo_epi16(lo, lo));
            _mm_storeu_si128(out + 1, _mm_unpackhi_epi16(lo, lo));
            _mm_storeu_si128(out + 2, _mm_unpacklo_epi16(hi, hi));
            _mm_storeu_si128(out + 3, _mm_unpackhi_epi16(hi, hi));
        }
    }
}

// Threads that stay for the whole benchmark, so that a frame costs a wake-up, not a thread start.
class FloorWorkers {
public:
    explicit FloorWorkers(int count) : count_(count) {
        for (int i = 1; i < count_; ++i) {
            threads_.emplace_back([this, i] { work(i); });
        }
    }
    ~FloorWorkers() {
        {
            std::lock_guard lock(mutex_);
            stop_ = true;
        }
        start_.notify_all();
        for (auto& t : threads_) {
            t.join();
        }
    }
    void frame(const std::uint8_t* src, std::uint8_t* dst) {
        {
            std::lock_guard lock(mutex_);
            src_ = src;
            dst_ = dst;
            ++generation_;
            pending_ = count_ - 1;
        }
        start_.notify_all();
        expand_share(0);
        std::unique_lock lock(mutex_);
        done_.wait(lock, [this] { return pending_ == 0; });
    }

private:
    void expand_share(int index) {
        const int lines = height / count_;
        expand_lines(src_, dst_, index * lines, index + 1 == count_ ? height : (index + 1) * lines);
    }
    void work(int index) {
        std::uint64_t seen = 0;
        for (;;) {
            {
                std::unique_lock lock(mutex_);
                start_.wait(lock, [&] { return stop_ || generation_ != seen; });
                if (stop_) {
                    return;
                }
                seen = generation_;
            }
            expand_share(index);
            std::lock_guard lock(mutex_);
            if (--pending_ == 0) {
                done_.notify_one();
            }
        }
    }

    const int count_;
    const std::uint8_t* src_ = nullptr;
    std::uint8_t* dst_ = nullptr;
    std::vector<std::thread> threads_;
    std::mutex mutex_;
    std::condition_variable start_;
    std::condition_variable done_;
    std::uint64_t generation_ = 0;
    int pending_ = 0;
    bool stop_ = false;
};

int threads_of(const benchmark::State& state) {
    const int threads = static_cast<int>(state.range(0));
    return threads >= 1 ? threads
                        : static_cast<int>(std::max(1U, std::thread::hardware_concurrency()));
}

// The memory floor on 1 thread or on all (0): `frames` source frames and as many destinations,
// taken in turn as a pipeline takes its buffers from pools.
void run_memory_floor(benchmark::State& state, int frames) {
    std::vector<std::vector<std::uint8_t>> src(frames, bayer_frame());
    std::vector<std::vector<std::uint8_t>> dst(
        frames, std::vector<std::uint8_t>(static_cast<std::size_t>(width) * height * 4));
    FloorWorkers workers(threads_of(state));
    int i = 0;
    for (auto _ : state) {
        workers.frame(src[i].data(), dst[i].data());
        benchmark::DoNotOptimize(dst[i].data());
        benchmark::ClobberMemory();
        i = (i + 1) % frames;
    }
    per_frame_counters(state);
}

// One frame in and one out, as the in-memory rows use them: both stay in the processor's
// last-level cache where it holds 10 MB.
void BM_MemoryFloorBGRx(benchmark::State& state) {
    run_memory_floor(state, 1);
}

// Four frames in and four out: 40 MB, so the frames come from and go to main memory.
void BM_MemoryFloorBGRxRotating(benchmark::State& state) {
    run_memory_floor(state, 4);
}

// 64-byte aligned, as the buffers GStreamer hands the element: the kernels pick their store kind
// by the alignment of each destination line.
std::uint8_t* aligned64(std::vector<std::uint8_t>& memory) {
    const auto address = reinterpret_cast<std::uintptr_t>(memory.data());
    return memory.data() + ((64 - address % 64) % 64);
}

// The element's frame in memory: the Bayer frame as a read-only source, a bottom-up BGRx
// destination, as the element hands them to the pipeline.
struct memory_frame {
    memory_frame()
        : dst_memory(static_cast<std::size_t>(width) * height * 4 + 64),
          src(img::make_img_desc_from_linear_memory(
              img::make_img_type(img::fourcc::BA81, {width, height}),
              const_cast<std::uint8_t*>(bayer_frame().data()))),
          dst(img::flip_vertical(img::make_img_desc_from_linear_memory(
              img::make_img_type(img::fourcc::BGR4, {width, height}), aligned64(dst_memory)))),
          state(img_pipe::allocate_transform_state()) {
        src.flags |= img::desc_flags::read_only;
        params.whitebalance = {true, 1.f, 1.f, 1.f, 1.f};
        if (state != nullptr) {
            img_pipe::setup_transform_pipe(*state, dst, src);
        }
    }
    ~memory_frame() { img_pipe::deallocate_transform_state(state); }
    memory_frame(const memory_frame&) = delete;
    memory_frame& operator=(const memory_frame&) = delete;

    std::vector<std::uint8_t> dst_memory;
    img::img_descriptor src;
    img::img_descriptor dst;
    img::img_transform_params params;
    img_pipe::transform_state* state;
};

// The element's transform on the frame in memory at a max-concurrency (0: all cores) with the
// white-balance gains given, into `destinations` frames taken in turn (one: the same frame
// every time, as a pool whose frame comes straight back; four: frames that rotate, as while a
// live view holds some of them).
void run_transform(benchmark::State& state, const img::whitebalance_params& whitebalance,
                   int destinations = 1) {
    memory_frame frame;
    if (frame.state == nullptr) {
        state.SkipWithError("no transform state");
        return;
    }
    frame.params.concurrency = static_cast<int>(state.range(0));
    frame.params.whitebalance = whitebalance;
    std::vector<std::vector<std::uint8_t>> more_memory(
        static_cast<std::size_t>(destinations - 1),
        std::vector<std::uint8_t>(frame.dst_memory.size()));
    std::vector<img::img_descriptor> dst{frame.dst};
    for (auto& memory : more_memory) {
        dst.push_back(img::flip_vertical(img::make_img_desc_from_linear_memory(
            img::make_img_type(img::fourcc::BGR4, {width, height}), aligned64(memory))));
    }
    std::size_t i = 0;
    for (auto _ : state) {
        auto params = frame.params;
        img_pipe::transform_pipe(*frame.state, dst[i], frame.src, params);
        benchmark::DoNotOptimize(dst[i].planes[0].data);
        benchmark::ClobberMemory();
        i = (i + 1) % dst.size();
    }
    per_frame_counters(state);
}

// Neutral gains: nothing to balance.
void BM_TransformBGRx(benchmark::State& state) {
    run_transform(state, {true, 1.f, 1.f, 1.f, 1.f});
}

// Neutral gains, four destinations in turn.
void BM_TransformBGRxRotating(benchmark::State& state) {
    run_transform(state, {true, 1.f, 1.f, 1.f, 1.f}, 4);
}

// Gains that change the samples (red 1.5, blue 2.0).
void BM_TransformBGRxBalanced(benchmark::State& state) {
    run_transform(state, {true, 1.5f, 1.f, 2.f, 1.f});
}

// The transform's demosaic stage alone (kernel lookup and one call on the whole frame).
void BM_DemosaicKernelBGRx(benchmark::State& state) {
    memory_frame frame;
    if (frame.state == nullptr) {
        state.SkipWithError("no transform state");
        return;
    }
    frame.params.concurrency = 1;
    img_filter::transform::by_edge::options options{};
    for (auto _ : state) {
        frame.state->transform_enter(frame.dst, frame.src, frame.params);
        img_pipe::functions::transform_by_edge_to_dst(*frame.state, frame.dst, frame.src, options);
        frame.state->transform_exit();
        benchmark::DoNotOptimize(frame.dst_memory.data());
        benchmark::ClobberMemory();
    }
    per_frame_counters(state);
}

BENCHMARK(BM_DemosaicKernelBGRx)->UseRealTime()->Unit(benchmark::kMillisecond)->MinTime(1.0);
// The element's max-concurrency values: 1, 2, 4 and 0 (all cores).
void max_concurrencies(benchmark::internal::Benchmark* b) {
    b->ArgName("max-concurrency")->Arg(1)->Arg(2)->Arg(4)->Arg(0);
}

// One thread and all threads (0).
void one_and_all_threads(benchmark::internal::Benchmark* b) {
    b->ArgName("threads")->Arg(1)->Arg(0);
}

BENCHMARK(BM_TransformBGRx)
    ->Apply(max_concurrencies)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond)
    ->MinTime(1.0);

BENCHMARK(BM_TransformBGRxRotating)
    ->Apply(max_concurrencies)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond)
    ->MinTime(1.0);

BENCHMARK(BM_TransformBGRxBalanced)
    ->Apply(max_concurrencies)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond)
    ->MinTime(1.0);

#ifdef CALIQO_HAVE_OPENCV
// OpenCV's bilinear Bayer conversion to BGRA on 1 thread or on all (0).
void BM_OpenCVBilinearBGRA(benchmark::State& state) {
    const int previous = cv::getNumThreads();
    cv::setNumThreads(state.range(0) == 0 ? -1 : static_cast<int>(state.range(0)));
    const cv::Mat src(height, width, CV_8UC1, const_cast<std::uint8_t*>(bayer_frame().data()));
    cv::Mat dst(height, width, CV_8UC4);
    for (auto _ : state) {
        cv::cvtColor(src, dst, cv::COLOR_BayerRG2BGRA);
        benchmark::DoNotOptimize(dst.data);
    }
    cv::setNumThreads(previous);
    per_frame_counters(state);
}
BENCHMARK(BM_OpenCVBilinearBGRA)
    ->Apply(one_and_all_threads)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond)
    ->MinTime(1.0);
#endif

BENCHMARK(BM_MemoryFloorBGRx)
    ->Apply(one_and_all_threads)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond)
    ->MinTime(1.0);
BENCHMARK(BM_MemoryFloorBGRxRotating)
    ->Apply(one_and_all_threads)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond)
    ->MinTime(1.0);
BENCHMARK(BM_SourceAlone)->UseRealTime()->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_OvixvarnisBGRx)
    ->Apply(max_concurrencies)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond)
    ->MinTime(2.0);
BENCHMARK(BM_OvixvarnisBGRxQueued)
    ->ArgName("max-concurrency")
    ->Arg(1)
    ->Arg(0)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond)
    ->MinTime(2.0);
BENCHMARK(BM_OvixvarnisYV12)
    ->ArgName("max-concurrency")
    ->Arg(1)
    ->Arg(0)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond)
    ->MinTime(2.0);
BENCHMARK(BM_Bayer2rgbBGRx)->UseRealTime()->Unit(benchmark::kMillisecond)->MinTime(2.0);

} // namespace

int main(int argc, char** argv) {
    const std::filesystem::path build = std::getenv("CALIQO_BUILD_DIR") != nullptr
                                            ? std::getenv("CALIQO_BUILD_DIR")
                                            : CALIQO_BUILD_DIR;
    const std::string plugin_path = (build / "lib" / "gstreamer-1.0").string() + ":" +
                                    (build / "lib" / "camera_stack").string();
    setenv("GST_PLUGIN_PATH", plugin_path.c_str(), 0);
    setenv("GST_REGISTRY", (build / "gst-registry.bin").c_str(), 0);
    // The in-memory rows link the pipeline into this program, which would look for the kernel
    // libraries beside itself: load them from the plug-in's folder, where the element finds them.
    img_pipe::load_varnis_img_dll((build / "lib" / "gstreamer-1.0").c_str());
    gst_init(&argc, &argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::filesystem::remove(frame_file());
    return 0;
}
