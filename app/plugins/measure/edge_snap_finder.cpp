// Edge snapping: while left Shift is held, straight edges near the cursor are looked for in the
// selected device's frames, and the point of the nearest one is offered as the snap point.

#include <algorithm>
#include <cmath>
#include <vector>

#include <spdlog/spdlog.h>

#include "app/plugins/measure/plugin_measure.h"
#include "filter/converter.h"
#include "imageutil/transform.h"

namespace app {

namespace {

// Half the side of the analysed window, image pixels; the window's reference point.
constexpr int halfWindow = 128;
constexpr float noSegment = 1e8f;
// At most one analysis in this many milliseconds.
constexpr std::int64_t analysisInterval = 100;

} // namespace

void PluginMeasure::deviceImageReady(const zor_imagesource::DeviceID& id,
                                     const zor_imagesource::image_descriptor& frame) {
    std::lock_guard lock(snapMutex);
    if (!(id == selectedDeviceId) || !shiftDown || !snapView.available) {
        return;
    }

    // The image as the user sees it: turned by a quarter, its width and height swap.
    const int rotation = snapView.rotation;
    const bool quarter = rotation == 90 || rotation == 270;
    const int width = static_cast<int>(quarter ? frame.height : frame.width);
    const int height = static_cast<int>(quarter ? frame.width : frame.height);
    const zorgx::Vec2<float> p = snapView.cursorDataPoint;
    if (!(p.x >= 0.0f && p.x < static_cast<float>(width) && p.y >= 0.0f &&
          p.y < static_cast<float>(height))) {
        return;
    }

    const std::int64_t now = clock ? clock() : 0;
    if (!(static_cast<std::uint64_t>(now - lastSnapTime) > analysisInterval)) {
        return;
    }
    lastSnapTime = now;

    const int px = static_cast<int>(p.x);
    const int py = static_cast<int>(p.y);
    const int x0 = std::max(px - halfWindow, 0);
    const int y0 = std::max(py - halfWindow, 0);
    const int w = std::min(px + halfWindow, width - 1) - x0;
    const int h = std::min(py + halfWindow, height - 1) - y0;
    if (w <= 0 || h <= 0) {
        return;
    }

    try {
        const auto turned = ImageUtil::transformImage(frame, rotation, snapView.verticalFlip,
                                                      snapView.horizontalFlip, snapFrame);
        if (!turned || static_cast<int>(turned->width) < x0 + w ||
            static_cast<int>(turned->height) < y0 + h) {
            return;
        }
        zor_imagesource::image_descriptor window = turned->getDescriptor();
        window.width = static_cast<std::uint32_t>(w);
        window.height = static_cast<std::uint32_t>(h);
        window.data += static_cast<std::size_t>(y0) * window.pitch +
                       static_cast<std::size_t>(x0) * ImageUtil::bytes_per_pixel(window.type);

        std::vector<std::uint8_t> grey(static_cast<std::size_t>(w) * h, 0);
        zor_imagesource::image_descriptor greyImage;
        greyImage.type = zor_imagesource::image_type::MONO8;
        greyImage.width = static_cast<std::uint32_t>(w);
        greyImage.height = static_cast<std::uint32_t>(h);
        greyImage.pitch = static_cast<std::uint32_t>(w);
        greyImage.data = grey.data();
        filter::Converter converter;
        converter.initializeKernel(zor_imagesource::image_type::RGB32,
                                   zor_imagesource::image_type::MONO8);
        converter.transform(window, greyImage);

        auto segments = detect_lines(grey.data(), w, h);
        float best = noSegment;
        zorgx::Vec2<float> nearest{-1.0f, -1.0f};
        const zorgx::Vec2<float> reference{static_cast<float>(halfWindow),
                                           static_cast<float>(halfWindow)};
        for (const auto& segment : segments) {
            const auto q = segment.linePointIntersection(reference);
            const float d = std::hypot(q.x - reference.x, q.y - reference.y);
            if (d < best) {
                best = d;
                nearest = q;
            }
        }
        detectedLines = std::move(segments);
        snapPoint = nearest;
        snapOrigin = {static_cast<float>(x0), static_cast<float>(y0)};
    } catch (const std::exception& e) {
        spdlog::warn("PluginMeasure::deviceImageReady: the frame cannot be analysed: {}", e.what());
    }
}

} // namespace app
