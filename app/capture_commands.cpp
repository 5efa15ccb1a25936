// The capture commands: snap one frame into a file the user picks, saved as the user sees it, and
// save the next frame as one image of the device's sequence.

#include <filesystem>

#include <spdlog/spdlog.h>

#include "app/capture_commands.h"
#include "app/device_instance.h"
#include "app/main_model.h"
#include "app/user_messages.h"
#include "app_core/application_context.h"
#include "app_core/localization.h"
#include "app_core/main_view.h"
#include "base/regular_file.h"
#include "controllers/video_device_controller.h"
#include "helper/folders.h"
#include "helper/text.h"

namespace app {

CaptureCommands::CaptureCommands(std::shared_ptr<IMainView> view_,
                                 std::shared_ptr<MainModel> model_, UserMessages& messages_)
    : view(std::move(view_)), model(std::move(model_)), messages(messages_) {}

void CaptureCommands::snapImage() {
    const auto device = model->device();
    if (!device) {
        return;
    }
    std::filesystem::path path;
    try {
        // The frame is taken before the dialog opens: it is the picture the user saw.
        const zor_imagesource::image_descriptor frame = model->snap_image();
        if (model->image_directory.empty()) {
            model->image_directory = helper::utf8_to_wstring(
                enviroment::get_folder_path(enviroment::special_folder::user_data_dir).string());
        }
        std::wstring name;
        const auto context = application::context();
        if (!context || !context->filename_dialog(Localization::getString("Messages/SaveImage"),
                                                  name, model->image_directory)) {
            return;
        }
        path = helper::wstring_to_utf8(name);
        // A FIFO or a device in place of the file is neither asked about nor written.
        if (!zorgx::is_regular_file_or_missing(path)) {
            spdlog::error("failed to save image: {}: {}", path.string(), zorgx::not_a_regular_file);
            messages.showImageNotSaved(path, zorgx::not_a_regular_file);
            return;
        }
        if (std::filesystem::exists(path)) {
            const std::wstring question = Localization::format(
                "Messages/FileExists", helper::utf8_to_wstring(path.filename().string()));
            if (!view->showMessageBoxYesNo(L"Warning", question)) {
                return;
            }
        }
        model->save_image(frame, device->view_transform, device->device_id, path, 100);
    } catch (const std::exception& error) {
        // Before a file was chosen (no frame came) there is none to name.
        if (path.empty()) {
            view->showMessageBox(Localization::getString("Messages/ErrorMessageTitle"),
                                 Localization::format("Messages/FailedToSaveImage",
                                                      helper::utf8_to_wstring(error.what())),
                                 view, nullptr);
        } else {
            messages.showImageNotSaved(path, error.what());
        }
        spdlog::error("failed to save image: {}\n", error.what());
    }
}

void CaptureCommands::saveToSequence() {
    const auto instance = model->selected;
    if (!instance) {
        return;
    }
    try {
        instance->sequence.snap();
    } catch (const std::exception& error) {
        spdlog::error("failed to save to the image sequence: {}", error.what());
        messages.showSequenceFailure(error);
    }
}

} // namespace app
