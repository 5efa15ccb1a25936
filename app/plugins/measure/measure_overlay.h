// The measurement overlay of one device's image: the objects, the drawing tool's preview, the
// rubber band, the snapping aids, the calibration line with its hint, and the scale bar.
#pragma once

#include <mutex>

#include "app/plugins/measure/tool_input.h"
#include "base/vec2.h"
#include "measure/calibration.h"

namespace Measure {
class Workspace;
}

namespace zorgx {
class Graphics;
}

namespace app {

class ILiveView;

// Draws what the tool input, the running calibration and the appearance settings say over one
// workspace's image, on a live view or into a saved image or recorded frame (no view). The
// owner calls it under its plug-in lock; the overlay takes the workspace's mutex while it draws
// the objects or the calibration line, and `snapMutex` while it reads the cursor, left Shift and
// the snapping results, never both at once.
class MeasureOverlay {
public:
    // One drawing: where it goes and what of the device's live view it needs.
    struct Canvas {
        zorgx::Graphics* graphics = nullptr;
        // The live view being painted; null when the overlay is burned into an image.
        ILiveView* view = nullptr;
        // Window pixels per image pixel of the device's live view.
        float zoom = 1.0f;
        // The selected device: only its live view shows the tool feedback and snapping aids.
        bool selected = false;
    };

    // The mappings between window and image points of the selected device's live view.
    MeasureOverlay(std::mutex& snapMutex, const ToolInput& toolInput,
                   const Measure::Calibration& calibration, ToolInput::PointMap imagePoint,
                   ToolInput::PointMap windowPoint);

    void draw(const Canvas& canvas, Measure::Workspace& workspace);

private:
    // The drawing tool's preview with the cursor as next point, and the rubber band.
    void drawToolFeedback(zorgx::Graphics* graphics, Measure::Workspace& workspace);
    // The segments found, the analysed window about the cursor and the snap cross.
    void drawSnappingAids(zorgx::Graphics* graphics, float zoom);

    std::mutex& snapMutex_;
    const ToolInput& toolInput_;
    const Measure::Calibration& calibration_;
    ToolInput::PointMap imagePoint_;
    ToolInput::PointMap windowPoint_;
};

} // namespace app
