#pragma once

// An image source that behaves like the camera source without GStreamer: a worker thread hands a
// frame to on_frame every `period` while it holds the source's own lock, and stop() and pause()
// take that lock, so they wait for a frame in flight exactly as the camera source does. Every
// byte of frame n holds n % 256. Optional trigger-mode and exposure properties.

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "imagesource/imagesource_base.h"
#include "property_fakes.h"

namespace test_fakes {

inline video_format make_format(image_type type, std::uint32_t width, std::uint32_t height) {
    static const std::map<image_type, std::uint32_t> bytes{
        {image_type::RGB24, 3},  {image_type::RGB32, 4},  {image_type::RGB64, 8},
        {image_type::MONO8, 1},  {image_type::RGGB8, 1},  {image_type::GRBG8, 1},
        {image_type::GBRG8, 1},  {image_type::BGGR8, 1},  {image_type::MONO16, 2},
        {image_type::RGGB16, 2}, {image_type::GRBG16, 2}, {image_type::GBRG16, 2},
        {image_type::BGGR16, 2}, {image_type::YUV422, 2}};
    return {width, height, bytes.at(type), type, make_video_format_name(type, width, height)};
}

class FakeThreadedSource : public imagesource_base {
public:
    enum class Trigger { none, on_off, list };

    FakeThreadedSource() { formats = {make_format(image_type::RGB32, 64, 48)}; }
    ~FakeThreadedSource() override { end_worker(); }

    // --- configuration (set before open) -----------------------------------------------------
    std::vector<video_format> formats;
    std::vector<float> rates{15.0f, 30.0f};
    std::vector<BinningSkippingDesc> modes{{1, 1, 1}};
    std::vector<std::string> norms; // empty: no video norms
    std::string norm;
    std::vector<std::string> channels; // empty: no input channels
    std::string channel;
    std::wstring device_name = L"Fake Cam";
    std::string serial = "F1";
    Trigger trigger = Trigger::none;
    float exposure_seconds = -1.0f; // below 0: no exposure property
    bool fail_open = false;
    bool fail_binning = false;
    bool fail_start = false;
    // As the camera source: a refused format leaves none selected, and until one is set the
    // frame rates and the start throw "device not valid.".
    bool refusal_unsets_format = false;
    // As the camera source: a rate not in `rates` is refused ("fps value not valid"), and a
    // newly set format runs at the first of them.
    bool checks_rates = false;
    std::chrono::milliseconds period{2};
    std::uint32_t extra_pitch = 0;   // bytes added to every line
    std::atomic<bool> sending{true}; // false: the stream runs but delivers nothing

    // Switches delivery; returns when no frame is in flight any more.
    void set_sending(bool on) {
        std::lock_guard lock(mutex);
        sending = on;
    }

    // --- observation -------------------------------------------------------------------------
    std::atomic<int> frames_sent{0};
    std::atomic<int> stop_calls{0};
    std::atomic<int> pause_calls{0};
    Log log; // property changes, start, stop (GUI thread only)

    std::shared_ptr<FakeSwitch> trigger_switch;
    std::shared_ptr<FakeList> trigger_list;
    std::shared_ptr<FakeAbs> exposure;

    // Hands one frame to on_frame on the calling thread (benchmarks drive the source by hand).
    void deliver(const image_descriptor& frame) {
        std::lock_guard lock(mutex);
        if (on_frame) {
            on_frame(frame);
        }
    }

    // --- imagesource_base ----------------------------------------------------------------------
    void init_properties() override {
        if (trigger != Trigger::none) {
            auto item = std::make_shared<property_item>("TriggerMode", "Special",
                                                        property_item_type::TriggerMode);
            if (trigger == Trigger::on_off) {
                auto element = std::make_shared<property_element>(item.get(), "TriggerMode",
                                                                  property_element_type::Value);
                trigger_switch =
                    std::make_shared<FakeSwitch>(element.get(), "TriggerMode", log, false);
                element->interfaces.push_back(connect(trigger_switch));
                item->elements.push_back(element);
            } else {
                auto element = std::make_shared<property_element>(
                    item.get(), "TriggerMode", property_element_type::TriggerMode);
                trigger_list = std::make_shared<FakeList>(element.get(), "TriggerMode", log,
                                                          std::string("Off"));
                trigger_list->entries = {"Off", "On"};
                element->interfaces.push_back(connect(trigger_list));
                item->elements.push_back(element);
            }
            property_items.push_back(item);
        }
        if (exposure_seconds >= 0.0f) {
            auto item = std::make_shared<property_item>("Exposure", "Exposure",
                                                        property_item_type::Exposure);
            auto element = std::make_shared<property_element>(item.get(), "ExposureTime",
                                                              property_element_type::Value);
            exposure =
                std::make_shared<FakeAbs>(element.get(), "ExposureTime", log, exposure_seconds);
            element->interfaces.push_back(connect(exposure));
            item->elements.push_back(element);
            property_items.push_back(item);
        }
    }

    void open(const std::wstring& name) override {
        if (fail_open) {
            throw std::runtime_error("Device does not exist.");
        }
        opened_name = name;
        current = formats.front();
        rate = rates.empty() ? 0.0f : rates.front();
        mode = modes.front();
        format_unset = false;
        opened = true;
    }
    void close() override {
        end_worker();
        opened = false;
        property_items.clear();
    }
    void start() override {
        if (!opened) {
            throw std::runtime_error("no device open.");
        }
        check_format();
        if (fail_start) {
            throw std::runtime_error("Failed to start live.");
        }
        if (running) {
            return;
        }
        log.push_back("start");
        running = true;
        paused = false;
        worker = std::thread([this] { worker_loop(); });
    }
    void stop() override {
        ++stop_calls;
        log.push_back("stop");
        end_worker();
    }
    void pause() override {
        ++pause_calls;
        std::lock_guard lock(mutex); // waits for a frame in flight, as the camera does
        paused = true;
    }
    void resume() override {
        std::lock_guard lock(mutex);
        paused = false;
    }
    bool is_pause() override { return paused; }
    std::wstring name() override { return device_name; }
    bool is_open() override { return opened; }
    bool is_valid() override { return opened && !lost; }
    bool live_video_running() override { return running; }
    std::string serialnumber() override { return serial; }

    std::vector<video_format> videoformat_descs() override { return formats; }
    video_format videoformat_current() override { return current; }
    void set_videoformat(const std::string& name) override {
        if (running) {
            throw std::runtime_error("Videoformat: Option is not available in live mode");
        }
        format_unset = refusal_unsets_format;
        for (const auto& format : formats) {
            if (format.name == name) {
                current = format;
                format_unset = false;
                if (checks_rates && !rates.empty()) {
                    rate = rates.front();
                }
                log.push_back("format=" + name);
                return;
            }
        }
        throw std::runtime_error("Videoformat: Value is not available.");
    }

    bool videonorms_available() override { return !norms.empty(); }
    std::vector<std::string> videonorms() override { return norms; }
    void set_videonorm(const std::string& next) override { norm = next; }
    std::string videonorm() override { return norm; }
    bool inputchannels_available() override { return !channels.empty(); }
    std::vector<std::string> inputchannels() override { return channels; }
    void set_inputchannel(const std::string& next) override { channel = next; }
    std::string inputchannel() override { return channel; }

    bool isBinningSkippingAvailable() override { return modes.size() > 1; }
    std::vector<BinningSkippingDesc> BinningSkippingValues() override { return modes; }
    BinningSkippingDesc BinningSkippingValue() override { return mode; }
    void setBinningSkippingValue(BinningSkippingDesc& next) override {
        if (fail_binning && next.horizontal != mode.horizontal) {
            log.push_back("binning refused");
            throw std::runtime_error("Binning: not now");
        }
        log.push_back("binning=" + next.toString());
        mode = next;
    }

    std::vector<float> framerates() override {
        check_format();
        return rates;
    }
    float framerate() override { return rate; }
    void set_framerate(float r) override {
        check_format();
        if (checks_rates && std::find(rates.begin(), rates.end(), r) == rates.end()) {
            throw std::runtime_error("fps value not valid");
        }
        log.push_back("framerate=" + std::to_string(r));
        rate = r;
    }

    void lose_device() {
        lost = true;
        running = false;
        if (on_device_lost) {
            on_device_lost(this);
        }
    }

    std::wstring opened_name;
    video_format current;
    float rate = 0.0f;
    BinningSkippingDesc mode;

private:
    void check_format() const {
        if (format_unset) {
            throw std::runtime_error("device not valid.");
        }
    }

    template <class Interface>
    std::shared_ptr<Interface> connect(std::shared_ptr<Interface> interface) {
        interface->after_change = [this](property_interface& changed) {
            if (on_property_changed) {
                on_property_changed(changed);
            }
        };
        return interface;
    }

    bool triggered() {
        if (trigger_switch) {
            return trigger_switch->get_value();
        }
        if (trigger_list) {
            return trigger_list->get_value() == "On";
        }
        return false;
    }

    void worker_loop() {
        std::vector<std::uint8_t> pixels;
        std::unique_lock lock(mutex);
        while (running) {
            if (!paused && sending && !triggered() && on_frame) {
                const std::uint32_t pitch = current.width * current.bytes_per_pixel + extra_pitch;
                pixels.assign(static_cast<std::size_t>(pitch) * current.height,
                              static_cast<std::uint8_t>(frames_sent % 256));
                image_descriptor frame{current.type, current.width, current.height,
                                       pitch,        false,         pixels.data()};
                ++frames_sent;
                on_frame(frame);
            }
            wake.wait_for(lock, period, [this] { return !running; });
        }
    }

    void end_worker() {
        {
            std::lock_guard lock(mutex); // waits for a frame in flight
            running = false;
        }
        wake.notify_all();
        if (worker.joinable()) {
            worker.join();
        }
    }

    std::mutex mutex; // held by the worker across on_frame, like the camera source's lock
    std::condition_variable wake;
    std::thread worker;
    std::atomic<bool> opened{false};
    std::atomic<bool> running{false};
    std::atomic<bool> paused{false};
    std::atomic<bool> lost{false};
    bool format_unset = false; // see refusal_unsets_format
};

// A colour camera beside a mono camera named "Mono" that offers full-size MONO16 and MONO8 only
// (saved in a binned size, it no longer offers that format); both leave no format selected after
// refusing one, as the camera source does.
inline void mono_camera_without_its_binned_formats(FakeThreadedSource& source) {
    source.refusal_unsets_format = true;
    if (source.device_name == L"Mono") {
        source.formats = {make_format(image_type::MONO16, 1440, 1080),
                          make_format(image_type::MONO8, 1440, 1080)};
        source.rates = {1.0f, 10.0f, 30.0f, 60.0f};
    }
}

} // namespace test_fakes
