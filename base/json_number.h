#pragma once

// json_whole_number: a JSON number read as a small integer type, refused with std::out_of_range
// when it does not fit instead of being wrapped around.

#include <cstdint>
#include <limits>
#include <stdexcept>
#include <string>
#include <type_traits>

#include <nlohmann/json.hpp>

namespace helper {

// The JSON value as a whole number of type T, converted as the JSON library converts it (a
// fraction is cut off, a boolean gives 0 or 1, a value of another kind throws the library's type
// error), except that a number outside T's range throws std::out_of_range: the library would
// wrap it around, or convert it with undefined behaviour when it is a floating-point number.
// `what` names the value in that error's text.
template <class T>
T json_whole_number(const nlohmann::json& value, const std::string& what = "the number") {
    static_assert(std::is_integral_v<T> && sizeof(T) < sizeof(std::int64_t));
    constexpr std::int64_t lowest = std::numeric_limits<T>::min();
    constexpr std::int64_t highest = std::numeric_limits<T>::max();
    bool fits = true;
    if (value.is_number_float()) {
        const double number = value.get<double>();
        fits = number > static_cast<double>(lowest) - 1.0 &&
               number < static_cast<double>(highest) + 1.0;
    } else if (value.is_number_unsigned()) {
        fits = value.get<std::uint64_t>() <= static_cast<std::uint64_t>(highest);
    } else if (value.is_number_integer()) {
        fits = value.get<std::int64_t>() >= lowest && value.get<std::int64_t>() <= highest;
    }
    if (!fits) {
        throw std::out_of_range(what + " " + value.dump() + " is out of range");
    }
    return value.get<T>();
}

} // namespace helper
