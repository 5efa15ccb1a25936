// PluginContextBase's lookups of a device and the selected live view, and its point mapping.

#include "controllers/plugin_context_base.h"

#include "controllers/live_view_controller.h"
#include "controllers/video_device_controller.h"

namespace app::Plugin {

// Null when no device is selected; otherwise whatever getLiveView returns for its id, which may
// also be null.
std::shared_ptr<LiveViewController> PluginContextBase::selectedLiveView() {
    const auto id = selectedDeviceId();
    return id ? getLiveView(*id) : nullptr;
}

// Empty when device() returns no controller.
std::optional<zor_imagesource::DeviceID> PluginContextBase::selectedDeviceId() {
    const std::shared_ptr<VideoDeviceController> selected = device();
    if (!selected) {
        return std::nullopt;
    }
    return selected->device_id;
}

std::shared_ptr<VideoDeviceController>
PluginContextBase::findDevice(const zor_imagesource::DeviceID& id) {
    // Linear search that skips null entries; with duplicate ids the first match wins, and nullptr
    // means no match.
    for (const auto& device : devices()) {
        if (device && device->device_id == id) {
            return device;
        }
    }
    return nullptr;
}

// The lookup of this class, not an override: the measurement model has always searched
// devices().
std::shared_ptr<IVideoDevice> PluginContextBase::openDevice(const zor_imagesource::DeviceID& id) {
    // The qualified name binds the call statically, so a derived override of findDevice does not
    // change this lookup; the controller converts to IVideoDevice.
    return PluginContextBase::findDevice(id);
}

std::shared_ptr<ILiveViewControl>
PluginContextBase::liveViewControl(const zor_imagesource::DeviceID& id) {
    return getLiveView(id);
}

zorgx::Vec2<float> PluginContextBase::DataPointFromWindowPoint(zorgx::Vec2<float> point) {
    const auto live_view = selectedLiveView();
    // A zero vector when no live view is selected.
    return live_view ? live_view->DataPointFromWindowPoint(point) : zorgx::Vec2<float>{};
}

zorgx::Vec2<float> PluginContextBase::WindowPointFromDataPoint(zorgx::Vec2<float> point) {
    const auto live_view = selectedLiveView();
    return live_view ? live_view->WindowPointFromDataPoint(point) : zorgx::Vec2<float>{};
}

} // namespace app::Plugin
