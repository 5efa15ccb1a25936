// Drawing the measurement overlay: objects, the drawing tool's preview, the rubber band, the
// snapping aids, the calibration line with its hint, and the scale bar.

#include "app/plugins/measure/measure_overlay.h"

#include <exception>
#include <memory>
#include <utility>

#include <spdlog/spdlog.h>

#include "app_core/live_view.h"
#include "measure/image_toolkit.h"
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

MeasureOverlay::MeasureOverlay(std::mutex& snapMutex, const ToolInput& toolInput,
                               const Measure::Calibration& calibration,
                               ToolInput::PointMap imagePoint, ToolInput::PointMap windowPoint)
    : snapMutex_(snapMutex), toolInput_(toolInput), calibration_(calibration),
      imagePoint_(std::move(imagePoint)), windowPoint_(std::move(windowPoint)) {}

void MeasureOverlay::draw(const Canvas& canvas, Measure::Workspace& workspace) {
    auto* const graphics = canvas.graphics;
    if (!graphics) {
        return;
    }
    // On screen (the live view's OpenGL back end) in the view's toolkit, and the scale bar at
    // the view's zoom; otherwise into an image, in image pixels.
    const bool onScreen = workspace.drawsIntoLiveView(graphics);
    zorgx::gui* gui = nullptr;
    if (onScreen) {
        gui = canvas.view ? canvas.view->gui_instance() : nullptr;
        if (gui) {
            gui->update(*graphics);
        }
    }
    static zorgx::gui detached;
    // The view's toolkit belongs to the GUI thread, which builds its controls and replaces it
    // whenever the view's OpenGL context is made anew. A drawing into an image runs on the
    // thread that saves or records the frame: its labels go into that thread's toolkit for the
    // image's graphics, asked for only when there is a label to draw.
    std::shared_ptr<zorgx::gui> own;
    const auto toolkit = [&]() -> zorgx::gui& {
        if (gui) {
            return *gui;
        }
        if (onScreen) {
            return detached;
        }
        try {
            own = Measure::imageToolkit(*graphics);
        } catch (const std::exception& e) {
            // Without its fonts or pictures the toolkit can draw no label (an empty one has no
            // root to hold them): the image gets the lines alone.
            spdlog::error("MeasureOverlay: no labels in the image: {}", e.what());
            own = std::make_shared<zorgx::gui>();
        }
        gui = own.get();
        return *gui;
    };

    if (canvas.view && onScreen) {
        workspace.updateStyle(graphics, toolkit(), canvas.view->displayScale());
    }

    const auto& appearance = Measure::MeasureAppearance::Instance();
    const bool calibrating = calibration_.active && calibration_.workspace.get() == &workspace;
    if (calibrating) {
        {
            std::lock_guard guard(workspace.mutex);
            if (calibration_.line) {
                calibration_.line->render(graphics, toolkit());
            }
        }
        // The hint belongs to the live view; a burned-in image shows the line alone.
        if (canvas.view) {
            if (const auto hint = workspace.renderer.calibrationInfoLabel(graphics, canvas.view)) {
                hint->set_position(8, 8);
                hint->render_control(*graphics);
            }
        }
    } else {
        if (appearance.getBoolValue(L"ShowOverlay")) {
            std::lock_guard guard(workspace.mutex);
            if (workspace.layoutValid && !workspace.objects.empty()) {
                zorgx::gui& labels = toolkit();
                for (const auto& object : workspace.objects) {
                    object->render(graphics, labels);
                }
            }
        }
        // Tool feedback and snapping aids are window drawings of the selected device's view:
        // they never go into a saved image or a recorded frame.
        if (canvas.view && canvas.selected) {
            drawToolFeedback(graphics, workspace);
            drawSnappingAids(graphics, canvas.zoom);
        }
    }

    if (appearance.getBoolValue(L"ShowScaleBar")) {
        workspace.drawScaleBar(graphics, onScreen ? canvas.view : nullptr);
    }
}

void MeasureOverlay::drawToolFeedback(zorgx::Graphics* graphics, Measure::Workspace& workspace) {
    const auto& input = toolInput_;
    if (auto* preview = dynamic_cast<Measure::IRenderable*>(input.currentTool.get())) {
        auto withCursor = input.points;
        withCursor.push_back(imagePoint_(input.cursorPosition));
        preview->render(&workspace, graphics, withCursor);
    }
    if (!input.rubberBand || Measure::MeasureObject::annotationIsDragging()) {
        return;
    }
    const auto [x0, y0, x1, y1] = input.selectionRect;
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

void MeasureOverlay::drawSnappingAids(zorgx::Graphics* graphics, float zoom) {
    std::lock_guard lock(snapMutex_);
    const auto& input = toolInput_;
    if (!input.shiftDown || !input.currentTool || calibration_.active || input.rubberBand) {
        return;
    }
    const auto origin = input.snapOrigin;
    const auto snap = input.snapPoint;
    graphics->setLineWidth(1.0f);
    graphics->setBlend(zorgx::BLEND_ALPHA);
    graphics->setColor(segmentColor);
    graphics->setAlpha(0.35f);
    for (const auto& segment : input.detectedLines) {
        const auto a = windowPoint_({origin.x + segment.x1, origin.y + segment.y1});
        const auto b = windowPoint_({origin.x + segment.x2, origin.y + segment.y2});
        graphics->drawLine(a.x, a.y, b.x, b.y);
    }
    const auto s = windowPoint_({origin.x + snap.x, origin.y + snap.y});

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
