#pragma once

// PluginOverlay, the built-in plug-in that draws the Lua overlay scripts over each device's image,
// and OverlayWorkspace, one device's scripts.

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "app/plugins/overlay/script_app_interface.h"
#include "app_core/plugin.h"
#include "scripting/script_manager.h"

namespace app {

class IMenuButton;
class IPropertyView;
class IPropertyViewListParameter;
class IPropertyViewPushParamater;
class IPropertyViewSwitchParamater;
class LuaScript;

// One device's overlay: its script manager and the application interface its scripts ask.
class OverlayWorkspace : public Plugin::IWorkspace {
public:
    // Makes the device's script manager (registering it with the scripts folder's manager,
    // whose failure propagates) and points its state at the interface.
    explicit OverlayWorkspace(Plugin::PluginContext* context);
    // The manager goes first: it leaves the watcher before the interface it uses is gone.
    ~OverlayWorkspace() override;
    OverlayWorkspace(const OverlayWorkspace&) = delete;
    OverlayWorkspace& operator=(const OverlayWorkspace&) = delete;

    void pad() override {}

    Plugin::PluginContext* context; // not owned
    ScriptImpl::ScriptAppInterface appInterface;
    std::unique_ptr<ScriptManager> scriptManager;
    // The device's stored settings were applied (the device was opened). Only then does
    // closing the device write them: a workspace that a late render or a dock refresh made
    // knows nothing of them.
    bool settingsLoaded = false;
};

// The built-in plug-in that runs the Lua overlay scripts of the scripts folder: one workspace
// per device, whose enabled scripts draw over the device's live view, into its saved images and
// into its recorded frames; the devices' overlay settings files (which scripts are enabled, the
// scripts' parameter values); and the "Overlay" dock, opened from the ribbon, in which the user
// enables scripts of the selected device, edits their parameters and creates or edits script
// files.
//
// Threads: everything runs on the GUI thread except renderOverlay (also a device's streaming
// thread, for saved and recorded frames) and the script managers' reload callback (the
// script-file watcher). overlayMutex is held by renderOverlay and by every GUI-thread entry
// that refills an interface or calls into scripts; it is recursive because the dock's refresh
// runs inside entries that already hold it. Lock order: overlayMutex, the workspace-map lock,
// a script manager's mutex. No dialog is shown while overlayMutex is held: its event loop would
// paint the live views and so enter renderOverlay.
class PluginOverlay : public Plugin::PluginBase {
public:
    explicit PluginOverlay(Plugin::PluginContext* context);
    ~PluginOverlay() override;

    // --- Plug-in slots ---
    void updateUi() override;
    // Adds the "Overlay" button to the ribbon.
    void onLoad() override;
    void onClose() override;
    // Lets the device's enabled scripts draw on the graphics; nothing for a device without a
    // live view. The view is not used: a null view (saved image, recorded frame) takes the
    // same path.
    void renderOverlay(ILiveView* view, zor_imagesource::DeviceID id,
                       zorgx::Graphics* graphics) override;
    // Both load the device's overlay settings.
    void deviceOpened(const zor_imagesource::DeviceID& id) override;
    void deviceUpdated(const zor_imagesource::DeviceID& id) override;
    // Saves the device's overlay settings and drops its workspace. A device whose settings
    // were never loaded into a workspace has nothing to save: its stored settings stay.
    void deviceClosed(const zor_imagesource::DeviceID& id) override;
    void selectedDeviceChanged(const zor_imagesource::DeviceID& id) override;

    // --- Scripts of the selected device (GUI thread) ---
    // The selected device's script manager (its workspace made on first use); null without a
    // selected device. Valid until the device is closed.
    ScriptManager* getScriptManager();
    ScriptManager* getScriptManager(const zor_imagesource::DeviceID& id);
    void setScriptEnabled(const std::wstring& name, bool enabled);
    // The script names (file stems) in the order the scripts folder was listed at start.
    std::vector<std::wstring> availableScripts();
    std::shared_ptr<LuaScript> getScript(const std::wstring& name);
    void initializeScript(const std::wstring& name);
    // Refills the selected device's application interface.
    void updateScriptContext();

    // --- Overlay settings files (GUI thread) ---
    // <devfile>_overlays.json and the parameter file of every script with a script object.
    void saveOverlay(ScriptManager* manager, const zor_imagesource::DeviceID& device);
    // Enables, initialises and restores the scripts the list file names.
    void loadOverlay(ScriptManager* manager, const zor_imagesource::DeviceID& device);
    // One script's parameter file of the selected device; failures reach the caller.
    void serializeScript(const std::string& name);
    void deserializeScript(const std::string& name);

    // --- The overlay dock (GUI thread) ---
    // Rebuilds the rows that depend on the selected device and script.
    void updateOverlyaView();
    // The ribbon button's action: opens the dock, or refreshes and raises the open one.
    void showOverlayView();
    // The "New Script" and "Edit Script" buttons' actions.
    void newScript();
    void editScript();

    // The template of a new script file: 15 lines, each ended by a line feed.
    static const char* const scriptTemplate;

    bool updating = false;
    std::recursive_mutex overlayMutex;
    IPropertyView* overlayView = nullptr; // owned by the main window
    std::shared_ptr<IPropertyViewListParameter> scriptsRow;
    std::shared_ptr<IPropertyViewSwitchParamater> enabledRow;
    std::shared_ptr<IPropertyViewPushParamater> editScriptButton;
    std::shared_ptr<IPropertyViewPushParamater> newScriptButton;
    IMenuButton* menuButton = nullptr; // owned by the main window

private:
    // Fills the workspace's interface for the device, under its script manager's lock.
    void refillInterface(OverlayWorkspace& workspace, const zor_imagesource::DeviceID& id);
    // The enabled switch's action.
    void onEnabledChanged(bool enabled);
    // Queued by the reload callback: refreshes the dock when it shows that script.
    void onScriptReloaded(const std::wstring& name);
    // The selected device's script file of that name; empty when there is none.
    std::filesystem::path scriptFile(const std::wstring& name);
};

} // namespace app
