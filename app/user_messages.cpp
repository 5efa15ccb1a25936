// The controller's message boxes: a device that fails to start, a lost device, a device without
// images, failed saves and sequences, and the question before a sequence overwrites files.
//
// A failed start leads on to the video-format dialog.

#include <algorithm>
#include <cstdio>

#include <fmt/format.h>
#include <fmt/ranges.h>
#include <fmt/xchar.h>
#include <spdlog/spdlog.h>

#include "app/main_model.h"
#include "app/sequence_dock_data.h"
#include "app/user_messages.h"
#include "app_core/localization.h"
#include "app_core/main_view.h"
#include "app_core/timeout_controller.h"
#include "app_core/videoformat_framerate_dialog.h"
#include "controllers/live_view_controller.h"
#include "controllers/video_device_controller.h"
#include "helper/text.h"
#include "imagesource/image_type.h"

namespace app {

namespace {

// Shared by the queued box for a failed save and the immediate one: the path becomes wide text
// directly, while the reason is read as UTF-8.
std::wstring imageNotSavedText(const std::filesystem::path& file, const std::string& reason) {
    return Localization::format("Messages/ImageNotSaved", helper::to_wstring(file),
                                helper::utf8_to_wstring(reason));
}

} // namespace

UserMessages::UserMessages(std::shared_ptr<IMainView> view_, std::shared_ptr<MainModel> model_,
                           TimeoutController& gui_,
                           std::function<void(int, int)> fit_selected_view_)
    : view(std::move(view_)), model(std::move(model_)), gui(gui_),
      fit_selected_view(std::move(fit_selected_view_)) {}

// The box's close action carries on the work and holds its own reference to the device, so the
// device outlives the box even when the caller lets go of it.
void UserMessages::showFailedToStartLIveMessage(std::shared_ptr<VideoDeviceController> device,
                                                std::shared_ptr<IViewBase> parent) {
    view->showMessageBox(
        device->device_id.name, Localization::getString("Messages/StartLiveFailed"), parent,
        [this, device] {
            // A device that became invalid while the box was open gets no dialog and is neither
            // stopped nor closed here.
            if (!device->isValid()) {
                return;
            }
            // Stopped before the dialog opens; only an accepted dialog starts it again, through
            // the model.
            device->stop();
            const auto dialog = view->showVideoformatFramerateDialog();
            if (!dialog) {
                return;
            }
            // The handler keeps the dialog alive until it has read the user's choice.
            dialog->onClose += [this, device, dialog](IViewBase*, bool accepted) {
                const zor_imagesource::DeviceID id = device->device_id;
                if (!accepted) {
                    // A cancelled dialog closes the device through the model rather than leaving
                    // it stopped and open.
                    model->close_device(device, true, true);
                    return;
                }
                try {
                    // The model's calls below name no device, so this one is selected first. The
                    // video format goes as one text, the pixel format followed by the resolution
                    // in brackets: L"Y800" and L"640x480" give L"Y800 (640x480)".
                    model->select_device(id);
                    model->set_videoformat(dialog->pixelformat() + L" (" + dialog->resoltion() +
                                           L")");
                    model->set_framerate(dialog->framerate());
                    model->start();
                    // Read after the start, so the zoom fits the format the device runs with now.
                    const auto format = device->videoformatCurrent();
                    fit_selected_view(static_cast<int>(format.width),
                                      static_cast<int>(format.height));
                } catch (const std::exception& error) {
                    spdlog::warn("Failed to start Live stream: {}", error.what());
                    spdlog::warn("-> model->device_failed_to_start += (..){ "
                                 "VideoformatFramerateDialog::onClose }");
                }
            };
            // The dialog is filled only after its close handler is attached; each pixel format the
            // device offers is shown by its readable name.
            std::vector<std::wstring> names;
            for (const auto type : device->pixelformats()) {
                names.push_back(helper::utf8_to_wstring(zor_imagesource::image_type_name(type)));
            }
            dialog->updateData(names, device->source);
        });
}

void UserMessages::showDeviceLostMessage(const std::wstring& device_name) {
    view->showMessageBox(Localization::getString("Messages/ErrorMessageTitle"),
                         Localization::format("Messages/DeviceLost", device_name), view, nullptr);
}

void UserMessages::showNoImagesInLiveModeMessage(const std::wstring& device_name,
                                                 std::function<void()> on_closed) {
    view->showMessageBox(Localization::getString("Messages/ErrorMessageTitle"),
                         Localization::format("Messages/NoImagesInLiveMode", device_name), view,
                         std::move(on_closed));
}

void UserMessages::showFailedToSaveImageMessage(const ImageSaveFailure& failure) {
    // Called on the image-save thread: the box opens on the GUI thread at the next tick.
    {
        std::lock_guard lock(save_failures_mutex);
        // The box flag is tested first, so a failure that comes while a box is pending or open is
        // dropped without its run being recorded. A run number of 0 is never looked up or stored.
        // Example: run 7 fails with no box open, so 7 is recorded and a box is queued; a later
        // failure of run 7 finds 7 in the set and is dropped, even after that box closed.
        if (save_failure_box ||
            (failure.sequence_run != 0 && !told_runs.insert(failure.sequence_run).second)) {
            return;
        }
        // Set under the lock before the job is posted, so a second thread failing at the same
        // moment sees it and stays quiet.
        save_failure_box = true;
    }
    // The failure is copied into the job, which runs later on the GUI thread.
    gui.beginInvoke([this, failure] {
        view->showMessageBox(Localization::getString("Messages/ErrorMessageTitle"),
                             imageNotSavedText(failure.path, failure.reason), view, [this] {
                                 // The close action runs on the GUI thread while save threads may
                                 // be testing the flag, hence the same lock; only after this can
                                 // another failure raise a box.
                                 std::lock_guard lock(save_failures_mutex);
                                 save_failure_box = false;
                             });
    });
}

void UserMessages::showImageNotSaved(const std::filesystem::path& file, const std::string& reason) {
    view->showMessageBox(Localization::getString("Messages/ErrorMessageTitle"),
                         imageNotSavedText(file, reason), view, nullptr);
}

bool UserMessages::confirmSequenceOverwrite(const std::string& directory, const std::string& file) {
    return view->showMessageBoxYesNo(L"Warning", sequenceOverwriteQuestion(directory, file));
}

void UserMessages::showSequenceFailure(const std::exception& error) {
    view->showMessageBox(Localization::getString("Messages/ErrorMessageTitle"),
                         helper::utf8_to_wstring(error.what()), view, nullptr);
}

void UserMessages::showSettingsFolderUnwritable(const std::filesystem::path& folder,
                                                const std::string& reason) {
    view->showMessageBox(Localization::getString("Messages/ErrorMessageTitle"),
                         Localization::format("Messages/SettingsFolderUnwritable",
                                              helper::to_wstring(folder),
                                              helper::utf8_to_wstring(reason)),
                         view, nullptr);
}

void UserMessages::reportUnsavedSettings(const std::filesystem::path& folder,
                                         const std::vector<helper::WriteFailure>& failures,
                                         bool unattended) {
    std::vector<std::wstring> lines;
    for (const helper::WriteFailure& failure : failures) {
        // Each path is made relative to the folder, giving lines such as "a.json: Permission
        // denied". Identical lines (same file, same reason) are kept once, in the order first
        // seen.
        std::wstring line =
            fmt::format(L"{}: {}", helper::to_wstring(failure.path.lexically_relative(folder)),
                        helper::utf8_to_wstring(failure.reason));
        if (std::find(lines.begin(), lines.end(), line) == lines.end()) {
            lines.push_back(std::move(line));
        }
    }
    const std::wstring text = Localization::format(
        "Messages/SettingsNotSaved", helper::to_wstring(folder), fmt::join(lines, L"\n"));
    // Unattended runs print the same text as UTF-8 on standard error and open no box.
    if (unattended) {
        fmt::print(stderr, "{}\n", helper::wstring_to_utf8(text));
        return;
    }
    view->showMessageBox(Localization::getString("Messages/ErrorMessageTitle"), text, view,
                         nullptr);
}

} // namespace app
