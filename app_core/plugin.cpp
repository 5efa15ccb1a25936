// PluginContext's lookups of a device and the selected live view, and the point mapping of
// PluginContext and TransformHelper.

#include "app_core/plugin.h"

#include <stdexcept>

#include "app_core/live_view_controller.h"

namespace app::Plugin {

std::shared_ptr<LiveViewController> PluginContext::selectedLiveView() {
    const std::shared_ptr<VideoDeviceController> selected = device();
    if (!selected) {
        return nullptr;
    }
    const zor_imagesource::DeviceID id = selected->device_id;
    return getLiveView(id);
}

std::shared_ptr<VideoDeviceController>
PluginContext::findDevice(const zor_imagesource::DeviceID& id) {
    for (const auto& device : devices()) {
        if (device && device->device_id == id) {
            return device;
        }
    }
    return nullptr;
}

// The lookup of this class, not an override: the measurement model has always searched
// devices().
std::shared_ptr<IVideoDevice> PluginContext::openDevice(const zor_imagesource::DeviceID& id) {
    return PluginContext::findDevice(id);
}

std::shared_ptr<ILiveViewControl>
PluginContext::liveViewControl(const zor_imagesource::DeviceID& id) {
    return getLiveView(id);
}

zorgx::Vec2<float> PluginContext::DataPointFromWindowPoint(zorgx::Vec2<float> point) {
    const auto live_view = selectedLiveView();
    return live_view ? live_view->DataPointFromWindowPoint(point) : zorgx::Vec2<float>{};
}

zorgx::Vec2<float> PluginContext::WindowPointFromDataPoint(zorgx::Vec2<float> point) {
    const auto live_view = selectedLiveView();
    return live_view ? live_view->WindowPointFromDataPoint(point) : zorgx::Vec2<float>{};
}

TransformHelper::TransformHelper(const std::shared_ptr<ILiveViewControl>& controller_)
    : live_view(controller_) {
    if (!live_view.lock()) {
        throw std::runtime_error("TransformHelper: Needs LiveViewController...");
    }
}

std::shared_ptr<ILiveViewControl> TransformHelper::controller() {
    auto current = live_view.lock();
    if (!current && live_view_resolver) {
        current = live_view_resolver();
        live_view = current;
    }
    return current;
}

zorgx::Vec2<float> TransformHelper::DataPointFromWindowPoint(zorgx::Vec2<float> point) {
    const auto mapping = controller();
    return mapping ? mapping->DataPointFromWindowPoint(point) : zorgx::Vec2<float>{};
}

zorgx::Vec2<float> TransformHelper::WindowPointFromDataPoint(zorgx::Vec2<float> point) {
    const auto mapping = controller();
    return mapping ? mapping->WindowPointFromDataPoint(point) : zorgx::Vec2<float>{};
}

} // namespace app::Plugin
