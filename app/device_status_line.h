// The values of the main window's status line: the selected device with its format and frame
// rates, the last colour pick, and the selected view's zoom and angle.
#pragma once

#include <functional>
#include <memory>

#include "base/vec2.h"
#include "helper/device_id.h"
#include "helper/parameter_container.h"
#include "zorgx/color.h"

namespace app {

class IMainView;
class LiveViewController;
class MainModel;

// Gathers what the status line shows and hands it to the window. GUI thread only.
class DeviceStatusLine {
public:
    using LiveViewLookup =
        std::function<std::shared_ptr<LiveViewController>(const zor_imagesource::DeviceID&)>;

    DeviceStatusLine(std::shared_ptr<IMainView> view, std::shared_ptr<MainModel> model,
                     LiveViewLookup live_views);
    DeviceStatusLine(const DeviceStatusLine&) = delete;
    DeviceStatusLine& operator=(const DeviceStatusLine&) = delete;

    // The selected device's values (empty without a device or for a lost one) and the status
    // parameters, to the window.
    void updateDeviceInfo();
    // The status values "Zoom" and "Angle" of the live view; empty without one.
    void showViewTransform(const std::shared_ptr<LiveViewController>& shown);

    // "Zoom" and "Angle", shown in the status bar in this order.
    helper::ParameterContainer status_parameters;
    // The last colour pick: image position and colour.
    zorgx::Vec2<int> device_data_point;
    zorgx::Color device_info_color{0, 0, 0, 0};

private:
    std::shared_ptr<IMainView> view;
    std::shared_ptr<MainModel> model;
    LiveViewLookup live_views;
};

} // namespace app
