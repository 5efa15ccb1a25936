#pragma once

// The plug-in interface: what the application offers its plug-ins (PluginContext), a plug-in's
// state per device (IWorkspace) and the plug-in base class.

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "app_core/device_filename.h"
#include "app_core/live_view_control.h"
#include "app_core/timeout_controller.h"
#include "app_core/video_device.h"
#include "base/vec2.h"
#include "helper/device_id.h"
#include "imagesource/image_descriptor.h"
#include "zorgx/graphics.h"
#include "zorgx/keys.h"

namespace app {

class Histogram;
class ILiveView;
class IMainView;
class IMenuButton;
class IMenuListButton;
class IPropertyView;
class LiveViewController;
class VideoDeviceController;

namespace Plugin {

// What the application offers its plug-ins: the open devices, ribbon and title-bar buttons,
// property docks of their own, the devices' live-view controllers and the point mapping of the
// selected device's live view. The application implements it over its model, main window and
// live views (through PluginContextBase, which holds the lookups over the concrete controllers);
// plug-ins keep the pointer for their lifetime. Everything runs on the GUI thread,
// except renderOverlay for a null view.
class PluginContext {
public:
    virtual ~PluginContext() = default;

    // The controllers of the open devices, ordered by unique name.
    virtual std::vector<std::shared_ptr<VideoDeviceController>> devices() = 0;
    virtual void saveImage() {}
    // A new property dock of the plug-in; the main window owns it.
    virtual IPropertyView* createPropertyView(const std::wstring& title) = 0;
    // The ribbon button for tab, group and label, created when missing; the window owns it.
    virtual IMenuButton* addMenuButton(const std::wstring& tab, const std::wstring& group,
                                       const std::wstring& label) = 0;
    // A new button with that text and image file in the title bar's quick-access area.
    virtual IMenuButton* addQickAccessButton(const std::wstring& text,
                                             const std::wstring& image) = 0;
    virtual IMenuListButton* addMenuListButton(const std::wstring& tab, const std::wstring& group,
                                               const std::wstring& label) = 0;

    // The selected device's controller; empty when none is selected.
    virtual std::shared_ptr<VideoDeviceController> device() = 0;
    // The main window, for questions and messages to the user; empty without one.
    virtual std::shared_ptr<IMainView> mainView() { return nullptr; }
    // The live-view controller of a device; empty when the device has no live view.
    virtual std::shared_ptr<LiveViewController>
    getLiveView(const zor_imagesource::DeviceID& id) = 0;
    // The controller of the open device with that id; empty when it is not open. Any thread.
    virtual std::shared_ptr<VideoDeviceController>
    findDevice(const zor_imagesource::DeviceID& id) = 0;
    // The id of the selected device; none when no device is selected.
    virtual std::optional<zor_imagesource::DeviceID> selectedDeviceId() = 0;
    // The open device with that id among devices(), and its live-view controller (getLiveView),
    // as the measurement model sees them; empty when there is none.
    virtual std::shared_ptr<IVideoDevice> openDevice(const zor_imagesource::DeviceID& id) = 0;
    virtual std::shared_ptr<ILiveViewControl>
    liveViewControl(const zor_imagesource::DeviceID& id) = 0;
    // The histogram the model keeps for the open device; null when there is none. Any thread;
    // valid while the device is open.
    virtual Histogram* histogram(const zor_imagesource::DeviceID&) { return nullptr; }

    // Every registered plug-in draws its overlay for the device onto the graphics, in
    // registration order (app::PluginManager::renderOverlay). A null view burns the overlays into
    // an image; that may happen on a streaming thread.
    virtual void renderOverlay(ILiveView* view, const zor_imagesource::DeviceID& id,
                               zorgx::Graphics* graphics) {
        (void)view;
        (void)id;
        (void)graphics;
    }

    // Window point of the selected device's live view to data point and back; (0, 0) when no
    // device is selected or it has no live view.
    virtual zorgx::Vec2<float> DataPointFromWindowPoint(zorgx::Vec2<float> point) = 0;
    virtual zorgx::Vec2<float> WindowPointFromDataPoint(zorgx::Vec2<float> point) = 0;

    // The per-device file name (see app::getDeviceFilename).
    static std::wstring getDeviceFilename(const zor_imagesource::DeviceID& id) {
        return app::getDeviceFilename(id);
    }
};

// A plug-in's state for one device, made on first use by PluginBase::getWorkspace.
class IWorkspace {
public:
    explicit IWorkspace(PluginContext* context_) : context(context_) {}
    // Every workspace implements it and does nothing in it.
    virtual void pad() = 0;
    virtual ~IWorkspace() = default;
    virtual void setID(const zor_imagesource::DeviceID& device) { id = device; }

    zor_imagesource::DeviceID id;
    PluginContext* context; // not owned
    // Called by the workspace with itself whenever its state changes; installed by the plug-in.
    std::function<void(IWorkspace*)> state_changed_callback;
};

// Maps points through a live view for a workspace: through the live-view controller last used,
// or, once that has gone, through the one the resolver gives.
class TransformHelper {
public:
    TransformHelper() = default;
    // Throws std::runtime_error "TransformHelper: Needs LiveViewController..." without one.
    explicit TransformHelper(const std::shared_ptr<ILiveViewControl>& controller);

    // (0, 0) when there is no live-view controller.
    zorgx::Vec2<float> DataPointFromWindowPoint(zorgx::Vec2<float> point);
    zorgx::Vec2<float> WindowPointFromDataPoint(zorgx::Vec2<float> point);

    std::weak_ptr<ILiveViewControl> live_view;
    // Gives the current live-view controller of the workspace's device, or none.
    std::function<std::shared_ptr<ILiveViewControl>()> live_view_resolver;

private:
    std::shared_ptr<ILiveViewControl> controller();
};

// Base of the application's plug-ins. The host (app::PluginManager) calls the slots below on
// every plug-in in registration order: view events and painting on the GUI thread,
// deviceImageReady on the device's streaming thread, renderOverlay also on the thread that
// burns overlays into a saved image or a recorded frame (with a null view). Every plug-in has
// its own timer queue (the TimeoutController base), run on each GUI tick.
class PluginBase : public TimeoutController {
public:
    explicit PluginBase(PluginContext* context_) : context(context_) {}
    virtual ~PluginBase() = default;

    virtual void updateUi() {}
    virtual void onLoad() = 0;
    virtual void onClose() = 0;
    virtual void mouseMove(ILiveView*, zorgx::MouseState) {}
    virtual void mouseDown(ILiveView*, zorgx::MouseState) {}
    virtual void mouseUp(ILiveView*, zorgx::MouseState) {}
    virtual void mouseClick(ILiveView*, zorgx::MouseState) {}
    // A null view: the overlay is burned into a saved image or a recorded frame.
    virtual void renderOverlay(ILiveView*, zor_imagesource::DeviceID, zorgx::Graphics*) {}
    virtual void transformChanged(const zor_imagesource::DeviceID&, float /*zoom*/,
                                  float /*rotation*/, bool /*horizontal_flip*/,
                                  bool /*vertical_flip*/) {}
    virtual void keyHit(ILiveView*, zorgx::IKeys*) {}
    virtual void keyDown(ILiveView*, zorgx::IKeys*) {}
    virtual void keyUp(ILiveView*, zorgx::IKeys*) {}
    virtual void deviceOpened(const zor_imagesource::DeviceID&) {}
    virtual void deviceClosed(const zor_imagesource::DeviceID&) {}
    virtual void deviceUpdated(const zor_imagesource::DeviceID&) {}
    virtual void deviceImageReady(const zor_imagesource::DeviceID&,
                                  const zor_imagesource::image_descriptor&) {}
    virtual void selectedDeviceChanged(const zor_imagesource::DeviceID&) {}
    virtual void deviceResolutionChanged(const zor_imagesource::DeviceID&) {}
    virtual void onWorkspaceStateChanged(IWorkspace*) {}
    virtual void beginDeviceUpdate() {}

    // The device's workspace, made with `context` on first use; empty when the stored one is
    // not a T.
    template <class T>
    std::shared_ptr<T> getWorkspace(const zor_imagesource::DeviceID& id);
    // The workspace of the selected device; empty when none is selected.
    template <class T>
    std::shared_ptr<T> currentWorkspace();
    // Every workspace, in device order (empty pointers where one is not a T).
    template <class T>
    std::vector<std::shared_ptr<T>> workspaces();

    std::mutex plugin_mutex; // guards workspace_map; derived plug-ins guard their own state too
    std::map<zor_imagesource::DeviceID, std::shared_ptr<IWorkspace>> workspace_map;
    PluginContext* context; // not owned
};

template <class T>
std::shared_ptr<T> PluginBase::getWorkspace(const zor_imagesource::DeviceID& id) {
    std::lock_guard lock(plugin_mutex);
    auto found = workspace_map.find(id);
    if (found == workspace_map.end()) {
        auto workspace = std::make_shared<T>(context);
        found = workspace_map.emplace(id, workspace).first;
        workspace->setID(id);
        workspace->state_changed_callback = [this](IWorkspace* changed) {
            onWorkspaceStateChanged(changed);
        };
    }
    return std::dynamic_pointer_cast<T>(found->second);
}

template <class T>
std::shared_ptr<T> PluginBase::currentWorkspace() {
    const auto selected = context ? context->selectedDeviceId() : std::nullopt;
    if (!selected) {
        return nullptr;
    }
    return getWorkspace<T>(*selected);
}

template <class T>
std::vector<std::shared_ptr<T>> PluginBase::workspaces() {
    std::lock_guard lock(plugin_mutex);
    std::vector<std::shared_ptr<T>> result;
    for (const auto& [id, workspace] : workspace_map) {
        result.push_back(std::dynamic_pointer_cast<T>(workspace));
    }
    return result;
}

} // namespace Plugin
} // namespace app
