// One opened simulated camera: the properties it offers with their checks and side effects, its
// camera-side automatics, and the waits for the next frame, trigger, flush or loss.

#include "camera_stack/sim/camera_device.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace ovix_sim {

namespace {

constexpr double best_focus = 500.0;
constexpr double nominal_iris = 50.0;

void fail(GError** err, OvixError code, const std::string& text) {
    g_set_error(err, OVIX_ERROR, code, "Error: %s", text.c_str());
}

bool is_auto_enum(std::string_view name) {
    return name == "ExposureAuto" || name == "GainAuto" || name == "BalanceWhiteAuto" ||
           name == "IrisAuto" || name == "FocusAuto";
}

bool is_wb_gain(std::string_view name) {
    return name == "BalanceWhiteRed" || name == "BalanceWhiteGreen" || name == "BalanceWhiteBlue";
}

property_def make(std::string name, OvixPropertyType kind, std::string category,
                  std::string display, std::string description) {
    property_def d;
    d.name = std::move(name);
    d.kind = kind;
    d.category = std::move(category);
    d.display_name = std::move(display);
    d.description = std::move(description);
    return d;
}

property_def make_float(std::string name, std::string category, std::string display,
                        std::string description, std::string unit, int repr, double min, double max,
                        double step, double def) {
    auto d = make(std::move(name), OVIX_PROPERTY_TYPE_FLOAT, std::move(category),
                  std::move(display), std::move(description));
    d.unit = std::move(unit);
    d.representation = repr;
    d.min = min;
    d.max = max;
    d.step = step;
    d.default_value = def;
    return d;
}

property_def make_int(std::string name, std::string category, std::string display,
                      std::string description, std::string unit, std::int64_t min, std::int64_t max,
                      std::int64_t step, std::int64_t def) {
    auto d = make(std::move(name), OVIX_PROPERTY_TYPE_INTEGER, std::move(category),
                  std::move(display), std::move(description));
    d.unit = std::move(unit);
    d.min = static_cast<double>(min);
    d.max = static_cast<double>(max);
    d.step = static_cast<double>(step);
    d.default_value = def;
    return d;
}

property_def make_enum(std::string name, std::string category, std::string display,
                       std::string description, std::vector<std::string> entries, std::string def) {
    auto d = make(std::move(name), OVIX_PROPERTY_TYPE_ENUMERATION, std::move(category),
                  std::move(display), std::move(description));
    d.entries = std::move(entries);
    d.default_value = std::move(def);
    return d;
}

property_def make_bool(std::string name, std::string category, std::string display,
                       std::string description, bool def) {
    auto d = make(std::move(name), OVIX_PROPERTY_TYPE_BOOLEAN, std::move(category),
                  std::move(display), std::move(description));
    d.default_value = def;
    return d;
}

} // namespace

// Builds the property table in add order, so a property's index is its position here and depends
// on which desc_ flags are set. The sensor size is the largest width and largest height over all
// modes, taken separately, and stays 0 when there are no modes.
camera_device::camera_device(camera_desc desc) : desc_(std::move(desc)) {
    int sensor_w = 0, sensor_h = 0;
    for (const auto& m : desc_.modes) {
        sensor_w = std::max(sensor_w, m.width);
        sensor_h = std::max(sensor_h, m.height);
    }

    // Each call to add appends a definition and its default value at the same index; every
    // accessor below reaches a property through that shared index.
    add(make_float("ExposureTime", "Exposure", "Exposure Time", "Exposure time of the sensor",
                   "\xC2\xB5s", 1, 20.0, 4000000.0, 1.0, 10000.0));
    // The auto limits exist only together with ExposureAuto, which run_automatics relies on when
    // it looks them up without checking for -1.
    if (desc_.automatics) {
        add(make_enum("ExposureAuto", "Exposure", "Exposure Auto",
                      "The camera adjusts the exposure time to reach the reference brightness",
                      {"Off", "Continuous"}, "Off"));
        add(make_int("ExposureAutoReference", "Exposure", "Exposure Auto Reference",
                     "Mean brightness the automatic exposure aims for", "", 0, 255, 1, 110));
        auto lower = make_float("ExposureAutoLowerLimit", "Exposure", "Exposure Auto Lower Limit",
                                "Shortest exposure time the automatic exposure uses", "\xC2\xB5s",
                                1, 20.0, 4000000.0, 1.0, 20.0);
        lower.visibility = OVIX_PROPERTY_VISIBILITY_EXPERT;
        add(lower);
        auto upper = make_float("ExposureAutoUpperLimit", "Exposure", "Exposure Auto Upper Limit",
                                "Longest exposure time the automatic exposure uses", "\xC2\xB5s", 1,
                                20.0, 4000000.0, 1.0, 33333.0);
        upper.visibility = OVIX_PROPERTY_VISIBILITY_EXPERT;
        add(upper);
    }
    // Gain is added for every camera, so the gain step in run_automatics always finds it.
    add(make_float("Gain", "Exposure", "Gain", "Analog gain of the sensor", "dB", 0, 0.0, 48.0, 0.1,
                   0.0));
    if (desc_.automatics) {
        add(make_enum("GainAuto", "Exposure", "Gain Auto",
                      "The camera raises the gain when the exposure time reaches its upper limit",
                      {"Off", "Continuous"}, "Off"));
    }
    add(make_float("BlackLevel", "Image", "Black Level",
                   "Offset added to every pixel, in 8-bit steps", "", 0, 0.0, 255.0, 0.25, 0.0));

    // A monochrome camera gets no white-balance or HDR properties, and snapshot then leaves the
    // white-balance factors untouched.
    if (desc_.color) {
        if (desc_.automatics) {
            // The default is Continuous, unlike the other auto enums, so the gains are computed
            // once at the end of this constructor.
            add(make_enum("BalanceWhiteAuto", "Color", "Auto White Balance",
                          "The camera sets the white-balance gains so that grey comes out neutral",
                          {"Off", "Continuous", "Once"}, "Continuous"));
        }
        add(make_float("BalanceWhiteRed", "Color", "White Balance Red", "Gain of the red channel",
                       "", 0, 0.0, 4.0, 0.01, 1.0));
        add(make_float("BalanceWhiteGreen", "Color", "White Balance Green",
                       "Gain of the green channel", "", 0, 0.0, 4.0, 0.01, 1.0));
        add(make_float("BalanceWhiteBlue", "Color", "White Balance Blue",
                       "Gain of the blue channel", "", 0, 0.0, 4.0, 0.01, 1.0));
        if (desc_.automatics) {
            auto claim = make_bool(
                "ClaimBalanceWhiteSoftware", "Color", "Claim Balance White Software",
                "Software applies the white-balance gains; the camera leaves its image unbalanced",
                false);
            claim.visibility = OVIX_PROPERTY_VISIBILITY_GURU;
            add(claim);
        }
        auto claim_hdr =
            make_bool("ClaimHDRGain", "HDR", "Claim HDR Gain",
                      "Software applies the HDR gain; the camera leaves it alone", false);
        claim_hdr.visibility = OVIX_PROPERTY_VISIBILITY_GURU;
        add(claim_hdr);
        add(make_float("HDRGain", "HDR", "HDR Gain", "Gain applied to the dark parts of the image",
                       "", 0, 1.0, 16.0, 0.1, 1.0));
    }

    // Iris and Focus are added only with a lens, and their auto enums only with lens_auto, so
    // IrisAuto present implies Iris present.
    if (desc_.has_lens) {
        add(make_int("Iris", "Lens", "Iris", "Aperture of the motorised lens", "", 0, 100, 1,
                     static_cast<std::int64_t>(nominal_iris)));
        if (desc_.lens_auto) {
            add(make_enum("IrisAuto", "Lens", "Iris Auto",
                          "The camera opens and closes the iris to keep the brightness",
                          {"Off", "Continuous"}, "Off"));
        }
        add(make_int("Focus", "Lens", "Focus", "Focus position of the motorised lens", "", 0, 1000,
                     1, static_cast<std::int64_t>(best_focus)));
        if (desc_.lens_auto) {
            add(make_enum("FocusAuto", "Lens", "Focus Auto",
                          "The camera focuses once on the image centre", {"Off", "Once"}, "Off"));
        }
    }
    // Zoom is listed by names but marked unavailable, so every typed get or set on it fails in
    // check.
    auto zoom = make_int("Zoom", "Lens", "Zoom", "Zoom of a motorised zoom lens (not fitted)", "",
                         1, 10, 1, 1);
    zoom.available = false;
    add(zoom);

    add(make_enum("TriggerMode", "Trigger", "Trigger Mode",
                  "In trigger mode a frame is taken for each trigger", {"Off", "On"}, "Off"));
    // A command carries no stored value; add still stores its default_value next to it to keep the
    // two vectors aligned.
    add(make("TriggerSoftware", OVIX_PROPERTY_TYPE_COMMAND, "Trigger", "Software Trigger",
             "Takes one frame when trigger mode is on"));

    if (desc_.device_info) {
        auto user_id = make("DeviceUserID", OVIX_PROPERTY_TYPE_STRING, "Device", "Device User ID",
                            "A name the user gives the camera");
        user_id.default_value = std::string();
        add(user_id);
        auto width =
            make_int("SensorWidth", "Device", "Sensor Width", "Width of the sensor in pixels", "px",
                     sensor_w, sensor_w, 1, sensor_w);
        width.access = OVIX_PROPERTY_ACCESS_READ_ONLY;
        add(width);
        auto height =
            make_int("SensorHeight", "Device", "Sensor Height", "Height of the sensor in pixels",
                     "px", sensor_h, sensor_h, 1, sensor_h);
        height.access = OVIX_PROPERTY_ACCESS_READ_ONLY;
        add(height);
    }
    // Read-only and invisible: it can be read but writable always refuses it, and no code here
    // ever changes it from the default.
    auto temperature = make_float("DeviceTemperature", "Device", "Device Temperature",
                                  "Temperature inside the camera housing",
                                  "\xC2\xB0"
                                  "C",
                                  0, -40.0, 125.0, 0.1, 42.5);
    temperature.access = OVIX_PROPERTY_ACCESS_READ_ONLY;
    temperature.visibility = OVIX_PROPERTY_VISIBILITY_INVISIBLE;
    add(temperature);

    // A continuous white balance has its gains in place from the start.
    if (int wb = find("BalanceWhiteAuto"); wb >= 0) {
        // Runs without taking mutex_, since it happens during construction; everywhere else
        // apply_side_effects is reached with the lock held.
        apply_side_effects(wb);
    }
}

// The value is pushed before the definition is moved, because the move would leave
// def.default_value unspecified.
void camera_device::add(property_def def) {
    values_.push_back(def.default_value);
    defs_.push_back(std::move(def));
}

// Linear search by exact name over definitions in add order; -1 means this camera does not offer
// the property.
int camera_device::find(std::string_view name) const {
    for (size_t i = 0; i < defs_.size(); ++i) {
        if (defs_[i].name == name) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

// Loss is tested before closure, so a camera that is both reports lost; both use the same error
// code and differ only in the text.
bool camera_device::check_alive(GError** err) const {
    if (lost_) {
        fail(err, OVIX_ERROR_DEVICE_LOST, "Device lost (" + desc_.serial + ")");
        return false;
    }
    if (closed_) {
        fail(err, OVIX_ERROR_DEVICE_LOST, "Device closed (" + desc_.serial + ")");
        return false;
    }
    return true;
}

// Checks run in order: alive, index range, kind, availability. The first failure sets err and
// gives -1; success gives back the index unchanged.
int camera_device::check(int index, OvixPropertyType kind, GError** err) const {
    if (!check_alive(err)) {
        return -1;
    }
    if (index < 0 || index >= property_count()) {
        fail(err, OVIX_ERROR_UNKNOWN, "No such property");
        return -1;
    }
    const auto& d = defs_[index];
    if (d.kind != kind) {
        fail(err, OVIX_ERROR_PROPERTY_TYPE_INCOMPATIBLE,
             "Property '" + d.name + "' is of another type");
        return -1;
    }
    if (!d.available) {
        fail(err, OVIX_ERROR_PROPERTY_NOT_AVAILABLE, "Property '" + d.name + "' is not available");
        return -1;
    }
    return index;
}

// True when the property may not be written now: read-only, an auto enum or white-balance gain
// during playback, or a value currently driven by its automatic. Caller must hold mutex_ and pass
// a valid index.
bool camera_device::locked_unlocked(int index) const {
    const auto& d = defs_[index];
    if (d.access == OVIX_PROPERTY_ACCESS_READ_ONLY) {
        return true;
    }
    // In playback the camera automatics are frozen, so their switches and the gains they control
    // are locked as well.
    if (playback_ && (is_auto_enum(d.name) || is_wb_gain(d.name))) {
        return true;
    }
    if (d.name == "ExposureTime") {
        return enum_value("ExposureAuto") != "Off";
    }
    if (d.name == "Gain") {
        return enum_value("GainAuto") != "Off";
    }
    // Only Continuous locks the gains; Once is reset to Off inside apply_side_effects, so the
    // gains are writable right after it.
    if (is_wb_gain(d.name)) {
        return enum_value("BalanceWhiteAuto") == "Continuous";
    }
    if (d.name == "Iris") {
        return enum_value("IrisAuto") != "Off";
    }
    return false;
}

bool camera_device::writable(int index, GError** err) const {
    if (locked_unlocked(index)) {
        fail(err, OVIX_ERROR_PROPERTY_NOT_WRITEABLE,
             "Property '" + defs_[index].name + "' is locked");
        return false;
    }
    return true;
}

// Reads an enum by name, treating a missing property as Off, and during playback every auto enum
// as Off. The view points into the stored string in values_, so it is valid only until that value
// is replaced.
std::string_view camera_device::enum_value(std::string_view name) const {
    int i = find(name);
    if (i < 0) {
        return "Off";
    }
    if (playback_ && is_auto_enum(name)) {
        return "Off";
    }
    return std::get<std::string>(values_[i]);
}

bool camera_device::alive(GError** err) const {
    std::lock_guard lock(mutex_);
    return check_alive(err);
}

// The list includes unavailable properties such as Zoom; availability must be asked separately.
bool camera_device::names(std::vector<std::string>& out, GError** err) const {
    std::lock_guard lock(mutex_);
    if (!check_alive(err)) {
        return false;
    }
    out.clear();
    for (const auto& d : defs_) {
        out.push_back(d.name);
    }
    return true;
}

// Returns false both for an unavailable property and for a dead camera, so callers must look at
// err to tell them apart.
bool camera_device::is_available(int index, GError** err) const {
    std::lock_guard lock(mutex_);
    if (!check_alive(err)) {
        return false;
    }
    return defs_[index].available;
}

bool camera_device::is_locked(int index, GError** err) const {
    std::lock_guard lock(mutex_);
    if (!check_alive(err)) {
        return false;
    }
    return locked_unlocked(index);
}

// On any failed check this returns false, the same as a real false value; err is the only way to
// tell them apart. With def set it reads the table default instead of the current value.
bool camera_device::get_bool(int index, bool def, GError** err) const {
    std::lock_guard lock(mutex_);
    if (check(index, OVIX_PROPERTY_TYPE_BOOLEAN, err) < 0) {
        return false;
    }
    return std::get<bool>(def ? defs_[index].default_value : values_[index]);
}

void camera_device::set_bool(int index, bool value, GError** err) {
    std::lock_guard lock(mutex_);
    if (check(index, OVIX_PROPERTY_TYPE_BOOLEAN, err) < 0 || !writable(index, err)) {
        return;
    }
    values_[index] = value;
    apply_side_effects(index);
}

// -1 doubles as the error result, so callers must read err rather than the value.
std::int64_t camera_device::get_int(int index, bool def, GError** err) const {
    std::lock_guard lock(mutex_);
    if (check(index, OVIX_PROPERTY_TYPE_INTEGER, err) < 0) {
        return -1;
    }
    return std::get<std::int64_t>(def ? defs_[index].default_value : values_[index]);
}

void camera_device::set_int(int index, std::int64_t value, GError** err) {
    std::lock_guard lock(mutex_);
    if (check(index, OVIX_PROPERTY_TYPE_INTEGER, err) < 0 || !writable(index, err)) {
        return;
    }
    const auto& d = defs_[index];
    // The bounds are stored as double; an int64 beyond 2^53 may round when converted, so the
    // comparison is approximate at that size.
    if (static_cast<double>(value) < d.min || static_cast<double>(value) > d.max) {
        fail(err, OVIX_ERROR_PROPERTY_VALUE_OUT_OF_RANGE,
             "Value " + std::to_string(value) + " is outside the range of '" + d.name + "'");
        return;
    }
    values_[index] = value;
    apply_side_effects(index);
}

// -1.0 signals an error but also lies inside some ranges, such as the temperature range of -40 to
// 125, so err decides.
double camera_device::get_float(int index, bool def, GError** err) const {
    std::lock_guard lock(mutex_);
    if (check(index, OVIX_PROPERTY_TYPE_FLOAT, err) < 0) {
        return -1.0;
    }
    // During playback the current white-balance gains read as 1.0, matching snapshot, which then
    // applies no camera-side balance; defaults still read from the table.
    if (!def && playback_ && is_wb_gain(defs_[index].name)) {
        return 1.0;
    }
    return std::get<double>(def ? defs_[index].default_value : values_[index]);
}

void camera_device::set_float(int index, double value, GError** err) {
    std::lock_guard lock(mutex_);
    if (check(index, OVIX_PROPERTY_TYPE_FLOAT, err) < 0 || !writable(index, err)) {
        return;
    }
    const auto& d = defs_[index];
    if (!(value >= d.min && value <= d.max)) { // also refuses NaN
        fail(err, OVIX_ERROR_PROPERTY_VALUE_OUT_OF_RANGE,
             "Value " + std::to_string(value) + " is outside the range of '" + d.name + "'");
        return;
    }
    values_[index] = value;
    apply_side_effects(index);
}

// The returned pointer refers to the matching entry string in defs_, not to a copy, so it stays
// valid only as long as that entry does.
const char* camera_device::get_enum(int index, bool def, GError** err) const {
    std::lock_guard lock(mutex_);
    if (check(index, OVIX_PROPERTY_TYPE_ENUMERATION, err) < 0) {
        return nullptr;
    }
    const auto& d = defs_[index];
    // During playback an auto enum reports Off, whatever value is stored.
    std::string_view current =
        def ? std::get<std::string>(d.default_value)
            : (playback_ && is_auto_enum(d.name) ? std::string_view("Off")
                                                 : std::get<std::string>(values_[index]));
    for (const auto& e : d.entries) {
        if (e == current) {
            return e.c_str();
        }
    }
    // Reached only if the stored or default string is not one of the entries.
    fail(err, OVIX_ERROR_PROPERTY_VALUE_OUT_OF_RANGE, "No entry for the value of '" + d.name + "'");
    return nullptr;
}

void camera_device::set_enum(int index, const char* value, GError** err) {
    std::lock_guard lock(mutex_);
    if (check(index, OVIX_PROPERTY_TYPE_ENUMERATION, err) < 0 || !writable(index, err)) {
        return;
    }
    const auto& d = defs_[index];
    // A null value becomes an empty string, which no entry in the table matches, so it fails the
    // entry check.
    const std::string text = value ? value : "";
    if (std::find(d.entries.begin(), d.entries.end(), text) == d.entries.end()) {
        fail(err, OVIX_ERROR_PROPERTY_VALUE_OUT_OF_RANGE,
             "'" + text + "' is not an entry of '" + d.name + "'");
        return;
    }
    values_[index] = text;
    apply_side_effects(index);
}

// Takes no def flag and has no side effects; on failure an empty string comes back, the same as
// the default user ID.
std::string camera_device::get_string(int index, GError** err) const {
    std::lock_guard lock(mutex_);
    if (check(index, OVIX_PROPERTY_TYPE_STRING, err) < 0) {
        return {};
    }
    return std::get<std::string>(values_[index]);
}

void camera_device::set_string(int index, const char* value, GError** err) {
    std::lock_guard lock(mutex_);
    if (check(index, OVIX_PROPERTY_TYPE_STRING, err) < 0 || !writable(index, err)) {
        return;
    }
    std::string text = value ? value : "";
    // The limit counts bytes, not characters, so text with multibyte UTF-8 reaches it sooner.
    if (text.size() > 64) {
        fail(err, OVIX_ERROR_PROPERTY_VALUE_OUT_OF_RANGE,
             "'" + defs_[index].name + "' holds at most 64 bytes");
        return;
    }
    // Unlike the other setters this stores without calling apply_side_effects.
    values_[index] = std::move(text);
}

// A command passes writable unless it is read-only. A software trigger is counted only while
// TriggerMode is On; in free run it is accepted and does nothing.
void camera_device::execute(int index, GError** err) {
    std::lock_guard lock(mutex_);
    if (check(index, OVIX_PROPERTY_TYPE_COMMAND, err) < 0 || !writable(index, err)) {
        return;
    }
    if (defs_[index].name == "TriggerSoftware" && enum_value("TriggerMode") == "On") {
        // Triggers add up, and each one releases exactly one triggered frame in wait_for_frame.
        ++pending_triggers_;
        wake_.notify_all();
    }
}

// Applies what writing the property at index implies for other state. Caller holds mutex_, or is
// the constructor.
void camera_device::apply_side_effects(int index) {
    const auto& name = defs_[index].name;
    auto set_float_value = [this](std::string_view n, double v) {
        int i = find(n);
        if (i >= 0) {
            values_[i] = v;
        }
    };
    // Both Continuous and Once set the gains here; green stays at 1.0 and red and blue scale the
    // cast's green component against their own, rounded to 0.01. For example, a red component of
    // 0.8 with green 1.0 gives a red gain of 1.25.
    if (name == "BalanceWhiteAuto" && enum_value("BalanceWhiteAuto") != "Off") {
        // Gains that turn the sensor's cast back into neutral grey.
        set_float_value("BalanceWhiteRed",
                        std::round(100.0 * sensor_cast[1] / sensor_cast[0]) / 100.0);
        set_float_value("BalanceWhiteGreen", 1.0);
        set_float_value("BalanceWhiteBlue",
                        std::round(100.0 * sensor_cast[1] / sensor_cast[2]) / 100.0);
        if (enum_value("BalanceWhiteAuto") == "Once") {
            // Once is a single action: after the gains are set the enum falls back to Off, which
            // also unlocks the gains.
            values_[index] = std::string("Off");
        }
    } else if (name == "FocusAuto" && enum_value("FocusAuto") == "Once") {
        int focus = find("Focus");
        // FocusAuto exists only when Focus does, so find cannot return -1 here.
        values_[focus] = static_cast<std::int64_t>(best_focus);
        values_[index] = std::string("Off");
    } else if (name == "TriggerMode") {
        // Any write to TriggerMode drops triggers counted earlier, and the wake makes
        // wait_for_frame re-check the mode.
        pending_triggers_ = 0;
        wake_.notify_all();
    }
}

// Copies the current settings under the lock into one plain struct, so the frame generator can use
// a consistent set without holding mutex_. Properties the camera lacks fall back to the values
// given here.
imaging_params camera_device::snapshot() const {
    std::lock_guard lock(mutex_);
    imaging_params p;
    auto float_of = [this](std::string_view n, double fallback) {
        int i = find(n);
        return i < 0 ? fallback : std::get<double>(values_[i]);
    };
    p.exposure_us = float_of("ExposureTime", 10000.0);
    p.gain_db = float_of("Gain", 0.0);
    p.black_level = float_of("BlackLevel", 0.0);
    int claim = find("ClaimBalanceWhiteSoftware");
    // The camera balances only in colour, when software has not claimed the balance and not in
    // playback; otherwise wb keeps whatever imaging_params starts with.
    bool camera_balances =
        desc_.color && !(claim >= 0 && std::get<bool>(values_[claim])) && !playback_;
    if (camera_balances) {
        p.wb[0] = float_of("BalanceWhiteRed", 1.0);
        p.wb[1] = float_of("BalanceWhiteGreen", 1.0);
        p.wb[2] = float_of("BalanceWhiteBlue", 1.0);
    }
    int iris = find("Iris");
    if (iris >= 0) {
        // Iris is made relative to nominal_iris: 50 gives 1.0 and 100 gives 2.0.
        p.iris = static_cast<double>(std::get<std::int64_t>(values_[iris])) / nominal_iris;
    }
    int focus = find("Focus");
    if (focus >= 0) {
        // Distance from best focus, in steps of 40 rounded half away from zero: focus 700 gives
        // 200 and a radius of 5, focus 520 gives 0.5 and a radius of 1, focus 500 gives 0.
        const double off =
            std::abs(static_cast<double>(std::get<std::int64_t>(values_[focus])) - best_focus);
        p.blur_radius = static_cast<int>(std::lround(off / 40.0));
    }
    p.trigger_mode = enum_value("TriggerMode") == "On";
    return p;
}

// mean_level is a brightness in the 0 to 1 scale, compared with the reference divided by 255. One
// call makes one correction spread over exposure, then gain, then iris, each taking what the one
// before could not reach.
void camera_device::run_automatics(double mean_level) {
    std::lock_guard lock(mutex_);
    if (playback_ || lost_ || closed_) {
        return;
    }
    int ref = find("ExposureAutoReference");
    double target =
        (ref >= 0 ? static_cast<double>(std::get<std::int64_t>(values_[ref])) : 110.0) / 255.0;
    // Damped step towards the target; what exposure cannot reach goes to gain, then to the iris.
    double wanted = std::clamp(target / std::max(mean_level, 1e-3), 0.25, 4.0);
    // The power 0.6 damps the step. With the default reference of 110, target is about 0.431; a
    // mean of 0.2 gives about 2.157 and after damping about 1.586.
    wanted = std::pow(wanted, 0.6);
    // A dead band of 1% stops tiny corrections, so a level already close to the target changes
    // nothing.
    if (std::abs(wanted - 1.0) < 0.01) {
        return;
    }
    if (enum_value("ExposureAuto") == "Continuous") {
        int i = find("ExposureTime");
        // These limits exist whenever ExposureAuto does; a lower limit set above the upper limit
        // is handled by swapping the two.
        double lo = std::get<double>(values_[find("ExposureAutoLowerLimit")]);
        double hi = std::get<double>(values_[find("ExposureAutoUpperLimit")]);
        if (hi < lo) {
            std::swap(lo, hi);
        }
        double old = std::get<double>(values_[i]);
        double now = std::clamp(std::round(old * wanted), std::max(lo, defs_[i].min),
                                std::min(hi, defs_[i].max));
        values_[i] = now;
        // The part that exposure could not absorb is carried on. For example, old 30000, wanted
        // 1.586, upper limit 33333: now 33333 and wanted becomes about 1.427.
        wanted *= old / now;
    }
    if (enum_value("GainAuto") == "Continuous" && std::abs(wanted - 1.0) >= 0.01) {
        int i = find("Gain");
        double old = std::get<double>(values_[i]);
        // The remaining factor is converted to dB: 1.427 is about 3.09 dB, rounded to 3.1. The
        // next line divides out the 3.1 dB actually applied, leaving about 0.999, inside the dead
        // band.
        double now = std::clamp(old + 20.0 * std::log10(wanted), defs_[i].min, defs_[i].max);
        now = std::round(now * 10.0) / 10.0;
        values_[i] = now;
        wanted /= std::pow(10.0, (now - old) / 20.0);
    }
    if (enum_value("IrisAuto") == "Continuous" && std::abs(wanted - 1.0) >= 0.01) {
        int i = find("Iris");
        double old = static_cast<double>(std::get<std::int64_t>(values_[i]));
        // An iris at 0 is treated as 1, so it can still open; without that a factor applied to 0
        // would leave it closed for good.
        double now =
            std::clamp(std::round(std::max(old, 1.0) * wanted), defs_[i].min, defs_[i].max);
        values_[i] = static_cast<std::int64_t>(now);
    }
}

void camera_device::set_playback(bool on) {
    std::lock_guard lock(mutex_);
    playback_ = on;
}

// Blocks the streaming thread until it may produce the next frame. Loss, closure and flushing are
// checked first on every pass, so they win over triggers and timeouts.
camera_device::wait_result
camera_device::wait_for_frame(std::chrono::steady_clock::time_point deadline) {
    std::unique_lock lock(mutex_);
    while (true) {
        if (lost_ || closed_) {
            return wait_result::lost;
        }
        if (flushing_) {
            return wait_result::flushing;
        }
        // In trigger mode the deadline is ignored and the wait lasts until a trigger, a mode
        // change, flushing, loss or closure wakes it.
        if (enum_value("TriggerMode") == "On") {
            if (pending_triggers_ > 0) {
                --pending_triggers_;
                return wait_result::triggered;
            }
            wake_.wait(lock);
            continue;
        }
        // A deadline of time_point::max() means no frame pacing here, so free run returns at once.
        if (deadline == std::chrono::steady_clock::time_point::max()) {
            return wait_result::free_run;
        }
        // A wake before the deadline is not a frame: the loop re-checks the state and waits again
        // for the same deadline. Only the timeout gives a frame.
        if (wake_.wait_until(lock, deadline) == std::cv_status::timeout) {
            if (lost_ || closed_) {
                return wait_result::lost;
            }
            if (flushing_) {
                return wait_result::flushing;
            }
            // If trigger mode was switched on while waiting, the timed frame is dropped and the
            // trigger path is taken.
            if (enum_value("TriggerMode") == "On") {
                continue;
            }
            return wait_result::frame;
        }
    }
}

// The wake lets a blocked wait_for_frame return flushing at once, with or without a deadline.
void camera_device::set_flushing(bool flushing) {
    std::lock_guard lock(mutex_);
    flushing_ = flushing;
    wake_.notify_all();
}

void camera_device::mark_lost() {
    std::lock_guard lock(mutex_);
    lost_ = true;
    wake_.notify_all();
}

void camera_device::mark_closed() {
    std::lock_guard lock(mutex_);
    closed_ = true;
    wake_.notify_all();
}

// Reports only loss; a closed camera returns false here while check_alive still refuses it.
bool camera_device::lost() const {
    std::lock_guard lock(mutex_);
    return lost_;
}

} // namespace ovix_sim
