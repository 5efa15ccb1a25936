// The device-setting menus, the user messages, the docks and the capture commands of the main
// view controller. The controller already calls each of them where it belongs; they do nothing
// yet, except that the messages are logged so that no report is lost meanwhile.

#include <spdlog/spdlog.h>

#include "app/main_view_controller.h"
#include "helper/text.h"

namespace app {

// Each device event reaches these through updateUi, and each returns at once without reading the
// selected device or touching the window.
void MainViewController::updateDeviceMenu() {}
void MainViewController::updatePixelformatMenu() {}
void MainViewController::updateResolutionMenu() {}
void MainViewController::updateFramerateMenu() {}
void MainViewController::updateVideonormMenu() {}
void MainViewController::updateInputchannelMenu() {}
void MainViewController::updateBinningSkippingMenu() {}

// Runs on the image-save thread under the gate's shared lock, so the destructor waits for it to
// finish.
void MainViewController::showFailedToSaveImageMessage() {
    spdlog::warn("An image could not be saved.");
}

void MainViewController::showDeviceLostMessage(const std::wstring& device_name) {
    spdlog::warn("Device lost: {}", helper::wstring_to_utf8(device_name));
}

void MainViewController::showNoImagesInLiveModeMessage(const std::wstring& device_name,
                                                       std::function<void()> on_closed) {
    spdlog::warn("No images from {} in live mode.", helper::wstring_to_utf8(device_name));
    // For the no-images event, on_closed turns the device meter's watch back on if the device
    // still lives, so the watch is off only while this call runs.
    if (on_closed)
        on_closed();
}

void MainViewController::showFailedToStartLIveMessage(std::shared_ptr<VideoDeviceController>,
                                                      std::shared_ptr<ILiveView>) {
    spdlog::warn("The live stream could not be started.");
}

// The model's confirm_sequence_overwrite forwards here, so every asked overwrite gets false,
// whatever the directory and file.
bool MainViewController::confirmSequenceOverwrite(const std::string&, const std::string&) {
    return false;
}

void MainViewController::onShowHistogram(IViewBase*) {}
void MainViewController::onShowFilterView(IViewBase*) {}
void MainViewController::onShowSettings(IViewBase*, const std::wstring&) {}
void MainViewController::onShowSequenceSettings(IViewBase*) {}
void MainViewController::onShowSequenceTimer(IViewBase*) {}
void MainViewController::updateHistogramView() {}
// Called from frame_ready on a device's streaming thread for each frame, while the gate's shared
// lock is held.
void MainViewController::updateHistogram(VideoDeviceController*,
                                         const zor_imagesource::image_descriptor&) {}
void MainViewController::updateFilterView() {}
void MainViewController::updateSequenceSettingsView() {}
void MainViewController::updateSequenceTimerView() {}
void MainViewController::updatePropertyView() {}
void MainViewController::refreshPropertyView() {}
// Posted with beginInvoke from sequence_started and sequence_stopped, so it runs on a later tick
// with the device's unique name.
void MainViewController::updateSequenceDocks(bool, const std::wstring&) {}

void MainViewController::onSnapImage(IViewBase*) {}
// The sender is ignored, so the null sender passed by the live-view set is accepted.
void MainViewController::onSaveToSequence(IViewBase*) {}

} // namespace app
