// The geometry of one live view: target and shown zoom with the zoom ladder, rotation, flips
// and pan, the pan clamp and the mapping between window points, data points and image pixels.
#pragma once

#include <atomic>

#include "base/vec2.h"

namespace app {

// Plain state and arithmetic, no view: every operation that depends on the view's size takes it
// as an argument, so the transform can be checked alone.
//
// Coordinates: a window point is a position in the view in physical pixels; a data point is a
// pixel position in the image as the view shows it (after rotation and flips); an image pixel
// is a position in the frame as the camera delivers it.
//
// Threads: only the GUI thread changes it, but a recording burns overlays (the scale bar, the
// scripts) with the transform on the streaming thread, so every value is atomic. Such a reader
// may mix the values before and after one change, which is off for one frame at most.
class LiveViewGeometry {
public:
    using Point = zorgx::Vec2<float>;

    // Whether a zoom can be used: 0, a negative or no number would spoil the pan for good (a
    // fit to an image without height asks for infinity). Logs the ones it refuses.
    static bool usableZoom(float zoom);

    // The next step of the zoom ladder (0.125, 0.25, 0.5, 1, 2, 3, ... 24) from the target zoom
    // by the factor, never jumping over a ladder value; within 0.125 to 25.
    float nextZoom(float factor) const;
    // The target zoom; false (and nothing changed) when it is unusable.
    bool setTargetZoom(float zoom);
    // Shows the zoom about a window point: the data point under it stays under it. The pan is
    // not clamped here. False (and nothing changed) when the zoom is unusable.
    bool zoomAbout(float zoom, Point windowPoint, Point viewSize);

    // Degrees, wrapped into 0 to 360.
    void setRotation(float degrees);
    float rotateLeft();
    float rotateRight();
    bool toggleVerticalFlip();
    bool toggleHorizontalFlip();

    void panBy(Point step) {
        const Point pan = pan_;
        pan_ = Point{pan.x + step.x, pan.y + step.y};
    }
    // Clamps the pan so that an image larger than the view leaves no gap at either edge and one
    // smaller than the view is centred.
    void clampPan(Point viewSize);

    // The size of the frames before rotation.
    void setImageSize(Point size) { imageSize_ = size; }
    Point imageSize() const { return imageSize_; }
    // The size of the image as shown: width and height swapped at 90 and 270 degrees.
    Point dataSize() const;

    Point windowFromData(Point point, Point viewSize) const;
    Point dataFromWindow(Point point, Point viewSize) const;
    // The image pixel under a window point, clamped into the image: the paint mirrors first and
    // then turns clockwise, so the turn is undone first, then the mirroring.
    Point imagePixelFromWindow(Point point, Point viewSize) const;

    // The window point the zoom animation and the wheel zoom about.
    void setPivot(Point pivot) { pivot_ = pivot; }
    Point pivot() const { return pivot_; }

    float targetZoom() const { return targetZoom_; }
    float shownZoom() const { return shownZoom_; }
    void setShownZoom(float zoom) { shownZoom_ = zoom; }
    float rotation() const { return rotation_; }
    bool verticalFlipped() const { return verticalFlipped_; }
    bool horizontalFlipped() const { return horizontalFlipped_; }
    // Offset of the image centre from the view centre, window pixels.
    Point pan() const { return pan_; }

private:
    std::atomic<float> targetZoom_{1.0f};
    std::atomic<float> shownZoom_{1.0f};
    std::atomic<Point> pivot_{Point{}};
    std::atomic<float> rotation_{0.0f};
    std::atomic<bool> verticalFlipped_{false};
    std::atomic<bool> horizontalFlipped_{false};
    std::atomic<Point> pan_{Point{}};
    std::atomic<Point> imageSize_{Point{}};
};

} // namespace app
