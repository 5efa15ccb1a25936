#pragma once

// Per-element state of "ovixvarnis": the processing engine extended by the binding to the
// camera source upstream (its property provider, the "device-open"/"device-close" signals, the
// camera environment), the published list of software properties, and the property structure
// written through "prop-init"/"ovix-properties".
//
// Pad-link signals, state changes and the source's device signals arrive on the threads
// GStreamer and the camera choose; binding_mutex_ serialises them for one element. The camera
// handles of the environment are guarded by env_mutex_, which the streaming thread takes for
// its camera reads and writes, so a device closing while frames flow is safe.

#include "lib/gst-helper/src/gst-helper/gobject_ptr.h"
#include "lib/gst-helper/src/ovixprop1.0_gobject/property_provider.h"
#include "src/gstovixvarnis/varnis_engine.h"
#include "src/gstovixvarnis/varnis_environment.h"

#include <gst/gst.h>
#include <ovix/ovix-property.h>

#include <atomic>
#include <functional>
#include <mutex>
#include <string>

namespace gst_helper {

// One signal connection whose handler is a function of the emitting element. Not copyable.
class gst_device_connect_signal {
public:
    using handler = std::function<void(GstElement*)>;

    gst_device_connect_signal() = default;
    ~gst_device_connect_signal();
    gst_device_connect_signal(const gst_device_connect_signal&) = delete;
    gst_device_connect_signal& operator=(const gst_device_connect_signal&) = delete;

    // False when already connected or GLib refuses the connection.
    bool connect(GstElement* element, const char* signal, handler fn);
    // Removes the handler from its element (while the caller still holds a reference to it).
    void disconnect();
    bool is_connected() const noexcept { return handler_id_ != 0; }

    static void fwd_func(GstElement* element, gpointer user_data);

private:
    GstElement* element_ = nullptr; // not owned
    gulong handler_id_ = 0;
    handler fn_;
};

} // namespace gst_helper

namespace ovixvarnis {

// This plug-in's version, "1.0.1".
const char* get_ovixvarnis_version() noexcept;

// "YUY2" and "IYU1" (the caps name of "Y411") cameras: saturation and hue stay in software.
bool is_supported_yuv(img::fourcc fcc) noexcept;

// The element's factory makes the type "GstOvixSrc".
bool is_gst_ovixsrc(GstElement* element);

// Decides which functions run in software for this camera and fetches the camera properties
// the engine drives. Never logs or throws.
void init_env_from_ovix_camera2(GstElement* source, OvixPropertyProvider* provider,
                                varnis_environment& env);

class varnis_state : public VarnisEngine {
public:
    explicit varnis_state(GstElement* element);
    ~varnis_state() override;

    bool try_connect_to_source(bool report);
    bool ensure_connected_to_source();
    // Why the last binding attempt failed, for the element error the user sees.
    std::string connect_failure();
    void init_from_source();

    void on_device_opened();
    void on_device_closed();
    void on_input_pad_linked();
    void on_input_pad_unlinked();

    void assign_init_struct_params();
    void apply_properties(const GstStructure& structure);
    void set_properties(const GstStructure* structure);
    GstStructure* get_properties();

    void notify_paused_to_ready() { stop_stream(); }
    // Drops the source reference and the signal connections (element disposal).
    void release_source();

    ovixprop1_gobj::ovix_property_provider& provider() noexcept { return provider_; }
    bool is_connected() const noexcept { return connected_.load(); }
    bool has_source();

    std::atomic<bool> force_bayer_input{false};

private:
    void device_set(GstElement* element); // takes over the reference
    void device_clear();
    void init_from_source_locked();
    void close_device_locked();

    // Guards the binding: the source, the connections, the init structure and connected_.
    std::recursive_mutex binding_mutex_;
    gobject_helper::gobject_ptr<GstElement> source_;
    OvixPropertyProvider* source_provider_ = nullptr; // source_ viewed as provider
    GstElement* element_;                             // the owning element (not owned)
    std::mutex env_mutex_;                            // guards the camera handles of env_data_
    varnis_environment env_data_;
    GstStructure* init_structure_ = nullptr;
    std::string connect_failure_;
    gst_helper::gst_device_connect_signal device_open_;
    gst_helper::gst_device_connect_signal device_close_;
    ovixprop1_gobj::ovix_property_provider provider_;
    std::atomic<bool> connected_{false};
};

} // namespace ovixvarnis
