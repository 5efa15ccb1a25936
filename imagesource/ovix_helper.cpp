// Reading the camera's caps into video formats and frame-rate steps, and the typed writes and
// list reads of camera properties through the camera stack's property library.

#include "imagesource/ovix_helper.h"

#include <cmath>
#include <cstdio>
#include <stdexcept>

#include <spdlog/spdlog.h>

#include "helper/text.h"
#include "imagesource/glib_ref.h"

namespace ovix_helper {

namespace {

// "HxV" into two factors; both stay 0 unless the text has exactly two pieces.
void parse_factors(const std::string& text, std::int32_t& horizontal, std::int32_t& vertical) {
    // "2x2" gives 2 and 2; "2" or "2x2x2" leave both untouched. A non-numeric piece makes
    // std::stoi throw, and that exception leaves get_device_caps.
    const auto pieces = helper::split(text, 'x');
    if (pieces.size() != 2) {
        return;
    }
    horizontal = std::stoi(pieces[0]);
    vertical = std::stoi(pieces[1]);
}

FrameRate fraction_of(const GValue* value) {
    return {gst_value_get_fraction_numerator(value), gst_value_get_fraction_denominator(value)};
}

// Reads one caps structure; false when it does not describe a usable mode.
bool read_structure(const GstStructure* s, VideoFormatCaps& caps) {
    // Binning and skipping are read before any check, so they are filled even in a structure that
    // is rejected afterwards; the caller discards such an entry.
    if (gst_structure_has_field(s, "binning")) {
        const char* text = gst_structure_get_string(s, "binning");
        caps.binning = text ? text : "";
        parse_factors(caps.binning, caps.binning_horizontal, caps.binning_vertical);
    }
    if (gst_structure_has_field(s, "skipping")) {
        const char* text = gst_structure_get_string(s, "skipping");
        caps.skipping = text ? text : "";
        parse_factors(caps.skipping, caps.skipping_horizontal, caps.skipping_vertical);
    }

    const GValue* width = gst_structure_get_value(s, "width");
    const GValue* height = gst_structure_get_value(s, "height");
    if (!width || !height) {
        return false;
    }
    // A size that is not a plain pair of integers (a range, for example) is no usable mode.
    if (!G_VALUE_HOLDS_INT(width) || !G_VALUE_HOLDS_INT(height)) {
        spdlog::warn("ovix_imagesource::initialize_format_list(): Invalid or missing width/height");
        return false;
    }
    // Width and height are taken only after both were found to hold plain ints.
    caps.width = g_value_get_int(width);
    caps.height = g_value_get_int(height);

    const GValue* format = gst_structure_get_value(s, "format");
    if (!format) {
        return false;
    }
    // A single string or a list is accepted. Non-string list members are skipped, so a list
    // without any string yields an entry with no formats that is still accepted here.
    if (G_VALUE_HOLDS_STRING(format)) {
        caps.formats.emplace_back(g_value_get_string(format));
    } else if (GST_VALUE_HOLDS_LIST(format)) {
        for (guint i = 0; i < gst_value_list_get_size(format); ++i) {
            const GValue* member = gst_value_list_get_value(format, i);
            if (G_VALUE_HOLDS_STRING(member)) {
                caps.formats.emplace_back(g_value_get_string(member));
            }
        }
    } else {
        spdlog::warn("ovix_imagesource::initialize_format_list(): Invalid or missing format");
        return false;
    }

    const GValue* rate = gst_structure_get_value(s, "framerate");
    if (!rate) {
        return false;
    }
    // A rate of any other type, or a list without fractions, leaves framerates empty and the
    // structure is still accepted.
    if (GST_VALUE_HOLDS_LIST(rate)) {
        for (guint i = 0; i < gst_value_list_get_size(rate); ++i) {
            const GValue* member = gst_value_list_get_value(rate, i);
            if (GST_VALUE_HOLDS_FRACTION(member)) {
                caps.framerates.push_back(fraction_of(member));
            }
        }
    } else if (GST_VALUE_HOLDS_FRACTION(rate)) {
        // A mode with one fixed rate offers exactly that rate.
        caps.framerates.push_back(fraction_of(rate));
    } else if (GST_VALUE_HOLDS_FRACTION_RANGE(rate)) {
        // A range is expanded into selectable steps; an empty or inverted range rejects the whole
        // mode.
        caps.framerates = create_fps_steps(fraction_of(gst_value_get_fraction_range_min(rate)),
                                           fraction_of(gst_value_get_fraction_range_max(rate)));
        if (caps.framerates.empty()) {
            return false;
        }
    }
    return true;
}

} // namespace

// Library errors are printed rather than logged where the camera stack's callers expect that.
void print_and_free(GError* error) {
    if (!error) {
        return;
    }
    // A null message is printed as an empty line; the error is freed in every case.
    std::printf("%s\n", error->message ? error->message : "");
    std::fflush(stdout);
    g_error_free(error);
}

// The pad and the caps are held in wrapper objects for the length of the call; each throw leaves
// before any structure is read.
std::vector<VideoFormatCaps> get_device_caps(GstElement* source) {
    const zor_imagesource::gobject_ref<GstPad> pad(gst_element_get_static_pad(source, "src"));
    if (!pad) {
        throw std::runtime_error("get_device_caps: Failed to get src pad.");
    }
    const zor_imagesource::caps_ref caps(gst_pad_query_caps(pad.get(), nullptr));
    if (!caps) {
        throw std::runtime_error("get_device_caps: Failed to query caps");
    }

    std::vector<VideoFormatCaps> result;
    for (guint i = 0; i < gst_caps_get_size(caps.get()); ++i) {
        const GstStructure* s = gst_caps_get_structure(caps.get(), i);
        // Structures named "ANY" and those read_structure rejects are left out, so an index in the
        // result need not match the caps index.
        if (!s || gst_structure_has_name(s, "ANY")) {
            continue;
        }
        VideoFormatCaps entry;
        if (read_structure(s, entry)) {
            result.push_back(std::move(entry));
        }
    }
    return result;
}

// Example: min 15/2 (7.5) and max 60/1. v starts at 7 and steps by 1 to 20, then by 10 to 30, 40
// and 50; 60 is not below hi and ends the loop. Result: 15/2, 8 to 20, 30, 40, 50, and then 60/1.
std::vector<FrameRate> create_fps_steps(const FrameRate& min, const FrameRate& max) {
    double lo = 0.0;
    double hi = 0.0;
    gst_util_fraction_to_double(min.numerator, min.denominator, &lo);
    gst_util_fraction_to_double(max.numerator, max.denominator, &hi);
    if (!(lo < hi)) {
        return {};
    }

    std::vector<FrameRate> steps{min};
    // Truncating makes every step a whole number. A min below 1 starts counting at 1, so the first
    // step after min is 2.
    double v = std::trunc(lo);
    if (v <= 0.0) {
        v = 1.0;
    }
    for (;;) {
        if (v < 20.0) {
            v += 1.0;
        } else if (v < 100.0) {
            v += 10.0;
        } else if (v < 1000.0) {
            v += 50.0;
        } else {
            v += 100.0;
        }
        if (!(v < hi)) {
            break;
        }
        FrameRate step;
        // Each step v is a whole number, so its fraction comes out as v/1.
        gst_util_double_to_fraction(v, &step.numerator, &step.denominator);
        steps.push_back(step);
    }
    // The steps stop strictly below hi, so max is appended unless the last entry already carries
    // max's numerator and denominator; with no room for a step the last entry is min.
    if (steps.back().numerator != max.numerator || steps.back().denominator != max.denominator) {
        steps.push_back(max);
    }
    return steps;
}

// Keys are rounded rather than truncated, so that a rate read back from the list as
// key / 1000 finds its own key again (29.97 = 30000/1001 would otherwise lose a thousandth).
std::int32_t framerate_key(const FrameRate& rate) {
    // A zero denominator maps to key 0 instead of dividing by zero.
    if (rate.denominator == 0) {
        return 0;
    }
    // Example: 15/2 gives 7.5 * 1000 = 7500.
    return static_cast<std::int32_t>(std::lround(static_cast<float>(rate.numerator) /
                                                 static_cast<float>(rate.denominator) * 1000.0f));
}

std::int32_t framerate_key(float fps) {
    // Example: 7.5 gives 7500, the same key that 15/2 gets, which is how a rate given in frames
    // per second finds its fraction.
    return static_cast<std::int32_t>(std::lround(1000.0f * fps));
}

// Codes outside the switch are freed without a log line but still count as an error.
bool check_error(GError* error) {
    if (!error) {
        return false;
    }
    const char* message = error->message ? error->message : "";
    switch (error->code) {
    case 0:
    case 1:
        spdlog::error("OVIX_ERROR_SUCCESS: {}", message);
        break;
    case 10:
        spdlog::error("OVIX_ERROR_UNKNOWN: {}", message);
        break;
    case 11:
        spdlog::error("OVIX_ERROR_PROPERTY_NOT_AVAILABLE: {}", message);
        break;
    case 12:
        spdlog::error("OVIX_ERROR_PROPERTY_NOT_WRITEABLE: {}", message);
        break;
    case 13:
        spdlog::error("OVIX_ERROR_PROPERTY_VALUE_OUT_OF_RANGE: {}", message);
        break;
    case 14:
        spdlog::error("OVIX_ERROR_PROPERTY_DEFAULT_NOT_AVAILABLE: {}", message);
        break;
    case 15:
        spdlog::error("OVIX_ERROR_PROPERTY_TYPE_INCOMPATIBLE: {}", message);
        break;
    case 21:
        spdlog::error("OVIX_ERROR_DEVICE_LOST: {}", message);
        break;
    default:
        break;
    }
    g_error_free(error);
    return true;
}

namespace {

// Steps 1 and 2 of every typed write: false when the lock state cannot be read.
bool prepare_write(OvixPropertyBase* property) {
    GError* error = nullptr;
    // The lock state is read first; an error reading it ends the write before any value is sent.
    const gboolean locked = ovix_property_base_is_locked(property, &error);
    if (check_error(error)) {
        return false;
    }
    // A locked property is only logged; the write is still attempted and its outcome decides the
    // result.
    if (locked) {
        const char* name = ovix_property_base_get_display_name(property);
        spdlog::error("Trying to write lockde property: {}", name ? name : "");
    }
    return true;
}

} // namespace

bool set_property(OvixPropertyBase* property, int value) {
    if (!prepare_write(property)) {
        return false;
    }
    GError* error = nullptr;
    // The int is widened to the library's 64-bit integer; the float overload widens to double in
    // the same way.
    ovix_property_integer_set_value(OVIX_PROPERTY_INTEGER(property), static_cast<gint64>(value),
                                    &error);
    return !check_error(error);
}

bool set_property(OvixPropertyBase* property, float value) {
    if (!prepare_write(property)) {
        return false;
    }
    GError* error = nullptr;
    ovix_property_float_set_value(OVIX_PROPERTY_FLOAT(property), static_cast<gdouble>(value),
                                  &error);
    return !check_error(error);
}

bool set_property(OvixPropertyBase* property, const std::string& value) {
    if (!prepare_write(property)) {
        return false;
    }
    GError* error = nullptr;
    // An enumeration is written by entry name; the string's buffer lives for the whole call.
    ovix_property_enumeration_set_value(OVIX_PROPERTY_ENUMERATION(property), value.c_str(), &error);
    return !check_error(error);
}

bool set_property(OvixPropertyBase* property, bool value) {
    if (!prepare_write(property)) {
        return false;
    }
    GError* error = nullptr;
    ovix_property_boolean_set_value(OVIX_PROPERTY_BOOLEAN(property), value ? TRUE : FALSE, &error);
    return !check_error(error);
}

std::vector<std::string> enum_to_strings(OvixPropertyBase* property) {
    GError* error = nullptr;
    GSList* entries =
        ovix_property_enumeration_get_enum_entries(OVIX_PROPERTY_ENUMERATION(property), &error);
    // Errors here are printed to stdout instead of being logged by code like the writes.
    if (error) {
        print_and_free(error);
        return {};
    }
    std::vector<std::string> result;
    for (GSList* it = entries; it; it = it->next) {
        // A null entry becomes an empty string so that positions still match the library's order.
        result.emplace_back(it->data ? static_cast<const char*>(it->data) : "");
    }
    // Each entry string is freed with g_free, then the list.
    g_slist_free_full(entries, g_free);
    return result;
}

} // namespace ovix_helper
