// VideoDeviceController: opening and running a source, handling each frame on the streaming
// thread, the device state and the operations that join a collaborator to the stream.

#include "controllers/video_device_controller.h"

#include <algorithm>
#include <stdexcept>

#include <spdlog/spdlog.h>

#include "app_core/localization.h"
#include "helper/folders.h"
#include "helper/text.h"
#include "imagesource/bitmap_imagesource.h"
#include "imagesource/device_state.h"
#include "imagesource/ovix_imagesource.h"

namespace app {

using zor_imagesource::image_descriptor;
using zor_imagesource::image_type;
using zor_imagesource::property_interface;

VideoDeviceController::VideoDeviceController(bool still_image)
    : VideoDeviceController(still_image ? std::shared_ptr<zor_imagesource::imagesource_base>(
                                              std::make_shared<ZOR::bitmap_imagesource>())
                                        : zor_imagesource::create_image_source(),
                            still_image ? 0 : 1) {}

VideoDeviceController::VideoDeviceController(
    std::shared_ptr<zor_imagesource::imagesource_base> source_, int kind)
    : source_kind(kind), source(std::move(source_)) {
    install_source_callbacks();
}

VideoDeviceController::~VideoDeviceController() {
    // The owner closes the controller first. Should a source still deliver, its producing thread
    // must not reach members that are being destroyed: stop it and take the callbacks back.
    {
        std::lock_guard lock(source_mutex);
        running = false;
    }
    try {
        if (source->is_valid() && source->live_video_running()) {
            source->stop();
        }
    } catch (const std::exception& e) {
        spdlog::error("VideoDeviceController: failed to stop the source: {}", e.what());
    }
    source->on_frame = nullptr;
    source->on_device_lost = nullptr;
    source->on_property_changed = nullptr;
}

void VideoDeviceController::install_source_callbacks() {
    source->on_property_changed = [this](zor_imagesource::property_interface& changed) {
        on_property_changed(changed);
    };
    source->on_device_lost = [this](zor_imagesource::imagesource_base*) { device_lost = true; };
    source->on_frame = [this](const image_descriptor& frame) { on_frame(frame); };
}

bool VideoDeviceController::open_device(const std::wstring& name) {
    close();
    try {
        source->open(name);
        device_id = zor_imagesource::DeviceID{source->name(),
                                              helper::utf8_to_wstring(source->serialnumber())};
        const bool valid = source->is_valid();
        if (valid) {
            loadFilters();
        }
        opened = true;
        return valid;
    } catch (const std::exception& e) {
        spdlog::error("Failed to open device. what(): {}", e.what());
        return false;
    }
}

void VideoDeviceController::close() {
    try {
        if (device_lost) {
            std::lock_guard lock(source_mutex);
            running = false;
        } else {
            stop();
        }
    } catch (const std::exception& e) {
        // Closing goes on: the filter settings are still saved and the source released.
        spdlog::error("VideoDeviceController::close: failed to stop: {}", e.what());
    }
    if (!opened) {
        return;
    }
    saveFilters();
    opened = false;
    try {
        source->close();
    } catch (const std::exception& e) {
        spdlog::error("VideoDeviceController::close: failed to close the source: {}", e.what());
    }
}

void VideoDeviceController::start() {
    {
        std::lock_guard lock(source_mutex);
        if (!source->is_valid() || source->live_video_running()) {
            return;
        }
        meter.restart(source->framerate());
    }

    if (triggerEnabled()) {
        // A stream is always started free-running and switched back to trigger mode afterwards.
        // These switches are the controller's own: the property-changed handler leaves them be.
        switching_trigger = true;
        try {
            set_trigger(false);
            try {
                source->start();
            } catch (...) {
                set_trigger(true);
                throw;
            }
            set_trigger(true);
        } catch (...) {
            switching_trigger = false;
            throw;
        }
        switching_trigger = false;
    } else {
        source->start();
    }

    std::lock_guard lock(source_mutex);
    running = true;
}

void VideoDeviceController::stop() {
    {
        std::lock_guard lock(source_mutex);
        running = false;
    }
    // Without source_mutex: the source's stop waits for a frame handler in flight, which gives
    // its frame up as soon as it sees `running` cleared.
    if (source->is_valid() && source->live_video_running()) {
        source->stop();
    }
}

void VideoDeviceController::pause() {
    if (isPause()) {
        return;
    }
    try {
        snapImage(); // the picture shown while paused
    } catch (const std::exception& e) {
        spdlog::warn("VideoDeviceController::pause: no picture to hold: {}", e.what());
    }
    source->pause();
}

void VideoDeviceController::resume() {
    if (!isPause()) {
        return;
    }
    source->resume();
}

bool VideoDeviceController::isPause() {
    return source->is_pause();
}

bool VideoDeviceController::isValid() {
    return opened && source->is_open() && source->is_valid();
}

// --- frames -------------------------------------------------------------------------------------

void VideoDeviceController::on_frame(const image_descriptor& frame) {
    std::lock_guard lock(source_mutex);
    meter.frame_arrived();
    if (!running) {
        return;
    }
    const image_descriptor& handed_on = live_filters.apply(frame);
    last_image = handed_on;
    if (image_ready_callback) {
        image_ready_callback(*this, handed_on);
    }
    snapshot.store(handed_on);
    meter.frame_handed_on();
}

// --- trigger changes and the no-image watch -----------------------------------------------------

bool VideoDeviceController::noImagesInLiveMode() {
    if (!running || !meter.watch_enabled() || triggerEnabled() || isPause()) {
        return false;
    }
    const std::int64_t interval = static_cast<std::int64_t>(exposureTime() * 1000.0f) + 5000;
    return meter.watch_reports(interval, source_mutex);
}

void VideoDeviceController::on_property_changed(property_interface& changed) {
    if (!is_trigger_interface(changed) || switching_trigger) {
        return;
    }
    const bool triggered = triggerEnabled();
    if (!triggered) {
        // A camera leaving trigger mode streams again at once.
        stop();
        start();
    }
    {
        std::lock_guard lock(source_mutex);
        meter.restart_counts();
    }
    // A camera in trigger mode may legitimately send nothing.
    meter.restart_interval(!triggered);
}

// --- device state -------------------------------------------------------------------------------

void VideoDeviceController::saveDeviceState(const std::filesystem::path& path) {
    if (source_kind == 0) {
        return;
    }
    const std::string text = zor_imagesource::save_device_state(source.get());
    if (!text.empty()) {
        helper::save_text_file(path, text);
    }
}

VideoDeviceController::SavedFormat
VideoDeviceController::loadDeviceState(const std::filesystem::path& path) {
    if (source_kind == 0) {
        return SavedFormat::restored;
    }
    const std::string text = helper::load_text_file(path);
    if (text.empty()) {
        return SavedFormat::absent;
    }
    const zor_imagesource::video_settings_outcome outcome =
        zor_imagesource::load_device_state(text, source.get(), true);
    if (outcome.format_applied && outcome.refused_rate) {
        run_at_nearest_framerate(*outcome.refused_rate);
    } else if (outcome.format_applied && !outcome.rate_applied && !formats.framerates().empty()) {
        // The file gives no rate: the format runs at the one a newly opened camera gets.
        formats.setFramerate(formats.reasonable_framerate());
    }
    on_pipeline_update();
    if (outcome.format_applied) {
        return SavedFormat::restored;
    }
    return outcome.format_refused ? SavedFormat::refused : SavedFormat::absent;
}

void VideoDeviceController::run_at_nearest_framerate(double saved) {
    try {
        const std::vector<float> rates = formats.framerates();
        if (rates.empty()) {
            throw std::runtime_error("its format offers no frame rates");
        }
        // A saved rate beyond every offered one (even one no float holds) is nearest to the
        // highest or the lowest of them.
        const auto [lowest, highest] = std::minmax_element(rates.begin(), rates.end());
        const double wanted =
            std::clamp(saved, static_cast<double>(*lowest), static_cast<double>(*highest));
        const float nearest = formats.nearest_framerate(static_cast<float>(wanted));
        formats.setFramerate(nearest);
        spdlog::warn("The saved frame rate of '{}' ({} fps) is not offered by {}; it runs at {} "
                     "fps.",
                     helper::wstring_to_utf8(device_id.uniqueName()), saved,
                     source->videoformat_current().name, nearest);
    } catch (const std::exception& e) {
        spdlog::warn("The saved frame rate of '{}' ({} fps) cannot be used: {}",
                     helper::wstring_to_utf8(device_id.uniqueName()), saved, e.what());
    }
}

void VideoDeviceController::on_pipeline_update() {
    const bool applies = DeviceLiveFilters::applies_to(source->videoformat_current().type);
    {
        std::lock_guard lock(source_mutex);
        if (!live_filters.set_active(applies)) {
            return;
        }
    }
    if (pipeline_update_callback) {
        pipeline_update_callback(*this);
    }
}

void VideoDeviceController::setVideoformat(const std::wstring& name) {
    if (formats.setVideoformat(name)) {
        on_pipeline_update();
    }
}

void VideoDeviceController::setVideoformat(image_type type, zorgx::Vec2<int> size) {
    if (formats.setVideoformat(type, size)) {
        on_pipeline_update();
    }
}

void VideoDeviceController::setFramerate(float rate) {
    if (source->is_valid() && running) {
        stop();
    }
    formats.setFramerate(rate);
}

std::vector<zor_imagesource::DeviceID> VideoDeviceController::available_devices() {
    std::vector<zor_imagesource::DeviceID> devices{
        {Localization::getString("Messages/ImportImage"), L""}};
    for (auto& camera : zor_imagesource::availableVideoCaptureDevice()) {
        devices.push_back(std::move(camera));
    }
    return devices;
}

} // namespace app
