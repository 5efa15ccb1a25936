// Burning the measurement overlay into recorded frames, as the recording does on the camera's
// streaming thread: ten labelled objects (seven lines, a rectangle, a circle, an angle) and the
// scale bar, drawn by the plug-in into a 1920 x 1080 RGB32 frame through the QPainter back end.
// Like the recording, the first frame makes the Graphics and every later one begins it again
// over the frame's memory.
//   BM_BurnInOverlay  one frame's overlay, painting begun and ended around it
//   BM_CopyFrame      one copy of the frame: the floor of the frame path, which copies every
//                     recorded frame for the encoder
//   Counters: changed_px (pixels the overlay changes in a plain frame, the same in every build
//   that draws the labels), objects
// Run: build/bench/bench_measure_burn_in --benchmark_repetitions=10 (the machine's load
//      matters: compare the medians of one run)

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "app/plugins/measure/plugin_measure.h"
#include "app/qt/QtGraphicsContext.h"
#include "fake_live_view.h"
#include "measure/angle_object.h"
#include "measure/circle_object.h"
#include "measure/line_objects.h"
#include "measure/rectangle_object.h"
#include "measure/workspace.h"
#include "resource_folder.h"
#include "simple_plugin_context.h"
#include "temp_folder.h"

namespace {

constexpr unsigned width = 1920;
constexpr unsigned height = 1080;
constexpr unsigned pitch = width * 4;

const zor_imagesource::DeviceID camera{L"Camera", L"1"};

using Points = Measure::VertexObject::Points;

std::vector<std::uint8_t> plainFrame() {
    return std::vector<std::uint8_t>(static_cast<std::size_t>(pitch) * height, 60);
}

// The plug-in with one device, whose live view has a toolkit of its own (as the program's view
// has), and ten objects with their labels in the device's workspace.
struct Overlay {
    Overlay() {
        context.live_views[camera] = std::make_shared<app::LiveViewController>(view);
        view->ui = &view->toolkit;
        const auto workspace = plugin.getWorkspace<Measure::Workspace>(camera);
        Measure::ITransformContext* points = workspace.get();
        for (int i = 0; i < 7; ++i) {
            const float y = 80.0f + 120.0f * static_cast<float>(i);
            workspace->addObject(std::make_shared<Measure::LineObject>(
                points, Points{{100.0f, y}, {700.0f + 40.0f * static_cast<float>(i), y + 60.0f}}));
        }
        workspace->addObject(std::make_shared<Measure::RectangleObject>(
            points, Measure::RectangleObject::cornersFrom({900.0f, 100.0f}, {1300.0f, 400.0f})));
        workspace->addObject(std::make_shared<Measure::CircleObject>(
            points, Points{{1100.0f, 700.0f}, {1250.0f, 700.0f}}));
        workspace->addObject(std::make_shared<Measure::AngleObject>(
            points, Points{{1500.0f, 300.0f}, {1700.0f, 600.0f}, {1850.0f, 250.0f}}));
        objects = workspace->objects.size();
    }
    ~Overlay() { view->ui = nullptr; }

    // The recording's frame path around the overlay: the graphics begun over the frame (made
    // for the first one), the plug-in's overlay, painting ended.
    void burnInto(std::uint8_t* frame) {
        if (graphics) {
            graphics->context()->begin(frame, width, height, pitch, zorgx::PixelFormat::RGB32,
                                       true);
        } else {
            graphics = app::QtView::createMemoryGraphics(frame, width, height, pitch,
                                                         zorgx::PixelFormat::RGB32, true);
        }
        plugin.renderOverlay(nullptr, camera, graphics.get());
        graphics->context()->end();
    }

    TempFolder home; // the workspace's microscope file
    ScopedEnv homeEnv{"HOME", home.path().string()};
    std::shared_ptr<app_test::DrawingLiveView> view = std::make_shared<app_test::DrawingLiveView>();
    app_test::SimplePluginContext context;
    app::PluginMeasure plugin{&context};
    std::unique_ptr<zorgx::Graphics> graphics;
    std::size_t objects = 0;
};

void BM_BurnInOverlay(benchmark::State& state) {
    ScopedResourceFolder resources{build_data_folder()};
    Overlay overlay;
    auto frame = plainFrame();
    for (auto _ : state) {
        overlay.burnInto(frame.data());
        benchmark::DoNotOptimize(frame.data());
        benchmark::ClobberMemory();
    }
    // What one overlay changes in a plain frame, through the same graphics.
    const auto plain = plainFrame();
    frame = plain;
    overlay.burnInto(frame.data());
    std::size_t changed = 0;
    for (std::size_t i = 0; i < frame.size(); i += 4) {
        changed += std::memcmp(&frame[i], &plain[i], 3) != 0 ? 1 : 0;
    }
    state.counters["changed_px"] = static_cast<double>(changed);
    state.counters["objects"] = static_cast<double>(overlay.objects);
}

void BM_CopyFrame(benchmark::State& state) {
    const auto frame = plainFrame();
    std::vector<std::uint8_t> copy(frame.size());
    for (auto _ : state) {
        std::memcpy(copy.data(), frame.data(), frame.size());
        benchmark::DoNotOptimize(copy.data());
        benchmark::ClobberMemory();
    }
}

BENCHMARK(BM_BurnInOverlay)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_CopyFrame)->Unit(benchmark::kMicrosecond);

} // namespace
