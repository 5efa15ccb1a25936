// The overlay alone, with its own tool input, calibration and mappings: what a drawing without
// any live view (a saved image or a recorded frame) holds.

#include <mutex>
#include <optional>

#include "app/plugins/measure/measure_overlay.h"
#include "measure/image_toolkit.h"
#include "overlay_recording.h"
#include "plugin_fixture.h"
#include "resource_folder.h"
#include "zorgx/gui/control.h"
#include "zorgx/gui/gui.h"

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

// A recording draws every frame into one graphics: the first frame makes what the labels need
// (the toolkit with its cursor image and style sheet, the fonts), later frames make nothing anew
// and still show every label.
TEST_F(OverlayAlone, FramesDrawnIntoOneImageReuseWhatTheFirstMadeForTheLabels) {
    drawLine({100, 100}, {300, 100});
    Recording frames;
    burnIn(frames);
    EXPECT_GT(frames.driver->count("createImage"), 0u);
    for (int frame = 2; frame <= 3; ++frame) {
        SCOPED_TRACE(frame);
        frames.driver->clearCalls();
        burnIn(frames);
        EXPECT_EQ(frames.driver->count("createImage"), 0u)
            << ::testing::PrintToString(frames.driver->callsNamed("createImage"));
        EXPECT_TRUE(frames.drewText("Length: 2.00 cm")) << "the object's label";
        EXPECT_TRUE(frames.drewText("2 cm")) << "the scale bar's value";
        // The labels left the kept toolkit with their frame: none pile up in it.
        EXPECT_TRUE(Measure::imageToolkit(frames.graphics)->get_root()->controls().empty());
        EXPECT_EQ(frames.driver->count("createImage"), 0u);
    }
}

// What the labels of a drawing need is kept for the graphics object itself, not its address: a
// graphics made where a freed one was gets everything made anew over it.
TEST_F(OverlayAlone, AnImageMadeWhereAFreedOneWasGetsItsOwnLabelsToolkit) {
    drawLine({100, 100}, {300, 100});
    std::optional<Recording> image;
    image.emplace();
    const zorgx::Graphics* freed = &image->graphics;
    burnIn(*image);
    const auto made = image->driver->callsNamed("createImage");
    ASSERT_FALSE(made.empty()) << "the first drawing into an image builds its toolkit";
    image.reset();
    image.emplace();
    ASSERT_EQ(&image->graphics, freed);
    burnIn(*image);
    EXPECT_EQ(image->driver->callsNamed("createImage"), made);
    EXPECT_TRUE(image->drewText("Length: 2.00 cm"));
    EXPECT_TRUE(image->drewText("2 cm"));
}

} // namespace
} // namespace plugin_test
