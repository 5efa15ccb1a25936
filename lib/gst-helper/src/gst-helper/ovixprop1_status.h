#pragma once

// Status codes of the ovixprop1 property helpers and their std::error_category.

#include <cstdint>
#include <system_error>

namespace ovixprop1 {

enum class status : std::int32_t {
    success = 0,
    unknown = 1,
    property_is_not_implemented = 2,
    property_is_not_available = 3,
    property_is_locked = 4,
    parameter_type_incompatible = 5,
    parameter_out_of_range = 6,
    property_is_readonly = 7,
    property_default_not_available = 8,
    enum_entry_not_found = 9,
    device_not_opened = 10,
    device_closed = 11,
    parameter_null = 12,
};

// Static, NUL-terminated text of a status; "Unknown Error" for values outside the list.
const char* to_string(status st) noexcept;

// The one category instance of the process ("ovixprop1.0_helper Error").
const std::error_category& error_category() noexcept;

std::error_code make_error_code(status st) noexcept;

} // namespace ovixprop1

template <>
struct std::is_error_code_enum<ovixprop1::status> : std::true_type {};
