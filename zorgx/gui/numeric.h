#pragma once

// Number helpers of the widgets: a checked float to int, a safe fraction, and bounded_int, the
// clamped value of sliders and spin boxes.

#include <cmath>
#include <optional>

namespace zorgx::gui_numeric {

// The value truncated toward zero when it is a number that fits an int; nothing for NaN,
// infinities and values out of range, whose conversion would be undefined.
inline std::optional<int> truncate_to_int(double value) {
    if (!(value > -2147483649.0 && value < 2147483648.0)) {
        return std::nullopt;
    }
    return static_cast<int>(value);
}

// part / whole as a fraction, 0 when whole is 0 (an empty range puts things at its start).
inline float fraction(float part, float whole) {
    if (whole == 0.0f) {
        return 0.0f;
    }
    const float f = part / whole;
    return std::isfinite(f) ? f : 0.0f;
}

// An integer value kept between a minimum and a maximum, as the slider and the spin box keep
// theirs. Each setter answers whether the owner must raise its value_changed event: whenever a
// requested value differs from the stored one, also when clamping gives the old value back.
struct bounded_int {
    int value;
    int minimum;
    int maximum;

    // Raised to the minimum, then lowered to the maximum (the maximum wins when they cross).
    bool set_value(int v) {
        if (v == value) {
            return false;
        }
        value = v < minimum ? minimum : v;
        value = value > maximum ? maximum : value;
        return true;
    }
    bool set_minimum(int m) {
        if (m == minimum) {
            return false;
        }
        minimum = m;
        return value < m && set_value(m);
    }
    bool set_maximum(int m) {
        if (m == maximum) {
            return false;
        }
        maximum = m;
        return m < value && set_value(m);
    }
};

} // namespace zorgx::gui_numeric
