// The plug-in's part of edge snapping: while left Shift is held, the selected device's frames
// go to the edge finder at most every 100 ms, and its results are kept for the overlay and tools.

#include "app/plugins/measure/plugin_measure.h"

namespace app {

namespace {

// At most one analysis in this many milliseconds.
constexpr std::int64_t analysisInterval = 100;

} // namespace

void PluginMeasure::deviceImageReady(const zor_imagesource::DeviceID& id,
                                     const zor_imagesource::image_descriptor& frame) {
    std::lock_guard lock(snapMutex);
    if (!(id == selectedDeviceId) || !toolInput.shiftDown || !snapView.available) {
        return;
    }
    if (!EdgeSnapFinder::covers(frame, snapView.rotation, snapView.cursorDataPoint)) {
        return;
    }

    const std::int64_t now = clock ? clock() : 0;
    if (!(static_cast<std::uint64_t>(now - lastSnapTime) > analysisInterval)) {
        return;
    }
    lastSnapTime = now;

    auto found = edgeFinder.find(frame, snapView, snapView.cursorDataPoint);
    if (!found) {
        return;
    }
    toolInput.detectedLines = std::move(found->lines);
    toolInput.snapPoint = found->point;
    toolInput.snapOrigin = found->origin;
}

} // namespace app
