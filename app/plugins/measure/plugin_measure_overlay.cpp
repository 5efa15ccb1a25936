// The overlay: objects, the drawing tool's preview, the rubber band, the snapping aids, the
// calibration line with its hint, and the scale bar; and following a view's transform.

#include "app/plugins/measure/plugin_measure.h"
#include "app_core/live_view.h"
#include "controllers/live_view_controller.h"
#include "measure/line_objects.h"
#include "measure/measure_appearance.h"
#include "measure/tools.h"
#include "measure/workspace.h"
#include "zorgx/graphics.h"
#include "zorgx/gui/gui.h"
#include "zorgx/gui/label.h"

namespace app {

namespace {

// Colours of the interaction aids, alpha set separately.
constexpr int rubberBandColor = 0x00007ACC;
constexpr int segmentColor = 0x00FF0000;
constexpr int windowColor = 0x00FFFF00;
constexpr int crossColor = 0x0000FF00;

// The analysed window's side in image pixels, and half the snap cross.
constexpr float snapWindow = 256.0f;
constexpr float crossHalf = 10.0f;

} // namespace

void PluginMeasure::transformChanged(const zor_imagesource::DeviceID& id, float zoom,
                                     float rotation, bool horizontalFlip, bool verticalFlip) {
    if (const auto workspace = getWorkspace<Measure::Workspace>(id)) {
        workspace->updateLayout(zoom, rotation, horizontalFlip, verticalFlip);
    }
    refreshSnapView();
}

void PluginMeasure::renderOverlay(ILiveView* view, zor_imagesource::DeviceID id,
                                  zorgx::Graphics* graphics) {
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

    // On screen (the live view's OpenGL back end) in the view's toolkit, and the scale bar at
    // the view's zoom; otherwise into an image, in image pixels, with the toolkit of the
    // device's view.
    const bool onScreen = workspace->drawsIntoLiveView(graphics);
    const auto deviceView = controller->view();
    zorgx::gui* gui = nullptr;
    if (onScreen) {
        gui = view ? view->gui_instance() : nullptr;
        if (gui) {
            gui->update(*graphics);
        }
    } else {
        gui = deviceView ? deviceView->gui_instance() : nullptr;
    }
    static zorgx::gui detached;
    zorgx::gui& toolkit = gui ? *gui : detached;

    if (view) {
        workspace->updateStyle(graphics, toolkit, view->displayScale());
    }

    const auto& appearance = Measure::MeasureAppearance::Instance();
    const bool calibrating = calibration.active && calibration.workspace == workspace;
    if (calibrating) {
        {
            std::lock_guard guard(workspace->mutex);
            if (calibration.line) {
                calibration.line->render(graphics, toolkit);
            }
        }
        // The hint belongs to the live view; a burned-in image shows the line alone.
        if (view) {
            if (const auto hint = workspace->renderer.calibrationInfoLabel(graphics, view)) {
                hint->set_position(8, 8);
                hint->render_control(*graphics);
            }
        }
    } else {
        if (appearance.getBoolValue(L"ShowOverlay")) {
            std::lock_guard guard(workspace->mutex);
            if (workspace->layoutValid) {
                for (const auto& object : workspace->objects) {
                    object->render(graphics, toolkit);
                }
            }
        }
        // Tool feedback and snapping aids are window drawings of the selected device's view:
        // they never go into a saved image or a recorded frame.
        bool selected = false;
        {
            std::lock_guard snap(snapMutex);
            selected = id == selectedDeviceId;
        }
        if (view && selected) {
            drawToolFeedback(graphics, *workspace);
            drawSnappingAids(graphics, controller->zoomValue());
        }
    }

    if (appearance.getBoolValue(L"ShowScaleBar")) {
        workspace->drawScaleBar(graphics, onScreen ? view : nullptr);
    }
}

void PluginMeasure::drawToolFeedback(zorgx::Graphics* graphics, Measure::Workspace& workspace) {
    if (auto* preview = dynamic_cast<Measure::IRenderable*>(toolInput.currentTool.get())) {
        auto withCursor = toolInput.points;
        withCursor.push_back(context->DataPointFromWindowPoint(toolInput.cursorPosition));
        preview->render(&workspace, graphics, withCursor);
    }
    if (!toolInput.rubberBand || Measure::MeasureObject::annotationIsDragging()) {
        return;
    }
    const auto [x0, y0, x1, y1] = toolInput.selectionRect;
    graphics->setBlend(zorgx::BLEND_ALPHA);
    graphics->setColor(rubberBandColor);
    graphics->setAlpha(0.30f);
    graphics->drawRectangle(x0, y0, x1 - x0, y1 - y0);
    graphics->setAlpha(1.0f);
    graphics->setLineWidth(1.0f);
    const auto f = [](int v) { return static_cast<float>(v); };
    graphics->drawLine(f(x0), f(y0), f(x1), f(y0));
    graphics->drawLine(f(x0), f(y1), f(x1), f(y1));
    graphics->drawLine(f(x0), f(y0), f(x0), f(y1 + 1));
    graphics->drawLine(f(x1), f(y0), f(x1), f(y1));
}

void PluginMeasure::drawSnappingAids(zorgx::Graphics* graphics, float zoom) {
    std::lock_guard lock(snapMutex);
    const auto& input = toolInput;
    if (!input.shiftDown || !input.currentTool || calibration.active || input.rubberBand) {
        return;
    }
    const auto origin = input.snapOrigin;
    const auto snap = input.snapPoint;
    graphics->setLineWidth(1.0f);
    graphics->setBlend(zorgx::BLEND_ALPHA);
    graphics->setColor(segmentColor);
    graphics->setAlpha(0.35f);
    for (const auto& segment : input.detectedLines) {
        const auto a =
            context->WindowPointFromDataPoint({origin.x + segment.x1, origin.y + segment.y1});
        const auto b =
            context->WindowPointFromDataPoint({origin.x + segment.x2, origin.y + segment.y2});
        graphics->drawLine(a.x, a.y, b.x, b.y);
    }
    const auto s = context->WindowPointFromDataPoint({origin.x + snap.x, origin.y + snap.y});

    const float half = snapWindow / 2.0f * zoom;
    graphics->setLineWidth(1.0f);
    graphics->setBlend(zorgx::BLEND_ALPHA);
    graphics->setColor(windowColor);
    graphics->setAlpha(0.175f);
    graphics->drawRectangle(input.cursorPosition.x - half, input.cursorPosition.y - half,
                            2.0f * half, 2.0f * half);

    if (snap.x >= 0.0f && snap.y >= 0.0f && s.x >= 0.0f && s.y >= 0.0f) {
        graphics->setColor(crossColor);
        graphics->setAlpha(1.0f);
        graphics->setLineWidth(3.0f);
        graphics->drawLine(s.x - crossHalf, s.y - crossHalf, s.x + crossHalf, s.y + crossHalf);
        graphics->drawLine(s.x - crossHalf, s.y + crossHalf, s.x + crossHalf, s.y - crossHalf);
    }
}

} // namespace app
