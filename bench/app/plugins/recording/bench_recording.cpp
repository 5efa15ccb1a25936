// How fast the MP4 writer encodes full-HD frames, and whether that keeps up with a camera.
//
// Recording runs on the camera's streaming thread: the next frame is delivered only after the
// current one was encoded. A 30 fps camera therefore records without dropped frames only when a
// frame takes less than 1/30 s. Counters:
//   fps          frames encoded per second (colour conversion, encoder, MP4 file)
//   keeps_30fps  1 when fps >= 30, else 0
// Run: build/bench/bench_recording

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>
#include <unistd.h>

#include "app/plugins/recording/avi_writer.h"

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

void BM_EncodeFullHd(benchmark::State& state, const std::string& codec_name) {
    static const auto frames = makeFrames(16);
    const std::filesystem::path folder = std::filesystem::temp_directory_path() /
                                         ("caliqo-bench-recording-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    std::filesystem::path path = folder / (codec_name + ".mp4");
    const auto codec = avi_writer::createAviCodec(codec_name);
    auto file = avi_writer::createAviFile(path, *codec, width, height, 30.0f);
    std::size_t index = 0;
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        auto& pixels = const_cast<std::vector<std::uint8_t>&>(frames[index++ % frames.size()]);
        file->addFrame(pixels.data(), width, height, width * 4);
    }
    const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
    file->close();
    const double fps =
        elapsed.count() > 0 ? static_cast<double>(state.iterations()) / elapsed.count() : 0.0;
    state.counters["fps"] = fps;
    state.counters["keeps_30fps"] = fps >= 30.0 ? 1.0 : 0.0;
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

BENCHMARK_MAIN();
