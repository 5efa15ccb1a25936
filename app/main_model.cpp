// MainModel: opening, selecting and closing devices, stream and format commands, the frame path on
// the streaming thread and the GUI tick.

#include "app/main_model.h"

#include <spdlog/spdlog.h>

#include "app/plugin_manager.h"
#include "app_core/path_text.h"
#include "helper/text.h"

namespace app {

using zor_imagesource::DeviceID;

// Controllers are made through make_controller and devices are listed through available_devices;
// the defaults build a VideoDeviceController, flagged as a still image when the name is a file,
// and ask VideoDeviceController for its devices.
MainModel::MainModel()
    : make_controller([](const std::wstring&, bool still_image) {
          return std::make_shared<VideoDeviceController>(still_image);
      }),
      available_devices(&VideoDeviceController::available_devices) {
    // A failed queued save is fired as failed_to_save_image with no sender.
    image_saver.error_callback = [this](const ImageSaveFailure& failure) {
        failed_to_save_image(nullptr, failure);
    };
}

MainModel::~MainModel() {
    // Streams end on this thread, before the instances go: a frame handler in flight can
    // never be left holding the last reference to its own device.
    for (const auto& [id, instance] : devices) {
        instance->device()->close();
    }
    // Taken out under devices_mutex, released after it (see the lock order at its declaration).
    std::shared_ptr<DeviceInstance> last_selected;
    decltype(devices) last_devices;
    {
        std::lock_guard lock(devices_mutex);
        last_selected.swap(selected);
        last_devices.swap(devices);
    }
    // The last references are released here, with devices_mutex no longer held, so the instances'
    // destructors run outside the lock.
    last_selected.reset();
    last_devices.clear();
    // Every queued image is written while the failure event can still be fired.
    image_saver.stop();
}

void MainModel::load() {
    load_application_settings();
}

void MainModel::set_selected(std::shared_ptr<DeviceInstance> instance) {
    {
        // on_frame_ready reads `selected` under the same lock from streaming threads.
        std::lock_guard lock(devices_mutex);
        selected.swap(instance);
    }
    // `instance` now holds the previous selection, released here, outside the lock.
}

bool MainModel::names_a_file(const std::wstring& name) {
    // A name the file system cannot take (longer than a file name may be) names no file: it may
    // still be a camera's.
    std::error_code error;
    // The error_code overload does not throw; on an error exists returns false. Example: a name
    // too long for the file system is treated as a camera name.
    return std::filesystem::exists(to_path(name), error);
}

bool MainModel::open_device(const std::wstring& name, bool fire_opened) {
    const bool still_image = names_a_file(name);
    Device controller = make_controller(name, still_image);
    // A device that fails to open leaves the map and the selection untouched.
    if (!controller->open_device(name)) {
        return false;
    }

    const DeviceID id = controller->device_id;
    auto instance = std::make_shared<DeviceInstance>(controller);
    // The sequence lives inside the same instance that holds the callbacks, so this pointer is
    // valid for as long as they can be called.
    ImageSequence* sequence = &instance->sequence;
    instance->on_save_image = [this, controller,
                               sequence](const zor_imagesource::image_descriptor& frame,
                                         std::filesystem::path path) {
        save_sequence_image(controller, *sequence, frame, path);
    };
    instance->on_sequence_stopped = [this](Device device) { sequence_stopped(nullptr, *device); };
    instance->on_sequence_started = [this](Device device) { sequence_started(nullptr, *device); };
    instance->on_confirm_overwrite = [this](std::string folder, std::string file) {
        // Without a confirm_sequence_overwrite handler the answer is No, so a run that would
        // overwrite a file does not start.
        return confirm_sequence_overwrite && confirm_sequence_overwrite(folder, file);
    };

    std::shared_ptr<DeviceInstance> replaced;
    {
        std::lock_guard lock(devices_mutex);
        // operator[] makes the slot when the id is new; an instance already there is moved out and
        // closed below.
        auto& slot = devices[id];
        replaced = std::move(slot);
        slot = instance;
    }
    if (replaced) {
        // The same device opened twice: the earlier controller is closed, not left streaming.
        if (selected == replaced) {
            set_selected(nullptr);
        }
        replaced->device()->close();
        replaced.reset();
    }
    // The frame callbacks are set only once the instance is in the map, so on_frame_ready finds it
    // for the first frame.
    register_device_events(controller);

    try {
        // Without a usable saved state the best format is chosen, and a frame rate only when the
        // device lists any.
        if (!load_device_state(controller)) {
            controller->setVideoformat(controller->findBestVideoformat());
            if (!controller->framerates().empty()) {
                controller->setFramerate(controller->reasonable_framerate());
            }
        }
        if (fire_opened) {
            device_opened(nullptr, controller);
        }
    } catch (const std::exception& e) {
        // A failure in restoring state or in the opened event is logged; the device stays open, is
        // selected and true is returned.
        spdlog::error("MainModel::open_device: {0}", e.what());
    }
    select_device(id);
    return true;
}

void MainModel::register_device_events(const Device& device) {
    device->image_ready_callback = [this](VideoDeviceController& controller,
                                          const zor_imagesource::image_descriptor& frame) {
        on_frame_ready(controller, frame);
    };
    device->pipeline_update_callback = [this](VideoDeviceController& controller) {
        pipeline_updated(nullptr, controller);
    };
}

void MainModel::select_device(const DeviceID& id) {
    // Choosing the device already selected fires no event.
    if (selected && selected->device()->device_id == id) {
        return;
    }
    if (auto instance = findInstance(id)) {
        set_selected(instance);
        selected_device_changed(nullptr, instance->device());
        return;
    }
    // An unknown id leaves the selection as it was.
    spdlog::error("MainModel::select_device() failed: Device '{}' is not availabale.",
                  helper::wstring_to_utf8(id.uniqueName()));
}

void MainModel::close_device(Device device, bool select_next, bool fire_closed) {
    if (!device) {
        return;
    }
    const DeviceID id = device->device_id;
    // The map is read without the lock: only this thread changes it.
    const auto found = devices.find(id);
    // A controller that was replaced by a newer one of the same device is no longer open.
    if (found == devices.end() || found->second->device() != device) {
        return;
    }
    std::shared_ptr<DeviceInstance> instance = found->second;

    // The state is saved only for a valid device; histogram and sequence settings are saved in any
    // case, all before the stream is closed.
    if (device->isValid()) {
        save_device_state(device);
    }
    instance->saveHistogram();
    instance->saveSequence();
    // The stream ends here, on the GUI thread, while the instance is still held.
    device->close();

    // Decided before the erase, since the selection is reset together with the map entry.
    const bool was_selected = selected == instance;
    {
        std::lock_guard lock(devices_mutex);
        devices.erase(id);
        if (was_selected) {
            selected.reset();
        }
    }
    if (fire_closed) {
        device_closed(nullptr, id);
    }
    if (was_selected && select_next) {
        // The next selection is the first device in map order, or none; selected_device_changed
        // fires even with null.
        auto next = devices.empty() ? nullptr : devices.begin()->second;
        set_selected(next);
        selected_device_changed(nullptr, next ? next->device() : nullptr);
    }
}

void MainModel::close() {
    save_application_settings();
    set_selected(nullptr);
    // A copy is walked, so the instances stay alive while their devices close and the closed
    // events run.
    const auto open = devices;
    for (const auto& [id, instance] : open) {
        const Device device = instance->device();
        if (device->isValid()) {
            save_device_state(device);
        }
        instance->saveHistogram();
        instance->saveSequence();
        device->close();
        device_closed(nullptr, id);
    }
    // The map is emptied under the lock and the instances are released when `closed` leaves scope,
    // after the lock.
    decltype(devices) closed;
    {
        std::lock_guard lock(devices_mutex);
        closed.swap(devices);
    }
}

bool MainModel::update_device(const std::wstring& name) {
    if (!selected) {
        spdlog::error("MainModel::close_device() failed: No device selected.");
        return false;
    }
    const Device previous = selected->device();
    const DeviceID previous_id = previous->device_id;
    // The new device is opened and selected first; when it fails, the previous device stays open
    // and selected.
    if (!open_device(name, false)) {
        return false;
    }
    // Closed without choosing a next device or firing device_closed; the plug-ins are told
    // directly instead. When the new name opens the same id, open_device has already closed the
    // previous controller and close_device returns at its replaced check.
    close_device(previous, false, false);
    PluginManager::deviceClosed(previous_id);
    return true;
}

std::vector<std::wstring> MainModel::unused_devices() {
    std::vector<std::wstring> names;
    for (const DeviceID& candidate : available_devices()) {
        bool open = false;
        for (const auto& [id, instance] : devices) {
            const Device device = instance->device();
            // Only an open device whose source_kind is 1 hides a candidate, matched by serial
            // alone; other kinds never hide one.
            if (device->source_kind == 1 && device->device_id.serial == candidate.serial) {
                open = true;
            }
        }
        if (!open) {
            names.push_back(candidate.uniqueName());
        }
    }
    return names;
}

MainModel::Device MainModel::device() {
    return selected ? selected->device() : nullptr;
}

std::pair<std::shared_ptr<DeviceInstance>, std::shared_ptr<DeviceInstance>>
MainModel::instanceAndSelection(const DeviceID& id) {
    std::lock_guard lock(devices_mutex);
    // Both are read under one lock, so a streaming thread gets a lookup and a selection taken at
    // the same moment.
    return {findInstance(id), selected};
}

MainModel::Device MainModel::device(const DeviceID& id) {
    const auto instance = findInstance(id);
    return instance ? instance->device() : nullptr;
}

std::shared_ptr<DeviceInstance> MainModel::findInstance(const DeviceID& id) {
    // Matches on the controller's own device_id rather than the map key, by a linear search; the
    // caller decides whether devices_mutex is held.
    for (const auto& [key, instance] : devices) {
        if (instance->device()->device_id == id) {
            return instance;
        }
    }
    return nullptr;
}

void MainModel::start() {
    if (!selected) {
        spdlog::error("MainModel::start() failed: No device selected.");
        return;
    }
    const Device device = selected->device();
    try {
        // device_starting fires before the start; an exception from either step fires
        // device_failed_to_start and is not rethrown.
        device_starting(nullptr, device);
        device->start();
    } catch (...) {
        device_failed_to_start(nullptr, device);
    }
}

void MainModel::stop() {
    if (!selected) {
        spdlog::error("MainModel::stop() failed: No device selected.");
        return;
    }
    try {
        selected->device()->stop();
    } catch (...) {
        // Stopping never fails the caller.
    }
}

template <class Change>
void MainModel::change_format(const char* no_device_text, Change change) {
    if (!selected) {
        if (no_device_text) {
            spdlog::error("{}", no_device_text);
        }
        return;
    }
    const Device device = selected->device();
    const bool was_running = device->isRunning();
    if (was_running) {
        stop();
    }
    change(*device);
    if (was_running) {
        start();
    }
}

void MainModel::set_framerate(float rate) {
    change_format("MainModel::set_framerate() failed: No device selected.",
                  [&](VideoDeviceController& d) { d.setFramerate(rate); });
}

void MainModel::set_videonorm(const std::string& norm) {
    change_format(nullptr, [&](VideoDeviceController& d) { d.set_videonorm(norm); });
}

void MainModel::set_inputchannel(const std::string& channel) {
    change_format(nullptr, [&](VideoDeviceController& d) { d.set_inputchannel(channel); });
}

void MainModel::set_videoformat(zor_imagesource::image_type type, zorgx::Vec2<int> size) {
    change_format("MainModel::set_videoformat() failed: No device selected.",
                  [&](VideoDeviceController& d) { d.setVideoformat(type, size); });
}

void MainModel::set_videoformat(const std::wstring& name) {
    change_format("MainModel::set_videoformat() failed: No device selected.",
                  [&](VideoDeviceController& d) { d.setVideoformat(name); });
}

void MainModel::set_BinningMode(const std::string& mode) {
    change_format("MainModel::set_BinningMode() failed: No device selected.",
                  [&](VideoDeviceController& d) { d.setBinningSkippingValue(mode); });
}

void MainModel::on_frame_ready(VideoDeviceController& controller,
                               const zor_imagesource::image_descriptor& frame) {
    // The event fires on the streaming thread before anything else, for every frame.
    frame_ready(nullptr, &controller, frame);
    try {
        std::shared_ptr<DeviceInstance> current;
        std::shared_ptr<DeviceInstance> own;
        {
            // Both instances are copied under the lock, so they stay alive after it is released
            // even if the GUI thread closes the device.
            std::lock_guard lock(devices_mutex);
            current = selected;
            for (const auto& [id, instance] : devices) {
                if (instance->device()->device_id == controller.device_id) {
                    own = instance;
                    break;
                }
            }
        }
        if (current && color_pick_active && controller.device_id == current->device()->device_id) {
            const zorgx::Vec2<float> at = pick_position;
            // Only frames of the selected device are picked from, at the pick position truncated
            // to whole pixels; the result waits in picked_color for update on the GUI thread.
            picked_color = color_of(
                current->device()->pickColor(static_cast<int>(at.x), static_cast<int>(at.y)));
            color_ready = true;
        }
        if (own) {
            // Each frame advances the sequence of its own device, selected or not.
            own->sequence.update(frame);
        }
    } catch (const std::exception& e) {
        spdlog::error("Failed to pick color. what(): {}", e.what());
    }
}

void MainModel::update() {
    // exchange clears the flag, so each picked colour is reported once.
    if (color_ready.exchange(false)) {
        zorgx::Color colour = picked_color;
        const zorgx::Vec2<float> at = pick_position;
        color_picked(nullptr, {static_cast<int>(at.x), static_cast<int>(at.y)}, colour);
    }
    std::vector<Device> lost;
    // A copy is walked, as closing a lost device erases it from the map.
    const auto open = devices;
    for (const auto& [id, instance] : open) {
        const Device device = instance->device();
        if (device->device_lost) {
            // Closed whatever its message did: a lost device left open would be reported on
            // every tick.
            lost.push_back(device);
            try {
                device_lost(nullptr, device);
            } catch (const std::exception& e) {
                spdlog::error("MainModel::update: device lost: {}", e.what());
            }
        } else if (device->noImagesInLiveMode()) {
            // A device that is not lost but shows no images in live mode is reported on every tick
            // while that lasts.
            no_images_in_live_mode(nullptr, device);
        }
    }
    for (const Device& device : lost) {
        try {
            // Lost devices are closed after the walk, each choosing a next selection and firing
            // device_closed.
            close_device(device, true, true);
        } catch (const std::exception& e) {
            spdlog::error("MainModel::update: closing a lost device: {}", e.what());
        }
    }
}

void MainModel::save_device_state(const Device& device) {
    try {
        // The state goes to the device's ".json" file; a failure is logged and never reaches the
        // caller.
        device->saveDeviceState(device_file_path(device, L".json"));
    } catch (const std::exception& e) {
        spdlog::error("Exception at VideoDeviceController::save_device_state: {}", e.what());
    }
}

bool MainModel::load_device_state(const Device& device) {
    try {
        const auto path = device_file_path(device, L".json");
        if (!std::filesystem::exists(path)) {
            // No saved file: false, so open_device chooses the format and rate itself.
            return false;
        }
        // Only a restored format returns true.
        switch (device->loadDeviceState(path)) {
        case VideoDeviceController::SavedFormat::restored:
            return true;
        case VideoDeviceController::SavedFormat::refused:
            // The camera no longer offers the saved format: it starts as a newly opened camera
            // does.
            spdlog::warn("The saved video format of '{}' cannot be used; it starts with its "
                         "default format.",
                         helper::wstring_to_utf8(device->device_id.uniqueName()));
            return false;
        case VideoDeviceController::SavedFormat::absent:
            break;
        }
        // Nothing saved to keep: the format and rate are chosen as for a newly opened camera.
        return false;
    } catch (const std::exception& e) {
        spdlog::error("Exception at VideoDeviceController::load_device_state: {}", e.what());
        return false;
    }
}

} // namespace app
