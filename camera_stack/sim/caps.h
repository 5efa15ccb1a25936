// Caps of a simulated camera: one structure per mode.
#pragma once

#include "camera_stack/sim/camera_list.h"

#include <gst/gst.h>

namespace ovix_sim {

// One structure per mode with "format" (string or list), "width", "height", "framerate" (list or
// range) and, for binning or skipping modes, "binning" or "skipping".
GstCaps* caps_of_camera(const camera_desc& cam);

} // namespace ovix_sim
