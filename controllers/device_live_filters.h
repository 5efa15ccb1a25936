// DeviceLiveFilters, the live filters of one device: the pipeline run on each frame, the buffer
// it writes into, when it applies, and the filters' settings files.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "filter/filter_pipeline.h"
#include "helper/device_id.h"
#include "imagesource/image_descriptor.h"

namespace app {

// The live filters of one device.
//
// The pipeline runs on every frame handed on while it is active (the device's format is RGB24,
// RGB32, RGB64, MONO8 or MONO16) and at least one filter is enabled; it writes into a buffer of
// the device's own that is reallocated only when a frame needs more room, and given back as soon
// as no filter runs. Each filter's settings live in a file of its own, named by the device.
//
// Threads: apply runs on the streaming thread under the device's source lock; set_active is
// called under the same lock, so the activation never changes during a frame. Everything else
// runs on the GUI thread; other threads only switch filters and change their parameters.
class DeviceLiveFilters {
public:
    // The frame to hand on: `frame` itself, or, while active with a filter enabled, the
    // pipeline's output in the own buffer. A pipeline failure is logged and `frame` handed on.
    const zor_imagesource::image_descriptor& apply(const zor_imagesource::image_descriptor& frame);

    // Whether the filters apply to frames of that type.
    static bool applies_to(zor_imagesource::image_type type);
    // Under the device's source lock: makes the pipeline active exactly when `applies`; true when
    // that changed.
    bool set_active(bool applies);

    // One file per filter, named by the device; failures are logged per filter and skipped.
    void save(const zor_imagesource::DeviceID& device, bool still_image);
    // Reads the file of each filter where there is one.
    void load(const zor_imagesource::DeviceID& device, bool still_image);
    // Where a filter's settings live: data folder / "<unique name>_<filter>_.json" for a camera,
    // "<image path>_<filter>_.json" beside a still image. A camera's name comes from the device,
    // so '/' and NUL in it are replaced and "." or ".." are refused (throws).
    static std::filesystem::path settings_path(const zor_imagesource::DeviceID& device,
                                               bool still_image, const std::wstring& filter_name);

    // The pipeline's output buffer (empty while no filter runs).
    const std::vector<std::uint8_t>& buffer() const { return buffer_; }

    // The five live filters; the property docks switch them and set their parameters.
    filter::FilterPipeline pipeline;

private:
    zor_imagesource::image_descriptor filtered_;
    std::vector<std::uint8_t> buffer_;
};

} // namespace app
