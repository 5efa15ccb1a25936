// One opened simulated camera: its properties, its camera-side automatics and its trigger.
#pragma once

#include "camera_stack/sim/camera_list.h"
#include "ovix/ovix-property.h"

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <variant>
#include <vector>

namespace ovix_sim {

using prop_value = std::variant<bool, std::int64_t, double, std::string>;

// What never changes about a property.
struct property_def {
    std::string name;
    OvixPropertyType kind = OVIX_PROPERTY_TYPE_BOOLEAN;
    std::string category;
    std::string display_name;
    std::string description;
    OvixPropertyVisibility visibility = OVIX_PROPERTY_VISIBILITY_BEGINNER;
    OvixPropertyAccess access = OVIX_PROPERTY_ACCESS_READ_WRITE;
    std::string unit;                  // integer and float only; empty: none
    int representation = 0;            // integer and float only
    double min = 0, max = 0, step = 1; // integer and float only
    prop_value default_value;          // none for commands
    std::vector<std::string> entries;  // enumeration only
    bool available = true;
};

// Exposure, colour and lens settings one frame is rendered with.
struct imaging_params {
    double exposure_us = 10000.0;
    double gain_db = 0.0;
    double black_level = 0.0;       // in 8-bit units
    double wb[3] = {1.0, 1.0, 1.0}; // red, green, blue gains the camera applies itself
    double iris = 1.0;              // relative aperture factor
    int blur_radius = 0;            // defocus, in pixels
    bool trigger_mode = false;
};

// Colour cast of the simulated sensor (red, green, blue): a neutral surface comes out greenish.
inline constexpr double sensor_cast[3] = {0.62, 1.0, 0.78};

class camera_device {
public:
    explicit camera_device(camera_desc desc);
    camera_device(const camera_device&) = delete;
    camera_device& operator=(const camera_device&) = delete;

    const camera_desc& desc() const { return desc_; }

    // Property table; indices stay valid for the life of the device.
    int property_count() const { return static_cast<int>(defs_.size()); }
    int find(std::string_view name) const;
    const property_def& def(int index) const { return defs_[index]; }

    // False, with OVIX_ERROR_DEVICE_LOST, once the device is lost or closed.
    bool alive(GError** err) const;
    // Names in table order. Fails when the device is lost or closed.
    bool names(std::vector<std::string>& out, GError** err) const;

    // Typed access. Every call fails with OVIX_ERROR_DEVICE_LOST once the device is lost or closed.
    bool is_available(int index, GError** err) const;
    bool is_locked(int index, GError** err) const;
    bool get_bool(int index, bool def, GError** err) const;
    void set_bool(int index, bool value, GError** err);
    std::int64_t get_int(int index, bool def, GError** err) const;
    void set_int(int index, std::int64_t value, GError** err);
    double get_float(int index, bool def, GError** err) const;
    void set_float(int index, double value, GError** err);
    // Enumeration entry or string value. For enumerations the returned pointer is the entry text
    // in the property table (stable for the life of the device).
    const char* get_enum(int index, bool def, GError** err) const;
    void set_enum(int index, const char* value, GError** err);
    std::string get_string(int index, GError** err) const;
    void set_string(int index, const char* value, GError** err);
    void execute(int index, GError** err);

    // Streaming side.
    imaging_params snapshot() const;
    // Lets the camera's automatics react to the mean level (0..1) of the last frame.
    void run_automatics(double mean_level);
    // Frame playback: white balance reads 1.0 and the automatics "Off" (both locked).
    void set_playback(bool on);

    enum class wait_result { frame, triggered, flushing, lost, free_run };
    // In trigger mode: waits until a software trigger is pending, takes it and returns
    // `triggered`. Outside trigger mode: waits until `deadline` and returns `frame`, or returns
    // `free_run` at once for time_point::max().
    wait_result wait_for_frame(std::chrono::steady_clock::time_point deadline);
    void set_flushing(bool flushing);

    void mark_lost();   // the camera disappeared
    void mark_closed(); // the element closed the camera
    bool lost() const;

private:
    bool check_alive(GError** err) const; // expects mutex_ held
    int check(int index, OvixPropertyType kind,
              GError** err) const;                            // expects mutex_ held; -1 on error
    bool locked_unlocked(int index) const;                    // expects mutex_ held
    bool writable(int index, GError** err) const;             // expects mutex_ held
    std::string_view enum_value(std::string_view name) const; // expects mutex_ held
    void apply_side_effects(int index);                       // expects mutex_ held
    void add(property_def def);

    camera_desc desc_;
    std::vector<property_def> defs_; // fixed after construction

    mutable std::mutex mutex_;     // guards everything below
    std::condition_variable wake_; // trigger, flush and loss wake the streaming thread
    std::vector<prop_value> values_;
    bool lost_ = false;
    bool closed_ = false;
    bool playback_ = false;
    bool flushing_ = false;
    int pending_triggers_ = 0;
    bool wb_once_ = false;
};

} // namespace ovix_sim
