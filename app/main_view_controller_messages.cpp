// What the main view controller tells the user: a device that fails to start (leading on to the
// video-format dialog), a lost device, a device without images, a failed save, and the question
// before an image sequence may overwrite files.

#include <spdlog/spdlog.h>

#include "app/core/live_view_controller.h"
#include "app/core/localization.h"
#include "app/core/main_view.h"
#include "app/core/video_device_controller.h"
#include "app/core/videoformat_framerate_dialog.h"
#include "app/main_model.h"
#include "app/main_view_controller.h"
#include "app/sequence_dock_data.h"
#include "helper/text.h"
#include "imagesource/image_type.h"

namespace app {

void MainViewController::showFailedToStartLIveMessage(std::shared_ptr<VideoDeviceController> device,
                                                      std::shared_ptr<IViewBase> parent) {
    // The box is titled with the device name; its callback captures the device by shared pointer,
    // so the device outlives the box.
    view->showMessageBox(
        device->device_id.name, Localization::getString("Messages/StartLiveFailed"), parent,
        [this, device] {
            // If the device is no longer valid when the callback runs, nothing more is done.
            if (!device->isValid()) {
                return;
            }
            // The device is stopped before the format dialog opens; if the user accepts,
            // model->start runs it again with the chosen format.
            device->stop();
            const auto dialog = view->showVideoformatFramerateDialog();
            // With no dialog the device stays stopped and nothing else happens.
            if (!dialog) {
                return;
            }
            // The handler keeps the dialog alive until it has read the user's choice.
            dialog->onClose += [this, device, dialog](IViewBase*, bool accepted) {
                // The id is read once and then used to select the device in the model.
                const zor_imagesource::DeviceID id = device->device_id;
                // Declining closes the device through onCloseDevice, with no sender view.
                if (!accepted) {
                    onCloseDevice(nullptr, device);
                    return;
                }
                try {
                    model->select_device(id);
                    // The format string is the pixel format followed by the resolution in
                    // parentheses: a pixel format P with a resolution R gives "P (R)".
                    model->set_videoformat(dialog->pixelformat() + L" (" + dialog->resoltion() +
                                           L")");
                    model->set_framerate(dialog->framerate());
                    model->start();
                    // The zoom is fitted only when a live view is selected, and uses the device's
                    // format as it stands after start.
                    if (selected_live_view_controller) {
                        const auto format = device->videoformatCurrent();
                        fixDisplayZoom(static_cast<int>(format.width),
                                       static_cast<int>(format.height),
                                       selected_live_view_controller);
                    }
                } catch (const std::exception& error) {
                    // Any std::exception from selecting, setting the format or rate, or starting
                    // is logged and dropped, so the steps already done stay in effect.
                    spdlog::warn("Failed to start Live stream: {}", error.what());
                    spdlog::warn("-> model->device_failed_to_start += (..){ "
                                 "VideoformatFramerateDialog::onClose }");
                }
            };
            // The names are filled after the close handler is attached; each image type's UTF-8
            // name becomes a wide string, in the device's order.
            std::vector<std::wstring> names;
            for (const auto type : device->pixelformats()) {
                names.push_back(helper::utf8_to_wstring(zor_imagesource::image_type_name(type)));
            }
            dialog->updateData(names, device->source);
        });
}

void MainViewController::showDeviceLostMessage(const std::wstring& device_name) {
    // No callback is given, so nothing follows the box being closed.
    view->showMessageBox(Localization::getString("Messages/ErrorMessageTitle"),
                         Localization::format("Messages/DeviceLost", device_name), view, nullptr);
}

void MainViewController::showNoImagesInLiveModeMessage(const std::wstring& device_name,
                                                       std::function<void()> on_closed) {
    // The same error box as for a lost device, except that on_closed is handed on to the view.
    view->showMessageBox(Localization::getString("Messages/ErrorMessageTitle"),
                         Localization::format("Messages/NoImagesInLiveMode", device_name), view,
                         std::move(on_closed));
}

void MainViewController::showFailedToSaveImageMessage() {
    // Called on the image-save thread: the box opens on the GUI thread at the next tick.
    beginInvoke([this] {
        view->showMessageBox(Localization::getString("Messages/ErrorMessageTitle"),
                             Localization::getString("Messages/FailedToSaveImage"), view, nullptr);
    });
}

bool MainViewController::confirmSequenceOverwrite(const std::string& directory,
                                                  const std::string& file) {
    // The title is the literal "Warning" and is not localized; the yes/no result is returned as
    // is.
    return view->showMessageBoxYesNo(L"Warning", sequenceOverwriteQuestion(directory, file));
}

} // namespace app
