// The geometry of one live view: zoom ladder, rotation, flips, pan clamp and the point mapping
// between the view, the shown image and the camera frame.

#include "controllers/live_view_geometry.h"

#include <cmath>

#include <spdlog/spdlog.h>

namespace app {

namespace {

// The steps the zoom never jumps over: halving below 1, whole numbers from 1 to 24.
constexpr float zoom_ladder[] = {0.125f, 0.25f, 0.5f,  1.0f,  2.0f,  3.0f,  4.0f,  5.0f,  6.0f,
                                 7.0f,   8.0f,  9.0f,  10.0f, 11.0f, 12.0f, 13.0f, 14.0f, 15.0f,
                                 16.0f,  17.0f, 18.0f, 19.0f, 20.0f, 21.0f, 22.0f, 23.0f, 24.0f};
// The lower end of the zoom range, equal to the ladder's lowest step.
constexpr float min_zoom = 0.125f;
// One above the ladder's top step: from 24 a factor of 2 gives 48, no ladder value lies between 24
// and 48, so the result is clamped to 25.
constexpr float max_zoom = 25.0f;

// One axis of the pan clamp: an image extent larger than the view may move until an edge of
// the image reaches the view's edge; a smaller one is centred.
float clamp_pan(float pan, float extent, float view) {
    // The image fits along this axis, so any pan is dropped and the image stays centred.
    if (extent <= view) {
        return 0.0f;
    }
    // The pan may move the image centre at most half the overhang either way: an extent of 1000 in
    // a view of 600 gives a limit of 200, so a pan of 300 becomes 200.
    const float limit = (extent - view) / 2.0f;
    if (pan < -limit) {
        return -limit;
    }
    if (pan > limit) {
        return limit;
    }
    return pan;
}

// A shown pixel coordinate within 0 to size - 1.
int clamp_pixel(float value, float size) {
    // The cast truncates, so values between -1 and 0 already give 0; lower values are caught by
    // the clamp below.
    int pixel = static_cast<int>(value); // towards zero
    if (pixel < 0) {
        pixel = 0;
    }
    const int last = static_cast<int>(size) - 1;
    if (pixel > last) {
        pixel = last;
    }
    return pixel;
}

} // namespace

bool LiveViewGeometry::usableZoom(float zoom) {
    // Rejects NaN, both infinities, zero and negatives.
    if (std::isfinite(zoom) && zoom > 0.0f) {
        return true;
    }
    spdlog::warn("LiveViewController: zoom {} ignored", zoom);
    return false;
}

float LiveViewGeometry::nextZoom(float factor) const {
    // Rounds the target to four decimals so a value the animation left slightly off a step counts
    // as that step: 0.99999 becomes 1.0.
    const float current = std::roundf(10000.0f * targetZoom_) / 10000.0f;
    float result = factor * current;
    // Takes the first ladder value, in ascending order, that lies strictly between the current
    // zoom and the product. From 3 by a factor of 2 the product 6 has 4 and 5 between, so the
    // result is 4. From 2 by 1.5 nothing lies between 2 and 3, so the result is 3.
    for (float step : zoom_ladder) {
        if ((result < step && step < current) || (current < step && step < result)) {
            result = step;
            break;
        }
    }
    if (result >= max_zoom) {
        result = max_zoom;
    }
    if (result <= min_zoom) {
        result = min_zoom;
    }
    return result;
}

bool LiveViewGeometry::setTargetZoom(float zoom) {
    if (!usableZoom(zoom)) {
        return false;
    }
    // Only the target changes here; the shown zoom follows it over the next paints.
    targetZoom_ = zoom;
    return true;
}

bool LiveViewGeometry::zoomAbout(float zoom, Point windowPoint, Point viewSize) {
    if (!usableZoom(zoom)) {
        return false;
    }
    // The data point under the window point is taken at the old shown zoom. After the change, the
    // pan is moved by however far that point drifted. With a view 800 wide, data width 400, pan 0
    // and zoom 1, window x 600 is data x 400. At zoom 2 that data point lands at 800, so the pan
    // moves by -200.
    const Point data = dataFromWindow(windowPoint, viewSize);
    shownZoom_ = zoom;
    const Point moved = windowFromData(data, viewSize);
    panBy({windowPoint.x - moved.x, windowPoint.y - moved.y});
    return true;
}

void LiveViewGeometry::setRotation(float degrees) {
    // Adding 360 before the remainder brings -90 to 270; 450 becomes 90.
    rotation_ = std::fmod(degrees + 360.0f, 360.0f);
}

float LiveViewGeometry::rotateLeft() {
    float next = rotation_ - 90.0f;
    // Any result below zero, such as from 0 or from 45, becomes 270.
    if (next < 0.0f) {
        next = 270.0f;
    }
    rotation_ = next;
    return next;
}

float LiveViewGeometry::rotateRight() {
    float next = rotation_ + 90.0f;
    // Turning right from 270 wraps to 0.
    if (next >= 360.0f) {
        next = 0.0f;
    }
    rotation_ = next;
    return next;
}

bool LiveViewGeometry::toggleVerticalFlip() {
    // Returns the new state, so the caller can show it.
    const bool flipped = !verticalFlipped_;
    verticalFlipped_ = flipped;
    return flipped;
}

bool LiveViewGeometry::toggleHorizontalFlip() {
    const bool flipped = !horizontalFlipped_;
    horizontalFlipped_ = flipped;
    return flipped;
}

void LiveViewGeometry::clampPan(Point viewSize) {
    // Uses the shown zoom and the turned size, so the clamp matches what is painted this frame.
    const Point data = dataSize();
    const Point pan = pan_;
    const float zoom = shownZoom_;
    pan_ = Point{clamp_pan(pan.x, data.x * zoom, viewSize.x),
                 clamp_pan(pan.y, data.y * zoom, viewSize.y)};
}

LiveViewGeometry::Point LiveViewGeometry::dataSize() const {
    const Point size = imageSize_;
    const float rotation = rotation_;
    // An exact comparison: only exactly 90 or 270 swap the sides. The rotate methods only produce
    // multiples of 90.
    if (rotation == 90.0f || rotation == 270.0f) {
        return {size.y, size.x};
    }
    return size;
}

LiveViewGeometry::Point LiveViewGeometry::windowFromData(Point point, Point viewSize) const {
    const Point d = dataSize();
    const float z = shownZoom_;
    const Point pan = pan_;
    // This amounts to (point − data centre) × zoom + pan + view centre. The data centre lands at
    // the view centre shifted by the pan.
    return {(point.x - (d.x / 2.0f - pan.x / z)) * z + viewSize.x / 2.0f,
            (point.y - (d.y / 2.0f - pan.y / z)) * z + viewSize.y / 2.0f};
}

LiveViewGeometry::Point LiveViewGeometry::dataFromWindow(Point point, Point viewSize) const {
    const Point d = dataSize();
    const float z = shownZoom_;
    const Point pan = pan_;
    // The exact inverse of windowFromData for the same zoom, pan and turn.
    return {(point.x - viewSize.x / 2.0f) / z + d.x / 2.0f - pan.x / z,
            (point.y - viewSize.y / 2.0f) / z + d.y / 2.0f - pan.y / z};
}

LiveViewGeometry::Point LiveViewGeometry::imagePixelFromWindow(Point point, Point viewSize) const {
    const Point shown = dataFromWindow(point, viewSize);
    const Point d = dataSize();
    // The clamp works in shown coordinates, so a point beside the image maps to the nearest edge
    // pixel.
    const int X = clamp_pixel(shown.x, d.x);
    const int Y = clamp_pixel(shown.y, d.y);
    const Point size = imageSize_;
    const int W = static_cast<int>(size.x);
    const int H = static_cast<int>(size.y);

    const float rotation = rotation_;
    int x = X;
    int y = Y;
    // Undoes a clockwise quarter turn. With W=4 and H=3, shown (0,0) comes from image pixel (0,2),
    // the image's bottom-left.
    if (rotation == 90.0f) {
        x = Y;
        y = H - 1 - X;
    } else if (rotation == 180.0f) {
        x = W - 1 - X;
        y = H - 1 - Y;
    } else if (rotation == 270.0f) {
        x = W - 1 - Y;
        y = X;
    }
    // The mirroring is undone last, in the camera frame's own coordinates.
    if (verticalFlipped_) {
        y = H - 1 - y;
    }
    if (horizontalFlipped_) {
        x = W - 1 - x;
    }
    return {static_cast<float>(x), static_cast<float>(y)};
}

} // namespace app
