// The controller of one device's live view: the view's events, the transform's operations,
// frame intake into display buffers and the paint.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "app_core/live_view_control.h"
#include "base/image_buffer.h"
#include "base/pixel_format.h"
#include "base/vec2.h"
#include "controllers/live_view_display_buffers.h"
#include "controllers/live_view_geometry.h"
#include "controllers/live_view_messages.h"
#include "imagesource/image_descriptor.h"
#include "imagesource/video_format.h"
#include "zorgx/image.h"
#include "zorgx/keys.h"

namespace zorgx {
class Graphics;
class ImageFont;
class Label;
} // namespace zorgx

namespace app {

class ILiveView;

// The controller of one device's live view.
//
// It keeps the view's transform (a LiveViewGeometry: zoom, rotation, flips, pan, point
// mapping), zooms smoothly along a ladder of zoom steps, pans with the right mouse button and
// reports the image pixel under the cursor. It takes the device's frames from the streaming
// thread into display buffers and paints the newest one with the transform, then the plug-in
// overlays, a zoom label and timed messages.
//
// Coordinates: a window point is a position in the view in physical pixels; a data point is a
// pixel position in the image as the view shows it (after rotation and flips); an image pixel
// is a position in the frame as the camera delivers it.
//
// Threads: updateImage runs on the device's streaming thread and addMessage on any thread;
// everything else runs on the GUI thread. The controller must be destroyed on the GUI thread.
// Once it is gone the view's events no longer reach it.
class LiveViewController : public ILiveViewControl {
public:
    using Message = LiveViewMessages::Message; // `time` in milliseconds of `clock`

    // Subscribes to the view's resize, wheel, right-drag, draw and mouse-move events.
    explicit LiveViewController(std::shared_ptr<ILiveView> view);
    ~LiveViewController();
    LiveViewController(const LiveViewController&) = delete;
    LiveViewController& operator=(const LiveViewController&) = delete;

    // --- Transform (GUI thread) ---
    // Next or previous zoom step about the view's centre; the shown zoom follows over the next
    // paints. The transform callback is not called.
    float zoomIn();
    float zoomOut();
    // The target zoom; shows the zoom label again.
    void setDestZoomValue(float zoom);
    // Target and shown zoom at once, without animation; calls the transform callback.
    void setZoom(float zoom);
    // Shows the zoom about a window point: the data point under it stays under it.
    void zoom(float zoom, zorgx::Vec2<float> window_point);
    // The next step of the zoom ladder (0.125, 0.25, 0.5, 1, 2, 3, ... 24) from the target zoom
    // by the factor, never jumping over a ladder value; within 0.125 to 25.
    float getZoomValue(float factor) const;
    // Degrees; calls the transform callback.
    void setRotation(float degrees);
    float rotateLeft();
    float rotateRight();
    bool verticalFlip();
    bool horizontalFlip();
    // Clamps the pan so that an image larger than the view leaves no gap at either edge and one
    // smaller than the view is centred.
    void fixDisplayParams();
    // The size of the frames before rotation.
    void setImageSize(int width, int height);
    // The number of open devices; scales the display-rate budget.
    void setNumCameras(int count);

    float zoomValue() const { return geometry.targetZoom(); }
    float rotationValue() const { return geometry.rotation(); }
    bool verticalFlipValue() const { return geometry.verticalFlipped(); }
    bool horizontalFlipValue() const { return geometry.horizontalFlipped(); }
    // The zoom shown now (follows the target through the animation).
    float shownZoomValue() const { return geometry.shownZoom(); }
    // Offset of the image centre from the view centre, window pixels.
    zorgx::Vec2<float> panValue() const { return geometry.pan(); }
    std::shared_ptr<ILiveView> view() const { return liveView; }
    // The size of the image as shown: width and height swapped at 90 and 270 degrees.
    zorgx::Vec2<float> dataSize() const;

    zorgx::Vec2<float> WindowPointFromDataPoint(zorgx::Vec2<float> point) const;
    zorgx::Vec2<float> DataPointFromWindowPoint(zorgx::Vec2<float> point) const;

    // --- Display buffers ---
    // Streaming thread: takes one frame of the device for display. Frames beyond the display
    // rate are skipped (except in trigger mode, where every frame is shown).
    void updateImage(const zor_imagesource::image_descriptor& frame,
                     const zor_imagesource::video_format& format, bool trigger);
    // The display buffers' layout for a video format (LiveViewDisplayBuffers).
    static zor_imagesource::image_descriptor
    displayFormatFromVideoformat(zor_imagesource::video_format format);
    // GUI thread: rebuilds the buffer pool for a format (nothing when it is the pool's format).
    void createBufferCollection(zor_imagesource::video_format format);
    // Streaming thread, under formatMutex: the plain-memory buffer for a format, reused or new.
    std::shared_ptr<zorgx::IImageBuffer> createFallbackBuffer(zor_imagesource::video_format format);
    // Fills the buffer with the frame, always top-down, copying lines or converting.
    void updateBufferInternal(std::shared_ptr<zorgx::IImageBuffer> buffer,
                              const zor_imagesource::image_descriptor& frame);
    // GUI thread; takes formatMutex while it chooses: the fallback buffer when there is one,
    // else the pool's newest filled buffer.
    bool getDisplayBuffer(std::shared_ptr<zorgx::IImageBuffer>& out);
    void releaseDisplayBuffer(std::shared_ptr<zorgx::IImageBuffer> buffer);
    // GUI thread: uploads the buffer into the display image drawn at the next paint.
    void updateImageInternal(std::shared_ptr<zorgx::IImageBuffer> buffer);
    // Drops the display images: nothing of the current picture is drawn until new frames came.
    void clear();

    // --- Painting (GUI thread, inside the view's paint) ---
    // Hands the newest display buffer over and draws the image with the transform.
    void onLiveImagePaint(zorgx::Graphics& g);
    // The plug-in overlays, one step of the zoom animation, the zoom label and the messages.
    void onOverlayPaint(zorgx::Graphics& g);
    // Any thread: a timed message in the top-right corner. It shows for 500 ms, fades out over
    // 2500 ms; messages in a burst are staggered by 500 ms; at most six wait.
    void addMessage(const std::wstring& text);
    // A copy of the waiting messages, oldest first.
    std::vector<Message> pendingMessages();

    // Set by the owner after construction.
    // Draws every plug-in's overlay for the device, after the image.
    std::function<void(LiveViewController*, zorgx::Graphics&)> overlayPaintCallback;
    // Reports the transform: target zoom, rotation, horizontal flip, vertical flip.
    std::function<void(LiveViewController*, float, float, bool, bool)> transformChangedCallback;
    // Reports the image pixel under the cursor.
    std::function<void(LiveViewController*, zorgx::Vec2<float>)> mousePixelCallback;

    // The time base, microseconds of a steady clock; tests replace it before the first frame.
    std::function<std::int64_t()> clock;

    static constexpr int maxMessages = LiveViewMessages::maxMessages;

private:
    struct ViewLink;

    std::int64_t nowMillis() const { return clock() / 1000; }
    // The view's size in physical pixels; none without a view.
    zorgx::Vec2<float> viewSize() const;
    void subscribe();
    float zoomStepAboutCentre(float factor);
    void fireTransformChanged();
    void onMouseMoved(zorgx::MouseState mouse);
    void zoomAnimationStep(std::int64_t dt);
    void paintZoomLabel(zorgx::Graphics& g, std::int64_t dt);
    void paintMessages(zorgx::Graphics& g);
    void makeLabels(zorgx::Graphics& g);

    std::shared_ptr<ILiveView> liveView;
    LiveViewGeometry geometry;
    std::shared_ptr<zorgx::Label> zoomLabel;
    zorgx::ImageFont* zoomLabelFont = nullptr; // owned by the view's Graphics
    std::int64_t lastOverlayPaint = 0;         // milliseconds of `clock`

    // Frame intake on the streaming thread and the hand-over to the paint.
    LiveViewDisplayBuffers displayBuffers{clock};

    std::array<std::shared_ptr<zorgx::Image>, 2> displayImages;
    std::weak_ptr<zorgx::Image> shownImage;
    std::int32_t imageIndex = 0;
    zorgx::PixelFormat imageFormat = zorgx::PixelFormat::RGB32;

    LiveViewMessages messages;
    zorgx::ImageFont* messageFont = nullptr; // owned by the view's Graphics
    std::shared_ptr<zorgx::Label> messageLabel;

    // Shared with the view's handlers; cut by the destructor.
    std::shared_ptr<ViewLink> link;
};

} // namespace app
