// Line-segment detection for edge snapping: one segment on a step edge, none without gradients,
// the region size, the region output and the nearest point on a segment.

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <vector>

#include "measure/line_segments.h"

namespace {

using app::Line;
using Image = std::vector<unsigned char>;

struct FreeDeleter {
    void operator()(void* p) const { std::free(p); }
};

// Black (0) left of column `edge`, white (255) from it on.
Image verticalStep(int width, int height, int edge) {
    Image image(static_cast<std::size_t>(width) * height, 0);
    for (int y = 0; y < height; ++y) {
        for (int x = edge; x < width; ++x) {
            image[static_cast<std::size_t>(y) * width + x] = 255;
        }
    }
    return image;
}

TEST(LineSegments, AVerticalStepGivesExactlyOneSegmentOnTheEdge) {
    const Image image = verticalStep(256, 256, 128);
    int count = 0;
    std::unique_ptr<float, FreeDeleter> raw(app::lsd(&count, image.data(), 256, 256, false));
    ASSERT_EQ(count, 1);
    const float* s = raw.get();
    EXPECT_NEAR(s[0], 127.5f, 1e-4);
    EXPECT_NEAR(s[1], 0.5f, 1e-4);
    EXPECT_NEAR(s[2], 127.5f, 1e-4);
    EXPECT_NEAR(s[3], 254.5f, 1e-4);
    EXPECT_EQ(s[4], 1.0f);
    EXPECT_EQ(s[5], 0.125f);
    EXPECT_EQ(s[6], -1.0f);

    const auto lines = app::detect_lines(image.data(), 256, 256);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NEAR(lines[0].x1, 127.5f, 1e-4);
    EXPECT_NEAR(lines[0].length, 254.0f, 1e-3);
}

TEST(LineSegments, ImagesWithoutStrongGradientsGiveNoSegment) {
    const Image uniform(256 * 256, 90);
    EXPECT_TRUE(app::detect_lines(uniform.data(), 256, 256).empty());

    // A step of 7 grey levels gives gx = 14 at the edge: 196 >= 124, one segment; a step of 5
    // gives 100 < 124, none.
    Image weak = verticalStep(256, 256, 128);
    for (auto& v : weak) {
        v = v ? 7 : 0;
    }
    EXPECT_EQ(app::detect_lines(weak.data(), 256, 256).size(), 1u);
    for (auto& v : weak) {
        v = v ? 5 : 0;
    }
    EXPECT_TRUE(app::detect_lines(weak.data(), 256, 256).empty());

    const Image row(256, 255);
    EXPECT_TRUE(app::detect_lines(row.data(), 256, 1).empty());
    EXPECT_TRUE(app::detect_lines(row.data(), 1, 256).empty());
    EXPECT_TRUE(app::detect_lines(nullptr, 256, 256).empty());
    EXPECT_TRUE(app::detect_lines(row.data(), 0, 0).empty());
}

// Black, with a white block of `rows` rows (from row 10) right of column 128. Column 127 has
// level-line angles pointing down in rows 10 to 10 + rows - 2: a region of rows - 1 pixels. The
// block's corners point 45 degrees away and its top and bottom edges make regions of their own.
Image whiteBlock(int rows) {
    Image image(256 * 256, 0);
    for (int y = 10; y < 10 + rows; ++y) {
        for (int x = 128; x < 256; ++x) {
            image[static_cast<std::size_t>(y) * 256 + x] = 255;
        }
    }
    return image;
}

// The segment number of pixel (x, y) in the region output, 0 for none.
int segmentAt(const Image& image, int x, int y) {
    int count = 0;
    int* regions = nullptr;
    int rx = 0;
    int ry = 0;
    std::unique_ptr<float, FreeDeleter> raw(
        app::lsd_scale_region(&count, image.data(), 256, 256, 1.0f, &regions, &rx, &ry, false));
    std::unique_ptr<int, FreeDeleter> owned(regions);
    return regions ? regions[y * 256 + x] : -1;
}

TEST(LineSegments, ARegionNeedsFourteenPixelsInA256Window) {
    EXPECT_EQ(segmentAt(whiteBlock(14), 127, 12), 0) << "13 pixels";
    EXPECT_GT(segmentAt(whiteBlock(15), 127, 12), 0) << "14 pixels";
    EXPECT_GT(segmentAt(whiteBlock(14), 200, 9), 0) << "the top edge is long enough";
}

TEST(LineSegments, RegionOutputNumbersTheSegmentsPixels) {
    const Image image = verticalStep(64, 64, 32);
    int count = 0;
    int* regions = nullptr;
    int rx = 0;
    int ry = 0;
    std::unique_ptr<float, FreeDeleter> raw(
        app::lsd_scale_region(&count, image.data(), 64, 64, 1.0f, &regions, &rx, &ry, false));
    std::unique_ptr<int, FreeDeleter> owned(regions);
    ASSERT_EQ(count, 1);
    for (int y = 0; y < 64; ++y) {
        for (int x = 0; x < 64; ++x) {
            const int expected = (x == 31 && y < 63) ? 1 : 0;
            ASSERT_EQ(regions[y * 64 + x], expected) << x << "," << y;
        }
    }
}

TEST(LineSegments, NearestPointOnASegment) {
    Line line;
    line.set(0, 0, 10, 0);
    struct Case {
        zorgx::Vec2<float> p;
        zorgx::Vec2<float> nearest;
    };
    const Case cases[] = {{{0, 10}, {0, 0}},
                          {{20, 5}, {10, 0}},
                          {{4, 3}, {4, 0}},
                          {{-5, -5}, {0, 0}},
                          {{10, 0}, {10, 0}}};
    for (const auto& c : cases) {
        const auto q = line.linePointIntersection(c.p);
        EXPECT_FLOAT_EQ(q.x, c.nearest.x);
        EXPECT_FLOAT_EQ(q.y, c.nearest.y);
    }
    Line point;
    point.set(3, 4, 3, 4);
    EXPECT_EQ(point.linePointIntersection({9, 9}).x, 3.0f);
    EXPECT_EQ(point.length, 0.0f);
}

TEST(LineSegments, SetKeepsTheLength) {
    Line line;
    line.set(0, 0, 3, 4);
    EXPECT_EQ(line.length, 5.0f);
}

} // namespace
