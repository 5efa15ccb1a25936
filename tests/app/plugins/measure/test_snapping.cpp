// Edge snapping on the selected device's frames: the analysed window, the snap point, the rate
// limit and when nothing is analysed.

#include <cmath>
#include <vector>

#include "plugin_fixture.h"
#include "rgb32_frame.h"

namespace plugin_test {
namespace {

// An RGB32 frame, dark left of column `edge` and bright from it on.
struct StepFrame : Rgb32ColumnsFrame {
    StepFrame(int width_, int height_, int edge)
        : Rgb32ColumnsFrame(width_, height_, 255, 0, edge, 20) {}
};

class Snapping : public PluginTest {
protected:
    void SetUp() override {
        PluginTest::SetUp();
        plugin->clock = [this] { return now; };
    }
    void holdShift(bool held) {
        Keys keys;
        keys.held[KeyShift] = held;
        keyDown(keys);
    }
    void cursorAt(Point image) { moveTo(windowOf(image), false); }
    void frame(const StepFrame& f, const zor_imagesource::DeviceID& id = cameraA) {
        plugin->deviceImageReady(id, f.descriptor());
    }
    std::int64_t now = 1000;
};

TEST_F(Snapping, TheWindowAroundTheCursorGivesTheNearestEdgePoint) {
    struct Case {
        Point cursor;
        int edge;     // frame column of the step
        Point origin; // of the analysed window
        float extent; // its height: segments end inside it
        Point snap;   // expected snap point, window coordinates
    };
    const Case cases[] = {
        {{320, 240}, 320, {192, 112}, 256, {127.5f, 128}},
        {{10, 10}, 100, {0, 0}, 138, {99.5f, 128}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.edge);
        now += 1000;
        cursorAt(c.cursor);
        holdShift(true);
        frame(StepFrame(640, 480, c.edge));
        std::lock_guard lock(plugin->snapMutex);
        EXPECT_EQ(plugin->toolInput.snapOrigin, c.origin);
        ASSERT_FALSE(plugin->toolInput.detectedLines.empty());
        for (const auto& segment : plugin->toolInput.detectedLines) {
            EXPECT_LT(std::max(segment.y1, segment.y2), c.extent);
            EXPECT_GT(std::max(segment.y1, segment.y2), c.extent - 4);
        }
        EXPECT_NEAR(plugin->toolInput.snapPoint.x, c.snap.x, 0.75f);
        EXPECT_NEAR(plugin->toolInput.snapPoint.y, c.snap.y, 0.75f);
    }
}

TEST_F(Snapping, AFrameWithoutEdgesLeavesNoSnapPoint) {
    cursorAt({320, 240});
    holdShift(true);
    frame(StepFrame(640, 480, 0));
    std::lock_guard lock(plugin->snapMutex);
    EXPECT_TRUE(plugin->toolInput.detectedLines.empty());
    EXPECT_EQ(plugin->toolInput.snapPoint, (Point{-1, -1}));
}

TEST_F(Snapping, AtMostOneAnalysisEvery100Milliseconds) {
    cursorAt({320, 240});
    holdShift(true);
    frame(StepFrame(640, 480, 320));
    const auto count = [&] {
        std::lock_guard lock(plugin->snapMutex);
        return plugin->toolInput.detectedLines.size();
    };
    ASSERT_GT(count(), 0u);
    now += 100;
    frame(StepFrame(640, 480, 0));
    EXPECT_GT(count(), 0u) << "100 ms later: skipped, the results stay";
    now += 1;
    frame(StepFrame(640, 480, 0));
    EXPECT_EQ(count(), 0u);
}

TEST_F(Snapping, NothingIsAnalysedWithoutShiftOnOtherDevicesOrOutsideTheImage) {
    context.addDevice(cameraB, 640, 480);
    const auto analysed = [&] {
        std::lock_guard lock(plugin->snapMutex);
        return plugin->lastSnapTime != 0;
    };
    cursorAt({320, 240});
    frame(StepFrame(640, 480, 320));
    EXPECT_FALSE(analysed()) << "Shift up";
    holdShift(true);
    frame(StepFrame(640, 480, 320), cameraB);
    EXPECT_FALSE(analysed()) << "not the selected device";
    cursorAt({-5, 100});
    frame(StepFrame(640, 480, 320));
    EXPECT_FALSE(analysed()) << "cursor left of the image";
    cursorAt({320, 240});
    frame(StepFrame(640, 480, 320));
    EXPECT_TRUE(analysed());
}

TEST_F(Snapping, TheWindowStaysInsideTheTurnedImage) {
    // 640 x 480 turned by a quarter shows 480 x 640: the cursor near the bottom right of what
    // the user sees lies beyond the frame's own height.
    viewA->setRotation(90.0f);
    plugin->transformChanged(cameraA, 1.0f, 90.0f, false, false);
    cursorAt({470, 600});
    holdShift(true);
    frame(StepFrame(640, 480, 320));
    std::lock_guard lock(plugin->snapMutex);
    ASSERT_NE(plugin->lastSnapTime, 0);
    EXPECT_EQ(plugin->toolInput.snapOrigin, (Point{342, 472}));
    for (const auto& segment : plugin->toolInput.detectedLines) {
        EXPECT_LE(std::max(segment.x1, segment.x2), 137.0f);
        EXPECT_LE(std::max(segment.y1, segment.y2), 167.0f);
    }
}

} // namespace
} // namespace plugin_test
