// The save path of one 4096x3000 frame: the turn into an RGBA image, burning the plug-in overlays
// in with a QPainter of its own, and the encoding and writing per format; and how many images a
// second a sequence at interval 0 writes through the model.

#include <filesystem>
#include <memory>
#include <vector>

#include <QGuiApplication>
#include <QRect>
#include <benchmark/benchmark.h>
#include <spdlog/spdlog.h>

#include "app/main_model.h"
#include "app/plugin_manager.h"
#include "app/qt/QtGraphics.h"
#include "app/qt/QtGraphicsContext.h"
#include "fake_threaded_source.h"
#include "imageutil/transform.h"
#include "temp_folder.h"
#include "zorgx/utils.h"

namespace {

using zor_imagesource::image_descriptor;
using zor_imagesource::image_type;

// A camera-like picture: smooth gradients with a little sensor noise (pure noise would make
// every lossless encoder look far slower than it is on real pictures).
struct Frame {
    Frame(std::uint32_t width, std::uint32_t height) {
        bytes.resize(static_cast<std::size_t>(width) * 4 * height);
        std::uint32_t seed = 12345;
        for (std::uint32_t y = 0; y < height; ++y) {
            for (std::uint32_t x = 0; x < width; ++x) {
                std::uint8_t* p = bytes.data() + (static_cast<std::size_t>(y) * width + x) * 4;
                seed = seed * 1664525u + 1013904223u;
                const std::uint32_t noise = seed >> 29;
                p[0] = static_cast<std::uint8_t>((x / 16 + noise) & 0xFF);
                p[1] = static_cast<std::uint8_t>((y / 12 + noise) & 0xFF);
                p[2] = static_cast<std::uint8_t>(((x + y) / 28 + noise) & 0xFF);
                p[3] = 255;
            }
        }
        d = {image_type::RGB32, width, height, width * 4, false, bytes.data()};
    }
    std::vector<std::uint8_t> bytes;
    image_descriptor d;
};

// What a measurement overlay typically burns in: ten labelled lines and a scale bar.
struct OverlayPlugin : app::Plugin::PluginBase {
    OverlayPlugin() : PluginBase(nullptr) {}
    void onLoad() override {}
    void onClose() override {}
    void renderOverlay(app::ILiveView*, zor_imagesource::DeviceID, zorgx::Graphics* g) override {
        g->setLineWidth(3.0f);
        for (int i = 0; i < 10; ++i) {
            g->setColor(zorgx::Color{255, static_cast<std::uint8_t>(i * 25), 0, 255});
            g->drawLine(100.0f + i * 300, 200.0f, 400.0f + i * 300, 2500.0f);
            g->drawString(L"Line " + std::to_wstring(i) + L": 1234.5 \u00b5m", 120.0f + i * 300,
                          180.0f);
        }
        g->setColor(zorgx::Color{255, 255, 255, 200});
        g->drawRectangle(3500.0f, 2800.0f, 400.0f, 20.0f);
    }
};

// Graphics over an image in memory with a painter of its own, as the application context makes
// them for saved images.
std::shared_ptr<zorgx::Graphics> graphics_over(image_descriptor& image) {
    auto context = std::make_shared<app::QtView::QtGraphicsContext>(
        const_cast<std::uint8_t*>(image.data), image.width, image.height, image.pitch,
        zorgx::PixelFormat::RGB32, false);
    auto driver = std::make_shared<app::QtView::QtGraphicsDriver>(
        context->painter(),
        QRect(0, 0, static_cast<int>(image.width), static_cast<int>(image.height)));
    return std::make_shared<zorgx::Graphics>(driver, context);
}

void BM_transform(benchmark::State& state) {
    Frame frame(4096, 3000);
    for (auto _ : state) {
        auto image =
            ImageUtil::transformImage(frame.d, static_cast<int>(state.range(0)), true, false);
        benchmark::DoNotOptimize(image->pixels.data());
    }
}
BENCHMARK(BM_transform)
    ->ArgName("angle")
    ->Arg(0)
    ->Arg(90)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

void BM_overlay_burn(benchmark::State& state) {
    Frame frame(4096, 3000);
    auto image = ImageUtil::transformImage(frame.d, 0, false, false);
    app::PluginManager::addPlugin(std::make_shared<OverlayPlugin>());
    for (auto _ : state) {
        auto descriptor = image->getDescriptor();
        auto g = graphics_over(descriptor);
        app::PluginManager::renderOverlay(nullptr, {L"Cam", L"1"}, g.get());
    }
    app::PluginManager::onClose();
}
BENCHMARK(BM_overlay_burn)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_encode(benchmark::State& state, const char* extension) {
    TempFolder folder;
    Frame frame(4096, 3000);
    auto image = ImageUtil::transformImage(frame.d, 0, false, false);
    const auto path = folder.path() / (std::string("frame") + extension);
    for (auto _ : state) {
        app::save_image_thread::write_image(*image, path, 90);
    }
    state.counters["MB"] = static_cast<double>(std::filesystem::file_size(path)) / 1e6;
}
BENCHMARK_CAPTURE(BM_encode, bmp, ".bmp")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_encode, png, ".png")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_encode, jpg, ".jpg")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_encode, tga, ".tga")->Unit(benchmark::kMillisecond)->UseRealTime();

// Frames of 1920x1080 handed to a running sequence at interval 0 as fast as the model takes
// them; images written per second, counted once the worker has written everything queued.
void BM_sequence_interval0(benchmark::State& state) {
    TempFolder home;
    ScopedEnv env("HOME", home.path().string());
    std::shared_ptr<test_fakes::FakeThreadedSource> source;
    std::size_t written = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto model = std::make_unique<app::MainModel>();
        model->make_controller = [&](const std::wstring&, bool) {
            source = std::make_shared<test_fakes::FakeThreadedSource>();
            source->formats = {test_fakes::make_format(image_type::RGB32, 1920, 1080)};
            return std::make_shared<app::VideoDeviceController>(source, 1);
        };
        model->open_device(L"Cam (1)", false);
        auto settings = model->selected->sequence.getData();
        settings.targetDirectory = home.path().wstring();
        settings.intervallSeconds = 0;
        settings.endAfterFramesEnabled = true;
        settings.endFrames = static_cast<int>(state.range(0));
        model->selected->sequence.setData(settings);
        model->selected->sequence.overwrite_check_pending = false;
        model->selected->sequence.startImageSequence();
        auto device = model->device();
        device->running = true;
        Frame frame(1920, 1080);
        state.ResumeTiming();

        while (model->selected->sequence.imageSequenceISRunning()) {
            source->deliver(frame.d);
        }
        device->running = false;
        model.reset(); // writes everything still queued

        state.PauseTiming();
        written = 0;
        for (const auto& entry : std::filesystem::directory_iterator(home.path())) {
            written += entry.path().extension() == ".bmp";
        }
        for (const auto& entry : std::filesystem::directory_iterator(home.path())) {
            if (entry.path().extension() == ".bmp") {
                std::filesystem::remove(entry.path());
            }
        }
        state.ResumeTiming();
    }
    state.counters["written"] = static_cast<double>(written);
    state.counters["images/s"] = benchmark::Counter(
        static_cast<double>(written) * state.iterations(), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_sequence_interval0)
    ->Arg(60)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(2);

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    spdlog::set_level(spdlog::level::off); // the sequence run logs every image it drops
    QGuiApplication application(argc, argv);
    zorgx::set_resource_directory(std::filesystem::path(CALIQO_BUILD_DIR) / "bin" / "data");
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
