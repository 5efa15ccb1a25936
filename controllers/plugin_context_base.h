#pragma once

// PluginContextBase: the lookups of the plug-in context that need the concrete controllers (a
// device by id, the selected device, its live view, the point mapping), written once over
// devices(), device() and getLiveView(). Every plug-in context derives from it.

#include <memory>
#include <optional>

#include "app_core/plugin.h"

namespace app::Plugin {

class PluginContextBase : public PluginContext {
public:
    std::shared_ptr<VideoDeviceController> findDevice(const zor_imagesource::DeviceID& id) override;
    std::optional<zor_imagesource::DeviceID> selectedDeviceId() override;
    std::shared_ptr<IVideoDevice> openDevice(const zor_imagesource::DeviceID& id) override;
    std::shared_ptr<ILiveViewControl> liveViewControl(const zor_imagesource::DeviceID& id) override;
    zorgx::Vec2<float> DataPointFromWindowPoint(zorgx::Vec2<float> point) override;
    zorgx::Vec2<float> WindowPointFromDataPoint(zorgx::Vec2<float> point) override;

private:
    std::shared_ptr<LiveViewController> selectedLiveView();
};

} // namespace app::Plugin
