// Calibration by a line on the image: where the line starts, saving it as dots per unit, lengths
// that give no calibration, and cancelling.

#include <gtest/gtest.h>

#include <cmath>

#include "log_capture.h"
#include "measure/calibration.h"
#include "measure/tool_type.h"
#include "workspace_fixture.h"

namespace {

using namespace Measure;
using measure_test::WorkspaceTest;

// start places the line from 10% to 90% of the width at half the height: 1920 × 0.1 = 192, 1920 ×
// 0.9 = 1728, 1080 / 2 = 540, so the length is 1536. The line goes last in the workspace and
// becomes the only selected object. The annotation is hidden.
TEST_F(WorkspaceTest, CalibrationLineSpansTheMiddleOfTheImageAndIsSelected) {
    const auto workspace = make();
    workspace->addObject(lineOn(workspace.get(), {0, 0}, {5, 5}));
    Calibration calibration;
    calibration.start(workspace, 1920, 1080);
    ASSERT_TRUE(calibration.active);
    ASSERT_NE(calibration.line, nullptr);
    EXPECT_EQ(calibration.line->points(),
              (VertexObject::Points{{192.0f, 540.0f}, {1728.0f, 540.0f}}));
    EXPECT_EQ(calibration.line->length(), 1536.0f);
    EXPECT_EQ(calibration.line->type(), calibrationLineType);
    EXPECT_FALSE(calibration.line->annotationVisible());
    EXPECT_EQ(workspace->objects.back(), calibration.line);
    EXPECT_EQ(workspace->selectedObjects(),
              std::vector<std::shared_ptr<IMeasureObject>>{calibration.line});

    // The count of 2 is the earlier line plus the calibration line.
    calibration.start(workspace, 100, 100); // running already: nothing changes
    EXPECT_EQ(workspace->objects.size(), 2u);
    EXPECT_EQ(calibration.line->points().at(0).x, 192.0f);
}

// The products are computed in float. 641 × 0.9 comes out as 576.89996 rather than 576.9, so the
// expected values must be float products. The y value is 479 / 2 = 239.5.
TEST_F(WorkspaceTest, CalibrationPointsAreSinglePrecisionProducts) {
    const auto workspace = make();
    Calibration calibration;
    calibration.start(workspace, 641, 479);
    EXPECT_EQ(calibration.line->points().at(0).x, 641.0f * 0.1f);
    EXPECT_EQ(calibration.line->points().at(1).x, 576.89996f);
    EXPECT_EQ(calibration.line->points().at(1).y, 239.5f);
}

// Dots per unit are the line's length over the reference length: 1536 / 10 = 153.6, in the
// selected unit. Saving ends the calibration and removes the line.
TEST_F(WorkspaceTest, SavingSetsTheDotsPerUnitAndRemovesTheLine) {
    const auto workspace = make();
    workspace->selectedConfiguration()->setUnit(Units::Millimeter);
    Calibration calibration;
    calibration.start(workspace, 1920, 1080);
    EXPECT_TRUE(calibration.setReferenceLength(10.0f));
    EXPECT_TRUE(calibration.save());
    EXPECT_FLOAT_EQ(workspace->DPI(), 153.6f);
    EXPECT_FALSE(calibration.active);
    EXPECT_EQ(calibration.line, nullptr);
    EXPECT_TRUE(workspace->objects.empty());
    EXPECT_EQ(calibration.referenceLength, 10.0f) << "kept for the next calibration";
}

// Zero, negative, NaN and infinite lengths are refused, and the default of 100 is kept.
TEST_F(WorkspaceTest, CalibrationRefusesLengthsThatGiveNoCalibration) {
    const auto workspace = make();
    Calibration calibration;
    for (float bad : {0.0f, -3.0f, NAN, INFINITY}) {
        EXPECT_FALSE(calibration.setReferenceLength(bad)) << bad;
    }
    EXPECT_EQ(calibration.referenceLength, 100.0f);

    calibration.start(workspace, 640, 480);
    // The user drags both ends onto one point.
    auto line = calibration.line;
    // (576, 240) is the line's second end on a 640 × 480 image. Hovering picks that end, and
    // update drags it onto the first end at (64, 240), which makes the length 0.
    line->mouseOver(workspace->WindowPointFromDataPoint({576, 240}).x,
                    workspace->WindowPointFromDataPoint({576, 240}).y, false);
    line->update({64, 240});
    ASSERT_EQ(line->length(), 0.0f);
    LogCapture log;
    // A zero-length line gives no DPI, so save fails but the calibration stays open with its line
    // in place.
    EXPECT_FALSE(calibration.save());
    EXPECT_TRUE(calibration.active) << "the calibration goes on";
    EXPECT_EQ(workspace->DPI(), 100.0f);
    EXPECT_EQ(workspace->objects.size(), 1u);
    EXPECT_TRUE(log.contains("DPI not saved."));
}

// Cancelling removes the line and leaves the DPI unchanged.
TEST_F(WorkspaceTest, CancellingRemovesTheLine) {
    const auto workspace = make();
    Calibration calibration;
    calibration.start(workspace, 640, 480);
    calibration.cancel();
    EXPECT_FALSE(calibration.active);
    EXPECT_EQ(calibration.line, nullptr);
    EXPECT_TRUE(workspace->objects.empty());
    EXPECT_EQ(workspace->DPI(), 100.0f);
}

// Without a workspace, start still builds a line and only logs. save then fails, yet ends the
// calibration, unlike the zero-length case.
TEST(Calibration, WithoutAWorkspaceTheLineBelongsToNone) {
    LogCapture log;
    Calibration calibration;
    calibration.start(nullptr, 640, 480);
    EXPECT_TRUE(calibration.active);
    ASSERT_NE(calibration.line, nullptr);
    EXPECT_TRUE(log.contains("warning|Workspace is nullptr: calibration object not added."));
    EXPECT_FALSE(calibration.save());
    EXPECT_TRUE(log.contains("warning|Configuration is nullptr: DPI not saved."));
    EXPECT_TRUE(log.contains("warning|Workspace is nullptr: Calibration object not removed."));
    EXPECT_FALSE(calibration.active);
}

} // namespace
