// The measurement tools' input on the live views: the tool buttons and the current tool, the
// points it collects, presses and drags of the Select tool, the rubber band, the Eraser and Delete.
#pragma once

#include <array>
#include <functional>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

#include "base/vec2.h"
#include "measure/calibration.h"
#include "measure/line_segments.h"
#include "measure/tool_type.h"
#include "zorgx/keys.h"

namespace Measure {
class IMeasureObject;
class Tool;
class Workspace;
} // namespace Measure

namespace app {

class IViewBase;
class ILiveView;
class IMenuButton;

// Applies the current tool to the workspace each call is given (GUI thread). The window and
// image points of the selected device's view come from the two mappings; `cursorMoved` is told
// after the cursor moved over the workspace's own view. The cursor, left Shift and the snapped
// point are shared with the edge-snapping analysis and the overlay: they are read and written
// under `snapMutex`, which belongs to the owner (taken after its plug-in lock, never before).
class ToolInput {
public:
    using ToolEntry = std::pair<IMenuButton*, std::shared_ptr<Measure::Tool>>;
    using PointMap = std::function<zorgx::Vec2<float>(zorgx::Vec2<float>)>;

    struct Hooks {
        PointMap imagePoint;  // window pixels to image pixels
        PointMap windowPoint; // image pixels to window pixels
        std::function<void()> cursorMoved;
    };

    ToolInput(std::mutex& snapMutex, const Measure::Calibration& calibration, Hooks hooks);

    void mouseClick(ILiveView* view, zorgx::MouseState state,
                    const std::shared_ptr<Measure::Workspace>& workspace);
    void mouseMove(ILiveView* view, zorgx::MouseState state,
                   const std::shared_ptr<Measure::Workspace>& workspace);
    void mouseUp(zorgx::MouseState state, const std::shared_ptr<Measure::Workspace>& workspace);
    // Whether left Shift is held, under the snapping lock like the cursor.
    void setShiftDown(bool held);

    // A tool button of the ribbon with its tool.
    void addTool(IMenuButton* button, std::shared_ptr<Measure::Tool> tool);
    // Makes the tool of that type current and checks only its button.
    void selectToolType(Measure::ToolType type);
    // A click on one of the tool buttons: its tool becomes current and the points are dropped.
    void chooseButton(IViewBase* sender);
    // One drag step of the Select tool.
    void updateObject(const std::shared_ptr<Measure::Workspace>& workspace);
    // Orders the rubber band's corners.
    void fixSelectionRectangle();
    // Delete or Backspace: removes the selected objects and takes one undo step, also when
    // nothing was selected.
    void deleteSelection(const std::shared_ptr<Measure::Workspace>& workspace);
    // True when the workspace's selection holds the calibration line.
    static bool calibrationObjectSelected(const std::shared_ptr<Measure::Workspace>& workspace);

    std::vector<ToolEntry> tools;
    std::shared_ptr<Measure::Tool> currentTool;
    ILiveView* pressView = nullptr; // observed

    bool leftButtonDown = false;
    std::vector<zorgx::Vec2<float>> points; // image points of the current drawing tool
    zorgx::Vec2<float> dragPosition;
    std::weak_ptr<Measure::IMeasureObject> pickedObject;
    std::weak_ptr<Measure::IMeasureObject> pickedVertexObject;
    bool dragged = false;
    std::array<int, 4> selectionRect{}; // x0, y0, x1, y1
    bool rubberBand = false;

    // Under snapMutex: the cursor in window pixels, left Shift, and the edge analysis' results
    // (the lines found and the snapped point, both relative to snapOrigin in image pixels).
    zorgx::Vec2<float> cursorPosition;
    bool shiftDown = false;
    zorgx::Vec2<float> snapOrigin;
    zorgx::Vec2<float> snapPoint{-1.0f, -1.0f};
    std::vector<app::Line> detectedLines;

private:
    void setCursorPosition(zorgx::Vec2<float> position);
    void selectPress(ILiveView* view, const std::shared_ptr<Measure::Workspace>& workspace);
    void addPoint(zorgx::Vec2<float> windowPoint);
    void finishRubberBand(const std::shared_ptr<Measure::Workspace>& workspace);

    std::mutex& snapMutex_;
    const Measure::Calibration& calibration_;
    Hooks hooks_;
};

} // namespace app
