#pragma once

// IVideoformatFramerateDialog, the dialog in which the user chooses a camera's format and frame
// rate when its stored format fails to start.

#include <memory>
#include <string>
#include <vector>

#include "app_core/event.h"

namespace zor_imagesource {
class imagesource_base;
}

namespace app {

// The dialog in which the user chooses pixel format, resolution and frame rate of a camera
// that failed to start with its stored format. Each chosen resolution is applied to the image
// source at once, so the frame-rate list always holds the rates of the chosen format. The Qt
// dialog implements it; tests use fakes.
class IVideoformatFramerateDialog : public IViewBase {
public:
    // True when the dialog was closed with OK, false when it was cancelled or closed otherwise.
    Event<bool> onClose;

    // Fills the rows from the source: the offered pixel formats, the resolutions of the
    // source's current one and its frame rates.
    virtual void updateData(std::vector<std::wstring> pixel_formats,
                            std::shared_ptr<zor_imagesource::imagesource_base> source) = 0;
    virtual std::wstring pixelformat() = 0;
    virtual std::wstring resoltion() = 0;
    // The frame-rate row parsed as a number; std::invalid_argument when it holds none.
    virtual float framerate() = 0;
};

} // namespace app
