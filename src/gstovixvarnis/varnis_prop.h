#pragma once

// The element's 35 software properties: identifiers, the static table that describes them and
// the value carrier between the forwarding property objects and the engine.

#include "lib/gst-helper/src/gst-helper/ovixprop1_interfaces.h"

#include <array>
#include <cstdint>
#include <string_view>
#include <variant>

namespace ovixvarnis {

enum class varnis_prop : std::int32_t {
    ExposureAuto = 0,
    ExposureAutoLowerLimit = 1,
    ExposureAutoUpperLimit = 2,
    ExposureAutoReference = 3,
    ExposureAutoUpperLimitAuto = 4, // kept by the engine; no table row, no property object
    ExposureAutoHighlightReduction = 5,
    GainAuto = 6,
    GainAutoLowerLimit = 7,
    GainAutoUpperLimit = 8,
    IrisAuto = 9,
    FocusAuto = 10,
    BalanceWhiteAuto = 11,
    BalanceWhiteRed = 12,
    BalanceWhiteGreen = 13,
    BalanceWhiteBlue = 14,
    Denoise = 15,
    Sharpness = 16,
    SoftwareBrightness = 17,
    Contrast = 18,
    Saturation = 19,
    Hue = 20,
    Gamma = 21,
    TonemappingEnable = 22,
    TonemappingGlobalBrightness = 23,
    TonemappingIntensity = 24,
    ColorTransformationEnable = 25,
    ColorTransformation_Value_Gain00 = 26,
    ColorTransformation_Value_Gain01 = 27,
    ColorTransformation_Value_Gain02 = 28,
    ColorTransformation_Value_Gain10 = 29,
    ColorTransformation_Value_Gain11 = 30,
    ColorTransformation_Value_Gain12 = 31,
    ColorTransformation_Value_Gain20 = 32,
    ColorTransformation_Value_Gain21 = 33,
    ColorTransformation_Value_Gain22 = 34,
    PolarizationVisualizationMode = 35,
};

inline constexpr int varnis_prop_count = 36;

// Name of an identifier (empty outside 0..35).
std::string_view to_name(varnis_prop id) noexcept;

// A property value: a 64-bit integer (booleans, integers, enumeration indices) or a double,
// read according to the property's type.
class prop_value {
public:
    constexpr prop_value() noexcept = default;

    static constexpr prop_value from_bool(bool v) noexcept {
        return prop_value(std::int64_t(v ? 1 : 0));
    }
    static constexpr prop_value from_int(std::int64_t v) noexcept { return prop_value(v); }
    static constexpr prop_value from_index(std::int64_t v) noexcept { return prop_value(v); }
    static constexpr prop_value from_double(double v) noexcept { return prop_value(v); }

    constexpr bool is_double() const noexcept { return std::holds_alternative<double>(v_); }
    // Integer views truncate a double toward zero, saturating at the int64 limits (NaN reads 0).
    std::int64_t as_int() const noexcept;
    bool as_bool() const noexcept {
        return is_double() ? std::get<double>(v_) != 0.0 : std::get<std::int64_t>(v_) != 0;
    }
    double as_double() const noexcept {
        return is_double() ? std::get<double>(v_) : static_cast<double>(std::get<std::int64_t>(v_));
    }

private:
    constexpr explicit prop_value(std::int64_t v) noexcept : v_(v) {}
    constexpr explicit prop_value(double v) noexcept : v_(v) {}

    std::variant<std::int64_t, double> v_{std::int64_t(0)};
};

inline constexpr std::size_t varnis_prop_max_entries = 5;

struct varnis_prop_entry {
    ovixprop1::prop_type type = ovixprop1::prop_type::boolean;
    ovixprop1::prop_static_info info;
    std::string_view unit;            // integer and float rows
    std::uint32_t representation = 0; // integer and float rows, passed to clients unchanged
    std::variant<ovixprop1::prop_range_integer, ovixprop1::prop_range_float> range;
    std::array<std::string_view, varnis_prop_max_entries> entries{}; // ends at the first empty view
    // bool, int64 (integers and the default entry index of enumerations) or double
    std::variant<bool, std::int64_t, double> default_value;
};

inline constexpr std::size_t varnis_prop_map_size = 35;

// The software property table, in the order of the property list.
extern const std::array<varnis_prop_entry, varnis_prop_map_size> varnis_prop_map;

// Identifier of a row's name; 0 for a name that matches none.
varnis_prop map_to_varnis_prop(const ovixprop1::prop_static_info& info) noexcept;

} // namespace ovixvarnis
