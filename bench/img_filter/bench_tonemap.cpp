// Tone mapping per frame at 1920x1080: the factor calculation (statistics and power table)
// plus the kernel, portable and SSE4.1 (MPix/s of the frame).

#include "img_filter/tonemap/tonemapping.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <random>
#include <vector>

namespace {

constexpr int frame_w = 1920;
constexpr int frame_h = 1080;

namespace tmap = img_filter::tonemapping;

// Builds one random frame of the given format and times the factor calculation plus the kernel on
// it. Each iteration first refills the working bytes from the untouched copy, with timing paused,
// so every timed run starts from the same input.
void run_tonemap(benchmark::State& state, img::fourcc type, bool simd) {
    const img::img_type t = img::make_img_type(type, {frame_w, frame_h});
    std::vector<uint8_t> pristine(t.buffer_length);
    std::mt19937 rng(3);
    const int bits = img::get_bits_per_pixel(type);
    // Formats of 32 bits per pixel are filled as floats in 0..1: rng() % 1000 gives 0..999, and
    // dividing by 999 maps 999 to 1.0. All other formats get random bytes.
    if (bits == 32) {
        auto* f = reinterpret_cast<float*>(pristine.data());
        for (size_t i = 0; i < pristine.size() / 4; ++i) {
            f[i] = static_cast<float>(rng() % 1000) / 999.0f;
        }
    } else {
        for (auto& b : pristine) {
            b = static_cast<uint8_t>(rng());
        }
    }
    std::vector<uint8_t> bytes = pristine;
    img::img_descriptor d{};
    d.type = type;
    d.dim = t.dim;
    d.buffer_length = t.buffer_length;
    d.planes[0] = {bytes.data(), frame_w * bits / 8};
    auto ctx = std::make_unique<tmap::detail::alg_context>();
    std::vector<uint8_t> scratch(tmap::get_scratch_space_size(t) + 1);
    // The kernel is chosen once, so the selection is not timed.
    const auto kernel =
        simd ? tmap::get_transform_function_sse41_v0(t) : tmap::get_transform_function_c(t);
    for (auto _ : state) {
        state.PauseTiming();
        bytes = pristine; // every frame starts from the camera's data
        state.ResumeTiming();
        // The factors are computed inside the timed region, so MPix/s covers both the statistics
        // and the kernel. The kernel then reads the pow_table from the same context, so this call
        // has to come first.
        const tmap::tonemapping_factors f = tmap::calc_tonemapping_factors(d, *ctx, 1.0f, 0.3f);
        kernel(d, f, ctx->pow_table, scratch.data(), scratch.size());
        benchmark::DoNotOptimize(bytes.data());
    }
    // kIsIterationInvariantRate multiplies the per-frame value by the iteration count and divides
    // by the time: 2.0736 MPix per frame.
    state.counters["MPix/s"] =
        benchmark::Counter(frame_w * frame_h / 1e6, benchmark::Counter::kIsIterationInvariantRate);
}

void BM_Tonemap_BG16_c(benchmark::State& s) {
    run_tonemap(s, img::fourcc::BG16, false);
}
// Only BG16 and BGf0 have SSE4.1 runs. The other formats are timed with the portable kernel alone.
void BM_Tonemap_BG16_sse41(benchmark::State& s) {
    run_tonemap(s, img::fourcc::BG16, true);
}
void BM_Tonemap_BGf0_c(benchmark::State& s) {
    run_tonemap(s, img::fourcc::BGf0, false);
}
void BM_Tonemap_BGf0_sse41(benchmark::State& s) {
    run_tonemap(s, img::fourcc::BGf0, true);
}
void BM_Tonemap_BA81_c(benchmark::State& s) {
    run_tonemap(s, img::fourcc::BA81, false);
}
void BM_Tonemap_Y800_c(benchmark::State& s) {
    run_tonemap(s, img::fourcc::Y800, false);
}
void BM_Tonemap_Y16_c(benchmark::State& s) {
    run_tonemap(s, img::fourcc::Y16, false);
}

BENCHMARK(BM_Tonemap_BG16_c)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Tonemap_BG16_sse41)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Tonemap_BGf0_c)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Tonemap_BGf0_sse41)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Tonemap_BA81_c)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Tonemap_Y800_c)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Tonemap_Y16_c)->Unit(benchmark::kMillisecond);

} // namespace
