// The controller between the main window and the model, and the operations it forwards to its
// collaborators (live views, docks, device menus, messages, capture commands).
#pragma once

#include <cstdint>
#include <exception>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <shared_mutex>
#include <string>
#include <vector>

#include "app/capture_commands.h"
#include "app/device_settings_menus.h"
#include "app/device_status_line.h"
#include "app/live_view_set.h"
#include "app/settings_docks.h"
#include "app/user_messages.h"
#include "app_core/event.h"
#include "app_core/timeout_controller.h"
#include "base/vec2.h"
#include "helper/device_id.h"
#include "helper/parameter_container.h"
#include "imagesource/image_descriptor.h"
#include "zorgx/color.h"
#include "zorgx/keys.h"

namespace app {

class IHistogramSettingsView;
class ILiveView;
class IMainView;
class IMenuListButton;
class IParameterView;
class IPropertyView;
class ISequenceSettingsView;
class ISequenceTimerView;
class LiveViewController;
class MainModel;
class PropertyViewController;
class VideoDeviceController;

// The controller between the main window and the model: it hosts the plug-ins, turns the
// window's commands into model operations, keeps one live-view controller per open device, runs
// the periodic work on the window's tick and saves the window settings when the window closes.
//
// Threads: everything runs on the GUI thread except the model's frame_ready (a device's
// streaming thread), saved_to_sequence and failed_to_save_image (the image-save thread)
// and sequence_stopped for an end condition (streaming thread). Those handlers only read the
// live-view map under its lock or post work to the next tick with beginInvoke, and they pass
// through a gate that the destructor closes: once it has returned, no model event reaches the
// controller.
//
// The work of each concern lives in a collaborator: DeviceStatusLine (the status line's
// values), LiveViewSet (the live views and the view commands), SettingsDocks (histogram, filter,
// property and sequence docks), DeviceSettingsMenus (the device-setting ribbon buttons),
// UserMessages (message boxes) and CaptureCommands (snap and save to sequence). The controller
// wires the window's and the model's events to them and coordinates them after a change of
// device; its operations of those concerns forward to them.
class MainViewController : public TimeoutController {
public:
    // The window must exist; the model must be constructed and not yet loaded (the window's
    // first onLoad posts the load to the next tick).
    MainViewController(std::shared_ptr<IMainView> view, std::shared_ptr<MainModel> model);
    ~MainViewController();
    MainViewController(const MainViewController&) = delete;
    MainViewController& operator=(const MainViewController&) = delete;

    // --- Life cycle and window state ---
    // The tick (the window's onUpdate, every 16 ms).
    void update();
    // Saves the window settings, closes the model, then closes and releases the plug-ins; only
    // the first call of a run does anything.
    void onClose(IViewBase* sender);
    // The first two steps of the close: window settings and model.
    void onClose();
    // Set when the window closes without a user to answer a box (the program was told to end
    // by a signal): settings that could not be saved are then reported on standard error only.
    bool unattended_close = false;
    void onload(IViewBase* sender);
    void onSizeChanged(IViewBase* sender, zorgx::Vec2<int> size);
    void onLocationChanged(IViewBase* sender, zorgx::Vec2<int> position);
    void load_window_settings();
    void save_window_settings();
    void register_main_view_events();

    // --- Devices ---
    void onOpenDevice(IViewBase* sender, const std::wstring& unused);
    void onCloseDevice(IViewBase* sender, std::shared_ptr<VideoDeviceController> device);
    // Swaps the selected device for the chosen one, keeping its live view.
    void update_device(const std::wstring& entry);
    void device_changed_impl();
    void onSelectedLiveViewChanged(IViewBase* sender);
    // Refreshes menus, docks, the status line and the plug-ins after any change of device,
    // selection or format.
    void updateUi();
    void updateDeviceInfo();
    // The status values "Zoom" and "Angle" of the selected device's live view; empty without
    // one.
    void showViewTransform(const std::shared_ptr<LiveViewController>& shown);
    void onShowHelp(IViewBase* sender);
    void onSetLanguage(IViewBase* sender, const std::wstring& code);

    // --- Live views ---
    void addLiveView(std::shared_ptr<VideoDeviceController> device);
    void removeLiveView(const zor_imagesource::DeviceID& id);
    // Any thread.
    std::shared_ptr<LiveViewController> getLiveView(const zor_imagesource::DeviceID& id);
    // Streaming thread: hands one frame to the device's live view.
    void updateLiveView(VideoDeviceController* device,
                        const zor_imagesource::image_descriptor& frame);
    // Zooms the view so that an image of that size fits with a 15-pixel margin.
    void fixDisplayZoom(int width, int height, std::shared_ptr<LiveViewController> controller);
    void onZoomFit(IViewBase* sender);
    void onZoomFill(IViewBase* sender);
    void onZoomToValue(IViewBase* sender, float factor);
    void onZoomIn(IViewBase* sender);
    void onZoomOut(IViewBase* sender);
    void onRotateLeft(IViewBase* sender);
    void onRotateRight(IViewBase* sender);
    void onFlipHorizontal(IViewBase* sender);
    void onFlipVertical(IViewBase* sender);
    void onKeyPress(IViewBase* sender, zorgx::Keys key);
    void onKeyRelease(IViewBase* sender, zorgx::Keys key);

    // --- Menus, messages, docks and capture commands ---
    // Device-setting menus: each reads the selected device anew, creates, fills or removes its
    // ribbon button and subscribes exactly one selection handler.
    void updateStartStopMenu();
    void updateDeviceMenu();
    // The devices the selected live view may switch to (unique names).
    std::vector<std::wstring> getDeviceList();
    void updatePixelformatMenu();
    void updateResolutionMenu();
    void updateFramerateMenu();
    void updateVideonormMenu();
    void updateInputchannelMenu();
    void updateBinningSkippingMenu();
    // The list button when the feature is offered (or the device is not valid), else removes it
    // and returns null.
    IMenuListButton* UpdateSettingsMenuButton(std::shared_ptr<VideoDeviceController> device,
                                              bool available, const std::wstring& tab,
                                              const std::wstring& group, const std::wstring& text);
    // User messages.
    void showFailedToSaveImageMessage(const ImageSaveFailure& failure);
    void showDeviceLostMessage(const std::wstring& device_name);
    void showNoImagesInLiveModeMessage(const std::wstring& device_name,
                                       std::function<void()> on_closed);
    void showFailedToStartLIveMessage(std::shared_ptr<VideoDeviceController> device,
                                      std::shared_ptr<IViewBase> parent);
    bool confirmSequenceOverwrite(const std::string& directory, const std::string& file);
    // Docks.
    void onShowHistogram(IViewBase* sender);
    void onShowFilterView(IViewBase* sender);
    void onShowSettings(IViewBase* sender, const std::wstring& unused);
    // The property dock closed: its controller is ended.
    void onCloseSettings();
    void onShowSequenceSettings(IViewBase* sender);
    void onShowSequenceTimer(IViewBase* sender);
    void updateHistogramView();
    void updateHistogram(VideoDeviceController* device,
                         const zor_imagesource::image_descriptor& frame);
    void updateFilterView();
    void updateSequenceSettingsView();
    void updateSequenceTimerView();
    void updatePropertyView();
    // The open property dock's values, refreshed on every tick while a device is selected.
    void refreshPropertyView();
    // The sequence docks after a sequence of the named device started or stopped.
    void updateSequenceDocks(bool running, const std::wstring& device_name);
    // Capture commands.
    void onSnapImage(IViewBase* sender);
    void onSaveToSequence(IViewBase* sender);
    // The error box for a sequence that refused to start or to save an image.
    void showSequenceFailure(const std::exception& error);

    std::shared_ptr<IMainView> view;
    std::shared_ptr<MainModel> model;
    zorgx::Vec2<int> window_position;
    zorgx::Vec2<int> window_size;

    // The collaborators, one per concern.
    DeviceStatusLine status;
    LiveViewSet live;
    SettingsDocks docks;
    UserMessages messages;
    DeviceSettingsMenus menus;
    CaptureCommands capture;

    // The controller's state by its usual names; each refers into the collaborator that owns it.
    std::map<zor_imagesource::DeviceID, std::shared_ptr<LiveViewController>>& live_views =
        live.live_views;
    ILiveView*& selected_live_view = live.selected_live_view; // not owning
    std::shared_ptr<LiveViewController>& selected_live_view_controller =
        live.selected_live_view_controller;
    std::weak_ptr<ISequenceSettingsView>& sequence_settings_view = docks.sequence_settings_view;
    std::weak_ptr<ISequenceTimerView>& sequence_timer_view = docks.sequence_timer_view;
    std::int64_t& last_sequence_timer_update = docks.last_sequence_timer_update;
    std::weak_ptr<IHistogramSettingsView>& histogram_view = docks.histogram_view;
    std::weak_ptr<IPropertyView>& property_view = docks.property_view;
    std::shared_ptr<PropertyViewController>& property_view_controller =
        docks.property_view_controller;
    std::weak_ptr<IParameterView>& filter_view = docks.filter_view;

    // "Zoom" and "Angle", shown in the status bar in this order.
    helper::ParameterContainer& status_parameters = status.status_parameters;
    // The last colour pick: image position and colour, shown in the status line.
    zorgx::Vec2<int>& device_data_point = status.device_data_point;
    zorgx::Color& device_info_color = status.device_info_color;

    // The clock of the tick (milliseconds of a steady clock); tests replace it.
    std::function<std::int64_t()> clock = &TimeoutController::now;

private:
    bool closed = false; // the window's close handling has run
    // Why the data folder cannot take the settings files, found at start; empty when it can.
    // The user is told once, at start, and not again on close.
    std::string settings_folder_problem;
    // Tells the user which settings files the close could not write, and why.
    void report_unsaved_settings();
    // Creates the built-in plug-ins and registers them with the plug-in host.
    void create_plugins();
    void register_model_events();
    // Shared by the handlers of events from other threads while they run; taken exclusively by
    // the destructor, which then marks the controller gone.
    struct Gate {
        std::shared_mutex mutex;
        bool open = true; // guarded by mutex
    };
    std::shared_ptr<Gate> gate = std::make_shared<Gate>();
};

// The device name for an entry of the device list: the entry itself, or for the image-import
// entry the image file the user picks (the entry text when the dialog is cancelled).
std::wstring get_device_name(const std::wstring& entry);

} // namespace app
