#pragma once

// Reading a camera's caps and talking to the camera stack's property library.

#include <cstdint>
#include <string>
#include <vector>

#include <gst/gst.h>
#include <ovix/ovix-property.h>

namespace ovix_helper {

struct FrameRate {
    std::int32_t numerator = 0;
    std::int32_t denominator = 0;
};

// One caps structure announced by the camera's source element.
struct VideoFormatCaps {
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::vector<std::string> formats;
    std::vector<FrameRate> framerates;
    std::string binning;  // "HxV", empty when absent
    std::string skipping; // "HxV", empty when absent
    std::int32_t binning_horizontal = 0;
    std::int32_t binning_vertical = 0;
    std::int32_t skipping_horizontal = 0;
    std::int32_t skipping_vertical = 0;
};

// The modes of the source element's "src" pad, in caps order. Throws std::runtime_error when
// the pad is missing or its caps cannot be queried.
std::vector<VideoFormatCaps> get_device_caps(GstElement* source);

// A frame-rate range as a list of selectable rates: min, whole steps (1 up to 20, 10 up to 100,
// 50 up to 1000, then 100) and max. Empty when min is not below max.
std::vector<FrameRate> create_fps_steps(const FrameRate& min, const FrameRate& max);

// Key of a frame rate in thousandths of frames per second (single precision, truncated).
std::int32_t framerate_key(const FrameRate& rate);
// Key of a rate given in frames per second (single precision, truncated).
std::int32_t framerate_key(float fps);

// Logs a library error by its code and frees it; true when there was an error.
bool check_error(GError* error);
// Prints a library error's message to stdout and frees it; nothing without an error.
void print_and_free(GError* error);

// Typed write; logs (and still attempts) a write to a locked property. True when accepted.
bool set_property(OvixPropertyBase* property, int value);
bool set_property(OvixPropertyBase* property, float value);
bool set_property(OvixPropertyBase* property, const std::string& value);
bool set_property(OvixPropertyBase* property, bool value);

// Entry names of an enumeration in the library's order; empty on error.
std::vector<std::string> enum_to_strings(OvixPropertyBase* property);

} // namespace ovix_helper
