// Finding the straight edge nearest to a point of a device frame as the user sees it (turned
// and mirrored like the live view), for snapping a measurement point to it.
#pragma once

#include <memory>
#include <optional>
#include <vector>

#include "base/vec2.h"
#include "imagesource/image_descriptor.h"
#include "measure/line_segments.h"

namespace ImageUtil {
class Image;
}

namespace app {

// How the live view shows the frame: its rotation in degrees and its flips.
struct ShownOrientation {
    int rotation = 0;
    bool verticalFlip = false;
    bool horizontalFlip = false;
};

// What one analysis found. The segments and the point are in pixels of the analysed window,
// whose top-left corner is `origin` in the shown image.
struct EdgeSnapResult {
    std::vector<Line> lines;
    // The point of the segment nearest to the window's reference point; (-1, -1) for none.
    zorgx::Vec2<float> point{-1.0f, -1.0f};
    zorgx::Vec2<float> origin;
};

// Analyses a window of up to 256 x 256 pixels about a point of the shown image, clipped to the
// image. Keeps the turned frame's memory between calls: one finder serves one thread at a time.
class EdgeSnapFinder {
public:
    // Whether the point lies in the frame as shown (width and height swap at quarter turns).
    static bool covers(const zor_imagesource::image_descriptor& frame, int rotation,
                       zorgx::Vec2<float> point);
    // The edges about the point; none when the window is empty or the frame cannot be
    // analysed (logged).
    std::optional<EdgeSnapResult> find(const zor_imagesource::image_descriptor& frame,
                                       ShownOrientation orientation, zorgx::Vec2<float> point);

private:
    std::shared_ptr<ImageUtil::Image> turnedFrame;
};

} // namespace app
