// The settings docks: histogram, filters, camera properties, sequence settings and sequence
// timer.
//
// Each dock gets its handlers once, when this class first sees it; later openings only raise and
// refresh it. Every handler acts on the device selected at the moment it runs.

#include <spdlog/spdlog.h>

#include "app/device_instance.h"
#include "app/main_model.h"
#include "app/property_view_controller.h"
#include "app/sequence_dock_data.h"
#include "app/settings_docks.h"
#include "app_core/histogram_settings_view.h"
#include "app_core/main_view.h"
#include "app_core/parameter_view.h"
#include "app_core/property_view.h"
#include "app_core/sequence_settings_view.h"
#include "app_core/sequence_timer_view.h"
#include "app_core/timeout_controller.h"
#include "controllers/histogram.h"
#include "controllers/video_device_controller.h"

namespace app {

namespace {

// True for the 8- and 16-bit monochrome types only; every other image type counts as colour in the
// histogram's colour checks.
bool is_mono(zor_imagesource::image_type type) {
    return type == zor_imagesource::image_type::MONO8 ||
           type == zor_imagesource::image_type::MONO16;
}

// Null when nothing is selected or the selected instance has no histogram. The handlers call this
// each time they run, so they follow the selection as it changes.
Histogram* selected_histogram(MainModel& model) {
    return model.selected ? model.selected->histogram() : nullptr;
}

} // namespace

// The view and model are shared; the timeout controller is held by reference, so it must outlive
// this object.
SettingsDocks::SettingsDocks(std::shared_ptr<IMainView> view_, std::shared_ptr<MainModel> model_,
                             TimeoutController& gui_, Hooks hooks_)
    : view(std::move(view_)), model(std::move(model_)), gui(gui_), hooks(std::move(hooks_)) {}

SettingsDocks::~SettingsDocks() = default;

// Without a selection nothing is refreshed, not even the property view. With
// `last_sequence_timer_update` at 5000, a tick at 6000 leaves the timer dock alone and one at 6001
// refreshes it, so a running sequence updates it about once per 1000 clock units.
void SettingsDocks::tick(std::int64_t now) {
    if (!model->selected) {
        return;
    }
    if (model->selected->sequence.imageSequenceISRunning() &&
        now - last_sequence_timer_update > 1000) {
        last_sequence_timer_update = now;
        updateSequenceTimerView();
    }
    refreshPropertyView();
}

// --- histogram ---------------------------------------------------------------------------------

std::shared_ptr<IHistogramSettingsView> SettingsDocks::open_histogram_view() {
    // The stored dock is also read on the streaming thread in updateHistogram, hence the lock. A
    // dock that is gone yields null.
    std::lock_guard lock(histogram_view_mutex);
    return histogram_view.lock();
}

void SettingsDocks::showHistogram() {
    const auto dock = view->showHistogramView();
    if (!dock) {
        return;
    }
    // Handlers are attached only while no dock is stored, so showing the dock again does not
    // attach them a second time.
    if (!open_histogram_view()) {
        dock->onChannelsChanged += [this](IViewBase*, std::wstring mode) {
            if (Histogram* histogram = selected_histogram(*model)) {
                histogram->setChannelsMode(mode);
            }
        };
        dock->onDisplayModeChanged += [this](IViewBase*, std::wstring mode) {
            if (Histogram* histogram = selected_histogram(*model)) {
                histogram->setDisplayMode(mode);
            }
        };
        dock->onShowZerosChanged += [this](IViewBase*, bool on) {
            if (Histogram* histogram = selected_histogram(*model)) {
                histogram->setShowZerosEnabled(on);
            }
        };
        // The histogram is drawn in the top third of the dock's area: for a height of 300 it
        // starts at y 5 and is 300 / 3 - 13 = 87 high.
        dock->onDrawHistogram +=
            [this](IViewBase*, zorgx::Graphics* graphics, int width, int height) {
                Histogram* histogram = selected_histogram(*model);
                if (histogram && graphics) {
                    histogram->drawHistogram(*graphics, 0, 5, width, height / 3 - 13);
                }
            };
        // The dock is published only after its handlers are attached, so the streaming thread
        // never sees a half-wired dock.
        std::lock_guard lock(histogram_view_mutex);
        histogram_view = dock;
    }
    // Without a histogram, the dock keeps the values it already shows.
    if (Histogram* histogram = selected_histogram(*model)) {
        dock->updateData(histogram->showZeros(), histogram->displayMode(),
                         histogram->channelsMode());
    }
}

// The open dock follows the selection: it is refreshed from the selected histogram, or closed when
// there is none.
void SettingsDocks::updateHistogramView() {
    const auto dock = open_histogram_view();
    if (!dock) {
        return;
    }
    if (Histogram* histogram = selected_histogram(*model)) {
        dock->updateData(histogram->showZeros(), histogram->displayMode(),
                         histogram->channelsMode());
        return;
    }
    view->closeHistogramView();
}

// Returns early for a device the model no longer knows, or when the histogram asks for no update.
void SettingsDocks::updateHistogram(VideoDeviceController* device,
                                    const zor_imagesource::image_descriptor& frame) {
    // Streaming thread: the model's map and selection are copied under the model's lock.
    const zor_imagesource::DeviceID id = device->device_id;
    const auto [instance, selected_instance] = model->instanceAndSelection(id);
    if (!instance) {
        return;
    }
    Histogram* histogram = instance->histogram();
    if (!histogram || !histogram->needUpdate()) {
        return;
    }
    const auto selected = selected_instance ? selected_instance->device() : nullptr;
    const auto dock = open_histogram_view();
    if (selected && dock) {
        // The current format is colour when it is not mono. Colour is available when any offered
        // pixel format is not mono: for MONO8 and MONO16 alone it stays false.
        const bool colour = !is_mono(selected->videoformatCurrent().type);
        bool available = false;
        for (const auto type : selected->pixelformats()) {
            available = available || !is_mono(type);
        }
        // Widgets are touched only on the GUI thread. The posted call looks the dock up again,
        // since it may have closed before the call runs.
        gui.beginInvoke([this, colour, available] {
            if (const auto shown = open_histogram_view()) {
                shown->updateUi(colour, available);
            }
        });
        // The frame feeds the selected device's histogram, or another device's histogram when it
        // needs data from outside the view, and the dock is redrawn.
        if (selected->device_id == id) {
            histogram->updateHistogram(frame);
            dock->redraw();
        } else if (histogram->needDataExternal()) {
            histogram->updateHistogram(frame);
            dock->redraw();
        }
        return;
    }
    // With no dock or no selection, a histogram is still fed when it needs external data, but
    // nothing is drawn.
    if (histogram->needDataExternal()) {
        histogram->updateHistogram(frame);
    }
}

// --- filters -----------------------------------------------------------------------------------

void SettingsDocks::showFilterView() {
    // The item list and handlers are set only once, while no dock is stored. Without a device the
    // dock is shown but not stored, so the next call tries again.
    const auto dock = view->showFilterView();
    if (!dock || filter_view.lock()) {
        return;
    }
    const auto device = model->selected ? model->selected->device() : nullptr;
    if (!device) {
        return;
    }
    std::vector<std::wstring> names;
    for (const auto& filter : device->live_filters.pipeline.filters) {
        names.push_back(filter->name);
    }
    dock->updateItems(names);
    // Every filter carrying the chosen name is switched, then the dock is rebuilt to show or hide
    // its parameters.
    dock->onEnabledChanged += [this](IViewBase*, bool enabled) {
        const auto shown = filter_view.lock();
        const auto selected = model->selected ? model->selected->device() : nullptr;
        if (!shown || !selected) {
            return;
        }
        const std::wstring chosen = shown->selectedItem();
        for (const auto& filter : selected->live_filters.pipeline.filters) {
            if (filter->name == chosen) {
                filter->setValue(L"Enabled", enabled);
            }
        }
        updateFilterView();
    };
    dock->onSelectedItemChanged += [this](IViewBase*, std::wstring) { updateFilterView(); };
    filter_view = dock;
    updateFilterView();
}

void SettingsDocks::updateFilterView() {
    const auto dock = filter_view.lock();
    if (!dock) {
        return;
    }
    // The parameters are cleared first so that those of the previously chosen filter do not
    // remain.
    dock->clearParameters();
    const auto device = model->device();
    if (!device) {
        view->closeFilterView();
        return;
    }
    const bool active = device->live_filters.pipeline.active;
    const std::wstring chosen = dock->selectedItem();
    // Only the first filter with the chosen name is shown: its parameters appear only while it is
    // enabled. If no name matches, the switch is left unchanged.
    for (const auto& filter : device->live_filters.pipeline.filters) {
        if (filter->name != chosen) {
            continue;
        }
        const bool enabled = filter->enabled();
        if (enabled) {
            dock->addParameters(filter->parameterList);
        }
        dock->setEnabledSwitch(enabled);
        break;
    }
    // The whole dock is greyed while the device's filter pipeline is inactive.
    dock->setEnabled(active);
}

// --- camera properties -------------------------------------------------------------------------

void SettingsDocks::showSettings() {
    if (!model->device()) {
        return;
    }
    const auto dock = view->showPropertyView();
    if (!dock) {
        return;
    }
    // The close handler is attached once. Closing the dock disposes the controller, and the next
    // call creates a new one.
    if (!property_view.lock()) {
        dock->onClose += [this](IViewBase*) { closeSettings(); };
        property_view = dock;
    }
    if (!property_view_controller) {
        // The controller is bound to the dock's raw pointer; the stored weak pointer does not keep
        // the dock alive.
        property_view_controller = std::make_shared<PropertyViewController>(dock.get());
        updatePropertyView();
    }
}

void SettingsDocks::closeSettings() {
    // Does nothing when no controller exists, so closing twice is harmless.
    if (!property_view_controller) {
        return;
    }
    property_view_controller->dispose();
    property_view_controller.reset();
}

void SettingsDocks::updatePropertyView() {
    if (!property_view_controller) {
        return;
    }
    // The controller is reset to the current device. Without one, both the controller and the dock
    // are closed.
    if (const auto device = model->device()) {
        property_view_controller->reset(device);
        return;
    }
    closeSettings();
    view->closePropertyView();
}

void SettingsDocks::refreshPropertyView() {
    // Called on every tick that has a selection, so the dialog tracks the device's live values.
    if (property_view_controller) {
        property_view_controller->updateDialog();
    }
}

// --- sequence settings and timer ---------------------------------------------------------------

void SettingsDocks::showSequenceSettings() {
    const auto instance = model->selected;
    if (!instance) {
        return;
    }
    // The dock is opened with the selected sequence's current settings.
    const auto dock =
        view->showSequenceSettingsView(toSequenceViewData(instance->sequence.getData()));
    if (!dock) {
        return;
    }
    if (!sequence_settings_view.lock()) {
        dock->onClose += [](IViewBase*) {};
        // A change is written to the device selected when it happens. The timer dock is then
        // refreshed so the next file name and the interval follow at once.
        dock->onDataChanged += [this](IViewBase*, SequenceViewData data) {
            const auto selected = model->selected;
            if (!selected) {
                return;
            }
            selected->sequence.setData(toImageSequenceSettings(data));
            updateSequenceTimerView();
        };
        sequence_settings_view = dock;
    }
    updateSequenceSettingsView();
}

void SettingsDocks::updateSequenceSettingsView() {
    const auto dock = sequence_settings_view.lock();
    if (!dock) {
        return;
    }
    const auto instance = model->selected;
    if (!model->device() || !instance) {
        view->closeSequenceSettingsView();
        return;
    }
    dock->deviceName = instance->name();
    dock->updateData(toSequenceViewData(instance->sequence.getData()));
    // The settings stay greyed while a run is active, so they cannot change under it.
    dock->setEnabled(!instance->sequence.imageSequenceISRunning());
}

void SettingsDocks::showSequenceTimer() {
    if (!model->device()) {
        return;
    }
    // The dock opens empty; the update below fills it from the selected sequence.
    const auto dock = view->showSequenceTimerView(SequenceTimerData{});
    if (!dock) {
        return;
    }
    if (!sequence_timer_view.lock()) {
        dock->onStart += [this](IViewBase*) {
            const auto settings = sequence_settings_view.lock();
            // The settings dock is greyed before the start and enabled again only if the start
            // throws.
            if (settings) {
                settings->setEnabled(false);
            }
            if (const auto instance = model->selected) {
                // A sequence that cannot start (a missing target folder, a prefix that is no
                // file name) must not end the program from a button's click.
                try {
                    instance->sequence.startImageSequence();
                } catch (const std::exception& error) {
                    spdlog::error("failed to start the image sequence: {}", error.what());
                    if (settings) {
                        settings->setEnabled(true);
                    }
                    hooks.show_failure(error);
                }
            }
            // Reset even after a failed start, so the next timer refresh waits a full interval.
            last_sequence_timer_update = hooks.clock();
        };
        dock->onStop += [this](IViewBase*) {
            if (const auto instance = model->selected) {
                // Stopping re-enables the settings dock without checking which device it shows.
                instance->sequence.stopImageSequence();
            }
            if (const auto settings = sequence_settings_view.lock()) {
                settings->setEnabled(true);
            }
        };
        dock->onSettings += [this](IViewBase*) { showSequenceSettings(); };
        sequence_timer_view = dock;
    }
    updateSequenceTimerView();
}

void SettingsDocks::updateSequenceTimerView() {
    const auto dock = sequence_timer_view.lock();
    if (!dock) {
        return;
    }
    const auto instance = model->selected;
    if (!model->device() || !instance) {
        view->closeSequenceTimerView();
        return;
    }
    dock->updateData(toSequenceTimerData(instance->sequence));
}

// While a run is active, the first of the timer's three button flags is off and the second on;
// otherwise the reverse. The third stays on either way. After a run ends, the settings dock is
// enabled only if it shows the device named here, and is disabled if it shows any other.
void SettingsDocks::updateSequenceDocks(bool running, const std::wstring& device_name) {
    if (running) {
        if (const auto timer = sequence_timer_view.lock()) {
            timer->setButtonsEnabled(false, true, true);
        }
    } else {
        if (const auto settings = sequence_settings_view.lock()) {
            settings->setEnabled(settings->deviceName == device_name);
        }
        if (const auto timer = sequence_timer_view.lock()) {
            timer->setButtonsEnabled(true, false, true);
        }
    }
    // The figures at once: the tick refreshes them only while a run is active, so without
    // this the dock would keep those of the last second of the run.
    updateSequenceTimerView();
}

} // namespace app
