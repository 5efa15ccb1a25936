// Polarization transforms of a 1920x1080 pattern, portable and SSE4.1 (MPix/s of the source).

#include "img_filter/polarization/polarization.h"

#include <benchmark/benchmark.h>

#include <random>
#include <vector>

namespace {

// The source frame; destinations are half this in each direction.
constexpr int frame_w = 1920;
constexpr int frame_h = 1080;

struct image {
    // The buffer size comes from calc_img_size, and the fixed seed 11 fills it with the same bytes
    // on every run, in both source and destination.
    image(img::fourcc type, int w, int h) : bytes(img::calc_img_size(type, {w, h})) {
        std::mt19937 rng(11);
        for (auto& b : bytes) {
            b = static_cast<uint8_t>(rng());
        }
        desc.type = type;
        desc.dim = {w, h};
        desc.buffer_length = static_cast<uint32_t>(bytes.size());
        const int pitch =
            type == img::fourcc::ADp1
                ? w
                : (type == img::fourcc::ADp2 ? 2 * w : w * img::get_bits_per_pixel(type) / 8);
        desc.planes[0] = {bytes.data(), pitch};
    }
    std::vector<uint8_t> bytes;
    // Value-initialized, so the planes this struct never sets stay zero.
    img::img_descriptor desc{};
};

void run_polarization(benchmark::State& state, img::fourcc src_type, img::fourcc dst_type,
                      bool simd) {
    const image src(src_type, frame_w, frame_h);
    image dst(dst_type, frame_w / 2, frame_h / 2);
    // The kernel types are built from the same sizes as the images, so each must change with the
    // other.
    const auto st = img::make_img_type(src_type, {frame_w, frame_h});
    const auto dt = img::make_img_type(dst_type, {frame_w / 2, frame_h / 2});
    // simd picks the SSE4.1 getter, otherwise the portable one; both take the destination type
    // first.
    const auto kernel = simd ? img_filter::polarization::get_transform_func_sse41(dt, st)
                             : img_filter::polarization::get_transform_func_c(dt, st);
    for (auto _ : state) {
        kernel(dst.desc, src.desc);
        // Marking the destination pointer as used keeps the kernel's stores from being dropped.
        benchmark::DoNotOptimize(dst.bytes.data());
    }
    // The rate counts source pixels: 2,073,600 per iteration, multiplied by iterations and divided
    // by elapsed time.
    state.counters["MPix/s"] =
        benchmark::Counter(frame_w * frame_h / 1e6, benchmark::Counter::kIsIterationInvariantRate);
}

// Each case comes as a portable function and its SSE4.1 twin, with identical arguments apart from
// simd.
void BM_Pol_P180_ADI1_c(benchmark::State& s) {
    run_polarization(s, img::fourcc::P180, img::fourcc::ADI1, false);
}
void BM_Pol_P180_ADI1_sse41(benchmark::State& s) {
    run_polarization(s, img::fourcc::P180, img::fourcc::ADI1, true);
}
void BM_Pol_P180_ADp1_c(benchmark::State& s) {
    run_polarization(s, img::fourcc::P180, img::fourcc::ADp1, false);
}
void BM_Pol_P180_ADp1_sse41(benchmark::State& s) {
    run_polarization(s, img::fourcc::P180, img::fourcc::ADp1, true);
}
void BM_Pol_P180_PPM1_c(benchmark::State& s) {
    run_polarization(s, img::fourcc::P180, img::fourcc::PPM1, false);
}
void BM_Pol_P180_PPM1_sse41(benchmark::State& s) {
    run_polarization(s, img::fourcc::P180, img::fourcc::PPM1, true);
}
void BM_Pol_P116_ADI2_c(benchmark::State& s) {
    run_polarization(s, img::fourcc::P116, img::fourcc::ADI2, false);
}
void BM_Pol_P116_ADI2_sse41(benchmark::State& s) {
    run_polarization(s, img::fourcc::P116, img::fourcc::ADI2, true);
}
void BM_Pol_P116_PPM2_c(benchmark::State& s) {
    run_polarization(s, img::fourcc::P116, img::fourcc::PPM2, false);
}
void BM_Pol_P116_PPM2_sse41(benchmark::State& s) {
    run_polarization(s, img::fourcc::P116, img::fourcc::PPM2, true);
}

BENCHMARK(BM_Pol_P180_ADI1_c)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Pol_P180_ADI1_sse41)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Pol_P180_ADp1_c)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Pol_P180_ADp1_sse41)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Pol_P180_PPM1_c)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Pol_P180_PPM1_sse41)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Pol_P116_ADI2_c)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Pol_P116_ADI2_sse41)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Pol_P116_PPM2_c)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Pol_P116_PPM2_sse41)->Unit(benchmark::kMillisecond);

} // namespace
