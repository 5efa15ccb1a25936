// PluginOverlay: loading and closing, following devices as they open, change and close, and
// enabling and initialising a device's scripts.

#include "app/plugins/overlay/plugin_overlay.h"

#include <exception>

#include <spdlog/spdlog.h>

#include "app_core/localization.h"
#include "app_core/menu_button.h"
#include "controllers/live_view_controller.h"
#include "controllers/video_device_controller.h"
#include "helper/text.h"
#include "scripting/lua_context.h"
#include "scripting/lua_script.h"

namespace app {

// Members are built in declaration order, so appInterface exists before scriptManager is made and
// is handed its address.
OverlayWorkspace::OverlayWorkspace(Plugin::PluginContext* context_)
    : IWorkspace(context_), context(context_), scriptManager(std::make_unique<ScriptManager>()) {
    scriptManager->setAppInterface(&appInterface);
}

OverlayWorkspace::~OverlayWorkspace() {
    scriptManager.reset();
}

PluginOverlay::PluginOverlay(Plugin::PluginContext* context_) : PluginBase(context_) {}

// Only the dock rows held by shared pointer are released here; overlayView and menuButton belong
// to the main window and are not touched.
PluginOverlay::~PluginOverlay() {
    scriptsRow.reset();
    enabledRow.reset();
    editScriptButton.reset();
    newScriptButton.reset();
}

// Lua is set up before the button is added. Without a button the plug-in stays loaded but the dock
// cannot be opened from the ribbon; onClose still deinitialises Lua.
void PluginOverlay::onLoad() {
    LuaContext::initialize();
    menuButton = context->addMenuButton(Localization::getString("Menu/Tab/View"),
                                        Localization::getString("Menu/Group/ViewDialogs"),
                                        Localization::getString("Menu/Items/Overlay"));
    if (!menuButton) {
        return;
    }
    menuButton->set_image(L"crosshair.png");
    menuButton->onClick += [this](IViewBase*) { showOverlayView(); };
}

void PluginOverlay::onClose() {
    LuaContext::deinitialize();
}

// The dock is refreshed under overlayMutex; the ribbon button is set outside it and is enabled
// only while a device is selected.
void PluginOverlay::updateUi() {
    {
        std::lock_guard lock(overlayMutex);
        updateOverlyaView();
    }
    if (menuButton) {
        menuButton->set_enabled(context->device() != nullptr);
    }
}

// The live view, device and histogram are looked up before the manager's lock is taken, so only
// the refill itself holds it.
void PluginOverlay::refillInterface(OverlayWorkspace& workspace,
                                    const zor_imagesource::DeviceID& id) {
    const auto liveView = context->getLiveView(id);
    const auto device = context->findDevice(id);
    Histogram* histogram = context->histogram(id);
    // Under the manager's lock: a rebuild on the watcher thread may be reading it.
    workspace.scriptManager->runLocked(
        [&] { workspace.appInterface.refill(liveView, device, histogram); });
}

// Holding overlayMutex keeps the GUI-thread entries and this render, which may run on a streaming
// thread, from interleaving on the same workspace. If getWorkspace makes a new workspace here, its
// settingsLoaded stays false, so closing the device will not overwrite the stored settings.
void PluginOverlay::renderOverlay(ILiveView*, zor_imagesource::DeviceID id,
                                  zorgx::Graphics* graphics) {
    std::lock_guard lock(overlayMutex);
    if (!context->getLiveView(id)) {
        return;
    }
    const auto workspace = getWorkspace<OverlayWorkspace>(id);
    if (!workspace) {
        return;
    }
    // Refilled on every frame, so the scripts see the device's current live view, device and
    // histogram.
    refillInterface(*workspace, id);
    workspace->scriptManager->onRender(graphics);
}

// settingsLoaded is set even when loadOverlay found no file or logged an error, because it never
// throws. A later close then saves the current state.
void PluginOverlay::deviceOpened(const zor_imagesource::DeviceID& id) {
    std::lock_guard lock(overlayMutex);
    const auto workspace = getWorkspace<OverlayWorkspace>(id);
    if (!workspace) {
        return;
    }
    // Scripts may ask about their device from "onLoad" already.
    refillInterface(*workspace, id);
    loadOverlay(workspace->scriptManager.get(), id);
    workspace->settingsLoaded = true;
}

// The whole load runs again, so the stored enabled states are applied over the current ones.
void PluginOverlay::deviceUpdated(const zor_imagesource::DeviceID& id) {
    deviceOpened(id);
}

// The map is searched directly, not through getWorkspace, so closing a device never makes a
// workspace for it. Locks are taken as overlayMutex, then plugin_mutex.
void PluginOverlay::deviceClosed(const zor_imagesource::DeviceID& id) {
    std::lock_guard lock(overlayMutex);
    std::shared_ptr<OverlayWorkspace> workspace;
    {
        std::lock_guard mapLock(plugin_mutex);
        const auto found = workspace_map.find(id);
        if (found != workspace_map.end()) {
            workspace = std::dynamic_pointer_cast<OverlayWorkspace>(found->second);
        }
    }
    // Without loaded settings (no workspace, or one a late render made) writing now would
    // replace the stored settings with a list of disabled scripts.
    if (workspace) {
        if (workspace->settingsLoaded) {
            saveOverlay(workspace->scriptManager.get(), id);
        }
        // renderOverlay uses a workspace only while holding overlayMutex, which is held here, so
        // no render is using this workspace when its map entry is erased.
        workspace.reset();
        std::lock_guard mapLock(plugin_mutex);
        workspace_map.erase(id);
    }
    // Refreshes the dock under the same lock; when the selected device has no script manager,
    // updateOverlyaView closes the dock.
    updateOverlyaView();
}

void PluginOverlay::selectedDeviceChanged(const zor_imagesource::DeviceID&) {
    std::lock_guard lock(overlayMutex);
    updateOverlyaView();
}

ScriptManager* PluginOverlay::getScriptManager(const zor_imagesource::DeviceID& id) {
    const auto workspace = getWorkspace<OverlayWorkspace>(id);
    return workspace ? workspace->scriptManager.get() : nullptr;
}

ScriptManager* PluginOverlay::getScriptManager() {
    const auto selected = context->device();
    return selected ? getScriptManager(selected->device_id) : nullptr;
}

void PluginOverlay::setScriptEnabled(const std::wstring& name, bool enabled) {
    if (ScriptManager* manager = getScriptManager()) {
        manager->setEnabled(helper::wstring_to_utf8(name), enabled);
    }
}

// Empty without a selected device; otherwise one name per manager item, in the manager's order.
std::vector<std::wstring> PluginOverlay::availableScripts() {
    std::vector<std::wstring> names;
    if (ScriptManager* manager = getScriptManager()) {
        for (const ScriptItem& item : manager->items()) {
            names.push_back(helper::utf8_to_wstring(item.stem()));
        }
    }
    return names;
}

std::shared_ptr<LuaScript> PluginOverlay::getScript(const std::wstring& name) {
    ScriptManager* manager = getScriptManager();
    return manager ? manager->getScript(helper::wstring_to_utf8(name)) : nullptr;
}

void PluginOverlay::initializeScript(const std::wstring& name) {
    if (ScriptManager* manager = getScriptManager()) {
        manager->initialize(helper::wstring_to_utf8(name));
    }
}

// Errors are logged, not passed on; nothing is refilled without a selected device or its
// workspace.
void PluginOverlay::updateScriptContext() {
    try {
        const auto selected = context->device();
        if (!selected) {
            return;
        }
        const zor_imagesource::DeviceID id = selected->device_id;
        const auto workspace = getWorkspace<OverlayWorkspace>(id);
        if (workspace) {
            refillInterface(*workspace, id);
        }
    } catch (const std::exception& e) {
        spdlog::error("PluginOverlay::updateScriptContext() failed. what(): {}", e.what());
    }
}

} // namespace app
