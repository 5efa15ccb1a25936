#pragma once

// The camera source: a GStreamer pipeline "ovixsrc" ! "ovixvarnis" ! capsfilter ! appsink over
// one camera of the camera stack. The cameras it opens are found by the discovery, which its
// callers reach through this header too.

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <vector>

#include <gst/gst.h>

#include "helper/device_id.h"
#include "imagesource/imagesource_base.h"
#include "imagesource/ovix_discovery.h"
#include "imagesource/ovix_helper.h"

namespace zor_imagesource {

// A new, closed camera source.
std::shared_ptr<imagesource_base> create_image_source();

class ovix_imagesource_exception : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
    ~ovix_imagesource_exception() override = default;
};

// One offered format of a camera.
struct fmt_desc {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::uint32_t bytes_per_pixel = 0;
    image_type type = image_type::none;
    std::string name;       // "RGB32 (1920x1080)"
    std::string format;     // caps "format" requested from the pipeline, e.g. "BGRx"
    std::string media_type; // "video/x-raw" or "video/x-bayer"
    std::string binning;
    std::string skipping;
    std::map<std::int32_t, ovix_helper::FrameRate> framerates; // key: thousandths of fps

    operator video_format() const { return {width, height, bytes_per_pixel, type, name}; }
};

class ovix_imagesource : public imagesource_base {
public:
    ovix_imagesource(); // throws "gstreamer is not initialized!"
    ~ovix_imagesource() override;

    void init_properties() override;
    void open(const std::wstring& name) override;
    void open(const DeviceID& device);
    void close() override;
    void start() override;
    void stop() override;
    void pause() override;
    void resume() override;
    bool is_pause() override { return paused; }
    std::wstring name() override;
    bool is_open() override { return opened; }
    bool is_valid() override { return opened && !lost; }
    bool live_video_running() override { return running; }
    std::string serialnumber() override;

    std::vector<video_format> videoformat_descs() override;
    video_format videoformat_current() override { return current_format; }
    void set_videoformat(const std::string& name) override;

    bool videonorms_available() override { return false; }
    std::vector<std::string> videonorms() override { return {}; }
    void set_videonorm(const std::string&) override {}
    std::string videonorm() override { return {}; }

    bool inputchannels_available() override { return false; }
    std::vector<std::string> inputchannels() override { return {}; }
    void set_inputchannel(const std::string&) override {}
    std::string inputchannel() override { return {}; }

    // True while an open camera announces binning or skipping modes besides its full
    // resolution.
    bool isBinningSkippingAvailable() override { return opened && !binning_modes.empty(); }
    std::vector<BinningSkippingDesc> BinningSkippingValues() override;
    BinningSkippingDesc BinningSkippingValue() override { return binning_mode; }
    void setBinningSkippingValue(BinningSkippingDesc& mode) override;

    std::vector<float> framerates() override;
    float framerate() override { return current_fps; }
    void set_framerate(float rate) override;

    // Scans one element's camera properties into the tree.
    void init_properties(GstElement* element);

    // Device state taken at the last stop or pause.
    const std::string& last_saved_state() const { return saved_state; }
    // The pipeline's elements, for inspection; null while no pipeline exists.
    GstElement* pipeline_element() const { return pipeline; }
    GstElement* source_element() const { return source; }
    GstElement* processing_element() const { return processing; }
    GstElement* capsfilter_element() const { return capsfilter; }

    // The application sink's new-sample callback (streaming thread).
    static GstFlowReturn new_frame_callback(GstElement* sink, gpointer self);
    // Delivers one sample of `sink` when running, without the re-check under the lock; returns 0.
    int callback(GstElement* sink);

    void device_lost();
    GstState get_state();
    bool set_state(GstState state);
    bool set_state_and_wait(GstState state);
    static std::string state_to_string(GstStateChangeReturn result);

private:
    static constexpr std::uint32_t dirty_pipeline = 1;
    static constexpr std::uint32_t dirty_format = 2;
    static constexpr std::uint32_t dirty_properties = 4;

    void create_pipeline();
    void release_pipeline();
    void validate_device();
    void check_device();
    void initialize_binning_descs();
    void initialize_videoformat_descs();
    void release_properties();
    // Pulls, maps and hands on one sample; called with mutex held.
    void deliver_sample(GstElement* sink);
    // Stop and pause share everything but the flags and the failure text.
    void halt(bool pausing);

    std::map<std::uint32_t, BinningSkippingDesc> binning_modes;
    BinningSkippingDesc binning_mode{1, 1, 1};
    std::vector<ovix_helper::VideoFormatCaps> device_caps;
    std::vector<fmt_desc> formats;
    DeviceID device_id{L"NoDevice", L"1234"};
    fmt_desc current_format;
    fmt_desc previous_format;
    float current_fps = 0.0f;
    std::atomic<bool> running{false};
    std::atomic<bool> paused{false};
    bool format_selected = false;
    std::atomic<bool> opened{false};
    std::atomic<bool> lost{false};
    std::uint32_t dirty = 0xFFFFFFFFu;
    std::mutex mutex; // serialises frame delivery with start, stop, pause and resume
    std::string saved_state;
    GstElement* pipeline = nullptr;
    GstElement* source = nullptr;
    GstElement* capsfilter = nullptr;
    GstElement* appsink = nullptr;
    GstElement* processing = nullptr;
};

} // namespace zor_imagesource
