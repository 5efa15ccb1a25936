// Gathering the status line's values: the selected device, the last colour pick and the selected
// view's zoom and angle.
#include "app/device_status_line.h"

#include <spdlog/spdlog.h>

#include "app/main_model.h"
#include "app_core/main_view.h"
#include "controllers/live_view_controller.h"
#include "controllers/video_device_controller.h"

namespace app {

// The two status entries are added once here with empty text, so later refreshes only set their
// values.
DeviceStatusLine::DeviceStatusLine(std::shared_ptr<IMainView> view_,
                                   std::shared_ptr<MainModel> model_, LiveViewLookup live_views_)
    : view(std::move(view_)), model(std::move(model_)), live_views(std::move(live_views_)) {
    status_parameters.addStringParameter(L"Zoom", L"");
    status_parameters.addStringParameter(L"Angle", L"");
}

void DeviceStatusLine::updateDeviceInfo() {
    MainViewDeviceInfo info;
    // White is the default colour, so without a device, or for a lost one, the window gets white
    // rather than the last pick.
    info.r = info.g = info.b = 255;
    const auto device = model->device();
    // The transform is refreshed even without a device; a null view blanks "Zoom" and "Angle".
    showViewTransform(device ? live_views(device->device_id) : nullptr);
    if (device && !device->device_lost) {
        try {
            info.x = device_data_point.x;
            info.y = device_data_point.y;
            info.r = device_info_color.r;
            info.g = device_info_color.g;
            info.b = device_info_color.b;
            info.deviceName = device->device_id.uniqueName();
            info.measuredFramerate = device->measuredFramerate();
            // Only a valid device reports format and nominal frame rate; an invalid one still
            // reports its name, measured rate and the last pick.
            if (device->isValid()) {
                info.videoFormat = device->videoformat();
                info.framerate = device->framerate();
            }
        } catch (const std::exception&) {
            // Fields set before the throwing getter stay filled, the rest keep their defaults, and
            // the info is still sent below.
            spdlog::warn("Error in :.updateDevcieInfo():");
        }
    }
    view->updateDeviceInfo(info);
    view->updateStatusInfo(status_parameters);
}

void DeviceStatusLine::showViewTransform(const std::shared_ptr<LiveViewController>& shown) {
    std::wstring zoom;
    std::wstring angle;
    if (shown) {
        // The cast truncates: a zoom of 1.5 gives "150%", 0.999 gives "99%".
        zoom = std::to_wstring(static_cast<int>(shown->zoomValue() * 100.0f)) + L"%";
        // Truncated toward zero as well, so 45.7 degrees shows as "45".
        angle = std::to_wstring(static_cast<int>(shown->rotationValue()));
    }
    status_parameters.setStringValue(L"Zoom", zoom);
    status_parameters.setStringValue(L"Angle", angle);
}

} // namespace app
