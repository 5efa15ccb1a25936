#pragma once

// ITransformContext, everything measurement objects and tools need from their workspace: point
// mapping between image and window, calibration, selection and label style.

#include <memory>
#include <string>
#include <vector>

#include "base/vec2.h"
#include "zorgx/rect.h"

namespace zorgx {
class Graphics;
class Style;
class gui;
} // namespace zorgx

namespace Measure {

class IMeasureObject;

// Everything measurement objects and tools need from their surroundings. The one
// implementation is the device's measurement workspace; objects keep a plain pointer to it
// and must not outlive it.
//
// A data point is a pixel position in the image as the live view shows it (after rotation
// and flips); objects store their vertices as data points. A window point is a pixel
// position in the live-view widget.
class ITransformContext {
public:
    virtual ~ITransformContext() = default;

    // Where a data point is drawn into `graphics`: the window point when it draws into the
    // live view, the data point itself when it draws off-screen (saved images, recordings).
    virtual zorgx::Vec2<float> WindowPointFromDataPoint(zorgx::Graphics* graphics,
                                                        zorgx::Vec2<float> dataPoint) = 0;
    // The window point of a data point in the device's live view.
    virtual zorgx::Vec2<float> WindowPointFromDataPoint(zorgx::Vec2<float> dataPoint) = 0;
    // The data point under a window point.
    virtual zorgx::Vec2<float> DataPointFromWindowPoint(zorgx::Vec2<float> windowPoint) = 0;
    // Image pixels per length unit of the current calibration; 1.0 without one.
    virtual float DPI() = 0;
    // The object found under the mouse by the last pick, or empty.
    virtual std::shared_ptr<IMeasureObject> pickedObject() = 0;
    // A copy of the current selection.
    virtual std::vector<std::shared_ptr<IMeasureObject>> selectedObjects() = 0;
    // Whether the object is in the current selection. Every object asks at every drawing, so
    // the answer must not cost a look through the selection.
    virtual bool isSelected(const IMeasureObject* object) = 0;
    // The window rectangle covered by the displayed image; labels stay inside it.
    virtual zorgx::Rect viewRectangle() = 0;
    // The style object labels are drawn in; an expired reference means no style.
    virtual std::weak_ptr<zorgx::Style> annotationStyle(zorgx::Graphics* graphics,
                                                        zorgx::gui& gui) = 0;
    // Short text of the current length unit, such as "cm".
    virtual std::wstring unit() = 0;
    // Rounding applied to a measured value before it is shown.
    virtual float round(float value) = 0;
    // A measured value as text with the calibration's number of decimal places.
    virtual std::string valueToString(float value) = 0;
    // True when `graphics` paints the device's live view. Labels kept from one paint to the
    // next live there; a drawing into a saved image or a recorded frame (on another thread)
    // gets labels of its own for that one drawing.
    virtual bool drawsIntoLiveView(zorgx::Graphics* graphics) = 0;
};

} // namespace Measure
