// The live view's transform: zoom ladder, rotation and flips, pan limits, point mapping, the
// pixel under the cursor and the view's events.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <vector>

#include "controllers/live_view_controller.h"
#include "fake_live_view.h"

namespace {

using zorgx::Vec2;

// Fixture for the view transform. Members are built in declaration order, so `view` exists before
// `controller` is made over it. Each test gets a fresh 800 x 600 view and controller, and
// `reports` holds every transform callback in call order, so a test can count which calls report.
class TransformTest : public ::testing::Test {
protected:
    // A 1000 x 500 image in an 800 x 600 view.
    void SetUp() override {
        // At zoom 1 a 1000 x 500 image is 200 wider than the view and 100 shorter. The pan limits
        // below follow from this: across (1000 - 800) / 2 = 100, and along 0 because the image is
        // centred where it is smaller.
        controller->setImageSize(1000, 500);
        // Records the four arguments unchanged. The controller pointer is ignored because the
        // fixture owns only one controller.
        controller->transformChangedCallback = [this](app::LiveViewController*, float zoom,
                                                      float rotation, bool h, bool v) {
            reports.push_back({zoom, rotation, h, v});
        };
    }

    // One transform callback's arguments, kept so a test can check the rotation and flip state at
    // a given step.
    struct Report {
        float zoom;
        float rotation;
        bool horizontal;
        bool vertical;
    };

    std::shared_ptr<app_test::FakeLiveView> view =
        std::make_shared<app_test::FakeLiveView>(800, 600);
    std::shared_ptr<app::LiveViewController> controller =
        std::make_shared<app::LiveViewController>(view);
    std::vector<Report> reports;
};

// Compares each component separately. The default 0.01 absorbs float rounding in the window and
// data mappings.
void expect_near(Vec2<float> actual, Vec2<float> expected, float tolerance = 1e-2f) {
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
}

} // namespace

TEST_F(TransformTest, ZoomInWalksTheLadderWithoutJumpingOverASteps) {
    // Each step from zoom 1 multiplies by 1.2 but stops at a ladder value rather than passing it.
    // 1.728 x 1.2 = 2.07 gives 2, 2.88 x 1.2 = 3.456 gives 3, 3.6 x 1.2 = 4.32 gives 4, and 4.8 x
    // 1.2 = 5.76 gives 5. From 6 on the steps are whole numbers, and 25 is the cap, so the last
    // call repeats it.
    const std::vector<float> in = {1.2f, 1.44f, 1.728f, 2,  2.4f, 2.88f, 3,  3.6f, 4,  4.8f, 5,
                                   6,    7,     8,      9,  10,   11,    12, 13,   14, 15,   16,
                                   17,   18,    19,     20, 21,   22,    23, 24,   25, 25};
    for (float expected : in) {
        EXPECT_NEAR(controller->zoomIn(), expected, 1e-4f);
    }

    controller->setZoom(1.0f);
    // Going out divides by 1.2 with the same snapping. 0.5787 / 1.2 = 0.482 gives 0.5, 0.2894 /
    // 1.2 = 0.241 gives 0.25, and 0.1447 / 1.2 = 0.1206 gives 0.125, which is the floor and
    // repeats.
    const std::vector<float> out = {0.8333333f, 0.6944f, 0.5787f, 0.5f,    0.4167f,
                                    0.3472f,    0.2894f, 0.25f,   0.2083f, 0.1736f,
                                    0.1447f,    0.125f,  0.125f};
    for (float expected : out) {
        EXPECT_NEAR(controller->zoomOut(), expected, 1e-4f);
    }
    // The single report comes from `setZoom(1.0f)`, so neither walk reports anything.
    EXPECT_TRUE(reports.size() == 1u) << "zoomIn and zoomOut report nothing; setZoom does";
}

TEST_F(TransformTest, ZoomLadderEdges) {
    struct Case {
        float from;
        float factor;
        float expected;
    };
    // `getZoomValue` starts from the destination zoom set just before it. 24 x 1.2 = 28.8 is
    // capped at 25. 1.9 x 1.2 = 2.28 stops at 2. 2.1 / 1.2 = 1.75 stops at 2 going down. 0.3 x 0.5
    // = 0.15 stops at 0.25. 0.8 x 2 = 1.6 stops at 1.
    for (const Case c : {Case{24, 1.2f, 25}, Case{25, 1.2f, 25}, Case{0.125f, 0.8333333f, 0.125f},
                         Case{5, 1.2f, 6}, Case{1.9f, 1.2f, 2}, Case{2.1f, 0.8333333f, 2},
                         Case{0.3f, 0.5f, 0.25f}, Case{0.8f, 2.0f, 1}}) {
        controller->setDestZoomValue(c.from);
        EXPECT_FLOAT_EQ(controller->getZoomValue(c.factor), c.expected)
            << c.from << " x " << c.factor;
    }
}

TEST_F(TransformTest, RotationsAndFlipsReportTheTransform) {
    struct Case {
        float set;
        float expected;
    };
    // Rotations are brought into 0 to below 360, so -90 gives 270, 450 gives 90, and both 360 and
    // -360 give 0.
    for (const Case c : {Case{-90, 270}, Case{450, 90}, Case{0, 0}, Case{360, 0}, Case{-360, 0}}) {
        controller->setRotation(c.set);
        EXPECT_EQ(controller->rotationValue(), c.expected) << c.set;
    }
    // From an off-quarter angle the turns land on quarter turns: left from 45 gives 270, and right
    // from 315 gives 0.
    controller->setRotation(45);
    EXPECT_EQ(controller->rotateLeft(), 270);
    controller->setRotation(315);
    EXPECT_EQ(controller->rotateRight(), 0);
    EXPECT_EQ(controller->rotateRight(), 90);

    // Each flip toggles the state, returns the new one and reports once. The second report
    // therefore shows both flips, with the rotation of 90 left by the last `rotateRight`.
    reports.clear();
    EXPECT_TRUE(controller->horizontalFlip());
    EXPECT_TRUE(controller->verticalFlip());
    EXPECT_FALSE(controller->horizontalFlip());
    ASSERT_EQ(reports.size(), 3u);
    EXPECT_EQ(reports[1].rotation, 90);
    EXPECT_TRUE(reports[1].horizontal);
    EXPECT_TRUE(reports[1].vertical);
    EXPECT_FALSE(reports[2].horizontal);
    EXPECT_TRUE(controller->verticalFlipValue());
    EXPECT_FALSE(controller->horizontalFlipValue());
}

TEST_F(TransformTest, DataSizeSwapsOnlyAtExactQuarterTurns) {
    // 90.5 is not an exact quarter turn, so it keeps the unswapped 1000 x 500.
    for (float r : {0.0f, 90.0f, 180.0f, 270.0f, 90.5f}) {
        controller->setRotation(r);
        const bool swapped = r == 90.0f || r == 270.0f;
        EXPECT_EQ(controller->dataSize(), swapped ? Vec2<float>(500, 1000) : Vec2<float>(1000, 500))
            << r;
    }
}

TEST_F(TransformTest, PanIsLimitedToTheImageAndCentredWhereTheImageIsSmaller) {
    // The drag of 500 is clamped to the horizontal limit of 100. Vertically the 500-high image is
    // smaller than the 600-high view, so the pan stays 0.
    view->rightDrag({500, 300});
    EXPECT_EQ(controller->panValue(), (Vec2<float>{100, 0}));
    view->rightDrag({-1000, -50});
    EXPECT_EQ(controller->panValue(), (Vec2<float>{-100, 0}));
    ASSERT_EQ(reports.size(), 2u) << "every drag step reports the transform";

    // Turned, the image is 500 wide and 1000 high: centred across, ±200 along.
    controller->setRotation(90);
    view->rightDrag({0, 1000});
    // After the turn the data is 500 x 1000. Across it is centred, which also pulls the earlier
    // -100 to 0. Along it the limit is (1000 - 600) / 2 = 200.
    EXPECT_EQ(controller->panValue(), (Vec2<float>{0, 200}));

    // At zoom 2 a resize of the view moves the limit.
    controller->setRotation(0);
    controller->setZoom(2);
    view->rightDrag({5000, 5000});
    // At zoom 2 the image is 2000 x 1000, giving limits (2000 - 800) / 2 = 600 and (1000 - 600) /
    // 2 = 200.
    EXPECT_EQ(controller->panValue(), (Vec2<float>{600, 200}));
    view->resize(1600, 800);
    // In a 1600 x 800 view the limits shrink to (2000 - 1600) / 2 = 200 and (1000 - 800) / 2 =
    // 100, and the pan is clamped to them.
    EXPECT_EQ(controller->panValue(), (Vec2<float>{200, 100}));
}

TEST_F(TransformTest, WindowAndDataPointsMapBothWaysForEveryTransform) {
    const Vec2<float> window_points[] = {{0, 0}, {400, 300}, {799, 17}, {123.5f, 599}};
    for (float rotation : {0.0f, 90.0f, 180.0f, 270.0f}) {
        // Bit 0 of `flips` selects the horizontal flip and bit 1 the vertical one. The flip calls
        // toggle, so each one runs only where the state differs. This covers 4 rotations x 4 flip
        // pairs x 3 zooms, which is 48 transforms.
        for (int flips = 0; flips < 4; ++flips) {
            for (float zoom : {0.25f, 1.0f, 3.0f}) {
                controller->setRotation(rotation);
                if (controller->horizontalFlipValue() != ((flips & 1) != 0)) {
                    controller->horizontalFlip();
                }
                if (controller->verticalFlipValue() != ((flips & 2) != 0)) {
                    controller->verticalFlip();
                }
                controller->setZoom(zoom);
                // Adds a pan, which stays clamped. At zoom 0.25 the image is smaller than the view
                // in both directions, so that pan is 0.
                view->rightDrag({37, -23});
                for (Vec2<float> w : window_points) {
                    const Vec2<float> d = controller->DataPointFromWindowPoint(w);
                    expect_near(controller->WindowPointFromDataPoint(d), w);
                    expect_near(controller->DataPointFromWindowPoint(
                                    controller->WindowPointFromDataPoint(w)),
                                w);
                }
            }
        }
    }
}

TEST_F(TransformTest, TheImageCentreSitsAtTheViewCentrePlusThePan) {
    // At zoom 1 with no pan the image centre (500, 250) lands on the view centre (400, 300).
    // Window (0, 0) is therefore data (500 - 400, 250 - 300) = (100, -50).
    expect_near(controller->WindowPointFromDataPoint({500, 250}), {400, 300});
    expect_near(controller->DataPointFromWindowPoint({0, 0}), {100, -50});
    controller->setZoom(2);
    view->rightDrag({30, -40});
    EXPECT_EQ(controller->panValue(), (Vec2<float>{30, -40}));
    expect_near(controller->WindowPointFromDataPoint({500, 250}), {430, 260});
    expect_near(controller->DataPointFromWindowPoint({430, 260}), {500, 250});
    // At zoom 2 a window offset of (2, 4) from the centre is a data offset of (1, 2), giving (501,
    // 252).
    expect_near(controller->DataPointFromWindowPoint({432, 264}), {501, 252});
}

TEST_F(TransformTest, ZoomAboutAPointKeepsTheDataPointUnderIt) {
    struct Case {
        float zoom;
        Vec2<float> at;
    };
    for (const Case c :
         {Case{2, {100, 100}}, Case{3, {700, 500}}, Case{1.5f, {400, 300}}, Case{4, {50, 100}}}) {
        controller->setZoom(1);
        const Vec2<float> before = controller->DataPointFromWindowPoint(c.at);
        controller->zoom(c.zoom, c.at);
        expect_near(controller->DataPointFromWindowPoint(c.at), before, 1e-2f);
        const Vec2<float> pan = controller->panValue();
        // The pan must stay within (image size x zoom - view size) / 2. For zoom 1.5 vertically
        // that is (750 - 600) / 2 = 75.
        EXPECT_LE(std::fabs(pan.x), (1000 * c.zoom - 800) / 2 + 1e-3f);
        EXPECT_LE(std::fabs(pan.y), (500 * c.zoom - 600) / 2 + 1e-3f);
    }
    // At the image's edge the clamp wins: zoomed about the bottom edge, the image would leave a
    // gap below it.
    controller->setZoom(1);
    // At zoom 1, window y 550 is data y 250 + 250 = 500, the bottom edge. Keeping it under y 550
    // at zoom 3 would need a pan of 550 - 300 - 250 x 3 = -500. The limit is (1500 - 600) / 2 =
    // 450, so the clamp gives -450.
    controller->zoom(3, {700, 550});
    EXPECT_EQ(controller->panValue().y, -450);
    // At zoom 1.2 the image is 600 high, exactly the view: centred.
    controller->setZoom(1);
    controller->zoom(1.2f, {400, 0});
    EXPECT_EQ(controller->panValue().y, 0);
}

TEST_F(TransformTest, WheelZoomsAboutTheCursorAndReportsAtOnce) {
    // The wheel moves the destination zoom and reports it at once. `shownZoomValue` moves only as
    // the view paints.
    view->wheelUp({100, 100});
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_FLOAT_EQ(reports[0].zoom, 1.2f);
    EXPECT_FLOAT_EQ(controller->zoomValue(), 1.2f);
    EXPECT_FLOAT_EQ(controller->shownZoomValue(), 1.0f) << "the shown zoom follows in the paints";
    view->wheelDown({100, 100});
    ASSERT_EQ(reports.size(), 2u);
    EXPECT_FLOAT_EQ(reports[1].zoom, 1.0f);

    // These two calls add no report, unlike the wheel.
    controller->zoomIn();
    controller->zoomOut();
    EXPECT_EQ(reports.size(), 2u);
}

TEST_F(TransformTest, PixelUnderTheCursorUndoesRotationAndFlips) {
    // At zoom 1 the 1000 x 500 image fills the width and sits between y 250 and 750, so every
    // shown pixel's centre has positive window coordinates.
    view->resize(1000, 1000); // every shown pixel at a positive window point
    std::vector<Vec2<float>> pixels;
    controller->mousePixelCallback = [&](app::LiveViewController*, Vec2<float> p) {
        pixels.push_back(p);
    };
    // The window point of the shown pixel (X, Y): its centre.
    auto shown = [&](float X, float Y) {
        // Maps the centre of shown pixel (X, Y) to the window. Truncating it to ints still lands
        // inside that pixel at zoom 1.
        const Vec2<float> w = controller->WindowPointFromDataPoint({X + 0.5f, Y + 0.5f});
        view->mouseMove(static_cast<int>(w.x), static_cast<int>(w.y));
        return pixels.back();
    };
    const float W = 1000;
    const float H = 500;
    struct Case {
        float rotation;
        bool horizontal;
        bool vertical;
        Vec2<float> shown;
        Vec2<float> image;
    };
    // The shown top-left pixel is image (0, H - 1) after a turn of 90, and image (W - 1, 0) after
    // 270. With 90 plus a horizontal flip it is (W - 1, H - 1). A horizontal flip alone mirrors
    // the column, and a vertical flip alone mirrors the row.
    for (const Case c :
         {Case{0, false, false, {7, 9}, {7, 9}}, Case{90, false, false, {0, 0}, {0, H - 1}},
          Case{270, false, false, {0, 0}, {W - 1, 0}},
          Case{180, false, false, {0, 0}, {W - 1, H - 1}}, Case{0, true, false, {0, 9}, {W - 1, 9}},
          Case{0, false, true, {3, 0}, {3, H - 1}},
          Case{90, true, false, {0, 0}, {W - 1, H - 1}}}) {
        controller->setRotation(c.rotation);
        if (controller->horizontalFlipValue() != c.horizontal) {
            controller->horizontalFlip();
        }
        if (controller->verticalFlipValue() != c.vertical) {
            controller->verticalFlip();
        }
        reports.clear();
        EXPECT_EQ(shown(c.shown.x, c.shown.y), c.image)
            << c.rotation << " h" << c.horizontal << " v" << c.vertical;
        EXPECT_EQ(reports.size(), 1u) << "every move also reports the transform";
    }

    // Outside the image: the nearest edge pixel.
    controller->setRotation(0);
    if (!controller->horizontalFlipValue()) {
        controller->horizontalFlip();
    }
    // Points outside the image are clamped to the nearest shown edge pixel and then unflipped.
    // Above and left of the image is shown (0, 0), which is image (W - 1, 0) under the horizontal
    // flip.
    view->mouseMove(-50, -50); // left of and above the image
    EXPECT_EQ(pixels.back(), (Vec2<float>{W - 1, 0}));
    // x 999 is shown column 999, which is image column 0 when flipped. y 999 is below the image,
    // which ends at 750, so the row clamps to H - 1.
    view->mouseMove(999, 999); // below it
    EXPECT_EQ(pixels.back(), (Vec2<float>{0, H - 1}));
}

TEST_F(TransformTest, EventsNoLongerReachADestroyedController) {
    // This passes only if no later event calls into the destroyed controller's callback.
    controller.reset();
    view->wheelUp({1, 1});
    view->rightDrag({1, 1});
    view->resize(10, 10);
    view->mouseMove(1, 1);
    EXPECT_TRUE(reports.empty());
}

TEST_F(TransformTest, AZoomThatIsNoPositiveNumberIsIgnored) {
    controller->setZoom(2);
    reports.clear();
    // Zero, negative, infinite and NaN zooms are each passed through all three zoom entry points.
    for (float zoom : {0.0f, -1.0f, std::numeric_limits<float>::infinity(),
                       std::numeric_limits<float>::quiet_NaN()}) {
        controller->setZoom(zoom);
        controller->setDestZoomValue(zoom);
        controller->zoom(zoom, {10, 10});
    }
    // Zoom, shown zoom, reports and the mapping all keep their zoom 2 state. With no pan the view
    // centre still shows the image centre.
    EXPECT_EQ(controller->zoomValue(), 2.0f);
    EXPECT_EQ(controller->shownZoomValue(), 2.0f);
    EXPECT_TRUE(reports.empty());
    expect_near(controller->DataPointFromWindowPoint({400, 300}), {500, 250});
}
