// The live view geometry on its own, without a view or controller: the pixel under a window
// point for every turn and mirroring, against the paint's order (mirror, then turn clockwise).

#include <gtest/gtest.h>

#include "controllers/live_view_geometry.h"

namespace {

using Point = zorgx::Vec2<float>;

// Where the paint shows the image pixel (x, y) of a W x H frame: mirrored first, then turned
// clockwise by `turns` quarter turns.
Point shownPixel(Point image, Point size, int turns, bool horizontal, bool vertical) {
    const float W = size.x;
    const float H = size.y;
    const float x = horizontal ? W - 1 - image.x : image.x;
    const float y = vertical ? H - 1 - image.y : image.y;
    switch (turns) {
    case 1:
        return {H - 1 - y, x};
    case 2:
        return {W - 1 - x, H - 1 - y};
    case 3:
        return {y, W - 1 - x};
    default:
        return {x, y};
    }
}

} // namespace

TEST(LiveViewGeometryAlone, ThePixelUnderAPointIsTheOneThePaintShowsThereForEveryTurnAndMirror) {
    const Point frame{7, 4}; // a small, not square frame: a swapped axis cannot pass unseen
    const Point view{640, 480};
    const Point samples[] = {{0, 0}, {6, 0}, {0, 3}, {6, 3}, {2, 1}, {5, 2}};
    for (int turns = 0; turns < 4; ++turns) {
        for (const bool horizontal : {false, true}) {
            for (const bool vertical : {false, true}) {
                app::LiveViewGeometry t;
                t.setImageSize(frame);
                t.setRotation(90.0f * static_cast<float>(turns));
                if (horizontal) {
                    t.toggleHorizontalFlip();
                }
                if (vertical) {
                    t.toggleVerticalFlip();
                }
                ASSERT_TRUE(t.setTargetZoom(16.0f));
                t.setShownZoom(16.0f);
                for (const Point image : samples) {
                    const Point shown = shownPixel(image, frame, turns, horizontal, vertical);
                    // The centre of the shown pixel in the window.
                    const Point window = t.windowFromData({shown.x + 0.5f, shown.y + 0.5f}, view);
                    EXPECT_EQ(t.imagePixelFromWindow(window, view), image)
                        << turns * 90 << " degrees, h " << horizontal << ", v " << vertical
                        << ", pixel " << image.x << "," << image.y;
                }
            }
        }
    }
}
