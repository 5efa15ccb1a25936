#pragma once

// ApplicationPluginContext, the application's side of the plug-in context, forwarding to the
// model, the main window and the live views.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app_core/plugin.h"
#include "controllers/plugin_context_base.h"

namespace app {

class IMainView;
class LiveViewController;
class MainModel;

// The plug-in context of the application: the plug-ins' access to the model's devices, the
// main window's buttons and docks, and the devices' live-view controllers. It holds nothing of
// its own; every operation forwards to the model, the main window or the live-view lookup of
// the main view controller that made it. All operations run on the GUI thread.
class ApplicationPluginContext : public Plugin::PluginContextBase {
public:
    using LiveViewLookup =
        std::function<std::shared_ptr<LiveViewController>(const zor_imagesource::DeviceID&)>;

    // Model and window are not kept alive by the context: once either is gone, the operations
    // that need it give empty results.
    ApplicationPluginContext(std::weak_ptr<MainModel> model, std::weak_ptr<IMainView> view,
                             LiveViewLookup live_views);

    std::vector<std::shared_ptr<VideoDeviceController>> devices() override;
    IPropertyView* createPropertyView(const std::wstring& title) override;
    IMenuButton* addMenuButton(const std::wstring& tab, const std::wstring& group,
                               const std::wstring& label) override;
    IMenuButton* addQickAccessButton(const std::wstring& text, const std::wstring& image) override;
    IMenuListButton* addMenuListButton(const std::wstring& tab, const std::wstring& group,
                                       const std::wstring& label) override;
    std::shared_ptr<VideoDeviceController> device() override;
    std::shared_ptr<IMainView> mainView() override;
    std::shared_ptr<LiveViewController> getLiveView(const zor_imagesource::DeviceID& id) override;
    void renderOverlay(ILiveView* view, const zor_imagesource::DeviceID& id,
                       zorgx::Graphics* graphics) override;
    std::shared_ptr<VideoDeviceController> findDevice(const zor_imagesource::DeviceID& id) override;
    Histogram* histogram(const zor_imagesource::DeviceID& id) override;

private:
    std::weak_ptr<MainModel> model;
    std::weak_ptr<IMainView> view;
    LiveViewLookup live_views;
};

} // namespace app
