// Pipeline throughput: the stand-in camera plays a file of 1920x1080 bggr frames as fast as
// downstream takes them, and the benchmarks count the frames that reach a fakesink per second:
//   source alone | ovixvarnis to BGRx at max-concurrency 1 and 0 | bayer2rgb to BGRx.
// The plug-ins come from the build tree (GST_PLUGIN_PATH is set here unless already given).

#include <benchmark/benchmark.h>
#include <gst/gst.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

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

void on_handoff(GstElement*, GstBuffer*, GstPad*, gpointer counter) {
    static_cast<std::atomic<std::int64_t>*>(counter)->fetch_add(1, std::memory_order_relaxed);
}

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
    std::atomic<std::int64_t> frames{0};
    GstElement* sink = gst_bin_get_by_name(GST_BIN(pipeline), "out");
    g_signal_connect(sink, "handoff", G_CALLBACK(on_handoff), &frames);
    gst_object_unref(sink);
    if (gst_element_set_state(pipeline, GST_STATE_PLAYING) == GST_STATE_CHANGE_FAILURE) {
        state.SkipWithError("cannot start the pipeline");
        gst_object_unref(pipeline);
        return;
    }
    // Warm up: the first frames negotiate and allocate.
    while (frames.load() < 5) {
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }

    std::int64_t counted = 0;
    for (auto _ : state) {
        const std::int64_t target = frames.load() + frames_per_iteration;
        while (frames.load() < target) {
            std::this_thread::sleep_for(std::chrono::microseconds(100));
        }
        counted += frames_per_iteration;
    }
    state.SetItemsProcessed(counted);
    state.counters["fps"] =
        benchmark::Counter(static_cast<double>(counted), benchmark::Counter::kIsRate);
    state.counters["MPix/s"] = benchmark::Counter(
        static_cast<double>(counted) * width * height / 1e6, benchmark::Counter::kIsRate);
    gst_element_set_state(pipeline, GST_STATE_NULL);
    gst_object_unref(pipeline);
}

void BM_SourceAlone(benchmark::State& state) {
    run_pipeline(state, "");
}

void BM_OvixvarnisBGRx(benchmark::State& state) {
    run_pipeline(state, "ovixvarnis max-concurrency=" + std::to_string(state.range(0)) +
                            " ! video/x-raw,format=BGRx ! ");
}

void BM_Bayer2rgbBGRx(benchmark::State& state) {
    run_pipeline(state, "bayer2rgb ! video/x-raw,format=BGRx ! ");
}

BENCHMARK(BM_SourceAlone)->UseRealTime()->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_OvixvarnisBGRx)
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
    gst_init(&argc, &argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::filesystem::remove(frame_file());
    return 0;
}
