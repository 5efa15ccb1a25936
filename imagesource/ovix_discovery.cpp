// Camera discovery: the process-wide list of connected cameras, probed through GStreamer's
// device monitor, and the handler told of every refresh (cameras plugged in or out).

#include "imagesource/ovix_discovery.h"

#include <mutex>
#include <stdexcept>
#include <string>
#include <utility>

#include <gst/gst.h>
#include <spdlog/spdlog.h>

#include "helper/text.h"

namespace zor_imagesource {

namespace {

// The camera stack is missing: discovery cannot start.
class camera_stack_missing : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Raw text fields of one device as its property structure reports them; a missing field becomes an
// empty string.
struct CameraInfo {
    std::string serial;
    std::string model;
    std::string type;
};

// Process-wide discovery state.
class global {
public:
    // Every public function below goes through here, so whichever runs first performs the
    // GStreamer check, the camera-stack check and the first probe.
    static global& get_state() {
        static global state; // a throwing constructor leaves it for the next call to try again
        return state;
    }

    ~global() {
        if (check_bin) {
            gst_object_unref(check_bin);
        }
    }

    // A fresh device monitor filtered to the class "Video/Source/ovix" is only asked for its
    // devices once, not started. Names are built before the lock is taken; only the swap and the
    // handler call happen under list_mutex, so a handler that calls copy_devices or set_handler
    // would block on the non-recursive mutex.
    void updateDeviceList() {
        std::vector<CameraInfo> cameras;
        GstDeviceMonitor* monitor = gst_device_monitor_new();
        gst_device_monitor_add_filter(monitor, "Video/Source/ovix", nullptr);
        GList* devices = gst_device_monitor_get_devices(monitor);
        for (GList* it = devices; it; it = it->next) {
            GstStructure* props = gst_device_get_properties(GST_DEVICE(it->data));
            if (!props) {
                continue;
            }
            auto text = [props](const char* field) {
                const char* value = gst_structure_get_string(props, field);
                return std::string(value ? value : "");
            };
            cameras.push_back({text("serial"), text("model"), text("type")});
            gst_structure_free(props);
        }
        // Releases each device and the list itself; the property structures were already freed one
        // by one inside the loop.
        g_list_free_full(devices, gst_object_unref);
        gst_object_unref(monitor);

        std::vector<DeviceID> list;
        for (const auto& camera : cameras) {
            // Example: model "M1", type "USB" and serial "42" give the name "M1 - USB" with serial
            // "42".
            list.push_back({helper::utf8_to_wstring(camera.model + " - " + camera.type),
                            helper::utf8_to_wstring(camera.serial)});
        }

        std::lock_guard lock(list_mutex);
        this->devices = std::move(list);
        if (on_list_changed) {
            on_list_changed(this->devices);
        }
    }

    // A copy is returned so that callers iterate without the lock while a later refresh replaces
    // the list.
    std::vector<DeviceID> copy_devices() {
        std::lock_guard lock(list_mutex);
        return devices;
    }

    void set_handler(std::function<void(std::vector<DeviceID>)> handler) {
        std::lock_guard lock(list_mutex);
        on_list_changed = std::move(handler);
    }

private:
    // The element made here is only a probe that the camera stack can be instantiated; it is kept
    // until the state is destroyed. The first refresh runs before the state exists, so its handler
    // is always empty.
    global() {
        if (!gst_is_initialized()) {
            throw std::runtime_error("GStreamer is not initialized!");
        }
        check_bin = gst_element_factory_make("ovixbin", "source");
        if (!check_bin) {
            throw camera_stack_missing(
                "'ovixbin' could not be initialized! Check zorcamera installation");
        }
        // Sinking the floating reference makes the destructor's unref the one that frees the
        // element.
        gst_object_ref_sink(check_bin);
        updateDeviceList();
    }

    std::mutex list_mutex; // guards devices and on_list_changed
    GstElement* check_bin = nullptr;
    std::vector<DeviceID> devices;
    std::function<void(std::vector<DeviceID>)> on_list_changed;
};

} // namespace

// Warnings and errors only are printed by default. gst_init may change the count and pointer it is
// given; passing copies leaves the caller's variables as they were.
void init_camera_lib(int argc, char** argv) {
    gst_debug_set_default_threshold(GST_LEVEL_WARNING);
    int local_argc = argc;
    char** local_argv = argv;
    gst_init(&local_argc, &local_argv);
    // Only the missing camera stack is caught; any other exception from the first discovery
    // propagates to the caller.
    try {
        global::get_state();
    } catch (const camera_stack_missing& e) {
        spdlog::error("init_camera_lib: {} No cameras are available.", e.what());
    }
}

// Every call refreshes the list, so the changed-handler fires on each probe as well.
std::vector<DeviceID> probe_cameras() {
    auto& state = global::get_state();
    state.updateDeviceList();
    return state.copy_devices();
}

// Only camera_stack_missing is turned into an empty list; the plain runtime_error for
// uninitialised GStreamer still propagates.
std::vector<DeviceID> availableVideoCaptureDevice() {
    try {
        return probe_cameras();
    } catch (const camera_stack_missing& e) {
        spdlog::warn("availableVideoCaptureDevice: {}", e.what());
        return {};
    }
}

void set_device_list_changed_handler(std::function<void(std::vector<DeviceID>)> handler) {
    global::get_state().set_handler(std::move(handler));
}

} // namespace zor_imagesource
