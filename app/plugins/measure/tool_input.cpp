// The tools' input: presses, drags and releases on the live views applied to a workspace with the
// current tool, the rubber band's selection and the choice of the current tool.

#include "app/plugins/measure/tool_input.h"

#include <algorithm>
#include <unordered_set>

#include "app_core/menu_button.h"
#include "measure/line_objects.h"
#include "measure/tools.h"
#include "measure/vertex_object.h"
#include "measure/workspace.h"

namespace app {

namespace {

// A button counts as pressed when its state value is 0; every pressed(state.left) and
// pressed(state.right) below relies on that.
bool pressed(int button) {
    return button == 0;
}

zorgx::Vec2<float> positionOf(const zorgx::MouseState& state) {
    return {static_cast<float>(state.x), static_cast<float>(state.y)};
}

bool isCalibrationLine(const std::shared_ptr<Measure::IMeasureObject>& object) {
    return std::dynamic_pointer_cast<Measure::CalibrationObject>(object) != nullptr;
}

} // namespace

ToolInput::ToolInput(std::mutex& snapMutex, const Measure::Calibration& calibration, Hooks hooks)
    : snapMutex_(snapMutex), calibration_(calibration), hooks_(std::move(hooks)) {}

void ToolInput::setCursorPosition(zorgx::Vec2<float> position) {
    std::lock_guard lock(snapMutex_);
    cursorPosition = position;
}

void ToolInput::setShiftDown(bool held) {
    std::lock_guard lock(snapMutex_);
    shiftDown = held;
}

// The first call of a press records the cursor and drag origin, a Select press goes to
// selectPress, and the Eraser removes the object under the cursor; then a left press adds a point
// for a drawing tool, and the tool is asked for an object.
void ToolInput::mouseClick(ILiveView* view, zorgx::MouseState state,
                           const std::shared_ptr<Measure::Workspace>& workspace) {
    if (!currentTool || !workspace) {
        return;
    }
    const Measure::ToolType type = currentTool->type();

    // leftButtonDown stays set until mouseUp, so further calls while the button is held skip this
    // block.
    if (!leftButtonDown) {
        leftButtonDown = pressed(state.left);
        setCursorPosition(positionOf(state));
        dragPosition = positionOf(state);
        if (pressed(state.left) && type == Measure::Select) {
            selectPress(view, workspace);
            return;
        }
        if (type == Measure::Eraser) {
            if (const auto object = workspace->pickObject(cursorPosition, true)) {
                workspace->removeObject(object);
            }
        }
    }

    if (pressed(state.left)) {
        if (type == Measure::Select) {
            pressView = view;
        } else if (type != Measure::Eraser) {
            // The first point fixes the live view the drawing belongs to.
            if (points.empty()) {
                pressView = view;
                setCursorPosition(positionOf(state));
                addPoint(positionOf(state));
            } else if (view == pressView) {
                addPoint(positionOf(state));
            } else {
                // The points belong to another live view: the next press starts anew here.
                points.clear();
            }
        }
    }

    // A tool with a fixed point count is asked on every click, any other only on a right press; a
    // null object keeps the points for further clicks.
    if (currentTool->fixedPointCount() || pressed(state.right)) {
        auto object = currentTool->createObject(workspace.get(), points);
        if (object) {
            workspace->addObject(std::move(object));
            points.clear();
            pressView = nullptr;
            // After each finished object the Select tool becomes current and only its button stays
            // checked.
            selectToolType(Measure::Select);
        }
    }
}

void ToolInput::selectPress(ILiveView* view, const std::shared_ptr<Measure::Workspace>& workspace) {
    pressView = view;
    // Two picks at the press point: with false for the vertex under it, which updateObject drags,
    // and with true for the object to select.
    pickedVertexObject = workspace->pickObject(dragPosition, false);
    const auto picked = workspace->pickObject(dragPosition, true);
    pickedObject = picked;
    if (!picked) {
        workspace->setSelection({});
        return;
    }
    const auto selection = workspace->selectedObjects();
    // A press on an already selected object keeps the whole selection, so the drag moves all of
    // it; otherwise the picked object becomes the only one selected.
    if (std::find(selection.begin(), selection.end(), picked) == selection.end()) {
        workspace->setSelection({picked});
    }
}

// With left Shift held and a snapped point found, the point comes from the analysis in image
// pixels; e.g. snapOrigin (100, 50) and snapPoint (12, 3) give (112, 53). A negative coordinate,
// as in the initial (-1, -1), means no snapped point.
void ToolInput::addPoint(zorgx::Vec2<float> windowPoint) {
    {
        std::lock_guard lock(snapMutex_);
        if (shiftDown && snapPoint.x >= 0.0f && snapPoint.y >= 0.0f) {
            points.push_back({snapOrigin.x + snapPoint.x, snapOrigin.y + snapPoint.y});
            return;
        }
    }
    // Mapped outside snapMutex; the hook only converts window pixels to image pixels.
    points.push_back(hooks_.imagePoint(windowPoint));
}

void ToolInput::mouseMove(ILiveView* view, zorgx::MouseState state,
                          const std::shared_ptr<Measure::Workspace>& workspace) {
    if (!workspace) {
        return;
    }
    // Asking for the view records its rotation and flips in the workspace the first time.
    const auto recorded = workspace->liveView();
    // Moves over any other view are ignored entirely, cursor included.
    if (view != recorded.get()) {
        return;
    }
    setCursorPosition(positionOf(state));
    // In the plug-in this hook is refreshSnapView, so the analysis gets the new cursor's image
    // point.
    if (hooks_.cursorMoved) {
        hooks_.cursorMoved();
    }
    if (!currentTool || !pressed(state.left)) {
        return;
    }

    switch (currentTool->type()) {
    case Measure::Select:
        // With nothing picked, no annotation being dragged and no calibration running, the press
        // becomes a rubber band; e.g. a drag from (10, 20) to (4, 30) stores {10, 20, 4, 30},
        // unordered until fixSelectionRectangle.
        if (pickedObject.lock()) {
            updateObject(workspace);
        } else if (!Measure::MeasureObject::annotationIsDragging() && !calibration_.active) {
            rubberBand = true;
            const int x0 = static_cast<int>(dragPosition.x);
            const int y0 = static_cast<int>(dragPosition.y);
            selectionRect = {x0, y0, x0 + static_cast<int>(cursorPosition.x - dragPosition.x),
                             y0 + static_cast<int>(cursorPosition.y - dragPosition.y)};
        }
        break;
    case Measure::Eraser:
        if (const auto object = workspace->pickObject(cursorPosition, true)) {
            workspace->removeObject(object);
        }
        break;
    default:
        break;
    }
    // Every tool also gets the move itself, after the Select and Eraser handling above.
    currentTool->mouseMove(state);
}

// Drags the picked vertex to the cursor's image point, or moves every selected object by the
// image-pixel distance since the last step; during a calibration only the calibration line's
// selection may change.
void ToolInput::updateObject(const std::shared_ptr<Measure::Workspace>& workspace) {
    const bool guarded = calibration_.active && !calibrationObjectSelected(workspace);
    auto* mapper = workspace->helper();
    const auto toImage = [&](zorgx::Vec2<float> point) {
        // Without a mapper both points map to (0, 0), so nothing moves.
        return mapper ? mapper->DataPointFromWindowPoint(point) : zorgx::Vec2<float>{};
    };
    if (const auto vertexObject = pickedVertexObject.lock()) {
        if (guarded) {
            return;
        }
        const auto point = toImage(cursorPosition);
        // Objects are changed under the workspace's mutex, the same lock deleteSelection and
        // finishRubberBand take for the object list.
        std::lock_guard guard(workspace->mutex);
        vertexObject->update(point);
        dragged = true;
        return;
    }
    const auto selection = workspace->selectedObjects();
    if (selection.empty()) {
        return;
    }
    const auto a = toImage(cursorPosition);
    const auto b = toImage(dragPosition);
    if (!guarded) {
        std::lock_guard guard(workspace->mutex);
        for (const auto& object : selection) {
            object->move({a.x - b.x, a.y - b.y});
        }
    }
    // Advanced even when guarded, so motion during a calibration is dropped, not applied later.
    dragPosition = cursorPosition;
    dragged = true;
}

void ToolInput::fixSelectionRectangle() {
    // E.g. {10, 20, 4, 30} becomes {4, 20, 10, 30}, so the band test can compare x0 <= x <= x1.
    if (selectionRect[2] < selectionRect[0]) {
        std::swap(selectionRect[0], selectionRect[2]);
    }
    if (selectionRect[3] < selectionRect[1]) {
        std::swap(selectionRect[1], selectionRect[3]);
    }
}

void ToolInput::deleteSelection(const std::shared_ptr<Measure::Workspace>& workspace) {
    if (!workspace) {
        return;
    }
    {
        std::lock_guard guard(workspace->mutex);
        // One pass over the objects, however many are selected.
        std::erase_if(workspace->objects,
                      [&](const auto& object) { return workspace->isSelected(object.get()); });
        workspace->setSelection({});
        workspace->saveToStack(nullptr);
    }
    // The callback runs after the workspace's mutex is released.
    if (workspace->state_changed_callback) {
        workspace->state_changed_callback(workspace.get());
    }
}

// An object joins the selection when any of its points, mapped to window pixels, lies in the band,
// edges included; objects already selected stay, in their order, before the new ones.
void ToolInput::finishRubberBand(const std::shared_ptr<Measure::Workspace>& workspace) {
    fixSelectionRectangle();
    const auto x0 = static_cast<float>(selectionRect[0]);
    const auto y0 = static_cast<float>(selectionRect[1]);
    const auto x1 = static_cast<float>(selectionRect[2]);
    const auto y1 = static_cast<float>(selectionRect[3]);
    std::vector<std::shared_ptr<Measure::IMeasureObject>> objects;
    {
        std::lock_guard guard(workspace->mutex);
        // A copy, so the mapping below runs without holding the workspace's mutex.
        objects = workspace->objects;
    }
    auto selection = workspace->selectedObjects();
    // Each object once, unless it is selected already: a band around hundreds of thousands of
    // objects must not look through the ones it noted for every further one.
    std::unordered_set<const Measure::IMeasureObject*> taken;
    std::vector<std::shared_ptr<Measure::IMeasureObject>> noted;
    for (const auto& object : objects) {
        const auto* vertices = dynamic_cast<Measure::VertexObject*>(object.get());
        // Only vertex objects can be taken by the band.
        if (!vertices) {
            continue;
        }
        for (const auto& point : vertices->points()) {
            const auto p = hooks_.windowPoint(point);
            if (x0 <= p.x && p.x <= x1 && y0 <= p.y && p.y <= y1) {
                if (!workspace->isSelected(object.get()) && taken.insert(object.get()).second) {
                    noted.push_back(object);
                }
                // One point inside is enough; the object's other points are skipped.
                break;
            }
        }
    }
    // Nothing new leaves the selection as it was.
    if (noted.empty()) {
        return;
    }
    selection.insert(selection.end(), noted.begin(), noted.end());
    workspace->setSelection(std::move(selection));
}

void ToolInput::mouseUp(zorgx::MouseState state,
                        const std::shared_ptr<Measure::Workspace>& workspace) {
    if (!workspace) {
        return;
    }
    // The band is finished before rubberBand is cleared below.
    if (currentTool && currentTool->type() == Measure::Select && rubberBand) {
        finishRubberBand(workspace);
    }
    if (dragged) {
        dragged = false;
        // A press that left every object where it was (a click on an object, a drag back to
        // its start, a vertex held at the view's edge) is no step to undo.
        if (workspace->changedSinceSnapshot()) {
            // The picked object is handed to the snapshot; it is empty when the drag moved a
            // selection without a fresh pick.
            workspace->saveToStack(pickedObject.lock());
        }
    }
    rubberBand = false;
    // Left up ends the press, so mouseClick's first-call block runs again on the next press.
    leftButtonDown = pressed(state.left);
    pickedObject.reset();
}

void ToolInput::selectToolType(Measure::ToolType type) {
    // If no tool has the type, every button is unchecked and the current tool stays; with several,
    // the last one becomes current.
    for (const auto& [button, tool] : tools) {
        const bool chosen = tool && tool->type() == type;
        if (button) {
            button->set_checked(chosen);
        }
        if (chosen) {
            currentTool = tool;
        }
    }
}

void ToolInput::addTool(IMenuButton* button, std::shared_ptr<Measure::Tool> tool) {
    tools.emplace_back(button, std::move(tool));
}

void ToolInput::chooseButton(IViewBase* sender) {
    for (const auto& [button, tool] : tools) {
        // A sender matching no button unchecks every button but keeps the current tool; the points
        // are dropped either way.
        const bool clicked = button && static_cast<IViewBase*>(button) == sender;
        if (button) {
            button->set_checked(clicked);
        }
        if (clicked) {
            currentTool = tool;
        }
    }
    points.clear();
}

bool ToolInput::calibrationObjectSelected(const std::shared_ptr<Measure::Workspace>& workspace) {
    if (!workspace) {
        return false;
    }
    const auto selection = workspace->selectedObjects();
    // Any selected calibration line is enough; an empty selection gives false.
    return std::any_of(selection.begin(), selection.end(), isCalibrationLine);
}

} // namespace app
