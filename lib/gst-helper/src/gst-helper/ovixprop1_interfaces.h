#pragma once

// The ovixprop1 property model: typed property interfaces and the list that holds them.
//
// Operations return a value or a std::error_code (Boost.Outcome results); property failures use
// the ovixprop1 error category (ovixprop1_status.h). Nothing here throws for a property failure.

#include "lib/gst-helper/src/gst-helper/ovixprop1_status.h"

#include <boost/outcome/std_result.hpp>

#include <cstdint>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

namespace ovixprop1 {

template <class T>
using result = boost::outcome_v2::std_result<T>;

// Number of a property kind on the ovixprop1 side (the property library numbers them differently).
enum class prop_type : std::int32_t {
    boolean = 0,
    integer = 1,
    floating = 2,
    command = 3,
    enumeration = 4,
    string = 5,
};

// Flags argument of every operation; accepted and ignored by the implementations of this plug-in.
using prop_flags = std::uint32_t;

struct prop_static_info {
    std::string_view name;
    std::string_view category;
    std::string_view display_name;
    std::string_view description;
    std::uint32_t visibility = 0;
    std::uint32_t access = 2;
};

// Owning variant of prop_static_info.
struct prop_static_info_str {
    std::string name;
    std::string category;
    std::string display_name;
    std::string description;
    std::uint32_t visibility = 0;
    std::uint32_t access = 2;

    prop_static_info view() const noexcept {
        return {name, category, display_name, description, visibility, access};
    }
};

struct prop_range_integer {
    std::int64_t min = 0;
    std::int64_t max = 0;
    std::int64_t step = 1;
};

struct prop_range_float {
    double min = 0.0;
    double max = 0.0;
    double step = 1.0;
};

struct prop_state {
    bool is_implemented = false;
    bool is_available = false;
    bool is_locked = false;
    // Set: the property exists but stays out of the published name list.
    bool is_hidden = false;
};

// Success of an operation without a value.
inline std::error_code success() noexcept {
    return std::error_code(0, std::system_category());
}

class property_interface {
public:
    virtual ~property_interface() = default;

    virtual std::string_view get_property_name() const = 0;
    virtual prop_type get_property_type() const = 0;
    virtual prop_static_info get_property_info() const = 0;
    virtual result<prop_state> get_property_state(prop_flags flags = 0) = 0;
};

class property_interface_integer : public property_interface {
public:
    static constexpr prop_type type = prop_type::integer;
    prop_type get_property_type() const final { return type; }

    virtual result<prop_range_integer> get_property_range(prop_flags flags = 0) = 0;
    virtual result<std::int64_t> get_property_default(prop_flags flags = 0) = 0;
    virtual result<std::int64_t> get_property_value(prop_flags flags = 0) = 0;
    virtual std::error_code set_property_value(std::int64_t value, prop_flags flags = 0) = 0;
    virtual std::uint32_t get_representation() const = 0;
    virtual std::string_view get_unit() const = 0;
};

class property_interface_float : public property_interface {
public:
    static constexpr prop_type type = prop_type::floating;
    prop_type get_property_type() const final { return type; }

    virtual result<prop_range_float> get_property_range(prop_flags flags = 0) = 0;
    virtual result<double> get_property_default(prop_flags flags = 0) = 0;
    virtual result<double> get_property_value(prop_flags flags = 0) = 0;
    virtual std::error_code set_property_value(double value, prop_flags flags = 0) = 0;
    virtual std::uint32_t get_representation() const = 0;
    virtual std::string_view get_unit() const = 0;
};

class property_interface_boolean : public property_interface {
public:
    static constexpr prop_type type = prop_type::boolean;
    prop_type get_property_type() const final { return type; }

    virtual result<bool> get_property_default(prop_flags flags = 0) = 0;
    virtual result<bool> get_property_value(prop_flags flags = 0) = 0;
    virtual std::error_code set_property_value(bool value, prop_flags flags = 0) = 0;
};

class property_interface_enumeration : public property_interface {
public:
    static constexpr prop_type type = prop_type::enumeration;
    prop_type get_property_type() const final { return type; }

    // The entry names in index order.
    virtual result<std::vector<std::string>> get_property_range(prop_flags flags = 0) = 0;
    // Views stay valid while the property lives.
    virtual result<std::string_view> get_property_default(prop_flags flags = 0) = 0;
    virtual result<std::string_view> get_property_value(prop_flags flags = 0) = 0;
    virtual std::error_code set_property_value(std::string_view entry, prop_flags flags = 0) = 0;
};

class property_interface_command : public property_interface {
public:
    static constexpr prop_type type = prop_type::command;
    prop_type get_property_type() const final { return type; }

    virtual std::error_code execute_command(prop_flags flags = 0) = 0;
};

class property_interface_string : public property_interface {
public:
    static constexpr prop_type type = prop_type::string;
    prop_type get_property_type() const final { return type; }

    virtual result<std::string> get_property_value(prop_flags flags = 0) = 0;
    virtual std::error_code set_property_value(std::string_view value, prop_flags flags = 0) = 0;
};

class property_list_interface {
public:
    virtual ~property_list_interface() = default;

    // Names in list order; the views live as long as the list.
    virtual std::vector<std::string_view> get_property_list() = 0;
    // The property of that name, or null; owned by the list.
    virtual property_interface* find_property(std::string_view name) = 0;
};

} // namespace ovixprop1
