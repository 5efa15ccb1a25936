#pragma once

// The picture-file source: a still picture replayed like a camera, ten times a second, so that
// every view and tool that takes camera frames also works on a file.

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "imagesource/imagesource_base.h"

namespace ZOR {

// A picture file replayed like a camera with one video format (the picture's size), one frame
// rate (10 per second), no properties, norms, channels or binning. Once started, a worker hands
// the same RGB32 picture to on_frame every 100 ms until the source is stopped.
class bitmap_imagesource : public zor_imagesource::imagesource_base {
public:
    bitmap_imagesource();
    ~bitmap_imagesource() override;

    void init_properties() override;
    // Decodes the picture at that path. Throws std::runtime_error naming the file when it is
    // missing, unreadable, truncated or not a picture; the source then stays as it was.
    void open(const std::wstring& path) override;
    void close() override;
    void start() override;
    void stop() override;
    void pause() override;
    void resume() override;
    bool is_pause() override;
    std::wstring name() override;
    bool is_open() override;
    bool is_valid() override;
    bool live_video_running() override;
    std::string serialnumber() override;

    std::vector<zor_imagesource::video_format> videoformat_descs() override;
    zor_imagesource::video_format videoformat_current() override;
    void set_videoformat(const std::string& name) override;

    bool videonorms_available() override;
    std::vector<std::string> videonorms() override;
    void set_videonorm(const std::string& norm) override;
    std::string videonorm() override;

    bool inputchannels_available() override;
    std::vector<std::string> inputchannels() override;
    void set_inputchannel(const std::string& channel) override;
    std::string inputchannel() override;

    bool isBinningSkippingAvailable() override;
    std::vector<zor_imagesource::BinningSkippingDesc> BinningSkippingValues() override;
    zor_imagesource::BinningSkippingDesc BinningSkippingValue() override;
    void setBinningSkippingValue(zor_imagesource::BinningSkippingDesc& mode) override;

    std::vector<float> framerates() override;
    float framerate() override;
    void set_framerate(float rate) override;

    // The picture as a frame view (valid while the picture stays open).
    zor_imagesource::image_descriptor getDescriptor() const;
    // True when a picture is open; otherwise throws "device not valid.".
    bool check_device() const;
    std::string save_device_state();
    void load_device_state(const std::string& state);

    // Delay between two deliveries of the picture.
    static constexpr std::chrono::milliseconds frame_period{100};

private:
    void worker_loop();

    std::filesystem::path path;
    std::vector<std::uint8_t> pixels; // RGB32 (blue, green, red, 0), top-down, no line padding
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::uint32_t pitch = 0;
    zor_imagesource::image_type type = zor_imagesource::image_type::RGB32;
    std::thread worker;
    bool running = false; // written on the owner thread under mutex, read by the worker under mutex
    bool paused = false;
    // Guards the picture fields during a delivery, and running while the worker starts and ends.
    std::mutex mutex;
    std::condition_variable wake; // wakes the worker's sleep when running is cleared
    bool valid = false;
    std::vector<float> frame_rates{10.0f};
    float frame_rate = 10.0f;
};

} // namespace ZOR
