// Opening, swapping and closing devices, the selection of live views, the refresh after such a
// change, help and the language.

#include <spdlog/spdlog.h>

#include "app/main_model.h"
#include "app/main_view_controller.h"
#include "app/plugin_manager.h"
#include "app_core/application_context.h"
#include "app_core/application_paths.h"
#include "app_core/desktop_file.h"
#include "app_core/live_view.h"
#include "app_core/localization.h"
#include "app_core/main_view.h"
#include "controllers/live_view_controller.h"
#include "helper/folders.h"
#include "helper/text.h"

namespace app {

std::wstring get_device_name(const std::wstring& entry) {
    const std::wstring import_entry = Localization::getString("Messages/ImportImage");
    if (entry != import_entry) {
        return entry;
    }
    const auto context = application::context();
    if (!context) {
        return entry;
    }
    std::wstring path;
    std::wstring folder =
        enviroment::get_folder_path(enviroment::special_folder::user_data_dir).wstring();
    if (context->loadFileDialog(import_entry, L"Image Files",
                                {{L"BMP", L".bmp"}, {L"PNG", L".png"}}, path, folder)) {
        return path;
    }
    return entry;
}

void MainViewController::onOpenDevice(IViewBase*, const std::wstring&) {
    // The dialog's list follows plugged and unplugged cameras until the dialog is gone. The
    // entry comes first: a modal dialog returns only once it has closed.
    addTimeout({clock(), 1000, -1,
                [this] { return view->update_open_device_view(model->unused_devices()); }});
    view->show_open_device_view(model->unused_devices(), [this](const std::wstring& entry) {
        const std::wstring name = get_device_name(entry);
        if (model->open_device(name, true)) {
            // The model's device_opened has made the live view and refreshed the window.
            model->start();
            updatePropertyView();
        } else {
            view->showMessageBox(L"Error",
                                 L"Failed to open device: " + name +
                                     L". Check log file for more detrails.",
                                 nullptr, nullptr);
        }
    });
}

void MainViewController::onCloseDevice(IViewBase*, std::shared_ptr<VideoDeviceController> device) {
    if (device) {
        model->close_device(device, true, true);
    }
}

void MainViewController::update_device(const std::wstring& entry) {
    const auto selected = model->device();
    if (!selected) {
        return;
    }
    const zor_imagesource::DeviceID old_id = selected->device_id;
    const std::wstring name = get_device_name(entry);
    if (name == old_id.uniqueName()) {
        return;
    }
    PluginManager::beginDeviceUpdate();
    if (!model->update_device(name)) {
        view->showMessageBox(
            L"Error", L"Failed to open device: " + name + L". Check log file for more details.",
            nullptr, nullptr);
        return;
    }
    try {
        const auto device = model->device();
        const zor_imagesource::DeviceID new_id = device->device_id;
        const std::shared_ptr<LiveViewController> controller = live.rekey(old_id, new_id);
        if (controller) {
            if (const auto live_view = controller->view()) {
                live_view->deviceID = new_id;
            }
            controller->clear();
            const auto format = device->videoformatCurrent();
            fixDisplayZoom(static_cast<int>(format.width), static_cast<int>(format.height),
                           controller);
        }
        PluginManager::deviceUpdated(new_id);
        model->live_view_ids = view->liveViewIDs();
    } catch (const std::exception& e) {
        spdlog::error("MainViewController::update_device() failed: {}", e.what());
    }
    model->start();
    device_changed_impl();
}

void MainViewController::device_changed_impl() {
    const auto device = model->device();
    if (!device) {
        return;
    }
    updateUi();
    if (device->triggerEnabled()) {
        view->showMessageBox(Localization::getString("Messages/InfoMessageTitle") + L": " +
                                 device->device_id.uniqueName(),
                             Localization::getString("Messages/DeviceStartedInTriggerMode"), view,
                             nullptr);
    }
}

void MainViewController::onSelectedLiveViewChanged(IViewBase* sender) {
    if (selected_live_view) {
        selected_live_view->setSelected(false);
    }
    auto* live_view = dynamic_cast<ILiveView*>(sender);
    selected_live_view = live_view;
    if (!live_view) {
        return;
    }
    const zor_imagesource::DeviceID id = live_view->deviceID;
    live_view->setSelected(true);
    selected_live_view_controller = getLiveView(id);
    model->select_device(id);
    updateUi();
}

void MainViewController::updateUi() {
    const auto device = model->device();
    const bool selected = device != nullptr;
    // Runs from every device event, the loss of a device included, whatever state the selected
    // device is in: a refresh the device cannot answer (a camera left without a format throws
    // "device not valid.") is logged and leaves the others to run. None may reach the event
    // loop, which cannot go on after an exception.
    const auto refresh = [](const char* what, auto step) {
        try {
            step();
        } catch (const std::exception& e) {
            spdlog::error("MainViewController::updateUi(): {} failed: {}", what, e.what());
        }
    };
    refresh("the device menus", [this] { menus.updateAll(); });
    refresh("the histogram", [this] { updateHistogramView(); });
    refresh("the sequence settings", [this] { updateSequenceSettingsView(); });
    refresh("the sequence timer", [this] { updateSequenceTimerView(); });
    refresh("the properties", [this] { updatePropertyView(); });
    refresh("the filters", [this] { updateFilterView(); });
    view->setCaptureMenuEnabled(selected);
    view->setViewMenuEnabled(selected);
    view->setDeviceMenuEnabled(selected);
    if (selected) {
        const live_view_transform shown = device->view_transform;
        view->updateViewMenu(shown.vertical_flip, shown.horizontal_flip);
    }
    updateDeviceInfo();
    refresh("the plug-ins", [] { PluginManager::updateUi(); });
}

void MainViewController::updateDeviceInfo() {
    status.updateDeviceInfo();
}

void MainViewController::showViewTransform(const std::shared_ptr<LiveViewController>& shown) {
    status.showViewTransform(shown);
}

void MainViewController::onShowHelp(IViewBase*) {
    // Opened through the desktop's default program, with no shell in between: no path can
    // turn into a command.
    try {
        openWithDesktop(application::get_main_executable_path() / "doc" / "Caliqo_3.0_Help.html",
                        view);
    } catch (const std::exception&) {
        spdlog::warn("Failed to open help file.");
    }
}

void MainViewController::onSetLanguage(IViewBase*, const std::wstring& code) {
    Localization::setLanguage(code);
}

} // namespace app
