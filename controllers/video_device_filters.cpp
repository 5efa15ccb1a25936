// The live filters' settings files of a device.

#include <spdlog/spdlog.h>

#include "app_core/application_paths.h"
#include "app_core/device_filename.h"
#include "app_core/path_text.h"
#include "controllers/video_device_controller.h"
#include "helper/folders.h"

namespace app {

std::filesystem::path
VideoDeviceController::filter_settings_path(const std::wstring& filter_name) const {
    const std::wstring suffix = L"_" + filter_name + L"_.json";
    if (source_kind == 0) {
        // A still image's name is its path: the files lie beside the image.
        return application::data_path() / to_path(device_id.uniqueName() + suffix);
    }
    // A camera's name comes from the device and must stay one file name in the data folder.
    return application::data_path() / to_path(path_element(device_id.uniqueName()) + suffix);
}

void VideoDeviceController::saveFilters() {
    const auto filters = pipeline.filters;
    for (const auto& filter : filters) {
        try {
            helper::save_text_file(filter_settings_path(filter->name), filter->serialize());
        } catch (const std::exception& e) {
            spdlog::error("Failed  VideoDeviceController::saveFilters(...). what(): {}", e.what());
        }
    }
}

void VideoDeviceController::loadFilters() {
    const auto filters = pipeline.filters;
    for (const auto& filter : filters) {
        try {
            const std::filesystem::path path = filter_settings_path(filter->name);
            std::error_code error;
            const auto type = std::filesystem::status(path, error).type();
            if (type == std::filesystem::file_type::not_found ||
                type == std::filesystem::file_type::none) {
                continue;
            }
            const std::string text = helper::load_text_file(path);
            if (!text.empty()) {
                filter->deserialize(text);
            }
        } catch (const std::exception& e) {
            spdlog::error("Failed  VideoDeviceController::loadFilters(...). what(): {}", e.what());
        }
    }
}

} // namespace app
