// What the main view controller tells the user: failed starts, lost devices, devices without
// images, failed saves and sequences, and the question before a sequence overwrites files.
#pragma once

#include <exception>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "helper/folders.h"

namespace app {

class IMainView;
class IViewBase;
class MainModel;
class TimeoutController;
class VideoDeviceController;

// The message boxes of the controller, shown through the window. GUI thread, except
// showFailedToSaveImageMessage, which any thread may call.
class UserMessages {
public:
    // `gui` runs posted jobs on the next tick; `fit_selected_view` zooms the selected live view
    // to an image of the given size after the video-format dialog restarted a device.
    UserMessages(std::shared_ptr<IMainView> view, std::shared_ptr<MainModel> model,
                 TimeoutController& gui, std::function<void(int, int)> fit_selected_view);
    UserMessages(const UserMessages&) = delete;
    UserMessages& operator=(const UserMessages&) = delete;

    // Offers the video-format dialog once the box is closed; the user's choice restarts the
    // device, a cancelled dialog closes it.
    void showFailedToStartLIveMessage(std::shared_ptr<VideoDeviceController> device,
                                      std::shared_ptr<IViewBase> parent);
    void showDeviceLostMessage(const std::wstring& device_name);
    void showNoImagesInLiveModeMessage(const std::wstring& device_name,
                                       std::function<void()> on_closed);
    // Any thread: the box opens on the GUI thread at the next tick.
    void showFailedToSaveImageMessage();
    bool confirmSequenceOverwrite(const std::string& directory, const std::string& file);
    // The error box for a sequence that refused to start or to save an image.
    void showSequenceFailure(const std::exception& error);
    // The settings cannot be kept in the data folder (read-only, no permission): said once, at
    // start, with the folder and the reason.
    void showSettingsFolderUnwritable(const std::filesystem::path& folder,
                                      const std::string& reason);
    // Settings files of `folder` that could not be written on close, each once with its
    // reason: in a box, or on standard error only when nobody may be there to answer one
    // (`unattended`).
    void reportUnsavedSettings(const std::filesystem::path& folder,
                               const std::vector<helper::WriteFailure>& failures, bool unattended);

private:
    std::shared_ptr<IMainView> view;
    std::shared_ptr<MainModel> model;
    TimeoutController& gui;
    std::function<void(int, int)> fit_selected_view;
};

} // namespace app
