// The overlay: objects, scale bar, tool feedback, snapping aids and the calibration line, drawn
// through a recording driver.

#include "overlay_recording.h"
#include "plugin_fixture.h"
#include "resource_folder.h"

namespace plugin_test {
namespace {

// burnIn passes no live view, which is the path for a saved image: no cursor preview and no
// snapping aids. paint passes a live view, which makes the tool feedback appear.
class Overlay : public PluginTest {
protected:
    // Draws the device's overlay into an image (no live view).
    void burnIn(Recording& r, const zor_imagesource::DeviceID& id = cameraA) {
        plugin->renderOverlay(nullptr, id, &r.graphics);
    }
    // Draws it into a live view that is no OpenGL view.
    void paint(Recording& r, app::ILiveView* view, const zor_imagesource::DeviceID& id = cameraA) {
        plugin->renderOverlay(view, id, &r.graphics);
    }

    ScopedResourceFolder resources{build_data_folder()};
};

TEST_F(Overlay, TheScaleBarFollowsTheLadder) {
    struct Case {
        float dotsPerUnit;
        float length;
        const char* text;
    };
    // The image pixels of one unit at zoom 1 (burned in); "Max-Scaling-Width" 400.
    const Case cases[] = {{37.0f, 185.0f, "5 cm"},    {1000.0f, 200.0f, "0.2 cm"},
                          {180.0f, 180.0f, "1 cm"},   {400.0f, 400.0f, "1 cm"},
                          {401.0f, 200.5f, "0.5 cm"}, {3.0f, 150.0f, "50 cm"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.dotsPerUnit);
        workspace()->selectedConfiguration()->dotsPerUnit->setValue(c.dotsPerUnit);
        Recording r;
        burnIn(r);
        // The bar's width is the length truncated to an int, so 200.5 is drawn 200 wide.
        const auto length = static_cast<float>(static_cast<int>(c.length));
        // The bar sits 16 pixels from the left and 21 pixels above the bottom of the 480-high
        // image, and is 2 pixels tall.
        EXPECT_TRUE(r.hasRectangle({16, 480 - 21, length, 2}))
            << ::testing::PrintToString(r.arguments("drawRectangle"));
        EXPECT_TRUE(r.drewText(c.text))
            << ::testing::PrintToString(r.driver->callsNamed("drawString"));
    }
}

TEST_F(Overlay, ShowOverlayHidesTheObjectsButNotTheScaleBar) {
    drawLine({100, 100}, {300, 100});
    Recording shown;
    burnIn(shown);
    EXPECT_GT(shown.driver->count("drawLine"), 0u);

    // With ShowOverlay off the scale bar still has its rectangle and text. Turning ShowScaleBar
    // off as well removes every rectangle.
    Measure::MeasureAppearance::Instance().setValue(L"ShowOverlay", false);
    Recording hidden;
    burnIn(hidden);
    EXPECT_EQ(hidden.driver->count("drawLine"), 0u);
    EXPECT_TRUE(hidden.drewText("cm")) << "the scale bar stays";

    Measure::MeasureAppearance::Instance().setValue(L"ShowScaleBar", false);
    Recording none;
    burnIn(none);
    EXPECT_EQ(none.driver->count("drawRectangle"), 0u);
}

// With layoutValid false the objects are skipped even though the line is still in the workspace.
TEST_F(Overlay, AWorkspaceBetweenTwoDevicesDrawsNoObjects) {
    drawLine({100, 100}, {300, 100});
    workspace()->layoutValid = false;
    Recording r;
    burnIn(r);
    EXPECT_EQ(r.driver->count("drawLine"), 0u);
}

// After one click and a move with the Line tool, a preview line is drawn only into the selected
// device's live view. B's view and a saved image get none.
TEST_F(Overlay, APreviewFollowsTheCursorOnlyOnTheSelectedDevicesView) {
    const auto viewB = context.addDevice(cameraB, 640, 480);
    plugin->getWorkspace<Measure::Workspace>(cameraB);
    toolButton(L"Measure/Line").click();
    click({100, 100});
    moveTo({300, 200}, false);

    Recording r;
    paint(r, viewA->liveView.get());
    // Not drawn through the live view's OpenGL back end: the preview lies on data points.
    EXPECT_TRUE(r.hasLine({20, 40, 220, 140})) << ::testing::PrintToString(r.arguments("drawLine"));

    Recording other;
    paint(other, viewB->liveView.get(), cameraB);
    EXPECT_EQ(other.driver->count("drawLine"), 0u);

    Recording burned;
    burnIn(burned);
    EXPECT_EQ(burned.driver->count("drawLine"), 0u) << "no preview in saved images";
}

// The drag ends the rubber band, so it is switched back on by hand for the paint. The 60x30 fill
// is drawn at alpha 0.3. Its frame is four lines, and the left one runs one pixel past the bottom,
// to 131.
TEST_F(Overlay, TheRubberBandIsAFilledRectangleWithItsFrame) {
    drag({100, 100}, {160, 130});
    plugin->toolInput.rubberBand = true; // as while the button is still held
    plugin->toolInput.selectionRect = {100, 100, 160, 130};
    Recording r;
    paint(r, viewA->liveView.get());
    EXPECT_TRUE(r.hasRectangle({100, 100, 60, 30}));
    EXPECT_TRUE(r.hasLine({100, 100, 160, 100}));
    EXPECT_TRUE(r.hasLine({100, 130, 160, 130}));
    EXPECT_TRUE(r.hasLine({100, 100, 100, 131}));
    EXPECT_TRUE(r.hasLine({160, 100, 160, 130}));
    const auto alphas = r.arguments("setAlpha");
    EXPECT_NE(std::find(alphas.begin(), alphas.end(), std::vector<float>{0.3f}), alphas.end());
}

// At zoom 2 the segment is drawn shifted by snapOrigin: x 10 becomes 310, from y 200 to 300. The
// window is a 512-pixel square centred on the cursor at 400,300. The cross sits on snapPoint plus
// origin, 310,240, with arms of 10 window pixels.
TEST_F(Overlay, SnappingAidsShowTheSegmentsTheWindowAndTheCross) {
    viewA->setZoom(2.0f);
    moveTo({400, 300}, false);
    {
        // The snapping fields are written while holding the plugin's snapMutex.
        std::lock_guard lock(plugin->snapMutex);
        plugin->toolInput.shiftDown = true;
        plugin->toolInput.snapOrigin = {300, 200};
        app::Line segment;
        segment.set(10, 0, 10, 100);
        plugin->toolInput.detectedLines = {segment};
        plugin->toolInput.snapPoint = {10, 40};
    }
    Recording r;
    paint(r, viewA->liveView.get());
    const auto a = windowOf({310, 200});
    const auto b = windowOf({310, 300});
    const auto s = windowOf({310, 240});
    EXPECT_TRUE(r.hasLine({a.x, a.y, b.x, b.y}));
    EXPECT_TRUE(r.hasRectangle({400 - 256, 300 - 256, 512, 512}));
    EXPECT_TRUE(r.hasLine({s.x - 10, s.y - 10, s.x + 10, s.y + 10}));
    EXPECT_TRUE(r.hasLine({s.x - 10, s.y + 10, s.x + 10, s.y - 10}));

    {
        std::lock_guard lock(plugin->snapMutex);
        // A snap point of -1,-1 hides only the cross; the window stays as long as Shift is down.
        plugin->toolInput.snapPoint = {-1, -1};
    }
    Recording noCross;
    paint(noCross, viewA->liveView.get());
    EXPECT_TRUE(noCross.hasRectangle({400 - 256, 300 - 256, 512, 512})) << "the window stays";
    EXPECT_FALSE(noCross.hasLine({s.x - 10, s.y - 10, s.x + 10, s.y + 10}));

    {
        std::lock_guard lock(plugin->snapMutex);
        plugin->toolInput.shiftDown = false;
    }
    Recording up;
    paint(up, viewA->liveView.get());
    EXPECT_FALSE(up.hasRectangle({400 - 256, 300 - 256, 512, 512})) << "hidden with Shift up";
}

// While A calibrates, its view shows only the calibration line and the "Manipulate" hint. The line
// runs from 10% to 90% of 640, at half of 480: 64 to 576 at y 240. B's own objects are still
// drawn.
TEST_F(Overlay, ACalibratingDeviceShowsOnlyItsLineAndTheHint) {
    context.addDevice(cameraB, 640, 480);
    drawLine({100, 100}, {300, 100});
    const auto b = plugin->getWorkspace<Measure::Workspace>(cameraB);
    b->addObject(std::make_shared<Measure::LineObject>(
        b.get(), Measure::VertexObject::Points{{10, 10}, {20, 20}}));
    plugin->calibration.start(workspace(), 640, 480);

    Recording r;
    paint(r, viewA->liveView.get());
    EXPECT_TRUE(r.hasLine({64, 240, 576, 240}))
        << ::testing::PrintToString(r.arguments("drawLine"));
    EXPECT_FALSE(r.hasLine({100, 100, 300, 100}));
    EXPECT_TRUE(r.drewText("Manipulate"))
        << ::testing::PrintToString(r.driver->callsNamed("drawString"));

    Recording other;
    paint(other, nullptr, cameraB);
    EXPECT_TRUE(other.hasLine({10, 10, 20, 20}));
    plugin->calibration.cancel();
}

// After a 90° turn on the 640x480 device, the point 100,50 lands on 430,100.
TEST_F(Overlay, AChangedTransformTurnsTheObjects) {
    const auto line = drawLine({100, 50}, {200, 50});
    viewA->setRotation(90.0f); // the controller reports it through its callback in the app
    // Rotating the view alone moves nothing. The objects turn when the plugin receives
    // transformChanged.
    plugin->transformChanged(cameraA, 1.0f, 90.0f, false, false);
    EXPECT_EQ(line->points()[0], (Point{430, 100}));
}

} // namespace
} // namespace plugin_test
