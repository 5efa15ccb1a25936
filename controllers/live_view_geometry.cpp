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
constexpr float min_zoom = 0.125f;
constexpr float max_zoom = 25.0f;

// One axis of the pan clamp: an image extent larger than the view may move until an edge of
// the image reaches the view's edge; a smaller one is centred.
float clamp_pan(float pan, float extent, float view) {
    if (extent <= view) {
        return 0.0f;
    }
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
    if (std::isfinite(zoom) && zoom > 0.0f) {
        return true;
    }
    spdlog::warn("LiveViewController: zoom {} ignored", zoom);
    return false;
}

float LiveViewGeometry::nextZoom(float factor) const {
    const float current = std::roundf(10000.0f * targetZoom_) / 10000.0f;
    float result = factor * current;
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
    targetZoom_ = zoom;
    return true;
}

bool LiveViewGeometry::zoomAbout(float zoom, Point windowPoint, Point viewSize) {
    if (!usableZoom(zoom)) {
        return false;
    }
    const Point data = dataFromWindow(windowPoint, viewSize);
    shownZoom_ = zoom;
    const Point moved = windowFromData(data, viewSize);
    pan_.x += windowPoint.x - moved.x;
    pan_.y += windowPoint.y - moved.y;
    return true;
}

void LiveViewGeometry::setRotation(float degrees) {
    rotation_ = std::fmod(degrees + 360.0f, 360.0f);
}

float LiveViewGeometry::rotateLeft() {
    float next = rotation_ - 90.0f;
    if (next < 0.0f) {
        next = 270.0f;
    }
    rotation_ = next;
    return rotation_;
}

float LiveViewGeometry::rotateRight() {
    float next = rotation_ + 90.0f;
    if (next >= 360.0f) {
        next = 0.0f;
    }
    rotation_ = next;
    return rotation_;
}

bool LiveViewGeometry::toggleVerticalFlip() {
    verticalFlipped_ = !verticalFlipped_;
    return verticalFlipped_;
}

bool LiveViewGeometry::toggleHorizontalFlip() {
    horizontalFlipped_ = !horizontalFlipped_;
    return horizontalFlipped_;
}

void LiveViewGeometry::clampPan(Point viewSize) {
    const Point data = dataSize();
    pan_.x = clamp_pan(pan_.x, data.x * shownZoom_, viewSize.x);
    pan_.y = clamp_pan(pan_.y, data.y * shownZoom_, viewSize.y);
}

LiveViewGeometry::Point LiveViewGeometry::dataSize() const {
    if (rotation_ == 90.0f || rotation_ == 270.0f) {
        return {imageSize_.y, imageSize_.x};
    }
    return imageSize_;
}

LiveViewGeometry::Point LiveViewGeometry::windowFromData(Point point, Point viewSize) const {
    const Point d = dataSize();
    const float z = shownZoom_;
    return {(point.x - (d.x / 2.0f - pan_.x / z)) * z + viewSize.x / 2.0f,
            (point.y - (d.y / 2.0f - pan_.y / z)) * z + viewSize.y / 2.0f};
}

LiveViewGeometry::Point LiveViewGeometry::dataFromWindow(Point point, Point viewSize) const {
    const Point d = dataSize();
    const float z = shownZoom_;
    return {(point.x - viewSize.x / 2.0f) / z + d.x / 2.0f - pan_.x / z,
            (point.y - viewSize.y / 2.0f) / z + d.y / 2.0f - pan_.y / z};
}

LiveViewGeometry::Point LiveViewGeometry::imagePixelFromWindow(Point point, Point viewSize) const {
    const Point shown = dataFromWindow(point, viewSize);
    const Point d = dataSize();
    const int X = clamp_pixel(shown.x, d.x);
    const int Y = clamp_pixel(shown.y, d.y);
    const int W = static_cast<int>(imageSize_.x);
    const int H = static_cast<int>(imageSize_.y);

    int x = X;
    int y = Y;
    if (rotation_ == 90.0f) {
        x = Y;
        y = H - 1 - X;
    } else if (rotation_ == 180.0f) {
        x = W - 1 - X;
        y = H - 1 - Y;
    } else if (rotation_ == 270.0f) {
        x = W - 1 - Y;
        y = X;
    }
    if (verticalFlipped_) {
        y = H - 1 - y;
    }
    if (horizontalFlipped_) {
        x = W - 1 - x;
    }
    return {static_cast<float>(x), static_cast<float>(y)};
}

} // namespace app
