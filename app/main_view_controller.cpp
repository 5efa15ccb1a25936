// The main view controller's construction, the wiring of the window's and the model's events,
// the tick, the close and the window settings.
#include "app/main_view_controller.h"

#include <filesystem>
#include <iostream>
#include <vector>

#include <spdlog/spdlog.h>

#include "app/main_model.h"
#include "app/plugin_context.h"
#include "app/plugin_manager.h"
#include "app/plugins/measure/plugin_measure.h"
#include "app/plugins/overlay/plugin_overlay.h"
#include "app/plugins/recording/plugin_avi.h"
#include "app/property_view_controller.h"
#include "app/window_settings.h"
#include "app_core/application_paths.h"
#include "app_core/live_view.h"
#include "app_core/localization.h"
#include "app_core/main_view.h"
#include "controllers/live_view_controller.h"
#include "helper/folders.h"
#include "helper/text.h"

namespace app {

namespace {

// The plug-in context every plug-in keeps for its lifetime; each controller binds a new one.
std::unique_ptr<Plugin::PluginContext> g_PluginContext;

} // namespace

MainViewController::MainViewController(std::shared_ptr<IMainView> view_,
                                       std::shared_ptr<MainModel> model_)
    : view(std::move(view_)), model(std::move(model_)),
      status(view, model, [this](const zor_imagesource::DeviceID& id) { return getLiveView(id); }),
      live(view, model,
           {[this] { updateDeviceInfo(); }, [this] { updateUi(); },
            [this] { onSaveToSequence(nullptr); }}),
      docks(view, model, *this,
            {[this] { return clock(); },
             [this](const std::exception& error) { showSequenceFailure(error); }}),
      messages(view, model, *this,
               [this](int width, int height) {
                   if (selected_live_view_controller) {
                       fixDisplayZoom(width, height, selected_live_view_controller);
                   }
               }),
      menus(view, model,
            {[this] { updatePropertyView(); }, [this] { updateDeviceInfo(); },
             [this](const std::wstring& entry) { update_device(entry); },
             [this](int width, int height) {
                 if (selected_live_view_controller) {
                     selected_live_view_controller->clear();
                 }
                 fixDisplayZoom(width, height, selected_live_view_controller);
             }}),
      capture(view, model, messages) {

    g_PluginContext = std::make_unique<ApplicationPluginContext>(
        model, view, [this](const zor_imagesource::DeviceID& id) { return getLiveView(id); });
    create_plugins();

    view->setTitle(helper::utf8_to_wstring(application::name()));
    load_window_settings();
    register_main_view_events();
    register_model_events();

    addTimeout({clock(), 1000, -1, [this] {
                    updateDeviceInfo();
                    return true;
                }});
    // The restore opens devices; it runs on the first tick after the window was shown, when
    // every subscription is in place.
    view->onLoad += [this](IViewBase*) { beginInvoke([this] { model->load(); }); };

    // A data folder that takes no files (read-only, not ours, or one that cannot be made) does
    // not stop the program: it runs with what it read there, and the user learns once that
    // changes will not be kept.
    const std::filesystem::path data_folder = application::data_path();
    settings_folder_problem = application::data_folder_problem();
    if (!settings_folder_problem.empty()) {
        spdlog::warn("The settings cannot be kept in {}: {}", data_folder.string(),
                     settings_folder_problem);
        view->onLoad += [this, data_folder](IViewBase*) {
            beginInvoke([this, data_folder] {
                messages.showSettingsFolderUnwritable(data_folder, settings_folder_problem);
            });
        };
    } else {
        // Saves that a kill or a crash cut short leave their temporary files behind.
        helper::remove_leftover_temporaries(data_folder);
    }

    updateUi();
}

MainViewController::~MainViewController() {
    // Waits for handlers running on other threads, then keeps every later one out.
    std::unique_lock lock(gate->mutex);
    gate->open = false;
}

void MainViewController::create_plugins() {
    // The built-in plug-ins are created here, each with the raw plug-in context and registered
    // at once, in this order: overlay, measurement, recording.
    PluginManager::addPlugin(std::make_shared<PluginOverlay>(g_PluginContext.get()));
    PluginManager::addPlugin(std::make_shared<PluginMeasure>(g_PluginContext.get()));
    PluginManager::addPlugin(std::make_shared<PluginAvi>(g_PluginContext.get()));
    PluginManager::onLoad();
}

void MainViewController::register_main_view_events() {
    IMainView& v = *view;
    v.onLoad += [this](IViewBase* sender) { onload(sender); };
    v.onClose += [this](IViewBase* sender) { onClose(sender); };
    v.onSizeChanged +=
        [this](IViewBase* sender, zorgx::Vec2<int> size) { onSizeChanged(sender, size); };
    v.onLocationChanged += [this](IViewBase* sender, zorgx::Vec2<int> position) {
        onLocationChanged(sender, position);
    };
    v.onSetLanguage +=
        [this](IViewBase* sender, std::wstring code) { onSetLanguage(sender, code); };
    v.onShowHelp += [this](IViewBase* sender) { onShowHelp(sender); };
    v.onOpenDevice +=
        [this](IViewBase* sender, const std::wstring& text) { onOpenDevice(sender, text); };
    v.onCloseDevice += [this](IViewBase* sender) { onCloseDevice(sender, model->device()); };
    v.onShowSettings +=
        [this](IViewBase* sender, const std::wstring& text) { onShowSettings(sender, text); };
    v.onSnapImage += [this](IViewBase* sender) { onSnapImage(sender); };
    v.onSaveToSequence += [this](IViewBase* sender) { onSaveToSequence(sender); };
    v.onShowSequenceSettings += [this](IViewBase* sender) { onShowSequenceSettings(sender); };
    v.onShowSequenceTimer += [this](IViewBase* sender) { onShowSequenceTimer(sender); };
    v.onShowHistogram += [this](IViewBase* sender) { onShowHistogram(sender); };
    v.onZoomFit += [this](IViewBase* sender) { onZoomFit(sender); };
    v.onZoomFill += [this](IViewBase* sender) { onZoomFill(sender); };
    v.onZoomToValue += [this](IViewBase* sender, float factor) { onZoomToValue(sender, factor); };
    v.onZoomIn += [this](IViewBase* sender) { onZoomIn(sender); };
    v.onZoomOut += [this](IViewBase* sender) { onZoomOut(sender); };
    v.onRotateLeft += [this](IViewBase* sender) { onRotateLeft(sender); };
    v.onRotateRight += [this](IViewBase* sender) { onRotateRight(sender); };
    v.onFlipHorizontal += [this](IViewBase* sender) { onFlipHorizontal(sender); };
    v.onFlipVertical += [this](IViewBase* sender) { onFlipVertical(sender); };
    v.onSelectedLiveViewChanged += [this](IViewBase* sender) { onSelectedLiveViewChanged(sender); };
    v.onShowFilterView += [this](IViewBase* sender) { onShowFilterView(sender); };
    v.onUpdate += [this](IViewBase*) { update(); };
    v.onKeyPress += [this](IViewBase* sender, zorgx::Keys key) { onKeyPress(sender, key); };
    v.onKeyRelease += [this](IViewBase* sender, zorgx::Keys key) { onKeyRelease(sender, key); };
}

void MainViewController::register_model_events() {
    using Device = MainModel::Device;
    MainModel& m = *model;
    // Events from other threads pass the gate: the handler lists outlive the controller.
    const std::shared_ptr<Gate> g = gate;

    m.failed_to_save_image += [this, g](IViewBase*, const ImageSaveFailure& failure) {
        std::shared_lock lock(g->mutex);
        if (g->open) {
            showFailedToSaveImageMessage(failure); // posts the box to the next tick
        }
    };
    m.device_lost += [this](IViewBase*, Device device) {
        showDeviceLostMessage(device->device_id.uniqueName());
    };
    m.selected_device_changed += [this](IViewBase*, Device device) {
        if (!device) {
            return;
        }
        PluginManager::selectedDeviceChanged(device->device_id);
        updateUi();
    };
    m.device_closed += [this](IViewBase*, const zor_imagesource::DeviceID& closed) {
        const zor_imagesource::DeviceID id = closed; // the model may drop its copy meanwhile
        PluginManager::deviceClosed(id);
        removeLiveView(id);
        updateUi();
        model->live_view_ids = view->liveViewIDs();
    };
    m.no_images_in_live_mode += [this](IViewBase*, Device device) {
        device->meter.set_watch_enabled(false);
        // The watch stays off while the message is open.
        std::weak_ptr<VideoDeviceController> weak = device;
        showNoImagesInLiveModeMessage(device->device_id.uniqueName(), [weak] {
            if (const auto d = weak.lock()) {
                d->meter.set_watch_enabled(true);
            }
        });
    };
    m.frame_ready += [this, g](IViewBase*, VideoDeviceController* device,
                               zor_imagesource::image_descriptor frame) {
        std::shared_lock lock(g->mutex);
        if (!g->open) {
            return;
        }
        updateLiveView(device, frame);
        updateHistogram(device, frame);
        PluginManager::deviceImageReady(device->device_id, frame);
    };
    m.device_opened += [this](IViewBase*, Device device) {
        addLiveView(device);
        device_changed_impl();
        PluginManager::deviceOpened(device->device_id);
        model->live_view_ids = view->liveViewIDs();
    };
    m.pipeline_updated += [this](IViewBase*, VideoDeviceController&) { updateFilterView(); };
    m.device_failed_to_start += [this](IViewBase*, Device device) {
        const auto controller = getLiveView(device->device_id);
        if (controller && controller->view()) {
            showFailedToStartLIveMessage(device, controller->view());
        }
    };
    m.color_picked += [this](IViewBase*, zorgx::Vec2<int> position, zorgx::Color& color) {
        device_data_point = position;
        device_info_color = color;
        updateDeviceInfo();
    };
    m.sequence_stopped += [this, g](IViewBase*, VideoDeviceController& device) {
        std::shared_lock lock(g->mutex);
        if (!g->open) {
            return;
        }
        const std::wstring name = device.device_id.uniqueName();
        beginInvoke([this, name] { updateSequenceDocks(false, name); });
    };
    m.sequence_started += [this](IViewBase*, VideoDeviceController& device) {
        const std::wstring name = device.device_id.uniqueName();
        beginInvoke([this, name] { updateSequenceDocks(true, name); });
    };
    m.confirm_sequence_overwrite = [this](std::string directory, std::string file) {
        return confirmSequenceOverwrite(directory, file);
    };
    m.saved_to_sequence +=
        [this, g](IViewBase*, VideoDeviceController& device, std::filesystem::path path) {
            std::shared_lock lock(g->mutex);
            if (!g->open) {
                return;
            }
            if (const auto controller = getLiveView(device.device_id)) {
                controller->addMessage(L"Saved to sequence:\n" +
                                       helper::utf8_to_wstring(path.filename().string()));
            }
        };
}

void MainViewController::update() {
    model->update();
    docks.tick(clock());
    runTimeouts(clock());
    PluginManager::updateTimer(clock());
}

void MainViewController::onClose(IViewBase*) {
    // Once per run: a restart asked for without closing the window (New Script) runs these
    // handlers itself, and the window still closes afterwards. A second pass would find every
    // device closed and write the settings file without them.
    if (closed) {
        return;
    }
    closed = true;
    // Failures of earlier writes (images) were reported when they happened.
    helper::take_write_failures();
    onClose();
    PluginManager::onClose();
    report_unsaved_settings();
}

void MainViewController::report_unsaved_settings() {
    std::vector<helper::WriteFailure> failures = helper::take_write_failures();
    const std::filesystem::path data_folder = application::data_path();
    std::erase_if(failures, [&](const helper::WriteFailure& failure) {
        return !application::is_inside(failure.path, data_folder);
    });
    if (failures.empty()) {
        return;
    }
    // Told at start already: the log has every file.
    if (!settings_folder_problem.empty()) {
        return;
    }
    messages.reportUnsavedSettings(data_folder, failures, unattended_close);
}

void MainViewController::onClose() {
    save_window_settings();
    model->close();
}

void MainViewController::onload(IViewBase*) {
    std::cout << "mainview_on_load" << std::endl;
}

void MainViewController::onSizeChanged(IViewBase*, zorgx::Vec2<int> size) {
    window_size = size;
}

void MainViewController::onLocationChanged(IViewBase*, zorgx::Vec2<int> position) {
    window_position = position;
}

void MainViewController::load_window_settings() {
    const MainWindowSettings settings = load_main_window_settings();
    window_position = {settings.rect.left, settings.rect.top};
    window_size = {settings.rect.right - settings.rect.left,
                   settings.rect.bottom - settings.rect.top};
    view->setPositionSize(window_position, window_size);
}

void MainViewController::save_window_settings() {
    save_main_window_settings(Localization::chosenLanguage(), window_position, window_size);
}

} // namespace app
