#pragma once

// Saving and restoring a source's video settings and property values as the JSON device state.

#include <string>

#include "imagesource/imagesource_base.h"

namespace zor_imagesource {

// The device state is a JSON text with the source's video settings ("settings": "binning",
// "videoformat", "framerate") and the value of every property of its tree ("properties": item
// name, element name, "PT_RANGE" / "PT_ABS" / "PT_SWITCH" / "PT_LIST", "value").

// The source's current state as text (4-space indent, keys in byte order). Exceptions of the
// source reach the caller.
std::string save_device_state(imagesource_base* source);

// Applies a saved state: with_format true applies "settings" and then "properties", false only
// "properties". Catches and logs every error. True when the video settings were applied; false
// when none were asked for or stored, or they were refused (a format the camera no longer
// offers): the source's format may then be unset, and the caller has to choose one.
bool load_device_state(const std::string& state, imagesource_base* source, bool with_format);

// Applies only the video settings of a saved state. Catches and logs every error.
void load_device_videoformat(const std::string& state, imagesource_base* source);

} // namespace zor_imagesource
