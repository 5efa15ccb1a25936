// The live view's controller: the view's events, the operations forwarded to its geometry (with
// the transform callback) and its display buffers, and the upload into the images the paint
// draws.

#include "controllers/live_view_controller.h"

#include <utility>

#include <spdlog/spdlog.h>

#include "app_core/clock.h"
#include "app_core/live_view.h"
#include "zorgx/graphics.h"
#include "zorgx/gui/label.h"

namespace app {

// What the view's handlers reach the controller through. The destructor cuts it under the
// lock, so a handler never runs into a controller that is gone, and a controller is never
// destroyed while one of its handlers runs on another thread.
struct LiveViewController::ViewLink {
    // Recursive, so a handler that leads the view to raise another event on the same thread takes
    // the lock again instead of blocking itself.
    std::recursive_mutex mutex;
    // Null once the destructor has run; every guarded handler checks it under the mutex before it
    // touches the controller.
    LiveViewController* controller = nullptr;
};

namespace {

constexpr float zoom_in_factor = 1.2f;
// 1/1.2 to seven digits, so the out factor is the reciprocal of the in factor; getZoomValue still
// snaps both to the zoom ladder.
constexpr float zoom_out_factor = 0.8333333f;

} // namespace

LiveViewController::LiveViewController(std::shared_ptr<ILiveView> view)
    : clock(&steady_microsecs), liveView(std::move(view)), link(std::make_shared<ViewLink>()) {
    // Without a view the pivot keeps the geometry's default.
    if (liveView) {
        const zorgx::Vec2<float> size = liveView->displaySize();
        geometry.setPivot({size.x / 2.0f, size.y / 2.0f});
    }
    // Set before subscribing, because a handler can fire as soon as it is added and must find the
    // controller.
    link->controller = this;
    subscribe();
}

LiveViewController::~LiveViewController() {
    {
        // Waits for a handler running on another thread to finish; afterwards every handler finds
        // null and does nothing, even though the view still holds it.
        std::lock_guard lock(link->mutex);
        link->controller = nullptr;
    }
    displayBuffers.release();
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
    // A new view size can leave the pan out of range, so it is clamped again.
    liveView->onResize += guarded([](LiveViewController& c, int, int) { c.fixDisplayParams(); });
    // Zooms about the cursor: the pivot moves there and the target zoom goes one ladder step up;
    // the shown zoom follows over the next paints.
    liveView->onWheelUp += guarded([](LiveViewController& c, zorgx::Vec2<float> cursor) {
        c.geometry.setPivot(cursor);
        c.setDestZoomValue(c.getZoomValue(zoom_in_factor));
        c.fireTransformChanged();
    });
    liveView->onWheelDown += guarded([](LiveViewController& c, zorgx::Vec2<float> cursor) {
        c.geometry.setPivot(cursor);
        c.setDestZoomValue(c.getZoomValue(zoom_out_factor));
        c.fireTransformChanged();
    });
    // The pan is clamped after each step, so dragging can never move the image past the limits
    // fixDisplayParams sets.
    liveView->onRightButtonDrag += guarded([](LiveViewController& c, zorgx::Vec2<float> step) {
        c.geometry.panBy(step);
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
        // Reports the target zoom, not the shown one, so a listener sees the end value of an
        // animation at once.
        transformChangedCallback(this, geometry.targetZoom(), geometry.rotation(),
                                 geometry.horizontalFlipped(), geometry.verticalFlipped());
    }
}

zorgx::Vec2<float> LiveViewController::viewSize() const {
    return liveView ? liveView->displaySize() : zorgx::Vec2<float>{};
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
        // Zoom buttons always zoom about the view's centre, unlike the wheel, which uses the
        // cursor.
        geometry.setPivot({size.x / 2.0f, size.y / 2.0f});
    }
    setDestZoomValue(getZoomValue(factor));
    // The target zoom after setDestZoomValue; it stays unchanged when the geometry rejects the
    // value.
    return geometry.targetZoom();
}

void LiveViewController::setDestZoomValue(float zoom_) {
    // A rejected value leaves the zoom label's fade as it was.
    if (!geometry.setTargetZoom(zoom_)) {
        return;
    }
    // Shown fully for half a second, then faded out over one (the paint clamps alpha to 1).
    if (zoomLabel && zoomLabel->style()) {
        zoomLabel->style()->alpha = 1.5f;
    }
}

void LiveViewController::setZoom(float zoom_) {
    // An unusable value changes nothing and calls no callback.
    if (!LiveViewGeometry::usableZoom(zoom_)) {
        return;
    }
    setDestZoomValue(zoom_);
    // Setting the shown zoom right after the target skips the animation.
    geometry.setShownZoom(zoom_);
    fixDisplayParams();
    fireTransformChanged();
}

void LiveViewController::zoom(float zoom_, zorgx::Vec2<float> window_point) {
    // Pan is clamped only when zoomAbout reports a change; this path calls no transform callback.
    if (geometry.zoomAbout(zoom_, window_point, viewSize())) {
        fixDisplayParams();
    }
}

float LiveViewController::getZoomValue(float factor) const {
    return geometry.nextZoom(factor);
}

void LiveViewController::setRotation(float degrees) {
    geometry.setRotation(degrees);
    fireTransformChanged();
}

float LiveViewController::rotateLeft() {
    const float rotation = geometry.rotateLeft();
    fireTransformChanged();
    return rotation;
}

float LiveViewController::rotateRight() {
    const float rotation = geometry.rotateRight();
    fireTransformChanged();
    return rotation;
}

bool LiveViewController::verticalFlip() {
    const bool flipped = geometry.toggleVerticalFlip();
    fireTransformChanged();
    return flipped;
}

bool LiveViewController::horizontalFlip() {
    const bool flipped = geometry.toggleHorizontalFlip();
    fireTransformChanged();
    return flipped;
}

void LiveViewController::fixDisplayParams() {
    if (!liveView) {
        return;
    }
    // Clamping needs the view's size, so without a view the pan stays as it is.
    geometry.clampPan(liveView->displaySize());
}

void LiveViewController::setImageSize(int width, int height) {
    // A later upload replaces this with the size of the created display image.
    geometry.setImageSize({static_cast<float>(width), static_cast<float>(height)});
}

void LiveViewController::setNumCameras(int count) {
    displayBuffers.setNumCameras(count);
}

void LiveViewController::updateImage(const zor_imagesource::image_descriptor& frame,
                                     const zor_imagesource::video_format& format, bool trigger) {
    displayBuffers.updateImage(frame, format, trigger);
}

zor_imagesource::image_descriptor
LiveViewController::displayFormatFromVideoformat(zor_imagesource::video_format format) {
    return LiveViewDisplayBuffers::displayFormatFromVideoformat(std::move(format));
}

void LiveViewController::createBufferCollection(zor_imagesource::video_format format) {
    displayBuffers.createBufferCollection(format);
}

std::shared_ptr<zorgx::IImageBuffer>
LiveViewController::createFallbackBuffer(zor_imagesource::video_format format) {
    return displayBuffers.createFallbackBuffer(format);
}

void LiveViewController::updateBufferInternal(std::shared_ptr<zorgx::IImageBuffer> buffer,
                                              const zor_imagesource::image_descriptor& frame) {
    displayBuffers.updateBufferInternal(std::move(buffer), frame);
}

bool LiveViewController::getDisplayBuffer(std::shared_ptr<zorgx::IImageBuffer>& out) {
    return displayBuffers.getDisplayBuffer(out);
}

void LiveViewController::releaseDisplayBuffer(std::shared_ptr<zorgx::IImageBuffer> buffer) {
    displayBuffers.releaseDisplayBuffer(std::move(buffer));
}

void LiveViewController::updateImageInternal(std::shared_ptr<zorgx::IImageBuffer> buffer) {
    if (!buffer) {
        return;
    }
    // A change of size or pixel format drops both images and restarts at index 0, so new images of
    // the new size are created below.
    if (!(buffer->sizeF() == geometry.imageSize()) || buffer->format() != imageFormat) {
        displayImages = {};
        imageIndex = 0;
    }
    // The two images alternate: each call fills the one at imageIndex and then flips the index.
    std::shared_ptr<zorgx::Image>& image = displayImages[static_cast<std::size_t>(imageIndex)];
    if (!image) {
        zorgx::Graphics* graphics = liveView ? liveView->graphics() : nullptr;
        // Without graphics nothing is uploaded; the slot stays empty and the next call tries
        // again.
        if (!graphics) {
            return;
        }
        image = graphics->createImage(buffer->width(), buffer->height(), buffer->format(),
                                      zorgx::TX_DEFAULT);
        if (!image) {
            return;
        }
        // The handle is set to the image centre, e.g. 640, 360 for a 1280x720 buffer.
        image->setHandle(static_cast<float>(buffer->width()) / 2.0f,
                         static_cast<float>(buffer->height()) / 2.0f);
        const zorgx::Vec2<int> size = image->size();
        // The geometry follows the size of the image that was actually created.
        geometry.setImageSize({static_cast<float>(size.x), static_cast<float>(size.y)});
        imageFormat = buffer->format();
    }
    image->updateContent(*buffer, 0);
    imageIndex = 1 - imageIndex;
    // shownImage points at the other image, the one filled by the previous call; after the first
    // upload into a fresh pair it is empty. Being a weak pointer, it never keeps an image alive
    // after clear or a format change.
    shownImage = displayImages[static_cast<std::size_t>(imageIndex)];
}

void LiveViewController::clear() {
    displayImages = {};
    // Drawing then finds no image until two more uploads have come in.
    shownImage.reset();
    imageIndex = 0;
}

zorgx::Vec2<float> LiveViewController::dataSize() const {
    return geometry.dataSize();
}

zorgx::Vec2<float> LiveViewController::WindowPointFromDataPoint(zorgx::Vec2<float> point) const {
    // Without a view the view size is zero, and the mapping uses that.
    return geometry.windowFromData(point, viewSize());
}

zorgx::Vec2<float> LiveViewController::DataPointFromWindowPoint(zorgx::Vec2<float> point) const {
    return geometry.dataFromWindow(point, viewSize());
}

void LiveViewController::onMouseMoved(zorgx::MouseState mouse) {
    // Mouse coordinates map to a pixel of the frame as the camera delivers it, before rotation and
    // flips.
    const zorgx::Vec2<float> pixel = geometry.imagePixelFromWindow(
        {static_cast<float>(mouse.x), static_cast<float>(mouse.y)}, viewSize());
    if (mousePixelCallback) {
        mousePixelCallback(this, pixel);
    }
    // The transform is reported on every mouse move as well, even when it has not changed.
    fireTransformChanged();
}

} // namespace app
