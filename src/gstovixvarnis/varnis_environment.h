#pragma once

// What the bound camera offers: the camera properties the engine drives and which software
// functions the element provides in place of the camera's.

#include "lib/gst-helper/src/gst-helper/ovixprop1_interfaces.h"

#include <cstdint>
#include <memory>

namespace ovixvarnis {

// Whether a software property group is offered.
enum class software_control_add : std::int32_t {
    not_decided = 0, // the engine offers the property
    not_offered = 1, // the camera has it itself, or it does not apply to this camera
    offered = 2,
};

struct varnis_environment {
    std::unique_ptr<ovixprop1::property_interface_float>
        exposure_time; // only without a camera "ExposureAuto"
    std::unique_ptr<ovixprop1::property_interface_float> gain;   // only without a camera "GainAuto"
    std::unique_ptr<ovixprop1::property_interface_integer> iris; // only without a camera "IrisAuto"
    std::unique_ptr<ovixprop1::property_interface_integer>
        focus; // only without a camera "FocusAuto"
    std::unique_ptr<ovixprop1::property_interface_float> wb_red;
    std::unique_ptr<ovixprop1::property_interface_float> wb_green;
    std::unique_ptr<ovixprop1::property_interface_float> wb_blue;
    std::unique_ptr<ovixprop1::property_interface_float> hdr_gain;
    // The claims the camera granted, read every frame: a claim released afterwards (a reset of
    // the camera's properties, the user's switch) hands the function back to the camera, which
    // then applies it itself, so the element must not apply it a second time.
    std::unique_ptr<ovixprop1::property_interface_boolean> wb_claim;  // with the three gains
    std::unique_ptr<ovixprop1::property_interface_boolean> hdr_claim; // with hdr_gain

    bool highlight_reduction_in_software = false;
    bool whitebalance_in_software = false;
    bool auto_whitebalance_in_software = false;
    bool camera_whitebalance_values = false;

    software_control_add ctrl_brightness = software_control_add::not_decided;
    software_control_add ctrl_contrast = software_control_add::not_decided;
    software_control_add ctrl_saturation = software_control_add::not_decided;
    software_control_add ctrl_hue = software_control_add::not_decided;
    software_control_add ctrl_gamma = software_control_add::not_decided;
    software_control_add ctrl_color_transformation = software_control_add::not_decided;
    software_control_add ctrl_whitebalance = software_control_add::not_decided;
    software_control_add ctrl_polarization = software_control_add::not_decided;

    // Back to the state of a camera that offers nothing.
    void clear() { *this = varnis_environment{}; }
};

} // namespace ovixvarnis
