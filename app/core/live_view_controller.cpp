#include "app/core/live_view_controller.h"

#include <cmath>
#include <utility>

#include <spdlog/spdlog.h>

#include "app/core/clock.h"
#include "app/core/live_view.h"
#include "helper/buffer_collection.h"
#include "zorgx/graphics.h"
#include "zorgx/gui/label.h"

namespace app {

// What the view's handlers reach the controller through. The destructor cuts it under the
// lock, so a handler never runs into a controller that is gone, and a controller is never
// destroyed while one of its handlers runs on another thread.
struct LiveViewController::ViewLink {
    std::recursive_mutex mutex;
    LiveViewController* controller = nullptr;
};

namespace {

// The steps the zoom never jumps over: halving below 1, whole numbers from 1 to 24.
constexpr float zoom_ladder[] = {0.125f, 0.25f, 0.5f,  1.0f,  2.0f,  3.0f,  4.0f,  5.0f,  6.0f,
                                 7.0f,   8.0f,  9.0f,  10.0f, 11.0f, 12.0f, 13.0f, 14.0f, 15.0f,
                                 16.0f,  17.0f, 18.0f, 19.0f, 20.0f, 21.0f, 22.0f, 23.0f, 24.0f};
constexpr float min_zoom = 0.125f;
constexpr float max_zoom = 25.0f;
constexpr float zoom_in_factor = 1.2f;
constexpr float zoom_out_factor = 0.8333333f;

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

// Every mapping divides by the zoom: 0, a negative or no number would spoil the pan for good
// (a fit to an image without height asks for infinity).
bool usableZoom(float zoom) {
    if (std::isfinite(zoom) && zoom > 0.0f) {
        return true;
    }
    spdlog::warn("LiveViewController: zoom {} ignored", zoom);
    return false;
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

LiveViewController::LiveViewController(std::shared_ptr<ILiveView> view)
    : clock(&steady_microsecs), liveView(std::move(view)), link(std::make_shared<ViewLink>()) {
    if (liveView) {
        const zorgx::Vec2<float> size = liveView->displaySize();
        zoomPivot = {size.x / 2.0f, size.y / 2.0f};
    }
    link->controller = this;
    subscribe();
}

LiveViewController::~LiveViewController() {
    {
        std::lock_guard lock(link->mutex);
        link->controller = nullptr;
    }
    {
        std::lock_guard lock(formatMutex);
        if (bufferPool) {
            bufferPool->release();
        }
        bufferPool.reset();
    }
    liveView.reset();
    clear();
    zoomLabel.reset();
    messageLabel.reset();
}

void LiveViewController::subscribe() {
    if (!liveView) {
        return;
    }
    // Each handler reaches the controller only while it exists.
    auto guarded = [shared = link](auto body) {
        return [shared, body](IViewBase*, auto&&... args) {
            std::lock_guard lock(shared->mutex);
            if (shared->controller) {
                body(*shared->controller, args...);
            }
        };
    };
    liveView->onResize += guarded([](LiveViewController& c, int, int) { c.fixDisplayParams(); });
    liveView->onWheelUp += guarded([](LiveViewController& c, zorgx::Vec2<float> cursor) {
        c.zoomPivot = cursor;
        c.setDestZoomValue(c.getZoomValue(zoom_in_factor));
        c.fireTransformChanged();
    });
    liveView->onWheelDown += guarded([](LiveViewController& c, zorgx::Vec2<float> cursor) {
        c.zoomPivot = cursor;
        c.setDestZoomValue(c.getZoomValue(zoom_out_factor));
        c.fireTransformChanged();
    });
    liveView->onRightButtonDrag += guarded([](LiveViewController& c, zorgx::Vec2<float> step) {
        c.pan.x += step.x;
        c.pan.y += step.y;
        c.fixDisplayParams();
        c.fireTransformChanged();
    });
    liveView->onDraw += guarded([](LiveViewController& c, zorgx::Graphics& g) {
        // A paint must never throw into the view's paint handler. The graphics layer throws
        // some of its errors as plain texts.
        try {
            c.onLiveImagePaint(g);
            c.onOverlayPaint(g);
        } catch (const std::exception& e) {
            spdlog::error("LiveViewController: paint failed: {}", e.what());
        } catch (const char* e) {
            spdlog::error("LiveViewController: paint failed: {}", e);
        }
    });
    liveView->onMouseMove +=
        guarded([](LiveViewController& c, zorgx::MouseState mouse) { c.onMouseMoved(mouse); });
}

void LiveViewController::fireTransformChanged() {
    if (transformChangedCallback) {
        transformChangedCallback(this, destZoom, rotation, horizontalFlipped, verticalFlipped);
    }
}

float LiveViewController::zoomIn() {
    return zoomStepAboutCentre(zoom_in_factor);
}

float LiveViewController::zoomOut() {
    return zoomStepAboutCentre(zoom_out_factor);
}

float LiveViewController::zoomStepAboutCentre(float factor) {
    if (liveView) {
        const zorgx::Vec2<float> size = liveView->displaySize();
        zoomPivot = {size.x / 2.0f, size.y / 2.0f};
    }
    setDestZoomValue(getZoomValue(factor));
    return destZoom;
}

void LiveViewController::setDestZoomValue(float zoom_) {
    if (!usableZoom(zoom_)) {
        return;
    }
    destZoom = zoom_;
    // Shown fully for half a second, then faded out over one (the paint clamps alpha to 1).
    if (zoomLabel && zoomLabel->style()) {
        zoomLabel->style()->alpha = 1.5f;
    }
}

void LiveViewController::setZoom(float zoom_) {
    if (!usableZoom(zoom_)) {
        return;
    }
    setDestZoomValue(zoom_);
    shownZoom = zoom_;
    fixDisplayParams();
    fireTransformChanged();
}

void LiveViewController::zoom(float zoom_, zorgx::Vec2<float> window_point) {
    if (!usableZoom(zoom_)) {
        return;
    }
    const zorgx::Vec2<float> data = DataPointFromWindowPoint(window_point);
    shownZoom = zoom_;
    const zorgx::Vec2<float> moved = WindowPointFromDataPoint(data);
    pan.x += window_point.x - moved.x;
    pan.y += window_point.y - moved.y;
    fixDisplayParams();
}

float LiveViewController::getZoomValue(float factor) const {
    const float current = std::roundf(10000.0f * destZoom) / 10000.0f;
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

void LiveViewController::setRotation(float degrees) {
    rotation = std::fmod(degrees + 360.0f, 360.0f);
    fireTransformChanged();
}

float LiveViewController::rotateLeft() {
    float next = rotation - 90.0f;
    if (next < 0.0f) {
        next = 270.0f;
    }
    rotation = next;
    fireTransformChanged();
    return rotation;
}

float LiveViewController::rotateRight() {
    float next = rotation + 90.0f;
    if (next >= 360.0f) {
        next = 0.0f;
    }
    rotation = next;
    fireTransformChanged();
    return rotation;
}

bool LiveViewController::verticalFlip() {
    verticalFlipped = !verticalFlipped;
    fireTransformChanged();
    return verticalFlipped;
}

bool LiveViewController::horizontalFlip() {
    horizontalFlipped = !horizontalFlipped;
    fireTransformChanged();
    return horizontalFlipped;
}

void LiveViewController::fixDisplayParams() {
    if (!liveView) {
        return;
    }
    const zorgx::Vec2<float> view_size = liveView->displaySize();
    const zorgx::Vec2<float> data = dataSize();
    pan.x = clamp_pan(pan.x, data.x * shownZoom, view_size.x);
    pan.y = clamp_pan(pan.y, data.y * shownZoom, view_size.y);
}

void LiveViewController::setImageSize(int width, int height) {
    imageSize = {static_cast<float>(width), static_cast<float>(height)};
}

void LiveViewController::setNumCameras(int count) {
    numCameras = count;
}

zorgx::Vec2<float> LiveViewController::dataSize() const {
    if (rotation == 90.0f || rotation == 270.0f) {
        return {imageSize.y, imageSize.x};
    }
    return imageSize;
}

zorgx::Vec2<float> LiveViewController::WindowPointFromDataPoint(zorgx::Vec2<float> point) const {
    const zorgx::Vec2<float> s = liveView ? liveView->displaySize() : zorgx::Vec2<float>{};
    const zorgx::Vec2<float> d = dataSize();
    const float z = shownZoom;
    return {(point.x - (d.x / 2.0f - pan.x / z)) * z + s.x / 2.0f,
            (point.y - (d.y / 2.0f - pan.y / z)) * z + s.y / 2.0f};
}

zorgx::Vec2<float> LiveViewController::DataPointFromWindowPoint(zorgx::Vec2<float> point) const {
    const zorgx::Vec2<float> s = liveView ? liveView->displaySize() : zorgx::Vec2<float>{};
    const zorgx::Vec2<float> d = dataSize();
    const float z = shownZoom;
    return {(point.x - s.x / 2.0f) / z + d.x / 2.0f - pan.x / z,
            (point.y - s.y / 2.0f) / z + d.y / 2.0f - pan.y / z};
}

void LiveViewController::onMouseMoved(zorgx::MouseState mouse) {
    const zorgx::Vec2<float> shown =
        DataPointFromWindowPoint({static_cast<float>(mouse.x), static_cast<float>(mouse.y)});
    const zorgx::Vec2<float> d = dataSize();
    const int X = clamp_pixel(shown.x, d.x);
    const int Y = clamp_pixel(shown.y, d.y);
    const int W = static_cast<int>(imageSize.x);
    const int H = static_cast<int>(imageSize.y);

    // The paint mirrors first and then turns clockwise; undo the turn, then the mirroring.
    int x = X;
    int y = Y;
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
    if (verticalFlipped) {
        y = H - 1 - y;
    }
    if (horizontalFlipped) {
        x = W - 1 - x;
    }

    if (mousePixelCallback) {
        mousePixelCallback(this, {static_cast<float>(x), static_cast<float>(y)});
    }
    fireTransformChanged();
}

} // namespace app
