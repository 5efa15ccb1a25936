#pragma once

// IOpenDeviceView, the dialog in which the user picks the device to open.

#include <string>
#include <vector>

#include "app_core/event.h"

namespace app {

// The dialog in which the user picks one device name (a camera that is present and not yet
// open, or the entry for importing an image file) from the list the main view controller
// composes. The Qt dialog implements it; tests use fakes.
class IOpenDeviceView : public IViewBase {
public:
    // The chosen name (empty when the list was empty); fired before the dialog closes.
    Event<const std::wstring&> onDeviceSelected;

    // Shows the dialog without waiting for it.
    virtual void showDialog() = 0;
    virtual std::wstring selectedDevice() = 0;
    // Replaces the names while the dialog is open; the current entry stays current when it is
    // still listed.
    virtual void updateDevices(std::vector<std::wstring> device_names) = 0;
};

} // namespace app
