// Line-segment detection on the 256 x 256 window the measurement plug-in cuts around the cursor
// while the user drags (at most every 100 ms, on the camera's streaming thread): a clean step,
// camera noise, and a textured scene with many short edges. Goal: well under 10 ms each.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

#include "measure/line_segments.h"

namespace {

constexpr int side = 256;
using Image = std::vector<unsigned char>;

Image step() {
    Image image(side * side, 0);
    for (int y = 0; y < side; ++y) {
        for (int x = side / 2; x < side; ++x) {
            image[y * side + x] = 255;
        }
    }
    return image;
}

// Mid-grey with Gaussian sensor noise of 20 grey levels: many pixels pass the gradient
// threshold, but few line up.
Image noise() {
    std::mt19937 random(1);
    std::normal_distribution<float> level(128.0f, 20.0f);
    Image image(side * side);
    for (auto& v : image) {
        v = static_cast<unsigned char>(std::clamp(level(random), 0.0f, 255.0f));
    }
    return image;
}

// Tilted stripes, rings and a grid: edges in every direction, a few hundred segments.
Image texture() {
    Image image(side * side);
    for (int y = 0; y < side; ++y) {
        for (int x = 0; x < side; ++x) {
            const float stripes = std::sin(0.3f * x + 0.1f * y);
            const float rings = std::sin(0.15f * std::hypot(x - 90.0f, y - 160.0f));
            const bool grid = (x / 16 + y / 16) % 2 == 0;
            const float v = 128.0f + 50.0f * stripes + 40.0f * rings + (grid ? 30.0f : -30.0f);
            image[y * side + x] = static_cast<unsigned char>(std::clamp(v, 0.0f, 255.0f));
        }
    }
    return image;
}

void detect(benchmark::State& state, const Image& image) {
    std::size_t segments = 0;
    for (auto _ : state) {
        const auto lines = app::detect_lines(image.data(), side, side);
        segments = lines.size();
        benchmark::DoNotOptimize(lines.data());
    }
    state.counters["segments"] = static_cast<double>(segments);
}

void BM_DetectLinesStep(benchmark::State& state) {
    detect(state, step());
}
void BM_DetectLinesNoise(benchmark::State& state) {
    detect(state, noise());
}
void BM_DetectLinesTexture(benchmark::State& state) {
    detect(state, texture());
}

BENCHMARK(BM_DetectLinesStep)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DetectLinesNoise)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DetectLinesTexture)->Unit(benchmark::kMillisecond);

} // namespace
