// How fast full-HD frames are recorded, and whether that keeps up with a camera.
//
// Recording runs on the camera's streaming thread: the next frame is delivered only after the
// current one was recorded. A 30 fps camera therefore records without dropped frames only when a
// frame takes less than 1/30 s.
//   BM_EncodeFullHd     the MP4 writer alone: colour conversion, encoder, MP4 file
//   BM_FramePathFullHd  a recording workspace's whole frame path: the frame turned as the live
//                       view shows it (here by 180 degrees), then written (no overlays drawn)
// Counters:
//   fps          frames recorded per second
//   keeps_30fps  1 when fps >= 30, else 0
// Run: build/bench/bench_recording

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>
#include <unistd.h>

#include "app/core/live_view_controller.h"
#include "app/plugins/recording/avi_workspace.h"
#include "app/plugins/recording/avi_writer.h"
#include "fake_live_view.h"
#include "simple_plugin_context.h"

namespace {

constexpr int width = 1920;
constexpr int height = 1080;

// A few BGRA frames of a moving scene: gradients and a bright bar that moves from frame to frame,
// so the encoder sees motion as from a camera rather than one still picture.
std::vector<std::vector<std::uint8_t>> makeFrames(int count) {
    std::vector<std::vector<std::uint8_t>> frames;
    for (int f = 0; f < count; ++f) {
        std::vector<std::uint8_t> pixels(static_cast<std::size_t>(width) * height * 4);
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) {
                std::uint8_t* p = &pixels[(static_cast<std::size_t>(y) * width + x) * 4];
                const bool bar = ((x + f * 24) / 64) % 8 == 0;
                p[0] = static_cast<std::uint8_t>(bar ? 240 : (x + f * 3) / 8);
                p[1] = static_cast<std::uint8_t>(bar ? 240 : (y * 255) / height);
                p[2] = static_cast<std::uint8_t>(bar ? 240 : ((x ^ y) + f) & 0xff);
                p[3] = 255;
            }
        }
        frames.push_back(std::move(pixels));
    }
    return frames;
}

void report(benchmark::State& state, double seconds) {
    const double fps = seconds > 0 ? static_cast<double>(state.iterations()) / seconds : 0.0;
    state.counters["fps"] = fps;
    state.counters["keeps_30fps"] = fps >= 30.0 ? 1.0 : 0.0;
}

std::filesystem::path benchFolder() {
    const std::filesystem::path folder = std::filesystem::temp_directory_path() /
                                         ("caliqo-bench-recording-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    return folder;
}

void BM_FramePathFullHd(benchmark::State& state, const std::string& codec_name) {
    static const auto frames = makeFrames(16);
    const std::filesystem::path folder = benchFolder();
    // One device with a live view turned by 180 degrees.
    app_test::SimplePluginContext context;
    const zor_imagesource::DeviceID id{L"Bench", L"1"};
    auto& live_view = context.live_views[id];
    live_view = std::make_shared<app::LiveViewController>(
        std::make_shared<app_test::FakeLiveView>(800.0f, 600.0f));
    live_view->setRotation(180.0f);
    app::AviWorkspace workspace(&context);
    workspace.setID(id);
    workspace.targetPath = folder / (codec_name + ".mp4");
    workspace.aviCodec = avi_writer::createAviCodec(codec_name);
    workspace.createFile = &avi_writer::createAviFile; // every frame written before the next
    workspace.recording = true;
    zor_imagesource::image_descriptor frame;
    frame.type = zor_imagesource::image_type::RGB32;
    frame.width = width;
    frame.height = height;
    frame.pitch = width * 4;
    std::size_t index = 0;
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        frame.data = frames[index++ % frames.size()].data();
        workspace.addFrame(frame);
    }
    const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
    {
        std::lock_guard lock(workspace.workspaceMutex);
        workspace.stop();
    }
    report(state, elapsed.count());
    std::filesystem::remove_all(folder);
}

void BM_EncodeFullHd(benchmark::State& state, const std::string& codec_name) {
    static const auto frames = makeFrames(16);
    const std::filesystem::path folder = benchFolder();
    std::filesystem::path path = folder / (codec_name + ".mp4");
    const auto codec = avi_writer::createAviCodec(codec_name);
    auto file = avi_writer::createAviFile(path, *codec, width, height, 30.0f);
    std::size_t index = 0;
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        auto& pixels = const_cast<std::vector<std::uint8_t>&>(frames[index % frames.size()]);
        file->addFrame(pixels.data(), width, height, width * 4,
                       std::chrono::nanoseconds(1000000000LL * static_cast<long long>(index) / 30));
        ++index;
    }
    const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
    file->close();
    report(state, elapsed.count());
    std::filesystem::remove_all(folder);
}

} // namespace

BENCHMARK_CAPTURE(BM_EncodeFullHd, H264, std::string("H264"))
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MinTime(3.0);
BENCHMARK_CAPTURE(BM_EncodeFullHd, H265, std::string("H265"))
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MinTime(3.0);

BENCHMARK_CAPTURE(BM_FramePathFullHd, H264, std::string("H264"))
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MinTime(3.0);
BENCHMARK_CAPTURE(BM_FramePathFullHd, H265, std::string("H265"))
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MinTime(3.0);

BENCHMARK_MAIN();
