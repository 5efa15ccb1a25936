// Camera properties: the table that places camera property names in the property tree, and the
// typed range, value, switch, list and command interfaces with their caches and refresh threads.

#include "imagesource/ovix_property.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <stdexcept>
#include <utility>
#include <vector>

#include <spdlog/spdlog.h>

#include "imagesource/ovix_helper.h"

namespace zor_imagesource {

using IT = property_item_type;
using ET = property_element_type;

// SensorWidth and SensorHeight are deliberately absent: they are sensor facts, not gain settings,
// and must never be written through the gain item.
const std::map<std::string_view, QuilPropertyInfo> ovix_property_dict = {
    {"Gain", {IT::Gain, ET::Value}},
    {"GainAuto", {IT::Gain, ET::Auto}},
    {"GainAutoLowerLimit", {IT::Gain, ET::GainAutoLowerLimit}},
    {"GainAutoUpperLimit", {IT::Gain, ET::GainAutoUpperLimit}},

    {"ExposureTime", {IT::Exposure, ET::Value}},
    {"ExposureAuto", {IT::Exposure, ET::Auto}},
    {"ExposureAutoReference", {IT::Exposure, ET::AutoReference}},
    {"ExposureAutoLowerLimit", {IT::Exposure, ET::AutoMinValue}},
    {"ExposureAutoUpperLimit", {IT::Exposure, ET::AutoMaxValue}},
    {"ExposureAutoUpperLimitAuto", {IT::Exposure, ET::AutoMaxValueAuto}},
    {"ExposureAutoHighlightReduction", {IT::Exposure, ET::Highlightreduction}},

    {"BalanceWhiteAuto", {IT::WhiteBalance, ET::Auto}},
    {"BalanceWhiteMode", {IT::WhiteBalance, ET::WhiteBalanceMode}},
    {"BalanceWhiteAutoPreset", {IT::WhiteBalance, ET::Auto_Preset}},
    {"BalanceWhiteTemperaturePreset", {IT::WhiteBalance, ET::Auto_TemperaturePreset}},
    {"BalanceWhiteTemperature", {IT::WhiteBalance, ET::Temperature}},
    {"BalanceWhiteRed", {IT::WhiteBalance, ET::WhiteBalanceRed}},
    {"BalanceWhiteGreen", {IT::WhiteBalance, ET::WhiteBalanceGreen}},
    {"BalanceWhiteBlue", {IT::WhiteBalance, ET::WhiteBalanceBlue}},

    {"ClaimBalanceWhiteSoftware", {IT::ClaimBalanceWhiteSoftware, ET::Value}},
    {"ClaimHDRGain", {IT::ClaimHDRGain, ET::Value}},

    {"HDRGain", {IT::HDR, ET::Value}},
    {"HDRGainAuto", {IT::HDR, ET::Auto}},
    {"HDRGainAutoReference", {IT::HDR, ET::AutoReference}},

    {"BlackLevel", {IT::BlackLevel, ET::Value}},

    {"OffsetX", {IT::PartialScanOffset, ET::PartialScanOffsetX}},
    {"OffsetY", {IT::PartialScanOffset, ET::PartialScanOffsetY}},
    {"OffsetAutoCenter", {IT::PartialScanOffset, ET::PartialScanAutoCenter}},

    {"ReverseX", {IT::ReverseX, ET::Value}},
    {"ReverseY", {IT::ReverseY, ET::Value}},

    {"TriggerMode", {IT::TriggerMode, ET::TriggerMode}},
    {"TriggerSource", {IT::TriggerMode, ET::TriggerSource}},
    {"TriggerSoftware", {IT::TriggerMode, ET::SoftwareTrigger}},
    {"TriggerPolarity", {IT::TriggerMode, ET::TriggerPolarity}},
    {"TriggerExposureMode", {IT::TriggerMode, ET::TriggerExposureMode}},
    {"TriggerBurstCount", {IT::TriggerMode, ET::TriggerBurstCount}},
    {"Default", {IT::TriggerMode, ET::TriggerDefault}},
    {"TriggerOperation", {IT::TriggerMode, ET::TriggerOperation}},
    {"TriggerDebouncer", {IT::TriggerMode, ET::TriggerDebounceTime}},
    {"TriggerMask", {IT::TriggerMode, ET::TriggerMaskTime}},
    {"TriggerDenoise", {IT::TriggerMode, ET::TriggerDenoise}},
    {"TriggerDelay", {IT::TriggerMode, ET::TriggerDelay}},
    {"TriggerActivation", {IT::TriggerMode, ET::TriggerActivation}},
    {"TriggerSelector", {IT::TriggerMode, ET::TriggerSelector}},
    {"AcquisitionBurstFrameCount", {IT::TriggerMode, ET::TriggerBurstCount}},

    {"Iris", {IT::Iris, ET::Value}},
    {"IrisAuto", {IT::Iris, ET::Auto}},

    {"Focus", {IT::Focus, ET::Value}},
    {"FocusAuto", {IT::Focus, ET::Auto}},
    {"AutoFocusROIEnable", {IT::Focus, ET::AutoFocusRoiEnabled}},
    {"AutoFocusROILeft", {IT::Focus, ET::AutoFocusRoiLeft}},
    {"AutoFocusROITop", {IT::Focus, ET::AutoFocusRoiTop}},
    {"AutoFocusROIWidth", {IT::Focus, ET::AutoFocusRoiWidth}},
    {"AutoFocusROIHeight", {IT::Focus, ET::AutoFocusRoiHeight}},

    {"Zoom", {IT::Zoom, ET::Value}},
    {"IRCutFilterEnable", {IT::IRCutFilter, ET::Value}},

    {"Full Sensor", {IT::AutoRoi, ET::AutoRoiFullSensor}},
    {"AutoFunctionsROIEnable", {IT::AutoRoi, ET::AutoRoiEnable}},
    {"AutoFunctionsROIHeight", {IT::AutoRoi, ET::AutoRoiHeightRelative}},
    {"AutoFunctionsROIWidth", {IT::AutoRoi, ET::AutoRoiWidthRelative}},
    {"AutoFunctionsROITop", {IT::AutoRoi, ET::AutoRoiTop}},
    {"AutoFunctionsROILeft", {IT::AutoRoi, ET::AutoRoiLeft}},
    {"AutoFunctionsROIPreset", {IT::AutoRoi, ET::AutoRoiPreset}},

    {"Denoise", {IT::Denoise, ET::Value}},
    {"Sharpness", {IT::Sharpness, ET::Value}},
    {"SoftwareBrightness", {IT::Brightness, ET::Value}},
    {"Contrast", {IT::Contrast, ET::Value}},
    {"Gamma", {IT::Gamma, ET::Value}},
    {"Saturation", {IT::Saturation, ET::Value}},
    {"Hue", {IT::Hue, ET::Value}},

    {"TonemappingEnable", {IT::ToneMapping, ET::Value}},
    {"TonemappingGlobalBrightness", {IT::ToneMapping, ET::ToneMappingContrast}},
    {"TonemappingIntensity", {IT::ToneMapping, ET::ToneMappingIntensity}},

    {"ColorTransformationEnable", {IT::ColorMatrix, ET::Value}},
    {"ColorTransformation_Value_Gain00", {IT::ColorMatrix, ET::ColorMatrixRR}},
    {"ColorTransformation_Value_Gain01", {IT::ColorMatrix, ET::ColorMatrixRG}},
    {"ColorTransformation_Value_Gain02", {IT::ColorMatrix, ET::ColorMatrixRB}},
    {"ColorTransformation_Value_Gain10", {IT::ColorMatrix, ET::ColorMatrixGR}},
    {"ColorTransformation_Value_Gain11", {IT::ColorMatrix, ET::ColorMatrixGG}},
    {"ColorTransformation_Value_Gain12", {IT::ColorMatrix, ET::ColorMatrixGB}},
    {"ColorTransformation_Value_Gain20", {IT::ColorMatrix, ET::ColorMatrixBR}},
    {"ColorTransformation_Value_Gain21", {IT::ColorMatrix, ET::ColorMatrixBG}},
    {"ColorTransformation_Value_Gain22", {IT::ColorMatrix, ET::ColorMatrixBB}},

    {"StrobeEnable", {IT::Strobe, ET::Value}},
    {"StrobePolarity", {IT::Strobe, ET::StrobePolarity}},
    {"StrobeOperation", {IT::Strobe, ET::StrobeOperation}},
    {"StrobeDuration", {IT::Strobe, ET::StrobeDuration}},
    {"StrobeDelay", {IT::Strobe, ET::StrobeDelay}},

    {"GPOut", {IT::GPIO, ET::GPIOOut}},
    {"GPIn", {IT::GPIO, ET::GPIOIn}},
};

namespace {

// References that refresh threads took on interfaces. Dropping them there could end an
// interface on its own refresh thread, so the owner thread drops them instead.
std::mutex deferred_mutex; // guards deferred
// The list is created on first use and never deleted, so it stays reachable for as long as any
// refresh thread or owner thread still calls into it.
std::vector<std::shared_ptr<property_interface>>& deferred() {
    static auto* list = new std::vector<std::shared_ptr<property_interface>>();
    return *list;
}

// Takes the reference by value and moves it into the shared list under deferred_mutex, so the
// calling refresh thread no longer holds it once this returns.
void defer_release(std::shared_ptr<property_interface> ref) {
    std::lock_guard lock(deferred_mutex);
    deferred().push_back(std::move(ref));
}

// What a write does last once the library took it: nothing more, or a refresh of the item's
// other interfaces (for settings that change what those show).
enum class after_write { done, refresh_item };

// The write of every typed interface: before_change, the library write and, once the library
// took it, the cached value (`remember`), after_change and `then`. What the write throws as
// `Caught` is logged instead of passed on.

template <class Caught = std::exception, class Itf, class Written, class Remember>
void write_through(Itf& itf, OvixPropertyBase* property, const Written& written,
                   Remember&& remember, after_write then = after_write::done) {
    // before_change runs even when the library write later fails. Exceptions not derived from
    // Caught leave this function; the range and float interfaces narrow Caught to
    // std::runtime_error, the others keep std::exception.
    try {
        if (itf.before_change) {
            itf.before_change(itf);
        }
        // A false result means the library did not take the value. Then the cache stays as it was,
        // and neither after_change nor a refresh runs.
        if (ovix_helper::set_property(property, written)) {
            remember();
            if (itf.after_change) {
                itf.after_change(itf);
            }
            if (then == after_write::refresh_item) {
                // Starts the timed refresh on this interface itself, which also updates the item's
                // other camera interfaces.
                itf.perform_node_update_async(&itf);
            }
        }
    } catch (const Caught& e) {
        spdlog::error("Error setting property: {}", e.what());
    }
}

} // namespace

// Swaps the whole list out under the lock, so the mutex is held only briefly. Any reference that
// is the last owner of an interface destroys that interface here, on the calling thread, when refs
// is cleared.
void release_deferred_property_references() {
    std::vector<std::shared_ptr<property_interface>> refs;
    {
        std::lock_guard lock(deferred_mutex);
        refs.swap(deferred());
    }
    refs.clear(); // outside the lock: a destructor joins a refresh thread that may want it
}

// ---------------------------------------------------------------------------------------------

ovix_property_interface::ovix_property_interface(GstElement* element, OvixPropertyBase* property)
    : element(element), property(property) {
    // A null property is accepted and simply not referenced. A non-null one is kept alive for this
    // interface's lifetime and released in the destructor.
    if (property) {
        g_object_ref(property);
    }
}

// The refresh thread reads the property through update_values, so it is stopped before the
// reference on the property is dropped.
ovix_property_interface::~ovix_property_interface() {
    poll.stop();
    if (property) {
        g_object_unref(property);
    }
}

// If the lock query fails, the error is printed and freed and the property is reported as not
// locked. It therefore counts as available.
bool ovix_property_interface::locked() {
    GError* error = nullptr;
    const gboolean is_locked = ovix_property_base_is_locked(property, &error);
    if (error) {
        ovix_helper::print_and_free(error);
        return false;
    }
    return is_locked;
}

// No element-specific check is done here; every element counts as available.
bool ovix_property_interface::available_fallback(property_element*) {
    return true;
}

// Availability is just the inverse of the lock state, so a failed lock query also yields
// available.
bool ovix_property_interface::query_available() {
    return !locked();
}

// Collects weak references to every interface of every element of the changed item, except this
// one. Interfaces that are not camera interfaces cast to null, which differs from this, so they
// are collected too, but they are only skipped later. Weak references keep the thread from
// extending their lifetimes between ticks.
void ovix_property_interface::perform_node_update_async(property_interface* changed) {
    // Take the item's interfaces now, on the owner thread, where the tree cannot change under us.
    std::vector<std::weak_ptr<property_interface>> others;
    if (changed && changed->owner && changed->owner->owner) {
        for (const auto& element : changed->owner->owner->elements) {
            // Empty element slots in the item are skipped rather than dereferenced.
            if (!element) {
                continue;
            }
            for (const auto& itf : element->interfaces) {
                if (itf && dynamic_cast<ovix_property_interface*>(itf.get()) != this) {
                    others.push_back(itf);
                }
            }
        }
    }
    // Drops references that earlier refresh runs handed back, before a new run is started.
    release_deferred_property_references();

    // Resetting the counter restarts the count of refresh ticks for this run, with a polling
    // period of 100 ms.
    update_counter = 0;
    poll.start(
        [this, others = std::move(others)]() {
            // This interface lives until its refresh thread ended; the others are held only for
            // the call and handed back to the owner thread afterwards.
            update_values();
            for (const auto& weak : others) {
                // Interfaces destroyed since the snapshot fail to lock and are skipped.
                auto itf = weak.lock();
                if (!itf) {
                    continue;
                }
                // Only camera interfaces can re-read their property; other interface kinds are
                // held and then handed back unchanged.
                if (auto* camera = dynamic_cast<ovix_property_interface*>(itf.get())) {
                    camera->update_values();
                }
                // The strong reference moves into the shared list, so this thread never holds the
                // last reference when the loop ends.
                defer_release(std::move(itf));
            }
            ++update_counter;
            // The counter is 1 after the first tick and 5 after the fifth. Ticks one to four
            // return continue_polling and the fifth returns done, so one run refreshes five times.
            return update_counter <= 4 ? helper::polling_thread::continue_polling
                                       : helper::polling_thread::done;
        },
        std::chrono::milliseconds(100));
}

// --- range ------------------------------------------------------------------------------------

ovix_range_interface::ovix_range_interface(GstElement* element, OvixPropertyBase* property,
                                           property_element* owner)
    : ovix_property_interface(element, property), property_range(owner) {
    // Fills the cache immediately. If the read fails, the cache keeps its initial member values.
    update_values();
}

ovix_range_interface::~ovix_range_interface() {
    stop_refresh();
}

// All library reads happen before the lock and are then stored together, so readers never see a
// mix of old and new values. A failed value or range read returns early and leaves the whole cache
// unchanged.
void ovix_range_interface::update_values() {
    auto* p = OVIX_PROPERTY_INTEGER(property);
    GError* error = nullptr;
    const gint64 v = ovix_property_integer_get_value(p, &error);
    if (ovix_helper::check_error(error)) {
        return;
    }
    gint64 lo = 0, hi = 0, st = 0;
    ovix_property_integer_get_range(p, &lo, &hi, &st, &error);
    if (ovix_helper::check_error(error)) {
        return;
    }
    gint64 def = ovix_property_integer_get_default(p, &error);
    if (ovix_helper::check_error(error)) {
        // A failed default read is not fatal; for example, with a range of 0..255 the default
        // becomes 0.
        def = lo;
    }
    // A null unit becomes an empty string.
    const gchar* u = ovix_property_integer_get_unit(p);

    std::lock_guard lock(cache_mutex);
    value = static_cast<std::int32_t>(v);
    minimum = static_cast<std::int32_t>(lo);
    maximum = static_cast<std::int32_t>(hi);
    default_value = static_cast<std::int32_t>(def);
    step = static_cast<std::int32_t>(st);
    unit = u ? u : "";
}

bool ovix_range_interface::available() {
    return query_available();
}

// This getter and the ones below return the cache, not the camera. They are only as fresh as the
// last update_values or accepted write.
int ovix_range_interface::get_default() {
    std::lock_guard lock(cache_mutex);
    return default_value;
}

int ovix_range_interface::get_value() {
    std::lock_guard lock(cache_mutex);
    return value;
}

int ovix_range_interface::get_minimum() {
    std::lock_guard lock(cache_mutex);
    return minimum;
}

int ovix_range_interface::get_maximum() {
    std::lock_guard lock(cache_mutex);
    return maximum;
}

int ovix_range_interface::get_stepsize() {
    std::lock_guard lock(cache_mutex);
    return step;
}

std::string ovix_range_interface::get_unit() {
    std::lock_guard lock(cache_mutex);
    return unit;
}

// The new value is compared with the cached value. If the camera changed since the last refresh,
// writing the old cached value is skipped. The cache is updated only after the library accepted
// the write.
void ovix_range_interface::set_value(int new_value) {
    if (new_value == get_value()) {
        return;
    }
    write_through<std::runtime_error>(*this, property, new_value, [&] {
        std::lock_guard lock(cache_mutex);
        value = new_value;
    });
}

// --- abs ----------------------------------------------------------------------------------------

ovix_abs_interface::ovix_abs_interface(GstElement* element, OvixPropertyBase* property,
                                       property_element* owner, no_read)
    : ovix_property_interface(element, property), property_abs(owner) {}

// The no_read constructor skips the initial read, so subclasses can fill the cache in their own
// units. This overload performs the read.
ovix_abs_interface::ovix_abs_interface(GstElement* element, OvixPropertyBase* property,
                                       property_element* owner)
    : ovix_abs_interface(element, property, owner, no_read{}) {
    update_values();
}

ovix_abs_interface::~ovix_abs_interface() {
    stop_refresh();
}

// All reads finish before any field of fresh is assigned, so a false return leaves fresh
// untouched. A default read that fails falls back to the minimum.
bool ovix_abs_interface::read(cache& fresh) {
    auto* p = OVIX_PROPERTY_FLOAT(property);
    GError* error = nullptr;
    const gdouble v = ovix_property_float_get_value(p, &error);
    if (ovix_helper::check_error(error)) {
        return false;
    }
    gdouble lo = 0, hi = 0, st = 0;
    ovix_property_float_get_range(p, &lo, &hi, &st, &error);
    if (ovix_helper::check_error(error)) {
        return false;
    }
    gdouble def = ovix_property_float_get_default(p, &error);
    if (ovix_helper::check_error(error)) {
        def = lo;
    }
    const gchar* u = ovix_property_float_get_unit(p);
    fresh.value = static_cast<float>(v);
    fresh.minimum = static_cast<float>(lo);
    fresh.maximum = static_cast<float>(hi);
    fresh.default_value = static_cast<float>(def);
    fresh.step = static_cast<float>(st);
    fresh.unit = u ? u : "";
    // Representation 1 marks a non-linear scale, while 0 and 2 mark a linear one. Any other
    // representation keeps the linear_scale already in fresh, which comes from the previous
    // snapshot.
    switch (static_cast<int>(ovix_property_float_get_representation(p))) {
    case 1:
        fresh.linear_scale = false;
        break;
    case 0:
    case 2:
        fresh.linear_scale = true;
        break;
    default:
        break;
    }
    return true;
}

// Besides replacing the cache, this copies linear_scale into the separate linear_scale member,
// which is not part of the cache.
void ovix_abs_interface::store(const cache& fresh) {
    std::lock_guard lock(cache_mutex);
    values = fresh;
    linear_scale = fresh.linear_scale;
}

// Returns a copy taken under the lock, so callers can use it without holding cache_mutex.
ovix_abs_interface::cache ovix_abs_interface::snapshot() {
    std::lock_guard lock(cache_mutex);
    return values;
}

// Starting from the snapshot keeps linear_scale when the representation is unknown. A failed read
// stores nothing.
void ovix_abs_interface::update_values() {
    cache fresh = snapshot();
    if (read(fresh)) {
        store(fresh);
    }
}

bool ovix_abs_interface::available() {
    return query_available();
}
// Each getter copies the whole cache, unit string included, to read one field.
float ovix_abs_interface::get_default() {
    return snapshot().default_value;
}
float ovix_abs_interface::get_value() {
    return snapshot().value;
}
float ovix_abs_interface::get_minimum() {
    return snapshot().minimum;
}
float ovix_abs_interface::get_maximum() {
    return snapshot().maximum;
}
float ovix_abs_interface::get_stepsize() {
    return snapshot().step;
}
std::string ovix_abs_interface::get_unit() {
    return snapshot().unit;
}

// The equality check is exact on floats, so any difference at all leads to a write.
void ovix_abs_interface::set_value(float new_value) {
    if (new_value == get_value()) {
        return;
    }
    write_through<std::runtime_error>(*this, property, new_value, [&] {
        std::lock_guard lock(cache_mutex);
        values.value = new_value;
    });
}

// --- exposure -----------------------------------------------------------------------------------

ovix_exposure_abs_wrapper_interface::ovix_exposure_abs_wrapper_interface(GstElement* element,
                                                                         OvixPropertyBase* property,
                                                                         property_element* owner)
    : ovix_abs_interface(element, property, owner, no_read{}) {
    // The no_read base constructor keeps the base class from caching microseconds. This class's
    // own update_values then reads and converts the values.
    update_values();
}

ovix_exposure_abs_wrapper_interface::~ovix_exposure_abs_wrapper_interface() {
    stop_refresh();
}

// Example: a value of 33333 with a range of 20..4000000 becomes 0.033333 s with a range of
// 0.00002..4 s, and the unit becomes "sec".
void ovix_exposure_abs_wrapper_interface::update_values() {
    cache fresh = snapshot();
    // The cache holds seconds; read() fills microseconds.
    if (!read(fresh)) {
        return;
    }
    // The exposure scale is always reported as non-linear, whatever representation the camera
    // gives.
    fresh.linear_scale = false;
    fresh.value /= 1000000.0f;
    fresh.minimum /= 1000000.0f;
    fresh.maximum /= 1000000.0f;
    fresh.default_value /= 1000000.0f;
    fresh.step /= 1000000.0f;
    fresh.unit = "sec";
    store(fresh);
}

// Example: a cached 0.0100004 s and a requested 0.0100001 s both round to 10000 us, so nothing is
// written. A request of 0.010001 s rounds to 10001 us and is written.
void ovix_exposure_abs_wrapper_interface::set_value(float seconds) {
    // Compared in whole microseconds, so that every 1 us step reaches the camera while
    // float noise below a microsecond does not.
    const float cached = get_value();
    if (std::lround(static_cast<double>(seconds) * 1e6) ==
        std::lround(static_cast<double>(cached) * 1e6)) {
        return;
    }
    // The camera receives microseconds while the cache keeps seconds. This write catches every
    // std::exception, not only std::runtime_error.
    write_through(*this, property, seconds * 1000000.0f, [&] {
        std::lock_guard lock(cache_mutex);
        values.value = seconds;
    });
}

// --- switch -------------------------------------------------------------------------------------

ovix_switch_interface::ovix_switch_interface(GstElement* element, OvixPropertyBase* property,
                                             property_element* owner)
    : ovix_property_interface(element, property), property_switch(owner),
      element_type(owner ? owner->type : property_element_type::Unknown) {
    // Without an owner, the element type is Unknown, so the default is never forced on.
    update_values();
}

ovix_switch_interface::~ovix_switch_interface() {
    stop_refresh();
}

// For these element types, the reported default is true whatever the camera says. For all others,
// the camera's default is used.
bool ovix_switch_interface::default_forced_on() const {
    switch (element_type) {
    case ET::Auto:
    case ET::AutoMaxValueAuto:
    case ET::Highlightreduction:
    case ET::PartialScanOffsetX:
    case ET::PartialScanOffsetY:
        return true;
    default:
        return false;
    }
}

// A failed value read leaves the cache unchanged. A failed default read counts as false, before
// the forced-on rule is applied.
void ovix_switch_interface::update_values() {
    auto* p = OVIX_PROPERTY_BOOLEAN(property);
    GError* error = nullptr;
    const bool v = ovix_property_boolean_get_value(p, &error);
    if (ovix_helper::check_error(error)) {
        return;
    }
    bool def = ovix_property_boolean_get_default(p, &error);
    if (ovix_helper::check_error(error)) {
        def = false;
    }
    def = def || default_forced_on();
    std::lock_guard lock(cache_mutex);
    value = v;
    default_value = def;
}

bool ovix_switch_interface::available() {
    return query_available();
}

// Reads the default from the camera on every call instead of from the cache, applying the same
// error and forced-on rules as update_values.
bool ovix_switch_interface::get_default() {
    GError* error = nullptr;
    bool def = ovix_property_boolean_get_default(OVIX_PROPERTY_BOOLEAN(property), &error);
    if (ovix_helper::check_error(error)) {
        def = false;
    }
    return def || default_forced_on();
}

bool ovix_switch_interface::get_value() {
    std::lock_guard lock(cache_mutex);
    return value;
}

// A switch change can alter what the item's other interfaces show. After an accepted write, those
// interfaces are therefore re-read by the timed refresh.
void ovix_switch_interface::set_value(bool new_value) {
    if (new_value == get_value()) {
        return;
    }
    write_through(
        *this, property, new_value,
        [&] {
            std::lock_guard lock(cache_mutex);
            value = new_value;
        },
        after_write::refresh_item);
}

// --- list ---------------------------------------------------------------------------------------

ovix_list_interface::ovix_list_interface(GstElement* element, OvixPropertyBase* property,
                                         property_element* owner)
    : ovix_property_interface(element, property), property_list(owner) {
    // The list of allowed entries is read once here. update_values does not refresh it.
    entries = ovix_helper::enum_to_strings(property);
    update_values();
}

ovix_list_interface::~ovix_list_interface() {
    stop_refresh();
}

// When the default cannot be read, the current value serves as the default. A null value or
// default becomes an empty string.
void ovix_list_interface::update_values() {
    auto* p = OVIX_PROPERTY_ENUMERATION(property);
    GError* error = nullptr;
    const gchar* v = ovix_property_enumeration_get_value(p, &error);
    if (ovix_helper::check_error(error)) {
        return;
    }
    std::string current = v ? v : "";
    const gchar* d = ovix_property_enumeration_get_default(p, &error);
    std::string def = ovix_helper::check_error(error) ? current : std::string(d ? d : "");
    std::lock_guard lock(cache_mutex);
    value = std::move(current);
    default_value = std::move(def);
}

bool ovix_list_interface::available() {
    return query_available();
}

std::string ovix_list_interface::get_default() {
    std::lock_guard lock(cache_mutex);
    return default_value;
}

std::string ovix_list_interface::get_value() {
    std::lock_guard lock(cache_mutex);
    return value;
}

// Values outside get_values() are logged and dropped without reaching the camera. Accepted writes
// refresh the item like a switch does.
void ovix_list_interface::set_value(std::string new_value) {
    if (new_value == get_value()) {
        return;
    }
    const auto allowed = get_values();
    if (std::find(allowed.begin(), allowed.end(), new_value) == allowed.end()) {
        spdlog::warn("invalid value in cam_list_interface::set_value: {}", new_value);
        return;
    }
    write_through(
        *this, property, new_value,
        [&] {
            std::lock_guard lock(cache_mutex);
            value = new_value;
        },
        after_write::refresh_item);
}

// --- push ---------------------------------------------------------------------------------------

ovix_push_interface::ovix_push_interface(GstElement* element, OvixPropertyBase* property,
                                         property_element* owner)
    : ovix_property_interface(element, property), property_push(owner) {}

// Like the other interfaces, this one stops its refresh before the base destructor runs.
ovix_push_interface::~ovix_push_interface() {
    stop_refresh();
}

bool ovix_push_interface::available() {
    return query_available();
}

// Commands have no cache and no equality check, so every push on an unlocked property sends the
// command. A locked property is refused before before_change runs. after_change runs only when the
// command reported no error, and exceptions from either hook are logged.
void ovix_push_interface::push() {
    try {
        if (locked()) {
            spdlog::warn("trying to set locked property.");
            return;
        }
        if (before_change) {
            before_change(*this);
        }
        GError* run_error = nullptr;
        ovix_property_command_set_command(OVIX_PROPERTY_COMMAND(property), &run_error);
        if (!ovix_helper::check_error(run_error) && after_change) {
            after_change(*this);
        }
    } catch (const std::exception& e) {
        spdlog::error("Error pushing property: {}", e.what());
    }
}

} // namespace zor_imagesource
