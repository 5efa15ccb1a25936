// Builds a simulated camera's caps: one structure per stream mode, with its formats, size,
// binning or skipping, and frame rates.

#include "camera_stack/sim/caps.h"

namespace ovix_sim {

// The caller owns the returned caps; structures follow the camera's mode order, and a camera
// without modes gives empty caps.
GstCaps* caps_of_camera(const ovix_sim::camera_desc& cam) {
    GstCaps* caps = gst_caps_new_empty();
    for (const auto& mode : cam.modes) {
        GstStructure* s = gst_structure_new_empty(mode.media_type.c_str());
        GValue formats = G_VALUE_INIT;
        // A single format is stored as a plain string, not a one-element list, so such a structure
        // is fixed in its format.
        if (mode.formats.size() == 1) {
            g_value_init(&formats, G_TYPE_STRING);
            g_value_set_string(&formats, mode.formats[0].c_str());
        } else {
            gst_value_list_init(&formats, mode.formats.size());
            for (const auto& f : mode.formats) {
                GValue v = G_VALUE_INIT;
                g_value_init(&v, G_TYPE_STRING);
                g_value_set_string(&v, f.c_str());
                gst_value_list_append_and_take_value(&formats, &v);
            }
        }
        // Taking the value moves it into the structure, so `formats` needs no unset here, nor `v`
        // after being appended.
        gst_structure_take_value(s, "format", &formats);
        gst_structure_set(s, "width", G_TYPE_INT, mode.width, "height", G_TYPE_INT, mode.height,
                          nullptr);
        if (!mode.binning.empty()) {
            gst_structure_set(s, "binning", G_TYPE_STRING, mode.binning.c_str(), nullptr);
        }
        if (!mode.skipping.empty()) {
            gst_structure_set(s, "skipping", G_TYPE_STRING, mode.skipping.c_str(), nullptr);
        }
        if (!mode.colorimetry.empty()) {
            gst_structure_set(s, "colorimetry", G_TYPE_STRING, mode.colorimetry.c_str(), nullptr);
        }
        GValue rates = G_VALUE_INIT;
        // A range reads rates[0] and rates[1], which the mode parser always sets for range modes;
        // listed rates always become a list, even when there is only one.
        if (mode.rate_is_range) {
            g_value_init(&rates, GST_TYPE_FRACTION_RANGE);
            gst_value_set_fraction_range_full(&rates, mode.rates[0].num, mode.rates[0].den,
                                              mode.rates[1].num, mode.rates[1].den);
        } else {
            gst_value_list_init(&rates, mode.rates.size());
            for (const auto& r : mode.rates) {
                GValue v = G_VALUE_INIT;
                g_value_init(&v, GST_TYPE_FRACTION);
                gst_value_set_fraction(&v, r.num, r.den);
                gst_value_list_append_and_take_value(&rates, &v);
            }
        }
        gst_structure_take_value(s, "framerate", &rates);
        gst_caps_append_structure(caps, s);
    }
    return caps;
}

} // namespace ovix_sim
