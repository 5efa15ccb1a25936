// The measurement plug-in itself: its settings files, the workspaces across device events, the
// enabling of its buttons and the selected microscope and magnification.

#include "app/plugins/measure/plugin_measure.h"

#include <exception>

#include <spdlog/spdlog.h>

#include "app_core/main_view.h"
#include "app_core/property_view.h"
#include "controllers/video_device_controller.h"
#include "helper/text.h"
#include "measure/microscope.h"
#include "measure/settings_files.h"
#include "measure/tools.h"
#include "measure/workspace.h"

namespace app {

namespace {

// Turns a video format's width and height into a float vector, the image size against which object
// points are stored and restored.
zorgx::Vec2<float> sizeOf(const zor_imagesource::video_format& format) {
    return {static_cast<float>(format.width), static_cast<float>(format.height)};
}

} // namespace

// The docks and file commands reach the plug-in only through these lambdas. Without a device, the
// video format lambda yields a default-constructed format.
PluginMeasure::PluginMeasure(Plugin::PluginContext* context_)
    : Plugin::PluginBase(context_),
      microscopeDock(calibration,
                     {[this] { return currentWorkspace<Measure::Workspace>(); },
                      [this] {
                          const auto device = context ? context->device() : nullptr;
                          return device ? device->videoformatCurrent()
                                        : zor_imagesource::video_format{};
                      },
                      [this] { selectToolType(Measure::Select); },
                      [this](const std::wstring& title) { return createPropertyView(title); }}),
      appearanceDock([this] { return workspaces<Measure::Workspace>(); },
                     [this](const std::wstring& title) { return createPropertyView(title); }),
      clock(&helper::millisecs),
      fileCommands([this] { return currentWorkspace<Measure::Workspace>(); },
                   [this] { return context ? context->mainView() : nullptr; }) {}

PluginMeasure::~PluginMeasure() = default;

void PluginMeasure::onLoad() {
    // A read failure is only logged; the UI is still built. If construction succeeded but load
    // threw, settingsFiles is kept and saved on close.
    try {
        settingsFiles = std::make_unique<Measure::SettingsFiles>();
        settingsFiles->load();
    } catch (const std::exception& e) {
        spdlog::error("PluginMeasure::onLoad: the settings files cannot be read: {}", e.what());
    }
    initializeUI();
}

// Saves the settings, then drops every workspace, the one kept across an update, and the
// calibration's workspace and line, leaving it inactive.
void PluginMeasure::onClose() {
    if (settingsFiles) {
        settingsFiles->save();
    }
    {
        std::lock_guard lock(plugin_mutex);
        workspace_map.clear();
    }
    keptWorkspace.reset();
    calibration.workspace.reset();
    calibration.line.reset();
    calibration.active = false;
}

// Marks the next close as part of a device update, so that close keeps the device's workspace.
void PluginMeasure::beginDeviceUpdate() {
    beginDeviceUpdate_ = true;
}

void PluginMeasure::deviceOpened(const zor_imagesource::DeviceID&) {
    // The workspace of a device is made the first time it is asked for.
    std::lock_guard lock(pluginMutex);
}

void PluginMeasure::deviceClosed(const zor_imagesource::DeviceID& id) {
    std::lock_guard lock(pluginMutex);
    // Only during an update is the workspace kept, with its points stored against the size of the
    // format that was selected until now.
    if (beginDeviceUpdate_) {
        keptWorkspace = getWorkspace<Measure::Workspace>(id);
        if (keptWorkspace) {
            // The objects keep their points as fractions of the old image until the new
            // device's size is known.
            std::lock_guard guard(keptWorkspace->mutex);
            keptWorkspace->layoutValid = false;
            for (const auto& object : keptWorkspace->objects) {
                object->storeRelativePositions(sizeOf(selectedVideoFormat));
            }
        }
    }
    // The map entry goes in both cases; a kept workspace is put back when the device reports its
    // update.
    std::lock_guard guard(plugin_mutex);
    workspace_map.erase(id);
}

void PluginMeasure::deviceUpdated(const zor_imagesource::DeviceID& id) {
    std::lock_guard lock(pluginMutex);
    // The kept workspace is registered under the new id and given that id.
    if (keptWorkspace) {
        {
            std::lock_guard guard(plugin_mutex);
            workspace_map[id] = keptWorkspace;
        }
        keptWorkspace->setID(id);
    }
    // Once the new format is known, points are scaled back to it and the kept workspace is
    // released, ending the update.
    if (beginDeviceUpdate_) {
        beginDeviceUpdate_ = false;
        const auto device = context ? context->device() : nullptr;
        if (device) {
            selectedVideoFormat = device->videoformatCurrent();
        }
        if (keptWorkspace) {
            {
                std::lock_guard guard(keptWorkspace->mutex);
                for (const auto& object : keptWorkspace->objects) {
                    // Points kept as fractions follow the new size: a point at half the width of a
                    // 640-wide image lands at 640 in a 1280-wide one.
                    object->restoreFromRelativePositions(sizeOf(selectedVideoFormat));
                }
                keptWorkspace->layoutValid = true;
            }
            keptWorkspace.reset();
        }
    }
    updateSettingsDialog();
}

void PluginMeasure::selectedDeviceChanged(const zor_imagesource::DeviceID& id) {
    {
        // The selected id and format are changed together under snapMutex, before the snapshot
        // view and the dock are refreshed.
        std::lock_guard lock(snapMutex);
        selectedDeviceId = id;
        const auto device = context ? context->device() : nullptr;
        selectedVideoFormat =
            device ? device->videoformatCurrent() : zor_imagesource::video_format{};
    }
    refreshSnapView();
    updateSettingsDialog();
}

void PluginMeasure::deviceResolutionChanged(const zor_imagesource::DeviceID& id) {
    const auto device = context ? context->device() : nullptr;
    if (device) {
        selectedVideoFormat = device->videoformatCurrent();
    }
    // Without a workspace for the device only the format is updated. Otherwise its points are
    // rescaled to the new size and the layout is marked valid.
    const auto workspace = getWorkspace<Measure::Workspace>(id);
    if (!workspace) {
        return;
    }
    std::lock_guard guard(workspace->mutex);
    for (const auto& object : workspace->objects) {
        object->restoreFromRelativePositions(sizeOf(selectedVideoFormat));
    }
    workspace->layoutValid = true;
}

void PluginMeasure::onWorkspaceStateChanged(Plugin::IWorkspace*) {
    updateUi();
}

// With no device both docks are closed and every button is disabled. Undo, Redo and the
// object-dependent buttons follow the current workspace.
void PluginMeasure::updateUi() {
    const auto device = context ? context->device() : nullptr;
    if (!device) {
        if (microscopeView) {
            microscopeView->close();
        }
        if (appearanceView) {
            appearanceView->close();
        }
    }
    const auto workspace = device ? currentWorkspace<Measure::Workspace>() : nullptr;
    const bool canUndo = workspace && workspace->canUndo();
    const bool canRedo = workspace && workspace->canRedo();
    const bool hasObjects = workspace && !workspace->objects.empty();
    ribbon.enable(device != nullptr, hasObjects, canUndo, canRedo);
}

// These members forward to the microscope dock, the appearance dock or the file commands, which
// hold the actual work.
std::shared_ptr<Measure::Microscope> PluginMeasure::selectedMicroscope() {
    return microscopeDock.selectedMicroscope();
}

std::shared_ptr<Measure::Configuration> PluginMeasure::selectedConfig() {
    return microscopeDock.selectedConfig();
}

void PluginMeasure::createSettingsDialog() {
    microscopeDock.open();
}

void PluginMeasure::updateSettingsDialog() {
    microscopeDock.update();
}

void PluginMeasure::cancelCalibration() {
    microscopeDock.cancelCalibration();
}

void PluginMeasure::showAppearanceDialog() {
    appearanceDock.open();
}

IPropertyView* PluginMeasure::createPropertyView(const std::wstring& title) {
    return context ? context->createPropertyView(title) : nullptr;
}

void PluginMeasure::saveObjects() {
    fileCommands.saveObjects();
}

void PluginMeasure::loadObjects() {
    fileCommands.loadObjects();
}

void PluginMeasure::exportCsv() {
    fileCommands.exportCsv();
}

} // namespace app
