#pragma once

// What the models and plug-ins read of a device's live-view controller: how the view turns and
// flips the image, the image's shown size, the view, and the point mapping between the two.

#include <memory>

#include "base/vec2.h"

namespace app {

class ILiveView;

// A device's live view as the measurement model sees it. app::LiveViewController implements it;
// every operation runs on the GUI thread.
class ILiveViewControl {
public:
    virtual ~ILiveViewControl() = default;

    // Degrees, clockwise: 0, 90, 180 or 270.
    virtual float rotationValue() const = 0;
    virtual bool verticalFlipValue() const = 0;
    virtual bool horizontalFlipValue() const = 0;
    // The view the controller draws into.
    virtual std::shared_ptr<ILiveView> view() const = 0;
    // The size of the image as shown: width and height swapped at 90 and 270 degrees.
    virtual zorgx::Vec2<float> dataSize() const = 0;

    // A window point (physical pixels in the view) to a data point (a pixel of the image as the
    // view shows it) and back.
    virtual zorgx::Vec2<float> WindowPointFromDataPoint(zorgx::Vec2<float> point) const = 0;
    virtual zorgx::Vec2<float> DataPointFromWindowPoint(zorgx::Vec2<float> point) const = 0;
};

} // namespace app
