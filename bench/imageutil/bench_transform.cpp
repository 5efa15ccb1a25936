// Speed of the export conversion (frame to RGB32, turned and flipped) in megapixels per second,
// with a plain memcpy of the same frame bytes for scale.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "imageutil/transform.h"

namespace {

using zor_imagesource::image_descriptor;
using zor_imagesource::image_type;

// A frame's bytes together with the descriptor that points into them. Returning a Frame by value
// moves the vector, whose buffer keeps its address, so desc.data stays valid.
struct Frame {
    std::vector<std::uint8_t> bytes;
    image_descriptor desc;
};

Frame make_frame(image_type type, std::uint32_t w, std::uint32_t h) {
    Frame f;
    // Rows are packed with no padding (pitch = width x bytes per pixel), and the descriptor's flag
    // before the data pointer is passed as false for top-down.
    const std::uint32_t pitch = w * ImageUtil::bytes_per_pixel(type);
    f.bytes.resize(static_cast<std::size_t>(pitch) * h);
    std::uint32_t state = 1;
    for (auto& b : f.bytes) {
        state = state * 1664525u + 1013904223u;
        b = static_cast<std::uint8_t>(state >> 24);
    }
    f.desc = {type, w, h, pitch, false, f.bytes.data()};
    return f;
}

// Counts megapixels per iteration; kIsRate divides by seconds, so 100 frames of 1920x1080 in 1 s
// report 207.36 MPix/s.
void set_rate(benchmark::State& state, std::uint32_t w, std::uint32_t h) {
    state.counters["MPix/s"] = benchmark::Counter(
        static_cast<double>(w) * h * 1e-6 * state.iterations(), benchmark::Counter::kIsRate);
}

// Args: width, height, angle. swap false selects transformImageNoChannelSwap.
template <image_type Type, bool Swap>
void BM_Transform(benchmark::State& state) {
    const auto w = static_cast<std::uint32_t>(state.range(0));
    const auto h = static_cast<std::uint32_t>(state.range(1));
    // The angle goes straight to the transform; the registered rows use 0 and 90.
    const int angle = static_cast<int>(state.range(2));
    const Frame frame = make_frame(Type, w, h);
    // The slot is filled once before timing and reused for every frame, as per-frame callers do.
    std::shared_ptr<ImageUtil::Image> cache;
    ImageUtil::transformImage(frame.desc, angle, false, false, cache);
    for (auto _ : state) {
        // Swap is a template constant, so each instantiation always takes one of the two calls;
        // both are given the same cache slot.
        auto result =
            Swap ? ImageUtil::transformImage(frame.desc, angle, false, false, cache)
                 : ImageUtil::transformImageNoChannelSwap(frame.desc, angle, false, false, cache);
        // Keeping the result's pixels observed stops the conversion from being dropped as unused
        // work.
        benchmark::DoNotOptimize(result->pixels.data());
        benchmark::ClobberMemory();
    }
    set_rate(state, w, h);
}

template <image_type Type>
void BM_Memcpy(benchmark::State& state) {
    const auto w = static_cast<std::uint32_t>(state.range(0));
    const auto h = static_cast<std::uint32_t>(state.range(1));
    const Frame frame = make_frame(Type, w, h);
    // Constructing target with a value writes every byte, so its pages are in memory before timing
    // starts.
    std::vector<std::uint8_t> target(frame.bytes.size(), 1);
    for (auto _ : state) {
        std::memcpy(target.data(), frame.bytes.data(), frame.bytes.size());
        benchmark::DoNotOptimize(target.data());
        benchmark::ClobberMemory();
    }
    set_rate(state, w, h);
    // Bytes per second beside MPix/s shows the raw copy bandwidth per type: the same pixel count
    // moves more bytes for RGB32 than for MONO8.
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                            static_cast<std::int64_t>(frame.bytes.size()));
}

// Each Transform row gets four argument sets, two sizes times angles 0 and 90, timed in wall time.
void sizes_and_angles(benchmark::internal::Benchmark* b) {
    for (auto [w, h] : {std::pair{1920, 1080}, std::pair{4096, 3000}}) {
        for (int angle : {0, 90}) {
            b->Args({w, h, angle});
        }
    }
    b->Unit(benchmark::kMillisecond)->UseRealTime();
}

// Memcpy rows take only width and height, as a copy has no angle.
void sizes(benchmark::internal::Benchmark* b) {
    b->Args({1920, 1080})->Args({4096, 3000})->Unit(benchmark::kMillisecond)->UseRealTime();
}

} // namespace

// RGB32 kept blue-first takes the row-copy fast path at angle 0.
BENCHMARK(BM_Transform<image_type::RGB32, false>)
    ->Name("Transform/RGB32_fastpath")
    ->Apply(sizes_and_angles);
// The same RGB32 input through transformImage, to set beside the no-swap fast path above.
BENCHMARK(BM_Transform<image_type::RGB32, true>)
    ->Name("Transform/RGB32_swap")
    ->Apply(sizes_and_angles);
BENCHMARK(BM_Transform<image_type::MONO8, true>)->Name("Transform/MONO8")->Apply(sizes_and_angles);
BENCHMARK(BM_Transform<image_type::MONO16, true>)
    ->Name("Transform/MONO16")
    ->Apply(sizes_and_angles);
BENCHMARK(BM_Transform<image_type::BGGR8, true>)->Name("Transform/BGGR8")->Apply(sizes_and_angles);
BENCHMARK(BM_Transform<image_type::YUV422, true>)
    ->Name("Transform/YUV422")
    ->Apply(sizes_and_angles);

BENCHMARK(BM_Memcpy<image_type::RGB32>)->Name("Memcpy/RGB32")->Apply(sizes);
BENCHMARK(BM_Memcpy<image_type::MONO8>)->Name("Memcpy/MONO8")->Apply(sizes);
BENCHMARK(BM_Memcpy<image_type::MONO16>)->Name("Memcpy/MONO16")->Apply(sizes);
BENCHMARK(BM_Memcpy<image_type::YUV422>)->Name("Memcpy/YUV422")->Apply(sizes);
