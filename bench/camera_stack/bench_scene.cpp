// Rendering speed of the simulated camera's scene at 1920x1080: the stand-in must keep up with
// its fastest listed frame rate.
#include "camera_stack/sim/scene.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace {

// Configures the renderer for one format at 1920x1080 and skips the row when configure refuses
// that format. It then renders into one reused buffer of frame_size bytes, with the index rising
// by one per frame at a rate of 30.0.
void render_full_hd(benchmark::State& state, const char* format, bool color) {
    ovix_sim::scene_renderer renderer;
    if (!renderer.configure(format, 1920, 1080, color)) {
        state.SkipWithError("unknown format");
        return;
    }
    std::vector<std::uint8_t> frame(renderer.frame_size());
    ovix_sim::imaging_params params;
    std::uint64_t index = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(renderer.render(index++, 30.0, params, frame.data()));
        benchmark::ClobberMemory();
    }
    // Items count frames, so items per second is the rendered frame rate, which is compared with
    // the fastest rate the camera lists; bytes per second adds the frame's size.
    state.SetItemsProcessed(state.iterations());
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(frame.size()));
}

void defocused(benchmark::State& state) {
    ovix_sim::scene_renderer renderer;
    renderer.configure("bggr", 1920, 1080, true);
    std::vector<std::uint8_t> frame(renderer.frame_size());
    ovix_sim::imaging_params params;
    int radius = 1;
    for (auto _ : state) {
        params.blur_radius = radius; // a new radius each frame, as while focusing
        // Cycles the radius through 1 to 12: at 12, 12 % 12 + 1 gives 1 again.
        radius = radius % 12 + 1;
        benchmark::DoNotOptimize(renderer.render(0, 30.0, params, frame.data()));
    }
    state.SetItemsProcessed(state.iterations());
}

} // namespace

BENCHMARK_CAPTURE(render_full_hd, bggr, "bggr", true)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(render_full_hd, bggr16, "bggr16", true)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(render_full_hd, yuy2, "YUY2", true)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(render_full_hd, gray8, "GRAY8", false)->Unit(benchmark::kMillisecond);
BENCHMARK(defocused)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
