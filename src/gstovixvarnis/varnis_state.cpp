// Per-element state of "ovixvarnis": the binding to the camera source upstream, the published
// software properties and the property structure written through "prop-init".

#include "src/gstovixvarnis/varnis_state.h"

#include "img_pipe/transform_pipe.h"
#include "lib/gst-helper/src/gst-helper/gst_helper.h"
#include "lib/gst-helper/src/gst-helper/ovixprop1_consumer.h"
#include "lib/gst-helper/src/ovixprop1.0_gobject/property_serialize.h"
#include "src/gstovixvarnis/caps_helper.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string_view>

// Binds one processing element to the nearest upstream element that exposes the camera property
// provider, and follows that source through its "device-open" and "device-close" signals. On each
// open, init_env_from_ovix_camera2 reads the camera's caps and properties to decide which
// functions the engine runs in software and which camera handles it drives. The software property
// list is then published and the stored property structure is applied. On close or unlink, the
// list is withdrawn before the handles are dropped. binding_mutex_ is recursive so the locked
// helpers can nest, and it serialises every binding change; env_mutex_ guards only the environment
// shared with the engine.
GST_DEBUG_CATEGORY_EXTERN(gst_ovixvarnis_debug_category);
#define GST_CAT_DEFAULT gst_ovixvarnis_debug_category

namespace gst_helper {

// Removes the handler so that GLib never calls fwd_func with a pointer to a destroyed object.
gst_device_connect_signal::~gst_device_connect_signal() {
    disconnect();
}

bool gst_device_connect_signal::connect(GstElement* element, const char* signal, handler fn) {
    // One object holds at most one connection; a second connect is refused until disconnect.
    if (handler_id_ != 0) {
        return false;
    }
    // The handler is in place before GLib can call it.
    fn_ = std::move(fn);
    const gulong id =
        g_signal_connect_data(element, signal, G_CALLBACK(&gst_device_connect_signal::fwd_func),
                              this, nullptr, GConnectFlags(0));
    if (id == 0) {
        // After a failed connection no handler is stored, so is_connected stays false and a later
        // connect may retry.
        fn_ = nullptr;
        return false;
    }
    element_ = element;
    handler_id_ = id;
    return true;
}

void gst_device_connect_signal::disconnect() {
    // Safe to call repeatedly: after the first call both id and element are reset, so the GLib
    // call is skipped.
    if (handler_id_ != 0 && element_ != nullptr) {
        g_signal_handler_disconnect(element_, handler_id_);
    }
    handler_id_ = 0;
    element_ = nullptr;
    fn_ = nullptr;
}

void gst_device_connect_signal::fwd_func(GstElement* element, gpointer user_data) {
    // user_data is the object passed to g_signal_connect_data, which stays valid while the handler
    // is connected.
    auto* self = static_cast<gst_device_connect_signal*>(user_data);
    if (self->fn_) {
        self->fn_(element);
    }
}

} // namespace gst_helper

namespace ovixvarnis {

namespace {

constexpr const char* plugin_version = "1.0.1";

template <class T>
std::unique_ptr<T> fetch_typed(OvixPropertyProvider* provider, const char* name) {
    auto r = ovixprop1_consumer::get_property_interface(provider, name);
    // The type tag is checked before the dynamic_cast, so a property of another kind under the
    // same name gives nullptr.
    if (!r || !r.value() || r.value()->get_property_type() != T::type) {
        return nullptr;
    }
    auto* typed = dynamic_cast<T*>(r.value().get());
    if (typed == nullptr) {
        return nullptr;
    }
    // Ownership moves from the lookup result to the returned pointer; on any earlier return, r
    // still owns the handle and frees it.
    r.value().release();
    return std::unique_ptr<T>(typed);
}

// Claims a camera function for software: the claim's handle when the camera has the boolean and
// accepts true, else none.
std::unique_ptr<ovixprop1::property_interface_boolean> claim(OvixPropertyProvider* provider,
                                                             const char* name, bool& exists) {
    auto handle = fetch_typed<ovixprop1::property_interface_boolean>(provider, name);
    exists = handle != nullptr;
    // A falsy result from set_property_value is taken as acceptance; a handle that was refused is
    // dropped here, while exists still reports that the boolean is there.
    if (handle && !handle->set_property_value(true, 0)) {
        return handle;
    }
    return nullptr;
}

// Any text that parses to a nonzero integer enables the flag: "2" gives true, while "0", "abc" or
// an unset variable give false.
bool env_flag_from(const char* name) {
    const char* text = std::getenv(name);
    return text != nullptr && static_cast<std::int32_t>(std::strtol(text, nullptr, 10)) != 0;
}

using sca = software_control_add;

// Only fields still not_decided are set, so earlier choices from the caps survive; for example, a
// camera with "Gamma" gets ctrl_gamma not_offered, and one without it gets offered.
void decide(sca& field, bool camera_has) {
    if (field == sca::not_decided) {
        field = camera_has ? sca::not_offered : sca::offered;
    }
}

} // namespace

const char* get_ovixvarnis_version() noexcept {
    return plugin_version;
}

bool is_supported_yuv(img::fourcc fcc) noexcept {
    // "IYU1" is the caps name of "Y411": test the fourcc.
    return fcc == img::fourcc::YUY2 || fcc == img::fourcc::Y411;
}

bool is_gst_ovixsrc(GstElement* element) {
    // A null element, or one without a factory, is never taken as the camera source.
    GstElementFactory* factory = element != nullptr ? gst_element_get_factory(element) : nullptr;
    if (factory == nullptr) {
        return false;
    }
    const GType type = gst_element_factory_get_element_type(factory);
    const char* name = type != 0 ? g_type_name(type) : nullptr;
    // The registered type name is compared, not the factory name.
    return name != nullptr && std::string_view(name) == "GstOvixSrc";
}

void init_env_from_ovix_camera2(GstElement* source, OvixPropertyProvider* provider,
                                varnis_environment& env) {
    env.clear();

    // Formats of the camera.
    if (GstPad* pad = source != nullptr ? gst_element_get_static_pad(source, "src") : nullptr) {
        if (GstCaps* caps = gst_pad_query_caps(pad, nullptr)) {
            const auto fccs = gst_helper::convert_GstCaps_to_fcc_list(caps);
            const auto any = [&](auto pred) { return std::any_of(fccs.begin(), fccs.end(), pred); };
            // A camera with mono formats and no Bayer format has no colour, so colour
            // transformation and white balance are not offered; saturation and hue are dropped too
            // unless a YUY2 or Y411 format is listed.
            if (!any(img::is_bayer_fcc) && any(img::is_mono_fcc)) {
                env.ctrl_color_transformation = sca::not_offered;
                env.ctrl_whitebalance = sca::not_offered;
                if (!any(is_supported_yuv)) {
                    env.ctrl_saturation = sca::not_offered;
                    env.ctrl_hue = sca::not_offered;
                }
            }
            env.ctrl_polarization =
                any(img::is_polarization_cam_format) ? sca::offered : sca::not_offered;
            gst_caps_unref(caps);
        }
        gst_object_unref(pad);
    }

    // Without a provider nothing can be read from the camera, so every function still undecided
    // runs in software, and white balance becomes fully automatic unless mono caps excluded it.
    if (provider == nullptr) {
        if (env.ctrl_whitebalance != sca::not_offered) {
            env.whitebalance_in_software = true;
            env.auto_whitebalance_in_software = true;
            env.ctrl_whitebalance = sca::offered;
        }
        for (auto* field : {&env.ctrl_brightness, &env.ctrl_contrast, &env.ctrl_saturation,
                            &env.ctrl_hue, &env.ctrl_gamma, &env.ctrl_color_transformation}) {
            if (*field == sca::not_decided) {
                *field = sca::offered;
            }
        }
        env.highlight_reduction_in_software = env.exposure_time != nullptr;
        return;
    }

    const auto has = [&](const char* name) {
        return ovixprop1_consumer::has_property_interface(provider, name);
    };

    // Auto functions the camera lacks run in software on the camera's values.
    if (!has("ExposureAuto")) {
        env.exposure_time =
            fetch_typed<ovixprop1::property_interface_float>(provider, "ExposureTime");
    }
    if (!has("GainAuto")) {
        env.gain = fetch_typed<ovixprop1::property_interface_float>(provider, "Gain");
    }
    if (!has("IrisAuto")) {
        env.iris = fetch_typed<ovixprop1::property_interface_integer>(provider, "Iris");
    }
    if (!has("FocusAuto")) {
        env.focus = fetch_typed<ovixprop1::property_interface_integer>(provider, "Focus");
    }

    // White balance.
    bool claim_exists = false;
    auto wb_claim = claim(provider, "ClaimBalanceWhiteSoftware", claim_exists);
    // When the claim property exists, software white balance runs only on a granted claim with all
    // three channel gains; otherwise wb_claim is released when the function returns.
    if (claim_exists) {
        if (wb_claim) {
            env.wb_red =
                fetch_typed<ovixprop1::property_interface_float>(provider, "BalanceWhiteRed");
            env.wb_green =
                fetch_typed<ovixprop1::property_interface_float>(provider, "BalanceWhiteGreen");
            env.wb_blue =
                fetch_typed<ovixprop1::property_interface_float>(provider, "BalanceWhiteBlue");
            if (env.wb_red && env.wb_green && env.wb_blue) {
                env.whitebalance_in_software = true;
                env.auto_whitebalance_in_software = false;
                env.camera_whitebalance_values = true;
                env.wb_claim = std::move(wb_claim);
            }
        }
    } else if (env.ctrl_whitebalance != sca::not_offered && !has("BalanceWhiteAuto")) {
        env.whitebalance_in_software = true;
        env.auto_whitebalance_in_software = true;
        env.ctrl_whitebalance = sca::offered;
    }

    // HDR gain.
    bool hdr_claim_exists = false;
    if (auto hdr_claim = claim(provider, "ClaimHDRGain", hdr_claim_exists)) {
        env.hdr_gain = fetch_typed<ovixprop1::property_interface_float>(provider, "HDRGain");
        // The claim is kept only together with a readable HDRGain; otherwise it is released at the
        // end of this block.
        if (env.hdr_gain) {
            env.hdr_claim = std::move(hdr_claim);
        }
    }

    decide(env.ctrl_brightness, has("Brightness") || has("BlackLevel"));
    decide(env.ctrl_contrast, has("Contrast"));
    decide(env.ctrl_saturation, has("Saturation"));
    decide(env.ctrl_hue, has("Hue"));
    decide(env.ctrl_gamma, has("Gamma"));
    decide(env.ctrl_color_transformation, has("ColorTransformationEnable"));

    // For example, a camera lacking "ExposureAuto" but having "ExposureTime" and no
    // "ExposureAutoHighlightReduction" gets highlight reduction in software.
    env.highlight_reduction_in_software =
        env.exposure_time != nullptr && !has("ExposureAutoHighlightReduction");
}

varnis_state::varnis_state(GstElement* element)
    : VarnisEngine(env_data_, env_mutex_), element_(element) {}

varnis_state::~varnis_state() {
    // The published list goes first, so no property call reaches the camera handles that are
    // cleared below.
    provider_.clear_list();
    device_close_.disconnect();
    device_open_.disconnect();
    if (init_structure_ != nullptr) {
        gst_structure_free(init_structure_);
    }
    std::lock_guard env_lock(env_mutex_);
    env_data_.clear();
}

bool varnis_state::has_source() {
    std::lock_guard lock(binding_mutex_);
    return static_cast<bool>(source_);
}

void varnis_state::device_set(GstElement* element) {
    source_ = gobject_helper::gobject_ptr<GstElement>::adopt(element);
    source_provider_ = ovixprop1_consumer::get_OvixPropertyProvider(element);
}

void varnis_state::device_clear() {
    source_.reset();
    source_provider_ = nullptr;
}

bool varnis_state::try_connect_to_source(bool report) {
    std::lock_guard lock(binding_mutex_);
    // Without a linked upstream element there is nothing to search, and connect_failure_ is left
    // unchanged.
    if (!gst_helper::has_connected_element_upstream(element_)) {
        return false;
    }
    GST_DEBUG_OBJECT(element_, "Called try_connect_to_source( %d )", report ? 1 : 0);

    auto found = gobject_helper::gobject_ptr<GstElement>::adopt(gst_helper::find_upstream_element(
        element_, [](GstElement* e) { return ovixprop1_consumer::has_OvixPropertyProvider(e); }));
    if (!found) {
        connect_failure_ = "no element upstream offers the camera stack's property provider";
        return false;
    }
    // Binding to the same source again is a no-op that keeps the existing connections.
    if (found.get() == source_.get()) {
        return true;
    }

    if (is_gst_ovixsrc(found.get())) {
        const std::string version = gst_helper::get_plugin_version_from_gst_element(found.get());
        int major = 0;
        int minor = 0;
        int patch = 0;
        // Only the camera source's own plug-in is version-checked; "1.0" fails here because sscanf
        // reads two fields, and "0.9.3" fails the major check below.
        if (version.empty() ||
            std::sscanf(version.c_str(), "%d.%d.%d", &major, &minor, &patch) != 3) {
            GST_ERROR_OBJECT(element_, "Failed to get version from source filter");
            connect_failure_ = "the camera source's plug-in version cannot be read";
            return false;
        }
        if (major < 1) {
            GST_WARNING_OBJECT(element_, "Version mismatch ovixvarnis='%s', camera='%s",
                               get_ovixvarnis_version(), version.c_str());
            connect_failure_ =
                "the camera source's plug-in version " + version + " is older than 1.0.0";
            return false;
        }
    }

    if (g_signal_lookup("device-open", G_OBJECT_TYPE(found.get())) == 0) {
        GST_ERROR_OBJECT(
            element_,
            "Source element does not have 'device-open'/'device-close' events. Failing connect");
        connect_failure_ = "the source element has no 'device-open'/'device-close' signals";
        return false;
    }
    // A previous source (the pad was relinked without an unlink in between) is let go first.
    if (source_) {
        close_device_locked();
        device_open_.disconnect();
        device_close_.disconnect();
        device_clear();
    }
    // The handlers capture this; they are disconnected in close paths, release_source and the
    // destructor before this object goes.
    if (!device_open_.connect(found.get(), "device-open",
                              [this](GstElement*) { on_device_opened(); })) {
        GST_ERROR_OBJECT(element_, "Failed to register 'device-open' signal");
        connect_failure_ = "the source's 'device-open' signal cannot be connected";
        return false;
    }
    if (!device_close_.connect(found.get(), "device-close",
                               [this](GstElement*) { on_device_closed(); })) {
        GST_ERROR_OBJECT(element_, "Failed to register 'device-close' signal");
        connect_failure_ = "the source's 'device-close' signal cannot be connected";
        return false;
    }
    device_set(found.release());

    // A zero timeout reads the current state without waiting.
    GstState current = GST_STATE_VOID_PENDING;
    const auto ret = gst_element_get_state(source_.get(), &current, nullptr, 0);
    // A source already in READY or higher has its device open, so the environment is built now
    // rather than on the next "device-open".
    if (ret != GST_STATE_CHANGE_FAILURE &&
        (current == GST_STATE_READY || current == GST_STATE_PAUSED ||
         current == GST_STATE_PLAYING)) {
        init_from_source_locked();
    }
    return true;
}

std::string varnis_state::connect_failure() {
    std::lock_guard lock(binding_mutex_);
    return connect_failure_;
}

bool varnis_state::ensure_connected_to_source() {
    std::lock_guard lock(binding_mutex_);
    // The recursive binding_mutex_ lets try_connect_to_source take the lock again from inside this
    // one.
    if (!source_ && !try_connect_to_source(true)) {
        return false;
    }
    // Repeated calls after a successful init do not rebuild the environment.
    if (connected_) {
        return true;
    }
    init_from_source_locked();
    return true;
}

void varnis_state::init_from_source() {
    std::lock_guard lock(binding_mutex_);
    init_from_source_locked();
}

void varnis_state::init_from_source_locked() {
    // A list still published from an earlier open is withdrawn before the environment changes.
    provider_.clear_list();
    {
        std::lock_guard env_lock(env_mutex_);
        // source_provider_ may be nullptr here, which selects the all-software branch of
        // init_env_from_ovix_camera2.
        init_env_from_ovix_camera2(source_.get(), source_provider_, env_data_);
    }
    // The environment must be complete before the engine connects and the list is published;
    // connected_ is set last, so set_properties keeps storing structures until the list exists.
    connect_to_camera(env_data_);
    provider_.create_list(this);
    assign_init_struct_params();
    connected_ = true;
}

void varnis_state::on_device_opened() {
    init_from_source();
}

void varnis_state::close_device_locked() {
    // Cleared first, so set_properties from now on stores its structure instead of applying it to
    // a withdrawn list.
    connected_ = false;
    // Withdraw the list first (waits for property calls in flight), then let the handles go;
    // the streaming thread uses them only under env_mutex_.
    provider_.clear_list();
    {
        std::lock_guard env_lock(env_mutex_);
        env_data_.clear();
    }
    // The engine's own disconnect, not one of the signal connections.
    disconnect();
}

void varnis_state::on_device_closed() {
    std::lock_guard lock(binding_mutex_);
    close_device_locked();
}

void varnis_state::on_input_pad_linked() {
    try_connect_to_source(false);
}

void varnis_state::on_input_pad_unlinked() {
    std::lock_guard lock(binding_mutex_);
    // After an unlink everything is dropped, so the next link binds from scratch.
    close_device_locked();
    device_open_.disconnect();
    device_close_.disconnect();
    device_clear();
}

void varnis_state::release_source() {
    std::lock_guard lock(binding_mutex_);
    // Disconnect while the reference is still held, so the source is never touched after it went.
    device_open_.disconnect();
    device_close_.disconnect();
    device_clear();
}

void varnis_state::assign_init_struct_params() {
    // The flags are read again on every device open, so changes to the environment take effect on
    // the next open.
    print_timing = env_flag_from("OVIX_VARNIS_PRINT_TIMING_DATA");
    enable_profiler = env_flag_from("OVIX_VARNIS_ENABLE_PROFILER");
    if (init_structure_ != nullptr) {
        // init_structure_ is kept after applying, so the same values are applied again on each
        // later open.
        apply_properties(*init_structure_);
    }
}

void varnis_state::apply_properties(const GstStructure& structure) {
    auto* own = reinterpret_cast<OvixPropertyProvider*>(element_);
    ovixprop1_gobj::apply_properties(
        own, structure, [](const GError& err, const std::string& name, const GValue*) {
            GST_WARNING("Failed to init property named '%s' due to: '%s'", name.c_str(),
                        err.message != nullptr ? err.message : "");
        });
}

void varnis_state::set_properties(const GstStructure* structure) {
    std::lock_guard lock(binding_mutex_);
    // Before connecting, the structure replaces any stored one; nullptr clears it.
    if (!connected_) {
        if (init_structure_ != nullptr) {
            gst_structure_free(init_structure_);
        }
        init_structure_ = structure != nullptr ? gst_structure_copy(structure) : nullptr;
        return;
    }
    if (structure != nullptr) {
        // While connected, the values go straight to the published properties, and the stored init
        // structure is left as it was.
        apply_properties(*structure);
    }
}

GstStructure* varnis_state::get_properties() {
    std::lock_guard lock(binding_mutex_);
    if (connected_) {
        // The caller owns the returned structure in every case, and gets nullptr when unconnected
        // with nothing stored.
        GstStructure* structure = gst_structure_new_empty("ovixvarnis");
        ovixprop1_gobj::serialize_properties(reinterpret_cast<OvixPropertyProvider*>(element_),
                                             *structure);
        return structure;
    }
    return init_structure_ != nullptr ? gst_structure_copy(init_structure_) : nullptr;
}

} // namespace ovixvarnis
