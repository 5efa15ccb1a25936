// The overlay alone, with its own tool input, calibration and mappings: what a drawing without
// any live view (a saved image or a recorded frame) holds.

#include <mutex>

#include "app/plugins/measure/measure_overlay.h"
#include "overlay_recording.h"
#include "plugin_fixture.h"
#include "resource_folder.h"

namespace plugin_test {
namespace {

class OverlayAlone : public PluginTest {
protected:
    // Everything the tool input can show: a line tool with a point, the rubber band, left Shift
    // with a segment and a snap point.
    void arm() {
        input.currentTool = std::make_shared<Measure::LineTool>();
        input.points = {{50, 60}};
        input.cursorPosition = {200, 220};
        input.rubberBand = true;
        input.selectionRect = {100, 100, 160, 130};
        input.shiftDown = true;
        input.snapOrigin = {300, 200};
        app::Line segment;
        segment.set(10, 0, 10, 100);
        input.detectedLines = {segment};
        input.snapPoint = {10, 40};
    }
    void disarm() {
        input.currentTool.reset();
        input.points.clear();
        input.rubberBand = false;
        input.shiftDown = false;
        input.detectedLines.clear();
        input.snapPoint = {-1, -1};
    }
    // Draws the selected device's overlay into an image: no live view, and none for the device.
    void burnIn(Recording& r) { overlay.draw({&r.graphics, nullptr, 2.0f, true}, *workspace()); }

    static Point same(Point p) { return p; }

    ScopedResourceFolder resources{build_data_folder()};
    std::mutex snapMutex;
    Measure::Calibration calibration;
    app::ToolInput input{snapMutex, calibration, {&same, &same, [] {}}};
    app::MeasureOverlay overlay{snapMutex, input, calibration, &same, &same};
};

TEST_F(OverlayAlone, ASavedImageHoldsTheObjectsOrTheCalibrationLineAndTheScaleBarOnly) {
    drawLine({100, 100}, {300, 100});
    struct Case {
        const char* name;
        bool calibrating;
    };
    for (const Case c : {Case{"objects", false}, Case{"calibrating", true}}) {
        SCOPED_TRACE(c.name);
        if (c.calibrating) {
            calibration.start(workspace(), 640, 480);
        }
        arm();
        Recording armed;
        burnIn(armed);
        disarm();
        Recording plain;
        burnIn(plain);
        EXPECT_EQ(armed.driver->calls, plain.driver->calls)
            << "the tool input never reaches a saved image";

        // Image pixels: the object, or the calibration line alone without the view's hint.
        EXPECT_EQ(plain.hasLine({100, 100, 300, 100}), !c.calibrating);
        EXPECT_EQ(plain.hasLine({64, 240, 576, 240}), c.calibrating);
        EXPECT_FALSE(plain.drewText("Manipulate"));
        // 100 pixels per centimetre at zoom 1, whatever the device view's zoom: 2 cm in 200.
        EXPECT_TRUE(plain.hasRectangle({16, 480 - 21, 200, 2}))
            << ::testing::PrintToString(plain.arguments("drawRectangle"));
        EXPECT_TRUE(plain.drewText("2 cm"));
        calibration.cancel();
    }

    // The same input on the selected device's live view shows the preview and the rubber band.
    arm();
    Recording shown;
    overlay.draw({&shown.graphics, viewA->liveView.get(), 1.0f, true}, *workspace());
    EXPECT_TRUE(shown.hasLine({50, 60, 200, 220}))
        << ::testing::PrintToString(shown.arguments("drawLine"));
    EXPECT_TRUE(shown.hasRectangle({100, 100, 60, 30}));
}

} // namespace
} // namespace plugin_test
