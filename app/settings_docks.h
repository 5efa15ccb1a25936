// The settings docks the main view controller serves: histogram, filters, camera properties,
// sequence settings and sequence timer, each acting on the device selected when it is used.
#pragma once

#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

#include "imagesource/image_descriptor.h"

namespace app {

class IHistogramSettingsView;
class IMainView;
class IParameterView;
class IPropertyView;
class ISequenceSettingsView;
class ISequenceTimerView;
class MainModel;
class PropertyViewController;
class TimeoutController;
class VideoDeviceController;

// The docks belong to the window; this class observes them through weak pointers, gives each its
// handlers once (when it first sees it) and refreshes or closes them when the selection changes.
// GUI thread, except updateHistogram (a streaming thread), which posts its dock work to the tick.
class SettingsDocks {
public:
    struct Hooks {
        // The tick's clock (milliseconds of a steady clock).
        std::function<std::int64_t()> clock;
        // A sequence refused to start: the user is told.
        std::function<void(const std::exception&)> show_failure;
    };

    // `gui` runs posted jobs on the next tick.
    SettingsDocks(std::shared_ptr<IMainView> view, std::shared_ptr<MainModel> model,
                  TimeoutController& gui, Hooks hooks);
    ~SettingsDocks();
    SettingsDocks(const SettingsDocks&) = delete;
    SettingsDocks& operator=(const SettingsDocks&) = delete;

    void showHistogram();
    void updateHistogramView();
    void updateHistogram(VideoDeviceController* device,
                         const zor_imagesource::image_descriptor& frame);
    void showFilterView();
    void updateFilterView();
    void showSettings();
    // The property dock closed: its controller is ended.
    void closeSettings();
    void updatePropertyView();
    // The open property dock's values.
    void refreshPropertyView();
    void showSequenceSettings();
    void updateSequenceSettingsView();
    void showSequenceTimer();
    void updateSequenceTimerView();
    // The sequence docks after a sequence of the named device started or stopped.
    void updateSequenceDocks(bool running, const std::wstring& device_name);
    // The tick's part: while the selected device's sequence runs, the timer dock once a second;
    // the property dock's values on every tick.
    void tick(std::int64_t now);

    std::weak_ptr<ISequenceSettingsView> sequence_settings_view;
    std::weak_ptr<ISequenceTimerView> sequence_timer_view;
    std::int64_t last_sequence_timer_update = 0; // milliseconds of the hooks' clock
    std::weak_ptr<IHistogramSettingsView> histogram_view;
    std::weak_ptr<IPropertyView> property_view;
    // Serves the property dock from its first opening with a device until it closes.
    std::shared_ptr<PropertyViewController> property_view_controller;
    std::weak_ptr<IParameterView> filter_view;

private:
    std::shared_ptr<IHistogramSettingsView> open_histogram_view();

    std::shared_ptr<IMainView> view;
    std::shared_ptr<MainModel> model;
    TimeoutController& gui;
    Hooks hooks;
    // Guards histogram_view: the GUI thread sets it, streaming threads look at it.
    std::mutex histogram_view_mutex;
};

} // namespace app
