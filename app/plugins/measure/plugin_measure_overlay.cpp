// The plug-in's overlay slots: drawing a device's overlay through the overlay collaborator, and
// following a view's transform.

#include "app/plugins/measure/plugin_measure.h"
#include "app_core/live_view.h"
#include "controllers/live_view_controller.h"
#include "measure/workspace.h"

namespace app {

// Recorded even when the device has no workspace, and it records the selected device's view
// whichever device changed, so the streaming thread's analysis always sees the current rotation
// and flips.
void PluginMeasure::transformChanged(const zor_imagesource::DeviceID& id, float zoom,
                                     float rotation, bool horizontalFlip, bool verticalFlip) {
    if (const auto workspace = getWorkspace<Measure::Workspace>(id)) {
        workspace->updateLayout(zoom, rotation, horizontalFlip, verticalFlip);
    }
    refreshSnapView();
}

void PluginMeasure::renderOverlay(ILiveView* view, zor_imagesource::DeviceID id,
                                  zorgx::Graphics* graphics) {
    // Nothing is drawn without a graphics target or a host context; the early returns below also
    // skip a device with no live view or no workspace.
    if (!graphics || !context) {
        return;
    }
    std::lock_guard lock(pluginMutex);
    const auto controller = context->getLiveView(id);
    if (!controller) {
        return;
    }
    const auto workspace = getWorkspace<Measure::Workspace>(id);
    if (!workspace) {
        return;
    }
    MeasureOverlay::Canvas canvas;
    canvas.graphics = graphics;
    canvas.view = view;
    canvas.zoom = controller->zoomValue();
    {
        // selectedDeviceId is written under snapMutex; taking it briefly inside pluginMutex keeps
        // the declared lock order.
        std::lock_guard snap(snapMutex);
        canvas.selected = id == selectedDeviceId;
    }
    overlay.draw(canvas, *workspace);
}

} // namespace app
