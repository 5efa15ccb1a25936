// Frames per second through the device controller's frame handler at 1920x1080 RGB32: the
// hand-over alone, with one and with three live filters, and the filter chain by itself, so the
// controller's own share shows beside the chain's.

#include <memory>
#include <vector>

#include <benchmark/benchmark.h>

#include "controllers/video_device_controller.h"
#include "fake_threaded_source.h"
#include "temp_folder.h"

namespace {

using zor_imagesource::image_descriptor;
using zor_imagesource::image_type;

constexpr std::uint32_t kWidth = 1920;
constexpr std::uint32_t kHeight = 1080;

struct Frame {
    Frame() {
        bytes.resize(static_cast<std::size_t>(kWidth) * 4 * kHeight);
        std::uint32_t seed = 12345;
        for (auto& b : bytes) {
            seed = seed * 1664525u + 1013904223u;
            b = static_cast<std::uint8_t>(seed >> 24);
        }
        d = {image_type::RGB32, kWidth, kHeight, kWidth * 4, false, bytes.data()};
    }
    std::vector<std::uint8_t> bytes;
    image_descriptor d;
};

// Enables the first `count` of Invert, BrightnessContrast and Vignetting.
void enable_filters(filter::FilterPipeline& pipeline, int count) {
    const wchar_t* names[] = {L"Invert", L"BrightnessContrast", L"Vignetting"};
    for (int i = 0; i < count; ++i) {
        for (const auto& f : pipeline.filters) {
            if (f->name == names[i]) {
                f->setValue(L"Enabled", true);
            }
        }
    }
}

void BM_controller_frame(benchmark::State& state) {
    TempFolder home;
    ScopedEnv env("HOME", home.path().string());
    auto source = std::make_shared<test_fakes::FakeThreadedSource>();
    source->formats = {test_fakes::make_format(image_type::RGB32, kWidth, kHeight)};
    app::VideoDeviceController controller(source, 1);
    std::uint64_t handed_on = 0;
    controller.image_ready_callback = [&](app::VideoDeviceController&, const image_descriptor& f) {
        handed_on += f.data[0];
    };
    controller.pipeline_update_callback = [](app::VideoDeviceController&) {};
    controller.open_device(L"bench");
    controller.on_pipeline_update();
    enable_filters(controller.live_filters.pipeline, static_cast<int>(state.range(0)));
    controller.running = true;

    Frame frame;
    source->deliver(frame.d); // the first frame builds the chain and the filters' tables
    for (auto _ : state) {
        source->deliver(frame.d);
    }
    benchmark::DoNotOptimize(handed_on);
    state.counters["fps"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    controller.running = false;
    controller.close();
}
BENCHMARK(BM_controller_frame)
    ->ArgName("filters")
    ->Arg(0)
    ->Arg(1)
    ->Arg(3)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

void BM_pipeline_alone(benchmark::State& state) {
    filter::FilterPipeline pipeline;
    pipeline.active = true;
    enable_filters(pipeline, static_cast<int>(state.range(0)));
    Frame frame;
    std::vector<std::uint8_t> out(frame.bytes.size());
    image_descriptor destination = frame.d;
    destination.data = out.data();
    pipeline.transform(frame.d, destination); // builds the chain and the filters' tables
    for (auto _ : state) {
        pipeline.transform(frame.d, destination);
        benchmark::ClobberMemory();
    }
    state.counters["fps"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_pipeline_alone)
    ->ArgName("filters")
    ->Arg(1)
    ->Arg(3)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

} // namespace
