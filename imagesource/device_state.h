#pragma once

// Saving and restoring a source's video settings and property values as the JSON device state.

#include <optional>
#include <string>

#include "imagesource/imagesource_base.h"

namespace zor_imagesource {

// The device state is a JSON text with the source's video settings ("settings": "binning",
// "videoformat", "framerate") and the value of every property of its tree ("properties": item
// name, element name, "PT_RANGE" / "PT_ABS" / "PT_SWITCH" / "PT_LIST", "value").

// The source's current state as text (4-space indent, keys in byte order). Exceptions of the
// source reach the caller.
std::string save_device_state(imagesource_base* source);

// What became of the stored video settings when a state was applied.
struct video_settings_outcome {
    // The stored format is in effect. False when the state names none, or names one the
    // camera refused: the caller chooses the format then.
    bool format_applied = false;
    // The stored format was refused (the camera no longer offers it, in the stored binning or,
    // when that binning was refused, in its current one): the source may be left without any
    // format, and the caller has to choose one.
    bool format_refused = false;
    // The stored frame rate is in effect.
    bool rate_applied = false;
    // The stored frame rate, when it is not a finite rate the format in effect offers; the
    // source keeps the rate it chose itself, and the caller may choose a better one.
    std::optional<double> refused_rate;
};

// Applies a saved state: with_format true applies "settings" and then "properties", false only
// "properties". Catches and logs every error. A refused format ends the video settings; a
// refused binning or frame rate costs only itself. Properties are applied either way.
video_settings_outcome load_device_state(const std::string& state, imagesource_base* source,
                                         bool with_format);

// Applies only the video settings of a saved state. Catches and logs every error.
void load_device_videoformat(const std::string& state, imagesource_base* source);

} // namespace zor_imagesource
