// The edge finder on its own: of several edges in the window the one nearest the window's
// reference point wins, in the orientation the user sees.

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "app/plugins/measure/edge_snap_finder.h"
#include "rgb32_frame.h"

namespace {

using Point = zorgx::Vec2<float>;

// An RGB32 frame, dark with a bright band of columns [from, to).
struct BandFrame : Rgb32ColumnsFrame {
    BandFrame(int width_, int height_, int from, int to)
        : Rgb32ColumnsFrame(width_, height_, 20, from, to, 240) {}
};

} // namespace

TEST(EdgeSnapFinder, TheEdgeNearestTheReferencePointWinsAsTheUserSeesTheFrame) {
    // A bright band of columns 280 to 339 in a dark 640 x 480 frame: its edges lie at 279.5
    // and 339.5. The window's reference point is (128, 128) of the window, the shown image
    // point under the cursor unless the window is clipped.
    struct Case {
        int rotation;
        bool horizontalFlip;
        Point cursor; // shown image
        Point snap;   // window pixels
    };
    const Case cases[] = {
        {0, false, {290, 240}, {117.5f, 128}}, // 10.5 from the left edge, 49.5 from the right
        {0, false, {332, 240}, {135.5f, 128}}, // 7.5 from the right edge
        // Turned by a quarter, the band lies across the shown image at rows 280 to 339.
        {90, false, {240, 290}, {128, 117.5f}},
        // Turned by a half or mirrored, the band shows at columns 300 to 359.
        {180, false, {305, 240}, {122.5f, 128}},
        {0, true, {305, 240}, {122.5f, 128}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.rotation << " degrees, mirrored " << c.horizontalFlip);
        BandFrame frame(640, 480, 280, 340);
        app::EdgeSnapFinder finder;
        const auto found =
            finder.find(frame.descriptor(), {c.rotation, false, c.horizontalFlip}, c.cursor);
        ASSERT_TRUE(found.has_value());
        ASSERT_FALSE(found->lines.empty());
        EXPECT_NEAR(found->point.x, c.snap.x, 0.75f);
        EXPECT_NEAR(found->point.y, c.snap.y, 0.75f);
    }
}
