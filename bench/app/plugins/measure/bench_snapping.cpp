// One edge-snapping analysis of a camera frame: the frame turned as the view shows it, the
// window around the cursor made grey and searched for straight edges. It runs at most every
// 100 ms on the camera's streaming thread, so its time is what a frame costs while Shift is held.

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "app/plugins/measure/plugin_measure.h"

namespace {

const zor_imagesource::DeviceID camera{L"Camera", L"1"};

// A 1920 x 1080 frame of the type with rings and a grid, so the window holds edges.
std::vector<std::uint8_t> picture(int width, int height, int bytesPerPixel) {
    std::vector<std::uint8_t> pixels(static_cast<std::size_t>(width) * height * bytesPerPixel);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const bool grid = x % 97 < 3 || y % 89 < 3;
            const double ring = std::sin(std::hypot(x - width / 2.0, y - height / 2.0) / 23.0);
            const auto v = static_cast<std::uint8_t>(grid ? 250 : (ring > 0 ? 190 : 40));
            for (int k = 0; k < bytesPerPixel; ++k) {
                pixels[(static_cast<std::size_t>(y) * width + x) * bytesPerPixel + k] = v;
            }
        }
    }
    return pixels;
}

void analysis(benchmark::State& state, zor_imagesource::image_type type, int bytesPerPixel,
              int rotation) {
    constexpr int width = 1920;
    constexpr int height = 1080;
    const auto pixels = picture(width, height, bytesPerPixel);
    zor_imagesource::image_descriptor frame;
    frame.type = type;
    frame.width = width;
    frame.height = height;
    frame.pitch = width * bytesPerPixel;
    frame.data = pixels.data();

    app::PluginMeasure plugin(nullptr);
    std::int64_t now = 0;
    plugin.clock = [&now] { return now += 101; }; // every frame is due
    plugin.selectedDeviceId = camera;
    plugin.toolInput.shiftDown = true;
    plugin.snapView.available = true;
    plugin.snapView.cursorDataPoint = {500.0f, 400.0f};
    plugin.snapView.rotation = rotation;
    std::size_t segments = 0;
    for (auto _ : state) {
        plugin.deviceImageReady(camera, frame);
        segments = plugin.toolInput.detectedLines.size();
    }
    state.counters["segments"] = static_cast<double>(segments);
}

void BM_SnapRgb32(benchmark::State& state) {
    analysis(state, zor_imagesource::image_type::RGB32, 4, 0);
}
void BM_SnapBayer8(benchmark::State& state) {
    analysis(state, zor_imagesource::image_type::BGGR8, 1, 0);
}
void BM_SnapRgb32Turned(benchmark::State& state) {
    analysis(state, zor_imagesource::image_type::RGB32, 4, 90);
}

BENCHMARK(BM_SnapRgb32)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SnapBayer8)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SnapRgb32Turned)->Unit(benchmark::kMillisecond);

} // namespace
