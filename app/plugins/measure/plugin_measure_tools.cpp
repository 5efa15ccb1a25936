// The plug-in's mouse and key slots: the mouse and Delete and Backspace go to the tool input,
// and the undo and redo steps (their shortcut keys are UndoRedoKeys').

#include <exception>

#include "app/plugins/measure/plugin_measure.h"
#include "app_core/live_view.h"
#include "controllers/live_view_controller.h"
#include "controllers/video_device_controller.h"
#include "measure/workspace.h"

namespace app {

void PluginMeasure::refreshSnapView() {
    SnapView record;
    const auto device = context ? context->device() : nullptr;
    const auto controller = device ? context->getLiveView(device->device_id) : nullptr;
    // The device and its live view are looked up before the lock; only the read of cursorPosition
    // and the copy into snapView happen under snapMutex.
    std::lock_guard lock(snapMutex);
    // With no selected device or no live view the default record is stored with available false,
    // which makes deviceImageReady skip every frame.
    if (controller) {
        record.available = true;
        record.cursorDataPoint = controller->DataPointFromWindowPoint(toolInput.cursorPosition);
        record.rotation = static_cast<int>(controller->rotationValue());
        record.verticalFlip = controller->verticalFlipValue();
        record.horizontalFlip = controller->horizontalFlipValue();
    }
    snapView = record;
}

void PluginMeasure::mouseClick(ILiveView* view, zorgx::MouseState state) {
    toolInput.mouseClick(view, state, currentWorkspace<Measure::Workspace>());
}

void PluginMeasure::mouseMove(ILiveView* view, zorgx::MouseState state) {
    toolInput.mouseMove(view, state, currentWorkspace<Measure::Workspace>());
}

void PluginMeasure::mouseUp(ILiveView*, zorgx::MouseState state) {
    toolInput.mouseUp(state, currentWorkspace<Measure::Workspace>());
}

void PluginMeasure::selectToolType(Measure::ToolType type) {
    toolInput.selectToolType(type);
}

void PluginMeasure::updateObject(const std::shared_ptr<Measure::Workspace>& workspace) {
    toolInput.updateObject(workspace);
}

void PluginMeasure::fixSelectionRectangle() {
    toolInput.fixSelectionRectangle();
}

bool PluginMeasure::CalibrationObjectSelected(
    const std::shared_ptr<Measure::Workspace>& workspace) {
    return ToolInput::calibrationObjectSelected(workspace);
}

// Delete and Backspace are looked at only when undoRedoKeys.keyHit returns true for this key
// state.
void PluginMeasure::keyHit(ILiveView*, zorgx::IKeys* keys) {
    if (!keys || !undoRedoKeys.keyHit(*keys)) {
        return;
    }
    if (keys->keyHit(zorgx::KEY_BACKSPACE) != 0 || keys->keyHit(zorgx::KEY_DELETE_) != 0) {
        toolInput.deleteSelection(currentWorkspace<Measure::Workspace>());
    }
}

void PluginMeasure::keyDown(ILiveView*, zorgx::IKeys* keys) {
    if (!keys) {
        return;
    }
    // The undo keys are told whether there is a workspace; without one, left Shift is not recorded
    // and the snapping record is left as it was.
    const bool active = currentWorkspace<Measure::Workspace>() != nullptr;
    undoRedoKeys.keyDown(*keys, active);
    if (!active) {
        return;
    }
    toolInput.setShiftDown(keys->keyDown(zorgx::KEY_LEFTSHIFT));
    // Refreshed after Shift changes so the analysis starts from the cursor's current image point.
    refreshSnapView();
}

void PluginMeasure::keyUp(ILiveView*, zorgx::IKeys* keys) {
    if (!keys) {
        return;
    }
    undoRedoKeys.keyUp(*keys);
    // Shift is re-read on every release, with or without a workspace, so letting it go always
    // stops snapping.
    toolInput.setShiftDown(keys->keyDown(zorgx::KEY_LEFTSHIFT));
}

void PluginMeasure::undoStep() {
    historyStep(true);
}

void PluginMeasure::redoStep() {
    historyStep(false);
}

void PluginMeasure::historyStep(bool back) {
    const auto workspace = currentWorkspace<Measure::Workspace>();
    if (!workspace) {
        return;
    }
    try {
        if (back) {
            workspace->undo();
        } else {
            workspace->redo();
        }
    } catch (const std::exception&) {
        // The workspace keeps what it had; the restore flag is cleared by the step itself.
    }
    // Reset on both paths, also after undo or redo threw, so the workspace is not left marked as
    // restoring.
    workspace->restoring = false;
}

} // namespace app
