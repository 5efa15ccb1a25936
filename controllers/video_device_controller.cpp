// VideoDeviceController: opening and running a source, handling each frame on the streaming
// thread, snapshots, and saving and loading the device state.

#include "controllers/video_device_controller.h"

#include <algorithm>
#include <stdexcept>

#include <spdlog/spdlog.h>

#include "app_core/localization.h"
#include "helper/folders.h"
#include "imagesource/bitmap_imagesource.h"
#include "imagesource/device_state.h"
#include "imagesource/ovix_imagesource.h"

namespace app {

using zor_imagesource::image_descriptor;
using zor_imagesource::image_type;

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
        fps_counter = helper::frame_counter{};
        fps_counter.windowStart = clock();
        fps = source->framerate();
        last_frame_time = fps_counter.windowStart;
        frames_since_start = 0;
        frames_at_last_check = 0;
        no_image_check_time = clock();
        no_image_check_armed = true;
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

float VideoDeviceController::measuredFramerate() {
    const float rate = fps;
    const double overdue = std::max(2000.0, rate > 0.0f ? 2000.0 / static_cast<double>(rate) : 0.0);
    if (!running || static_cast<double>(clock() - last_frame_time) > overdue) {
        return 0.0f;
    }
    return rate;
}

void VideoDeviceController::on_frame(const image_descriptor& frame) {
    std::lock_guard lock(source_mutex);
    if (fps_counter.add_frame(clock)) {
        fps = fps_counter.fps;
    }
    last_frame_time = clock();
    if (!running) {
        return;
    }

    const image_descriptor* handed_on = &frame;
    const bool filtering =
        pipeline.active && std::any_of(pipeline.filters.begin(), pipeline.filters.end(),
                                       [](const auto& f) { return f->enabled(); });
    if (filtering) {
        const std::size_t needed = static_cast<std::size_t>(frame.height) * frame.pitch;
        if (filter_buffer.size() < needed) {
            filter_buffer.resize(needed);
        }
        filtered_image = frame;
        filtered_image.data = filter_buffer.data();
        try {
            pipeline.transform(frame, filtered_image);
            handed_on = &filtered_image;
        } catch (const std::exception& e) {
            spdlog::error("{}", e.what());
        }
    } else if (!filter_buffer.empty()) {
        std::vector<std::uint8_t>().swap(filter_buffer);
        filtered_image = image_descriptor{};
    }

    last_image = *handed_on;
    if (image_ready_callback) {
        image_ready_callback(*this, *handed_on);
    }
    store_snapshot(*handed_on);
    ++frames_since_start;
}

// --- snapshots ----------------------------------------------------------------------------------

void VideoDeviceController::store_snapshot(const image_descriptor& frame) {
    if (!snap_requested) {
        return;
    }
    std::lock_guard done(snap_done_mutex);
    // A request that timed out meanwhile was withdrawn: its caller has reported the failure.
    if (!snap_requested.exchange(false)) {
        return;
    }
    const std::size_t bytes = static_cast<std::size_t>(frame.height) * frame.pitch;
    snap_buffer.assign(frame.data, frame.data + bytes);
    snapped_image = frame;
    snapped_image.data = snap_buffer.data();
    snap_done = true;
    snap_done_cv.notify_all();
}

bool VideoDeviceController::wait_for_snapshot(std::unique_lock<std::mutex>& done_lock) {
    while (!snap_done) {
        if (snap_done_cv.wait_for(done_lock, snap_timeout) == std::cv_status::timeout) {
            return snap_done;
        }
    }
    return true;
}

image_descriptor VideoDeviceController::snapImage() {
    std::lock_guard serial(snap_mutex);
    if (isPause()) {
        std::lock_guard done(snap_done_mutex);
        if (!snapped_image.data) {
            throw std::runtime_error("Snap image timeout.");
        }
        return snapped_image;
    }

    std::unique_lock done(snap_done_mutex);
    snap_done = false;
    snap_requested = true;
    if (!wait_for_snapshot(done)) {
        // Withdraw the request so that a late frame cannot rewrite the pixels, and drop the old
        // snapshot so that it is never taken for a new one.
        snap_requested = false;
        snapped_image = image_descriptor{};
        throw std::runtime_error("Snap image timeout.");
    }
    return snapped_image;
}

void VideoDeviceController::snapImageDesc() {
    std::lock_guard serial(snap_mutex);
    if (snap_requested || isPause()) {
        return;
    }
    std::lock_guard done(snap_done_mutex);
    snap_done = false;
    snap_requested = true;
}

image_descriptor VideoDeviceController::lastImageDesc() {
    std::lock_guard serial(snap_mutex);
    std::unique_lock done(snap_done_mutex);
    if (!wait_for_snapshot(done)) {
        throw std::runtime_error("Snap image timeout.");
    }
    return snapped_image;
}

void VideoDeviceController::freeSnapedImageDesc() {
    std::lock_guard done(snap_done_mutex);
    if (snap_requested) {
        return;
    }
    snap_buffer.clear(); // the storage stays, so snapped_image never dangles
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

void VideoDeviceController::loadDeviceState(const std::filesystem::path& path) {
    if (source_kind == 0) {
        return;
    }
    const std::string text = helper::load_text_file(path);
    if (text.empty()) {
        return;
    }
    zor_imagesource::load_device_state(text, source.get(), true);
    on_pipeline_update();
}

void VideoDeviceController::on_pipeline_update() {
    const image_type type = source->videoformat_current().type;
    const bool applicable = type == image_type::RGB24 || type == image_type::RGB32 ||
                            type == image_type::RGB64 || type == image_type::MONO8 ||
                            type == image_type::MONO16;
    {
        std::lock_guard lock(source_mutex);
        if (applicable == pipeline.active) {
            return;
        }
        pipeline.active = applicable;
    }
    if (pipeline_update_callback) {
        pipeline_update_callback(*this);
    }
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
