// What the main view controller tells the user: failed starts, lost devices, devices without
// images, failed saves and sequences, and the question before a sequence overwrites files.
#pragma once

#include <exception>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "app/save_image_thread.h"
#include "helper/folders.h"

namespace app {

class IMainView;
class IViewBase;
class MainModel;
class TimeoutController;
class VideoDeviceController;

// The message boxes of the controller, shown through the window. GUI thread, except
// showFailedToSaveImageMessage, which any thread may call.
//
// Images that could not be saved are told one box at a time: a failure that comes while such a
// box is waiting or open, or that belongs to an image-sequence run told already, is left to the
// log (the image writer logs every failure), so a sequence into a full folder raises one box,
// not one per image.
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
    // Any thread: the box naming the file and the reason opens on the GUI thread at the next
    // tick, unless the failure is left to the log (above).
    void showFailedToSaveImageMessage(const ImageSaveFailure& failure);
    // The box for an image that could not be saved, naming the file and the reason, at once.
    void showImageNotSaved(const std::filesystem::path& file, const std::string& reason);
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

    std::mutex save_failures_mutex;    // guards the two below
    bool save_failure_box = false;     // a box for a failed save is waiting or open
    std::set<std::uint64_t> told_runs; // image-sequence runs whose failure was told
};

} // namespace app
