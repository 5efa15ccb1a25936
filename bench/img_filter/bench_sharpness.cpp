// Sharpness/denoise at 1920x1080, portable and SSE4.1 (MPix/s of the frame).

#include "img_filter/sharpness/sharpness_denoise.h"

#include <benchmark/benchmark.h>

#include <random>
#include <vector>

namespace {

constexpr int frame_w = 1920;
constexpr int frame_h = 1080;

// Owns a single-plane frame of the given format and a descriptor pointing into it.
struct frame {
    explicit frame(img::fourcc type) : bytes(img::calc_img_size(type, {frame_w, frame_h})) {
        // The fixed seed 7 gives source and destination the same random bytes on every run.
        std::mt19937 rng(7);
        for (auto& b : bytes) {
            b = static_cast<uint8_t>(rng());
        }
        desc.type = type;
        desc.dim = {frame_w, frame_h};
        desc.buffer_length = static_cast<uint32_t>(bytes.size());
        // The pitch is frame_w times whole bytes per pixel, so an 8-bit format gives 1,920 bytes
        // and a 16-bit one 3,840.
        desc.planes[0] = {bytes.data(), frame_w * (img::get_bits_per_pixel(type) / 8)};
    }
    std::vector<uint8_t> bytes;
    img::img_descriptor desc{};
};

void run_sharpness(benchmark::State& state, img::fourcc type, bool simd) {
    const frame src(type);
    frame dst(type);
    // Destination and source share one type, since the filter keeps the format.
    const img::img_type t = img::make_img_type(type, {frame_w, frame_h});
    const auto kernel = simd ? img_filter::sharpness_denoise::get_sharpness_denoise_sse41(t, t)
                             : img_filter::sharpness_denoise::get_sharpness_denoise_c(t, t);
    for (auto _ : state) {
        // Both variants get the same arguments 7 and 10, so their rows compare like for like.
        kernel(dst.desc, src.desc, 7, 10);
        benchmark::DoNotOptimize(dst.bytes.data());
    }
    // Rate in frame pixels: 2,073,600 per iteration times iterations over elapsed time.
    state.counters["MPix/s"] =
        benchmark::Counter(frame_w * frame_h / 1e6, benchmark::Counter::kIsIterationInvariantRate);
}

// Each format is timed portable first, then SSE4.1.
void BM_SharpnessDenoise_Y800_c(benchmark::State& s) {
    run_sharpness(s, img::fourcc::Y800, false);
}
void BM_SharpnessDenoise_Y800_sse41(benchmark::State& s) {
    run_sharpness(s, img::fourcc::Y800, true);
}
void BM_SharpnessDenoise_Y16_c(benchmark::State& s) {
    run_sharpness(s, img::fourcc::Y16, false);
}
void BM_SharpnessDenoise_Y16_sse41(benchmark::State& s) {
    run_sharpness(s, img::fourcc::Y16, true);
}

BENCHMARK(BM_SharpnessDenoise_Y800_c)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SharpnessDenoise_Y800_sse41)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SharpnessDenoise_Y16_c)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SharpnessDenoise_Y16_sse41)->Unit(benchmark::kMillisecond);

} // namespace
