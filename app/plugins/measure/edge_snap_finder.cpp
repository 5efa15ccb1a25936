// Finding the straight edge nearest to a point of a device frame as the user sees it: the frame
// turned like the view, a window about the point in grey, its segments and the nearest point.

#include "app/plugins/measure/edge_snap_finder.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <utility>

#include <spdlog/spdlog.h>

#include "filter/converter.h"
#include "imageutil/image.h"
#include "imageutil/transform.h"

namespace app {

namespace {

// Half the side of the analysed window, image pixels; the window's reference point.
constexpr int halfWindow = 128;
// Starting distance for the search for the nearest segment; a segment is taken only when its
// distance is below this, so with no segments `result.point` keeps its (-1, -1).
constexpr float noSegment = 1e8f;

// The frame's size as the user sees it: turned by a quarter, its width and height swap.
zorgx::Vec2<int> shownSize(const zor_imagesource::image_descriptor& frame, int rotation) {
    // Only exactly 90 and 270 swap the sides; any other value, such as -90 or 450, keeps the
    // frame's own width and height.
    const bool quarter = rotation == 90 || rotation == 270;
    return {static_cast<int>(quarter ? frame.height : frame.width),
            static_cast<int>(quarter ? frame.width : frame.height)};
}

} // namespace

bool EdgeSnapFinder::covers(const zor_imagesource::image_descriptor& frame, int rotation,
                            zorgx::Vec2<float> p) {
    const auto [width, height] = shownSize(frame, rotation);
    // Half-open on both axes: a 640 x 480 frame turned by 90 shows as 480 x 640, so (479.5, 600)
    // is covered and (480, 100) is not.
    return p.x >= 0.0f && p.x < static_cast<float>(width) && p.y >= 0.0f &&
           p.y < static_cast<float>(height);
}

std::optional<EdgeSnapResult> EdgeSnapFinder::find(const zor_imagesource::image_descriptor& frame,
                                                   ShownOrientation orientation,
                                                   zorgx::Vec2<float> p) {
    const auto [width, height] = shownSize(frame, orientation.rotation);

    // Truncation toward zero: for example, -0.5 becomes 0.
    const int px = static_cast<int>(p.x);
    const int py = static_cast<int>(p.y);
    const int x0 = std::max(px - halfWindow, 0);
    const int y0 = std::max(py - halfWindow, 0);
    // Clipped to the shown image: with width 640, px = 50 gives x0 = 0 and w = 178, and px = 600
    // gives x0 = 472 and w = min(728, 639) - 472 = 167.
    const int w = std::min(px + halfWindow, width - 1) - x0;
    const int h = std::min(py + halfWindow, height - 1) - y0;
    // The window is empty when the point lies at least half a window past the last column or row,
    // or when the shown image is one pixel wide or high.
    if (w <= 0 || h <= 0) {
        return std::nullopt;
    }

    try {
        // `turnedFrame` is handed in as the memory for the turned image and is kept for the next
        // call.
        const auto turned =
            ImageUtil::transformImage(frame, orientation.rotation, orientation.verticalFlip,
                                      orientation.horizontalFlip, turnedFrame);
        // The window is cut from the turned image, so a turned image smaller than the clipped
        // window gives no result.
        if (!turned || static_cast<int>(turned->width) < x0 + w ||
            static_cast<int>(turned->height) < y0 + h) {
            return std::nullopt;
        }
        zor_imagesource::image_descriptor window = turned->getDescriptor();
        window.width = static_cast<std::uint32_t>(w);
        window.height = static_cast<std::uint32_t>(h);
        // The window is a view into the turned image, not a copy: data skips y0 rows of `pitch`
        // bytes and then x0 pixels; with 4 bytes per pixel, x0 = 472 and y0 = 0 give 1888 bytes.
        window.data += static_cast<std::size_t>(y0) * window.pitch +
                       static_cast<std::size_t>(x0) * ImageUtil::bytes_per_pixel(window.type);

        std::vector<std::uint8_t> grey(static_cast<std::size_t>(w) * h, 0);
        zor_imagesource::image_descriptor greyImage;
        greyImage.type = zor_imagesource::image_type::MONO8;
        greyImage.width = static_cast<std::uint32_t>(w);
        greyImage.height = static_cast<std::uint32_t>(h);
        // The grey buffer is tightly packed, one byte per pixel, so its pitch equals the width.
        greyImage.pitch = static_cast<std::uint32_t>(w);
        greyImage.data = grey.data();
        filter::Converter converter;
        // The kernel reads the window as RGB32, whatever the turned image's type.
        converter.initializeKernel(zor_imagesource::image_type::RGB32,
                                   zor_imagesource::image_type::MONO8);
        converter.transform(window, greyImage);

        EdgeSnapResult result;
        result.lines = detect_lines(grey.data(), w, h);
        float best = noSegment;
        const zorgx::Vec2<float> reference{static_cast<float>(halfWindow),
                                           static_cast<float>(halfWindow)};
        for (const auto& segment : result.lines) {
            // With the strict `<` below, the first of two equally near segments is kept.
            const auto q = segment.linePointIntersection(reference);
            const float d = std::hypot(q.x - reference.x, q.y - reference.y);
            if (d < best) {
                best = d;
                result.point = q;
            }
        }
        // Adding `origin` to the segments and the point gives shown-image pixels.
        result.origin = {static_cast<float>(x0), static_cast<float>(y0)};
        return result;
    } catch (const std::exception& e) {
        spdlog::warn("PluginMeasure::deviceImageReady: the frame cannot be analysed: {}", e.what());
        return std::nullopt;
    }
}

} // namespace app
