// The static table of the element's software properties: names, types, ranges, defaults and
// display texts, one row per identifier.

#include "src/gstovixvarnis/varnis_prop.h"

#include <cmath>
#include <limits>

namespace ovixvarnis {

namespace {

using ovixprop1::prop_range_float;
using ovixprop1::prop_range_integer;
using ovixprop1::prop_static_info;
using ovixprop1::prop_type;

// Every row of the table is built through info(), so every row gets this same value in the last
// field of its static info.
constexpr std::uint32_t write_only = 2;

// Fills the static info in aggregate order: name, category, display name, description, visibility,
// then write_only. The visibility argument is stored as given, and the rows pass 0, 1 or 2.
constexpr prop_static_info info(std::string_view name, std::string_view category,
                                std::string_view display_name, std::string_view description,
                                std::uint32_t visibility) {
    return {name, category, display_name, description, visibility, write_only};
}

// An enumeration row stores its default as an int64 index into entries. For BalanceWhiteAuto,
// {"Off", "Continuous", "Once"} with index 1 selects "Continuous".
constexpr varnis_prop_entry enumeration(prop_static_info i, std::array<std::string_view, 5> entries,
                                        std::int64_t default_index) {
    varnis_prop_entry e;
    e.type = prop_type::enumeration;
    e.info = i;
    // Enumerations and booleans carry the same fixed integer range {0, 0, 1}. The choices an
    // enumeration offers come from entries, not from this range.
    e.range = prop_range_integer{0, 0, 1};
    // A shorter braced list leaves the remaining slots as empty views. {"Off", "Continuous"} fills
    // slots 0 and 1 and ends the list at slot 2.
    e.entries = entries;
    // The int64 argument selects the int64 alternative of default_value, which is what an
    // enumeration reader must expect.
    e.default_value = default_index;
    return e;
}

// A floating row keeps its default as the double alternative and its range as prop_range_float.
// The unit and representation are copied unchanged.
constexpr varnis_prop_entry floating(prop_static_info i, std::string_view unit, std::uint32_t repr,
                                     prop_range_float range, double def) {
    varnis_prop_entry e;
    e.type = prop_type::floating;
    e.info = i;
    e.unit = unit;
    e.representation = repr;
    e.range = range;
    e.default_value = def;
    return e;
}

// An integer row mirrors floating(), but with a prop_range_integer and an int64 default.
constexpr varnis_prop_entry integer(prop_static_info i, std::string_view unit, std::uint32_t repr,
                                    prop_range_integer range, std::int64_t def) {
    varnis_prop_entry e;
    e.type = prop_type::integer;
    e.info = i;
    e.unit = unit;
    e.representation = repr;
    e.range = range;
    e.default_value = def;
    return e;
}

// The bool parameter selects the bool alternative of default_value. Unit and representation keep
// their empty and 0 member defaults.
constexpr varnis_prop_entry boolean(prop_static_info i, bool def) {
    varnis_prop_entry e;
    e.type = prop_type::boolean;
    e.info = i;
    e.range = prop_range_integer{0, 0, 1};
    e.default_value = def;
    return e;
}

constexpr std::string_view desc_ctm = "Changes the color transformation for one factor on a pixel.";

// Each of the nine matrix rows shares category "Color Correction", desc_ctm, visibility 2, no
// unit, representation 0 and the range -1.0 to 3.99 in steps of 0.01. Only name, display text and
// default differ.
constexpr varnis_prop_entry ctm(std::string_view name, std::string_view display, double def) {
    return floating(info(name, "Color Correction", display, desc_ctm, 2), "", 0, {-1.0, 3.99, 0.01},
                    def);
}

// The three white balance channel gains share category, range and default.
constexpr varnis_prop_entry balance_white(std::string_view name, std::string_view display,
                                          std::string_view description) {
    // Each channel gain defaults to 1.0 within 0 to 4 in steps of 0.1, with visibility 0.
    return floating(info(name, "Color", display, description, 0), "", 0, {0.0, 4.0, 0.1}, 1.0);
}

} // namespace

// The table holds 35 rows against 36 identifiers, because ExposureAutoUpperLimitAuto has no row.
// Its order also differs from identifier order: Gamma (identifier 21) comes before Saturation (19)
// and Hue (20). A row's position is therefore not its identifier, and the name must go through
// map_to_varnis_prop. The exposure and gain limit rows start with the zero-width range 0 to 0 and
// default 0.
const std::array<varnis_prop_entry, varnis_prop_map_size> varnis_prop_map = {{
    enumeration(info("ExposureAuto", "Exposure", "Exposure Auto",
                     "Sets the automatic exposure control mode.", 0),
                {"Off", "Continuous"}, 1),
    floating(info("ExposureAutoLowerLimit", "Exposure", "Exposure Auto Lower Limit",
                  "Lower limit of the ExposureAuto function.", 2),
             "\xC2\xB5s", 1, {0.0, 0.0, 1.0}, 0.0),
    floating(info("ExposureAutoUpperLimit", "Exposure", "Exposure Auto Upper Limit",
                  "Upper limit of the ExposureAuto function.", 0),
             "\xC2\xB5s", 1, {0.0, 0.0, 1.0}, 0.0),
    integer(info("ExposureAutoReference", "Exposure", "Exposure Auto Reference",
                 "Configures the target image brightness of the ExposureAuto/GainAuto algorithm.",
                 0),
            "", 0, {0, 255, 1}, 128),
    boolean(info("ExposureAutoHighlightReduction", "Exposure", "Exposure Auto Highlight Reduction",
                 "Lets the ExposureAuto/GainAuto algorithm try to avoid over-exposures.", 0),
            false),
    enumeration(info("GainAuto", "Exposure", "Gain Auto",
                     "Sets the automatic gain control (AGC) mode. The exact algorithm used to "
                     "implement AGC is "
                     "device-specific.",
                     0),
                {"Off", "Continuous"}, 1),
    floating(info("GainAutoLowerLimit", "Exposure", "Gain Auto Lower Limit",
                  "Lower limit of the GainAuto function.", 2),
             "dB", 0, {0.0, 0.0, 1.0}, 0.0),
    floating(info("GainAutoUpperLimit", "Exposure", "Gain Auto Upper Limit",
                  "Upper limit of the GainAuto function.", 1),
             "dB", 0, {0.0, 0.0, 1.0}, 0.0),
    enumeration(
        info("IrisAuto", "Lens", "Auto Iris", "Enables the automatic Iris setting selection.", 0),
        {"Off", "Continuous"}, 1),
    enumeration(info("FocusAuto", "Lens", "Auto Focus", "Enables the automatic Focus control.", 0),
                {"Off", "Once"}, 0),
    enumeration(
        info(
            "BalanceWhiteAuto", "Color", "Auto White Balance",
            "Controls the mode for automatic white balancing between the color channels. The white "
            "balancing ratios are automatically adjusted.",
            0),
        {"Off", "Continuous", "Once"}, 1),
    balance_white("BalanceWhiteRed", "White Balance Red",
                  "Adjusts the White Balance for the Red color channel."),
    balance_white("BalanceWhiteGreen", "White Balance Green",
                  "Adjusts the White Balance for the Green color channel."),
    balance_white("BalanceWhiteBlue", "White Balance Blue",
                  "Adjusts the White Balance for the Blue color channel."),
    integer(
        info("Denoise", "Image", "Denoise", "Controls the strength of the denoise algorithm.", 0),
        "", 0, {0, 25, 1}, 0),
    integer(info("Sharpness", "Image", "Sharpness",
                 "Controls the strength of the sharpness algorithm.", 0),
            "", 0, {0, 14, 1}, 0),
    floating(info("SoftwareBrightness", "Image", "Software Brightness",
                  "Controls the value which gets added to the digital brightness.", 0),
             "", 0, {0.0, 255.0, 1.0}, 0.0),
    integer(info("Contrast", "Image", "Contrast",
                 "Controls the strength of the contrast algorithm.", 0),
            "", 0, {-64, 255, 1}, 0),
    floating(info("Gamma", "Image", "Gamma",
                  "Controls the gamma correction of pixel intensity. This is typically used to "
                  "compensate for "
                  "non-linearity of the display system (such as CRT).",
                  0),
             "", 0, {0.01, 4.0, 0.01}, 1.0),
    floating(info("Saturation", "Color", "Saturation", "Controls the saturation of the image.", 0),
             "%", 0, {0.0, 400.0, 1.0}, 100.0),
    floating(info("Hue", "Color", "Hue", "Controls the hue of the image.", 0), "\xC2\xB0", 0,
             {-180.0, 180.0, 1.0}, 0.0),
    boolean(info("TonemappingEnable", "WDR", "Tonemapping Enable",
                 "Enables the tonemapping algorithm.", 0),
            false),
    floating(info("TonemappingGlobalBrightness", "WDR", "Tonemapping Global Brightness",
                  "Changes the brightness reference used for a individual pixel, which is "
                  "interpolated between "
                  "local and global.",
                  0),
             "", 0, {0.0, 1.0, 0.01}, 0.0),
    floating(info("TonemappingIntensity", "WDR", "Tonemapping Intensity",
                  "Adjusts the intensity of the tonemapping algorithm.", 0),
             "", 0, {-8.0, 8.0, 0.01}, 1.0),
    boolean(info("ColorTransformationEnable", "Color Correction", "Color Transformation Enable",
                 "Activates the selected Color Transformation module.", 0),
            false),
    ctm("ColorTransformation_Value_Gain00", "Color Transformation Value Gain00", 1.0),
    ctm("ColorTransformation_Value_Gain01", "Color Transformation Value Gain01", 0.0),
    ctm("ColorTransformation_Value_Gain02", "Color Transformation Value Gain02", 0.0),
    ctm("ColorTransformation_Value_Gain10", "Color Transformation Value Gain10", 0.0),
    ctm("ColorTransformation_Value_Gain11", "Color Transformation Value Gain11", 1.0),
    ctm("ColorTransformation_Value_Gain12", "Color Transformation Value Gain12", 0.0),
    ctm("ColorTransformation_Value_Gain20", "Color Transformation Value Gain20", 0.0),
    ctm("ColorTransformation_Value_Gain21", "Color Transformation Value Gain21", 0.0),
    ctm("ColorTransformation_Value_Gain22", "Color Transformation Value Gain22", 1.0),
    enumeration(info("PolarizationVisualizationMode", "Polarization",
                     "PolarizationVisualizationMode",
                     "Select the output image type when a visualization format is selected.", 0),
                {"Intensity", "DoLP", "AoLP", "Minimum", "Reduced Reflection"}, 0),
}};

namespace {

// One name per identifier, indexed by the identifier's value. It includes
// ExposureAutoUpperLimitAuto, which the table lacks, so these 36 names are the lookup source for
// both to_name and map_to_varnis_prop.
constexpr std::array<std::string_view, varnis_prop_count> prop_names = {
    "ExposureAuto",
    "ExposureAutoLowerLimit",
    "ExposureAutoUpperLimit",
    "ExposureAutoReference",
    "ExposureAutoUpperLimitAuto",
    "ExposureAutoHighlightReduction",
    "GainAuto",
    "GainAutoLowerLimit",
    "GainAutoUpperLimit",
    "IrisAuto",
    "FocusAuto",
    "BalanceWhiteAuto",
    "BalanceWhiteRed",
    "BalanceWhiteGreen",
    "BalanceWhiteBlue",
    "Denoise",
    "Sharpness",
    "SoftwareBrightness",
    "Contrast",
    "Saturation",
    "Hue",
    "Gamma",
    "TonemappingEnable",
    "TonemappingGlobalBrightness",
    "TonemappingIntensity",
    "ColorTransformationEnable",
    "ColorTransformation_Value_Gain00",
    "ColorTransformation_Value_Gain01",
    "ColorTransformation_Value_Gain02",
    "ColorTransformation_Value_Gain10",
    "ColorTransformation_Value_Gain11",
    "ColorTransformation_Value_Gain12",
    "ColorTransformation_Value_Gain20",
    "ColorTransformation_Value_Gain21",
    "ColorTransformation_Value_Gain22",
    "PolarizationVisualizationMode",
};

} // namespace

std::string_view to_name(varnis_prop id) noexcept {
    // Converts to int first, so any int32 held in the enum is range-checked before it is used as
    // an index. For example, static_cast<varnis_prop>(36) yields an empty view.
    const auto i = static_cast<int>(id);
    return i >= 0 && i < varnis_prop_count ? prop_names[static_cast<std::size_t>(i)]
                                           : std::string_view();
}

varnis_prop map_to_varnis_prop(const ovixprop1::prop_static_info& i) noexcept {
    // A linear scan in identifier order; the first exact name match wins. For example, the table
    // row named Gamma (row 18) returns identifier 21.
    for (int id = 0; id < varnis_prop_count; ++id) {
        if (prop_names[static_cast<std::size_t>(id)] == i.name) {
            return static_cast<varnis_prop>(id);
        }
    }
    // The same value is returned for a name matching nothing and for "ExposureAuto" itself.
    return varnis_prop::ExposureAuto;
}

std::int64_t prop_value::as_int() const noexcept {
    // A stored integer is returned unchanged, with no range check.
    if (!is_double()) {
        return std::get<std::int64_t>(v_);
    }
    const double d = std::get<double>(v_);
    // NaN is handled before any cast, because converting NaN to an integer is undefined.
    if (std::isnan(d)) {
        return 0;
    }
    // 2^63 is exactly representable; anything at or beyond it saturates.
    constexpr double limit = 9223372036854775808.0;
    // Positive infinity and any value of 2^63 or more take this branch. The cast below is only
    // reached for values the int64 type can hold.
    if (d >= limit) {
        return std::numeric_limits<std::int64_t>::max();
    }
    // -2^63 equals the int64 minimum and casts exactly, so only values strictly below it,
    // including negative infinity, saturate here.
    if (d < -limit) {
        return std::numeric_limits<std::int64_t>::min();
    }
    // The cast truncates toward zero: 2.9 becomes 2 and -2.9 becomes -2.
    return static_cast<std::int64_t>(d);
}

} // namespace ovixvarnis
