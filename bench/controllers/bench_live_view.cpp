// The live view's frame intake on the streaming thread: one frame into a display buffer, as
// the controller copies (same type, top-down or bottom-up, raw Bayer) or converts it (a type a
// filter changed), at 1920x1080 and at 4096x3000. The display rate allows one frame per
// 16.666 ms a view; the intake should stay far below that.

#include <memory>
#include <vector>

#include <benchmark/benchmark.h>

#include "base/pixmap.h"
#include "controllers/live_view_controller.h"
#include "fake_live_view.h"

namespace {

using zor_imagesource::image_descriptor;
using zor_imagesource::image_type;

struct Case {
    image_type frame_type;
    int frame_bytes_per_pixel;
    zorgx::PixelFormat buffer_format;
    int buffer_bytes_per_pixel;
    bool bottom_up;
};

void intake(benchmark::State& state, Case c) {
    const int width = static_cast<int>(state.range(0));
    const int height = static_cast<int>(state.range(1));
    std::vector<std::uint8_t> pixels(
        static_cast<std::size_t>(width) * height * c.frame_bytes_per_pixel, 0x5a);
    const image_descriptor frame{c.frame_type,
                                 static_cast<std::uint32_t>(width),
                                 static_cast<std::uint32_t>(height),
                                 static_cast<std::uint32_t>(width * c.frame_bytes_per_pixel),
                                 c.bottom_up,
                                 pixels.data()};
    auto buffer = std::make_shared<zorgx::Pixmap>(width, height, width * c.buffer_bytes_per_pixel,
                                                  c.buffer_format);
    auto view = std::make_shared<app_test::FakeLiveView>();
    app::LiveViewController controller(view);
    for (auto _ : state) {
        controller.updateBufferInternal(buffer, frame);
        benchmark::DoNotOptimize(buffer->data());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                            static_cast<std::int64_t>(pixels.size()));
}

void sizes(benchmark::internal::Benchmark* b) {
    b->Args({1920, 1080})->Args({4096, 3000})->Unit(benchmark::kMillisecond);
}

} // namespace

BENCHMARK_CAPTURE(intake, rgb32_copy,
                  Case{image_type::RGB32, 4, zorgx::PixelFormat::RGB32, 4, false})
    ->Apply(sizes);
BENCHMARK_CAPTURE(intake, rgb32_bottom_up,
                  Case{image_type::RGB32, 4, zorgx::PixelFormat::RGB32, 4, true})
    ->Apply(sizes);
BENCHMARK_CAPTURE(intake, bayer8_raw,
                  Case{image_type::RGGB8, 1, zorgx::PixelFormat::MONO8, 1, false})
    ->Apply(sizes);
BENCHMARK_CAPTURE(intake, rgb24_to_rgb32,
                  Case{image_type::RGB24, 3, zorgx::PixelFormat::RGB32, 4, false})
    ->Apply(sizes);
BENCHMARK_CAPTURE(intake, mono16_to_rgb32,
                  Case{image_type::MONO16, 2, zorgx::PixelFormat::RGB32, 4, false})
    ->Apply(sizes);
