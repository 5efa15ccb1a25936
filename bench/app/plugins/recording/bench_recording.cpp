// How fast full-HD frames are recorded, and whether that keeps up with a camera.
//
// The camera's streaming thread only turns a frame as the live view shows it, burns the overlays
// in and copies it for the encoder, which runs on threads of its own; frames the encoder cannot
// take in time are dropped, and the file keeps their time.
//   BM_EncodeFullHd     the MP4 writer alone: colour conversion, encoder, MP4 file, one frame
//                       after the other
//   BM_FramePathFullHd  a recording workspace's whole frame path done one frame after the other:
//                       the frame turned as the live view shows it (here by 180 degrees), then
//                       written (no overlays drawn)
//   Counters: fps (frames recorded per second), keeps_30fps (1 when fps >= 30, else 0)
//
//   BM_RecordCamera     10 s of the simulated 1920x1080 colour camera at 30 fps (RGB32) recorded
//                       through the device controller and a recording workspace as the program
//                       does, then read back with ffprobe
//   Counters: delivered (frames the camera delivered while recording), written (frames in the
//   file), written_pct (written / delivered), wall_s (recording time), file_s (the file's
//   duration), duration_pct (file_s / wall_s), camera_fps (delivered / wall_s)
// Run: build/bench/bench_recording (the machine's load matters: note `uptime` beside the figures)

#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include <benchmark/benchmark.h>
#include <unistd.h>

#include "app/plugins/recording/avi_workspace.h"
#include "app/plugins/recording/avi_writer.h"
#include "controllers/live_view_controller.h"
#include "controllers/video_device_controller.h"
#include "fake_live_view.h"
#include "imagesource/ovix_imagesource.h"
#include "simple_plugin_context.h"
#include "temp_folder.h"
#include "video_probe.h"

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

// The build's camera stack and element, and the camera library, once per process.
void initCameras() {
    static const bool done = [] {
        const std::string plugins = std::string(CALIQO_BUILD_DIR) +
                                    "/lib/gstreamer-1.0:" + CALIQO_BUILD_DIR + "/lib/camera_stack";
        ::setenv("GST_PLUGIN_PATH", plugins.c_str(), 0);
        const std::string registry = std::string(CALIQO_BUILD_DIR) + "/bench/gst-registry.bin";
        ::setenv("GST_REGISTRY", registry.c_str(), 0);
        ::unsetenv("OVIX_SIM_CAMERAS"); // the default cameras
        char name[] = "bench_recording";
        char* argv[] = {name, nullptr};
        zor_imagesource::init_camera_lib(1, argv);
        return true;
    }();
    (void)done;
}

void BM_RecordCamera(benchmark::State& state, const std::string& codec_name) {
    using clock = std::chrono::steady_clock;
    constexpr auto recording_time = std::chrono::seconds(10);
    initCameras();
    TempFolder home;
    ScopedEnv home_env("HOME", home.path().string());

    auto controller = std::make_shared<app::VideoDeviceController>(false);
    app_test::SimplePluginContext context;
    context.open = {controller};
    context.selected = controller;
    if (!controller->open_device(L"OVX-Z2000C - usb (47110001)")) {
        state.SkipWithError("the simulated colour camera does not open");
        return;
    }
    controller->setVideoformat(L"RGB32 (1920x1080)");
    controller->setFramerate(30.0f);
    const zor_imagesource::DeviceID id = controller->device_id;
    context.live_views[id] = std::make_shared<app::LiveViewController>(
        std::make_shared<app_test::FakeLiveView>(800.0f, 600.0f));

    app::AviWorkspace workspace(&context);
    workspace.setID(id);
    workspace.aviCodec = avi_writer::createAviCodec(codec_name);
    workspace.fps = controller->framerate();
    std::atomic<bool> recording{false};
    std::atomic<long> delivered{0};
    controller->image_ready_callback = [&](app::VideoDeviceController&,
                                           const zor_imagesource::image_descriptor& frame) {
        if (recording) {
            ++delivered;
        }
        workspace.addFrame(frame);
    };
    controller->pipeline_update_callback = [](app::VideoDeviceController&) {};
    controller->start();
    std::this_thread::sleep_for(std::chrono::seconds(1)); // the stream settles

    double wall = 0;
    for (auto _ : state) {
        workspace.targetPath = home.path() / (codec_name + ".mp4");
        {
            std::lock_guard lock(workspace.workspaceMutex);
            workspace.recording = true;
        }
        recording = true;
        const auto start = clock::now();
        std::this_thread::sleep_for(recording_time);
        {
            std::lock_guard lock(workspace.workspaceMutex);
            recording = false;
            wall = std::chrono::duration<double>(clock::now() - start).count();
            workspace.stop(); // the frames still waiting for the encoder are written
        }
    }
    controller->stop();
    controller->close();

    const VideoProbe probe = probeVideo(home.path() / (codec_name + ".mp4"));
    state.counters["delivered"] = static_cast<double>(delivered);
    state.counters["written"] = probe.frames;
    state.counters["written_pct"] = delivered > 0 ? 100.0 * probe.frames / delivered : 0.0;
    state.counters["wall_s"] = wall;
    state.counters["file_s"] = probe.duration;
    state.counters["duration_pct"] = wall > 0 ? 100.0 * probe.duration / wall : 0.0;
    state.counters["camera_fps"] = wall > 0 ? delivered / wall : 0.0;
}

} // namespace

BENCHMARK_CAPTURE(BM_RecordCamera, H264, std::string("H264"))
    ->Unit(benchmark::kSecond)
    ->UseRealTime()
    ->Iterations(1);
BENCHMARK_CAPTURE(BM_RecordCamera, H265, std::string("H265"))
    ->Unit(benchmark::kSecond)
    ->UseRealTime()
    ->Iterations(1);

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
