#pragma once

// What the models and plug-ins read of an open device's controller.

#include "imagesource/video_format.h"

namespace app {

// An open device as the measurement model sees it. app::VideoDeviceController implements it.
class IVideoDevice {
public:
    virtual ~IVideoDevice() = default;

    // The video format the device delivers now.
    virtual zor_imagesource::video_format videoformatCurrent() = 0;
};

} // namespace app
