// What ApplicationPluginContext hands the plug-ins: devices, docks, the main window, live views and
// histograms.

#include "app/plugin_context.h"

#include <map>

#include "app/main_model.h"
#include "app/plugin_manager.h"
#include "app_core/main_view.h"
#include "controllers/live_view_controller.h"

namespace app {

// Only weak pointers are stored, so the context never keeps the model or the window alive.
ApplicationPluginContext::ApplicationPluginContext(std::weak_ptr<MainModel> model_,
                                                   std::weak_ptr<IMainView> view_,
                                                   LiveViewLookup live_views_)
    : model(std::move(model_)), view(std::move(view_)), live_views(std::move(live_views_)) {}

std::vector<std::shared_ptr<VideoDeviceController>> ApplicationPluginContext::devices() {
    std::vector<std::shared_ptr<VideoDeviceController>> result;
    const std::shared_ptr<MainModel> current = model.lock();
    // Once the model is gone, the list is empty.
    if (!current) {
        return result;
    }
    // The map changes only on the GUI thread, which is the caller's.
    const auto instances = current->devices;
    for (const auto& [id, instance] : instances) {
        // Null instances are skipped; the result follows the map's iteration order.
        if (instance) {
            result.push_back(instance->device());
        }
    }
    return result;
}

IPropertyView* ApplicationPluginContext::createPropertyView(const std::wstring& title) {
    const std::shared_ptr<IMainView> window = view.lock();
    // Each button and dock operation gives null once the window is gone, and otherwise whatever
    // the window returns.
    return window ? window->showGenericPropertyView(title) : nullptr;
}

IMenuButton* ApplicationPluginContext::addMenuButton(const std::wstring& tab,
                                                     const std::wstring& group,
                                                     const std::wstring& label) {
    const std::shared_ptr<IMainView> window = view.lock();
    return window ? window->addMenuButton(tab, group, label) : nullptr;
}

IMenuButton* ApplicationPluginContext::addQickAccessButton(const std::wstring& text,
                                                           const std::wstring& image) {
    const std::shared_ptr<IMainView> window = view.lock();
    return window ? window->addQickAccessButton(text, image) : nullptr;
}

IMenuListButton* ApplicationPluginContext::addMenuListButton(const std::wstring& tab,
                                                             const std::wstring& group,
                                                             const std::wstring& label) {
    const std::shared_ptr<IMainView> window = view.lock();
    return window ? window->addMenuListbutton(tab, group, label) : nullptr;
}

std::shared_ptr<VideoDeviceController> ApplicationPluginContext::device() {
    const std::shared_ptr<MainModel> current = model.lock();
    // The model's current device, or null once the model is gone.
    return current ? current->device() : nullptr;
}

std::shared_ptr<IMainView> ApplicationPluginContext::mainView() {
    // Non-null only while the window still exists.
    return view.lock();
}

std::shared_ptr<LiveViewController>
ApplicationPluginContext::getLiveView(const zor_imagesource::DeviceID& id) {
    // An empty lookup function gives null instead of throwing std::bad_function_call.
    return live_views ? live_views(id) : nullptr;
}

void ApplicationPluginContext::renderOverlay(ILiveView* live_view,
                                             const zor_imagesource::DeviceID& id,
                                             zorgx::Graphics* graphics) {
    // Goes through PluginManager, so every registered plug-in draws, including the plug-in that
    // asked.
    PluginManager::renderOverlay(live_view, id, graphics);
}

// Both are also asked from streaming threads (overlays burned into saved and recorded frames):
// the lookup takes the model's device lock.
std::shared_ptr<VideoDeviceController>
ApplicationPluginContext::findDevice(const zor_imagesource::DeviceID& id) {
    const std::shared_ptr<MainModel> current = model.lock();
    // Only the instance half of instanceAndSelection is used; a gone model or a null instance
    // gives null.
    const auto instance = current ? current->instanceAndSelection(id).first : nullptr;
    return instance ? instance->device() : nullptr;
}

Histogram* ApplicationPluginContext::histogram(const zor_imagesource::DeviceID& id) {
    const std::shared_ptr<MainModel> current = model.lock();
    const auto instance = current ? current->instanceAndSelection(id).first : nullptr;
    // Same lookup as findDevice, returning the instance's histogram as a raw pointer.
    return instance ? instance->histogram() : nullptr;
}

} // namespace app
