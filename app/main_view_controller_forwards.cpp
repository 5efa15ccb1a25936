// The main view controller's operations whose work lives in a collaborator: live views and view
// commands, docks, device-setting menus, messages and capture commands.

#include "app/main_view_controller.h"
#include "controllers/live_view_controller.h"

namespace app {

// --- Live views ---

void MainViewController::addLiveView(std::shared_ptr<VideoDeviceController> device) {
    // Gives live shared ownership of the device; the caller's pointer is moved from and left
    // empty.
    live.add(std::move(device));
}

// Forwards the id to live unchanged; nothing here checks that a live view with that id exists.
void MainViewController::removeLiveView(const zor_imagesource::DeviceID& id) {
    live.remove(id);
}

// The caller receives a shared pointer, so the controller stays alive for as long as the caller
// holds it, whatever live later does with its own entry.
std::shared_ptr<LiveViewController>
MainViewController::getLiveView(const zor_imagesource::DeviceID& id) {
    return live.get(id);
}

// Each frame goes to live together with the device that produced it; the histogram dock gets the
// same pair separately through updateHistogram.
void MainViewController::updateLiveView(VideoDeviceController* device,
                                        const zor_imagesource::image_descriptor& frame) {
    live.showFrame(device, frame);
}

// Calls the static LiveViewSet::fitZoom, so it works on the given controller alone and not through
// the live member; the failed-start dialog calls it with the device's current format width and
// height cast to int.
void MainViewController::fixDisplayZoom(int width, int height,
                                        std::shared_ptr<LiveViewController> controller) {
    LiveViewSet::fitZoom(width, height, controller);
}

// The sender view is ignored by this and every zoom, rotate, flip and key handler below; each
// command goes to live with no view named.
void MainViewController::onZoomFit(IViewBase*) {
    live.zoomFit();
}

void MainViewController::onZoomFill(IViewBase*) {
    live.zoomFill();
}

// The factor is passed through with no range check here.
void MainViewController::onZoomToValue(IViewBase*, float factor) {
    live.zoomToValue(factor);
}

void MainViewController::onZoomIn(IViewBase*) {
    live.zoomIn();
}

void MainViewController::onZoomOut(IViewBase*) {
    live.zoomOut();
}

// Rotation and flips are separate calls, so a rotate followed by a flip reaches live as two steps
// in that order.
void MainViewController::onRotateLeft(IViewBase*) {
    live.rotateLeft();
}

void MainViewController::onRotateRight(IViewBase*) {
    live.rotateRight();
}

void MainViewController::onFlipHorizontal(IViewBase*) {
    live.flipHorizontal();
}

void MainViewController::onFlipVertical(IViewBase*) {
    live.flipVertical();
}

// Press and release are forwarded as separate calls, in the order the view reports them.
void MainViewController::onKeyPress(IViewBase*, zorgx::Keys key) {
    live.keyPress(key);
}

void MainViewController::onKeyRelease(IViewBase*, zorgx::Keys key) {
    live.keyRelease(key);
}

// --- Device-setting menus ---

void MainViewController::updateStartStopMenu() {
    // Each menu update below forwards to menus and passes no arguments, so menus works from its
    // own state.
    menus.updateStartStopMenu();
}

void MainViewController::updateDeviceMenu() {
    menus.updateDeviceMenu();
}

// Returns the device names that menus builds, by value.
std::vector<std::wstring> MainViewController::getDeviceList() {
    return menus.getDeviceList();
}

void MainViewController::updatePixelformatMenu() {
    menus.updatePixelformatMenu();
}

void MainViewController::updateResolutionMenu() {
    menus.updateResolutionMenu();
}

void MainViewController::updateFramerateMenu() {
    menus.updateFramerateMenu();
}

void MainViewController::updateVideonormMenu() {
    menus.updateVideonormMenu();
}

void MainViewController::updateInputchannelMenu() {
    menus.updateInputchannelMenu();
}

void MainViewController::updateBinningSkippingMenu() {
    menus.updateBinningSkippingMenu();
}

// The device pointer is moved into menus, and the button pointer that menus returns is handed back
// unchanged.
IMenuListButton*
MainViewController::UpdateSettingsMenuButton(std::shared_ptr<VideoDeviceController> device,
                                             bool available, const std::wstring& tab,
                                             const std::wstring& group, const std::wstring& text) {
    return menus.UpdateSettingsMenuButton(std::move(device), available, tab, group, text);
}

// --- Messages ---

void MainViewController::showFailedToSaveImageMessage(const ImageSaveFailure& failure) {
    // The failure details are passed by const reference and are not kept here.
    messages.showFailedToSaveImageMessage(failure);
}

void MainViewController::showDeviceLostMessage(const std::wstring& device_name) {
    messages.showDeviceLostMessage(device_name);
}

void MainViewController::showNoImagesInLiveModeMessage(const std::wstring& device_name,
                                                       std::function<void()> on_closed) {
    // The callback is moved into messages and is not called here.
    messages.showNoImagesInLiveModeMessage(device_name, std::move(on_closed));
}

void MainViewController::showFailedToStartLIveMessage(std::shared_ptr<VideoDeviceController> device,
                                                      std::shared_ptr<IViewBase> parent) {
    // Both shared pointers are moved on, so the device and the parent view stay alive for as long
    // as messages holds them.
    messages.showFailedToStartLIveMessage(std::move(device), std::move(parent));
}

bool MainViewController::confirmSequenceOverwrite(const std::string& directory,
                                                  const std::string& file) {
    // Returns the user's answer unchanged; the caller decides whether to overwrite.
    return messages.confirmSequenceOverwrite(directory, file);
}

void MainViewController::showSequenceFailure(const std::exception& error) {
    // The exception is passed by reference and must stay alive for the length of this call.
    messages.showSequenceFailure(error);
}

// --- Docks ---

void MainViewController::onShowHistogram(IViewBase*) {
    // Each dock command forwards to docks and drops the sender view.
    docks.showHistogram();
}

void MainViewController::onShowFilterView(IViewBase*) {
    docks.showFilterView();
}

void MainViewController::onShowSettings(IViewBase*, const std::wstring&) {
    // The page name argument is dropped; docks.showSettings takes none.
    docks.showSettings();
}

// Unlike the show handlers, this takes no sender view.
void MainViewController::onCloseSettings() {
    docks.closeSettings();
}

void MainViewController::onShowSequenceSettings(IViewBase*) {
    docks.showSequenceSettings();
}

void MainViewController::onShowSequenceTimer(IViewBase*) {
    docks.showSequenceTimer();
}

void MainViewController::updateHistogramView() {
    docks.updateHistogramView();
}

void MainViewController::updateHistogram(VideoDeviceController* device,
                                         const zor_imagesource::image_descriptor& frame) {
    // Each frame and its device also go to the histogram dock, apart from the live view.
    docks.updateHistogram(device, frame);
}

void MainViewController::updateFilterView() {
    docks.updateFilterView();
}

void MainViewController::updateSequenceSettingsView() {
    docks.updateSequenceSettingsView();
}

void MainViewController::updateSequenceTimerView() {
    docks.updateSequenceTimerView();
}

void MainViewController::updatePropertyView() {
    docks.updatePropertyView();
}

void MainViewController::refreshPropertyView() {
    docks.refreshPropertyView();
}

void MainViewController::updateSequenceDocks(bool running, const std::wstring& device_name) {
    // Both the running flag and the device name pass straight through to docks.
    docks.updateSequenceDocks(running, device_name);
}

// --- Capture commands ---

void MainViewController::onSnapImage(IViewBase*) {
    // Snap and save both go to capture, with the sender view dropped.
    capture.snapImage();
}

void MainViewController::onSaveToSequence(IViewBase*) {
    capture.saveToSequence();
}

} // namespace app
