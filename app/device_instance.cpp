// DeviceInstance: per-device file names and paths, and reading and writing the device's histogram
// and sequence settings files.

#include "app/device_instance.h"

#include <spdlog/spdlog.h>

#include "app_core/application_paths.h"
#include "app_core/device_filename.h"
#include "app_core/path_text.h"
#include "helper/folders.h"

namespace app {

// The controller must not be null; the name is taken from its device_id alone.
std::wstring getDeviceFilename(const std::shared_ptr<VideoDeviceController>& controller) {
    return getDeviceFilename(controller->device_id);
}

std::filesystem::path device_file_path(const std::shared_ptr<VideoDeviceController>& controller,
                                       const std::wstring& suffix) {
    return application::data_path() / to_path(getDeviceFilename(controller) + suffix);
}

DeviceInstance::DeviceInstance(std::shared_ptr<VideoDeviceController> controller)
    : controller_(std::move(controller)) {
    // The settings are read before the callbacks below are wired. A failed load is only logged, so
    // the instance still comes up and keeps the histogram's and sequence's own starting values.
    loadHistogram();
    loadSequence();
    // Each sequence callback captures this, which is sound only because the sequence is a member
    // and is destroyed with the instance. An unset hook makes the callback do nothing.
    sequence.image_due_callback = [this](const zor_imagesource::image_descriptor& frame) {
        // The file name is asked for at the moment the frame is due, and that path travels with
        // the frame to the saving hook.
        const std::filesystem::path path = sequence.sequenceFilename();
        if (on_save_image) {
            on_save_image(frame, path);
        }
    };
    sequence.stopped_callback = [this](ImageSequence*) {
        if (on_sequence_stopped) {
            on_sequence_stopped(controller_);
        }
    };
    sequence.started_callback = [this](ImageSequence*) {
        if (on_sequence_started) {
            on_sequence_started(controller_);
        }
    };
    // Without a handler the answer is false, and false cancels the start.
    sequence.overwrite_query = [this](std::string folder, std::string file) {
        return on_confirm_overwrite && on_confirm_overwrite(std::move(folder), std::move(file));
    };
}

DeviceInstance::~DeviceInstance() {
    controller_->close();
}

std::wstring DeviceInstance::name() const {
    return controller_->device_id.uniqueName();
}

std::wstring DeviceInstance::deviceFilename() const {
    return getDeviceFilename(controller_);
}

std::filesystem::path DeviceInstance::settings_path(const std::wstring& suffix) const {
    return device_file_path(controller_, suffix);
}

void DeviceInstance::saveSequence() {
    try {
        helper::save_text_file(settings_path(L"_sequence.json"), sequence.parameters.serialize());
    } catch (const std::exception& e) {
        spdlog::error("Failed DeviceInstance::saveSequence(). what(): {}", e.what());
    }
}

void DeviceInstance::loadSequence() {
    try {
        const std::filesystem::path path = settings_path(L"_sequence.json");
        if (!std::filesystem::exists(path)) {
            return;
        }
        const std::string text = helper::load_text_file(path);
        // A missing file returns earlier and an empty one is skipped here; both leave the
        // sequence's parameters as they were.
        if (!text.empty()) {
            sequence.parameters.deserialize(text);
        }
    } catch (const std::exception& e) {
        spdlog::error("Failed DeviceInstance::loadSequence(). what(): {}", e.what());
    }
}

void DeviceInstance::saveHistogram() {
    try {
        histogram_.save(settings_path(L"_histogram.json"));
    } catch (const std::exception& e) {
        spdlog::error("Failed to save file. what(): {}", e.what());
    }
}

void DeviceInstance::loadHistogram() {
    try {
        histogram_.load(settings_path(L"_histogram.json"));
    } catch (const std::exception& e) {
        spdlog::error("Failed DeviceInstance::loadHistogram(). what(): {}", e.what());
    }
}

} // namespace app
