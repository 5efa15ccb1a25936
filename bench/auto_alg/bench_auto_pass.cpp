// Time of one auto pass (exposure, gain and continuous white balance) on a 1920x1080 Bayer
// frame, 8-bit and 16-bit, and of the focus contrast measure on a full grid search.

#include "auto_alg/auto_alg_pass_itf.h"
#include "auto_alg/auto_focus.h"
#include "auto_alg/auto_pass_state.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

namespace {

struct frame {
    std::vector<uint8_t> data;
    img::img_descriptor desc;

    frame(img::fourcc fcc, int w, int h) {
        const int bytes = int(img::calc_line_bytes(fcc, w));
        data.resize(size_t(bytes) * size_t(h));
        for (size_t i = 0; i < data.size(); ++i) {
            data[i] = uint8_t((i * 2654435761u) >> 24); // noise, so nothing is uniform
        }
        desc.type = fcc;
        desc.dim = {w, h};
        desc.buffer_length = uint32_t(data.size());
        desc.planes[0] = {data.data(), bytes};
    }
};

void run_auto_pass(benchmark::State& st, img::fourcc fcc, bool wb_in_software) {
    frame f(fcc, 1920, 1080);
    auto* state = auto_alg::allocate_auto_pass_state({2, 5, 100000});
    auto_alg::auto_pass_params p;
    p.exposure = {true, 100, 100000, 10000, 1};
    p.gain = {true, 0.f, 24.f, 6.f, true, 6.f};
    p.wb_continuous = true;
    p.wb_in_software = wb_in_software;
    p.wb_factors = {1.3f, 1.f, 1.6f};
    uint64_t n = 0;
    for (auto _ : st) {
        p.frame_number = n * 10;
        p.time_us = 1000 + n * 1000000;
        ++n;
        auto_alg::should_prepare_auto_pass_step(*state, p);
        benchmark::DoNotOptimize(auto_alg::auto_pass(*state, f.desc, p));
    }
    auto_alg::deallocate_auto_pass_state(state);
}

void BM_AutoPass_Bayer8_1920x1080(benchmark::State& st) {
    run_auto_pass(st, img::fourcc::RGGB, st.range(0) != 0);
}

void BM_AutoPass_Bayer16_1920x1080(benchmark::State& st) {
    run_auto_pass(st, img::fourcc::RG16, st.range(0) != 0);
}

void BM_FocusGridChoice_1920x1080(benchmark::State& st) {
    frame f(img::fourcc::Y800, 1920, 1080);
    auto_alg::impl::auto_focus focus;
    auto_alg::impl::RegionInfo r;
    for (auto _ : st) {
        focus.find_region(f.desc, {}, r);
        benchmark::DoNotOptimize(r);
    }
}

} // namespace

// Argument: 0 camera applies the gains, 1 gains applied in software.
BENCHMARK(BM_AutoPass_Bayer8_1920x1080)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_AutoPass_Bayer16_1920x1080)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FocusGridChoice_1920x1080)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
