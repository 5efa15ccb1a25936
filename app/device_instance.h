#pragma once

// DeviceInstance, what the model keeps for one open device: its controller, histogram and image
// sequence, and the paths of its per-device files.

#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "app/image_sequence.h"
#include "controllers/histogram.h"
#include "controllers/video_device_controller.h"

namespace app {

// The per-device file name of a controller's device (see app::getDeviceFilename).
std::wstring getDeviceFilename(const std::shared_ptr<VideoDeviceController>& controller);
// The data folder joined with the per-device file name and the suffix (".json", ...).
std::filesystem::path device_file_path(const std::shared_ptr<VideoDeviceController>& controller,
                                       const std::wstring& suffix);

// What the model keeps for one open device: its controller, histogram and image sequence, and
// the callbacks through which the sequence reaches the model. The histogram and sequence
// settings are per-device files in the data folder, read when the instance is made and written
// by the model when the device closes.
class DeviceInstance {
public:
    // Loads the histogram and sequence settings and wires the sequence to the callbacks below.
    explicit DeviceInstance(std::shared_ptr<VideoDeviceController> controller);
    // Closes the controller (nothing when it is closed already).
    ~DeviceInstance();
    DeviceInstance(const DeviceInstance&) = delete;
    DeviceInstance& operator=(const DeviceInstance&) = delete;

    std::shared_ptr<VideoDeviceController> device() const { return controller_; }
    Histogram* histogram() { return &histogram_; }
    std::wstring name() const;
    std::wstring deviceFilename() const;

    // "<file name>_sequence.json" and "<file name>_histogram.json" in the data folder. Failures
    // are logged; nothing is thrown.
    void saveSequence();
    void loadSequence();
    void saveHistogram();
    void loadHistogram();

    // The data folder joined with the per-device file name and the suffix.
    std::filesystem::path settings_path(const std::wstring& suffix) const;

private:
    std::shared_ptr<VideoDeviceController> controller_;
    Histogram histogram_;

public:
    ImageSequence sequence;
    // Saves one sequence image under the path (streaming thread).
    std::function<void(const zor_imagesource::image_descriptor&, std::filesystem::path)>
        on_save_image;
    std::function<void(std::shared_ptr<VideoDeviceController>)> on_sequence_started;
    std::function<void(std::shared_ptr<VideoDeviceController>)> on_sequence_stopped;
    // Asked before a sequence starts when files could be overwritten; false cancels.
    std::function<bool(std::string, std::string)> on_confirm_overwrite;
};

} // namespace app
