// DeviceLiveFilters: the pipeline on each frame, its activation by image type, and the filters'
// settings files.

#include "controllers/device_live_filters.h"

#include <algorithm>

#include <spdlog/spdlog.h>

#include "app_core/application_paths.h"
#include "app_core/device_filename.h"
#include "app_core/path_text.h"
#include "helper/folders.h"

namespace app {

using zor_imagesource::image_descriptor;
using zor_imagesource::image_type;

// Returns a reference either to the caller's frame or to the member filtered_, which stays valid
// until the next call rewrites it.
const image_descriptor& DeviceLiveFilters::apply(const image_descriptor& frame) {
    // A pipeline that is active but has every filter disabled counts as not filtering, so the
    // frame passes through untouched.
    const bool filtering =
        pipeline.active && std::any_of(pipeline.filters.begin(), pipeline.filters.end(),
                                       [](const auto& f) { return f->enabled(); });
    if (!filtering) {
        if (!buffer_.empty()) {
            // Swapping with an empty vector gives the capacity back, which clear() would keep; the
            // descriptor is reset so it no longer points into the freed storage.
            std::vector<std::uint8_t>().swap(buffer_);
            filtered_ = image_descriptor{};
        }
        return frame;
    }
    // Room for every row at its full pitch, e.g. 480 rows of pitch 1920 need 921600 bytes; while
    // filtering goes on the buffer only grows.
    const std::size_t needed = static_cast<std::size_t>(frame.height) * frame.pitch;
    if (buffer_.size() < needed) {
        buffer_.resize(needed);
    }
    // The output keeps the input's size, type and pitch and differs only in where its pixels live.
    filtered_ = frame;
    filtered_.data = buffer_.data();
    try {
        pipeline.transform(frame, filtered_);
        return filtered_;
    } catch (const std::exception& e) {
        spdlog::error("{}", e.what());
        // A filter that throws a std::exception costs only its effect on this frame, and the
        // stream goes on with the unfiltered one.
        return frame;
    }
}

bool DeviceLiveFilters::applies_to(image_type type) {
    return type == image_type::RGB24 || type == image_type::RGB32 || type == image_type::RGB64 ||
           type == image_type::MONO8 || type == image_type::MONO16;
}

// Returns false when nothing changed, so the caller can tell a real switch from a repeated one.
bool DeviceLiveFilters::set_active(bool applies) {
    if (applies == pipeline.active) {
        return false;
    }
    pipeline.active = applies;
    return true;
}

std::filesystem::path DeviceLiveFilters::settings_path(const zor_imagesource::DeviceID& device,
                                                       bool still_image,
                                                       const std::wstring& filter_name) {
    // A filter named "Sharpen" gives the suffix "_Sharpen_.json".
    const std::wstring suffix = L"_" + filter_name + L"_.json";
    // When the image's path is absolute, std::filesystem's operator/ drops the data folder and
    // keeps that path alone, which is what puts the file beside the image.
    if (still_image) {
        // A still image's name is its path: the files lie beside the image.
        return application::data_path() / to_path(device.uniqueName() + suffix);
    }
    // A camera's name comes from the device and must stay one file name in the data folder.
    return application::data_path() / to_path(path_element(device.uniqueName()) + suffix);
}

void DeviceLiveFilters::save(const zor_imagesource::DeviceID& device, bool still_image) {
    // The loop walks a copy of the filter list; a filter whose file cannot be written is logged
    // and the others are still saved.
    const auto filters = pipeline.filters;
    for (const auto& filter : filters) {
        try {
            helper::save_text_file(settings_path(device, still_image, filter->name),
                                   filter->serialize());
        } catch (const std::exception& e) {
            spdlog::error("Failed  VideoDeviceController::saveFilters(...). what(): {}", e.what());
        }
    }
}

void DeviceLiveFilters::load(const zor_imagesource::DeviceID& device, bool still_image) {
    const auto filters = pipeline.filters;
    for (const auto& filter : filters) {
        try {
            const std::filesystem::path path = settings_path(device, still_image, filter->name);
            std::error_code error;
            // The error_code overload does not throw: a missing file, or one whose status cannot
            // be read, leaves that filter's settings as they are.
            const auto type = std::filesystem::status(path, error).type();
            if (type == std::filesystem::file_type::not_found ||
                type == std::filesystem::file_type::none) {
                continue;
            }
            const std::string text = helper::load_text_file(path);
            // An empty file is skipped rather than handed to the filter; a failure inside
            // deserialize is caught below and logged.
            if (!text.empty()) {
                filter->deserialize(text);
            }
        } catch (const std::exception& e) {
            spdlog::error("Failed  VideoDeviceController::loadFilters(...). what(): {}", e.what());
        }
    }
}

} // namespace app
