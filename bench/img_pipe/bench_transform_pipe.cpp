// transform_pipe on 1920 x 1080 frames: frames per second and MPix/s for the common pairs, at
// concurrency 1, 2 and all hardware threads (0).

#include "img/img_helper.h"
#include "img_pipe/transform_pipe.h"
#include "img_pipe/transform_state.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

namespace {

using img::fourcc;

constexpr int width = 1920;
constexpr int height = 1080;

// Fills the frame with bytes from a linear congruential generator. Source and destination use
// seeds 1 and 2, so they hold different data.
struct frame {
    frame(fourcc fcc, std::uint32_t seed)
        : type(img::make_img_type(fcc, {width, height})), memory(type.buffer_length) {
        std::uint32_t x = seed;
        for (auto& b : memory) {
            x = x * 1664525u + 1013904223u;
            // The top 8 bits are kept because the low bits of a power-of-two LCG repeat with short
            // periods.
            b = static_cast<std::uint8_t>(x >> 24);
        }
        if (img::get_bits_per_pixel(fcc) == 16) {
            // 12 significant bits, as a deep sensor delivers them.
            auto* p = reinterpret_cast<std::uint16_t*>(memory.data());
            for (std::size_t i = 0; i < memory.size() / 2; ++i) {
                // The low 12 bits are kept and moved to the top; for example, 0xABCD becomes
                // 0x0BCD and then 0xBCD0. Values are therefore multiples of 16 up to 0xFFF0.
                p[i] = static_cast<std::uint16_t>(p[i] & 0x0FFF) << 4;
            }
        }
        desc = img::make_img_desc_from_linear_memory(type, memory.data());
    }
    img::img_type type;
    std::vector<std::uint8_t> memory;
    img::img_descriptor desc;
};

enum class scenario { neutral, saturation, sharpness, packed12, mono16_tonemapping };

// The default pair is BA81 to BGR4, and each scenario changes one setting or format from it.
void BM_transform_pipe(benchmark::State& state, scenario sc) {
    const int concurrency = static_cast<int>(state.range(0));
    fourcc src_fcc = fourcc::BA81;
    fourcc dst_fcc = fourcc::BGR4;
    img::img_transform_params params;
    params.concurrency = concurrency;
    switch (sc) {
    case scenario::neutral:
        break;
    case scenario::saturation:
        params.saturation = 0.9f;
        break;
    case scenario::sharpness:
        params.sharpness = 3;
        break;
    case scenario::packed12:
        src_fcc = fourcc::BGCP;
        break;
    case scenario::mono16_tonemapping:
        src_fcc = fourcc::Y16;
        dst_fcc = fourcc::Y16;
        params.tonemapping_enable = true;
        params.tonemapping_intensity = 1.f;
        break;
    }
    frame src(src_fcc, 1);
    frame dst(dst_fcc, 2);
    // Colour destinations arrive bottom-up from the element.
    const auto dst_view = img::is_rgb_format(dst_fcc) ? img::flip_vertical(dst.desc) : dst.desc;
    // If no state can be allocated, the run is skipped before setup.
    auto* s = img_pipe::allocate_transform_state();
    if (s == nullptr) {
        state.SkipWithError("no transform state");
        return;
    }
    // Setup runs once for the type pair, outside the loop. transform_pipe then reuses the prepared
    // state for every iteration.
    img_pipe::setup_transform_pipe(*s, dst.type, src.type);
    for (auto _ : state) {
        img_pipe::transform_pipe(*s, dst_view, src.desc, params);
        benchmark::ClobberMemory();
    }
    // The state is released after the loop, once per run.
    img_pipe::deallocate_transform_state(s);
    // kIsRate divides the iteration count by the elapsed time, giving frames per second. For
    // MPix/s each frame adds 1920 * 1080 / 1e6 = 2.0736.
    state.counters["fps"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["MPix/s"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * width * height / 1e6,
                           benchmark::Counter::kIsRate);
}

// Concurrency 0 stands for all hardware threads. Real time is used because the work is spread over
// threads and CPU time of the calling thread alone would not show it.
void concurrencies(benchmark::internal::Benchmark* b) {
    b->ArgName("concurrency")->Arg(1)->Arg(2)->Arg(0)->UseRealTime()->Unit(benchmark::kMillisecond);
}

// Every scenario is run at each of the concurrencies set above.
BENCHMARK_CAPTURE(BM_transform_pipe, bggr_to_bgrx_neutral, scenario::neutral)->Apply(concurrencies);
BENCHMARK_CAPTURE(BM_transform_pipe, bggr_to_bgrx_saturation_0_9, scenario::saturation)
    ->Apply(concurrencies);
BENCHMARK_CAPTURE(BM_transform_pipe, bggr_to_bgrx_sharpness_3, scenario::sharpness)
    ->Apply(concurrencies);
BENCHMARK_CAPTURE(BM_transform_pipe, bayer12_packed_to_bgrx, scenario::packed12)
    ->Apply(concurrencies);
BENCHMARK_CAPTURE(BM_transform_pipe, y16_tonemapping, scenario::mono16_tonemapping)
    ->Apply(concurrencies);

} // namespace
