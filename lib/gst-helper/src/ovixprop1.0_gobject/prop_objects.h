#pragma once

// GObject types that present ovixprop1 properties through the camera stack's property
// interfaces (OvixPropertyBase plus one typed interface). Only the property provider creates them.
// Every call that reaches the wrapped property runs inside the list's guard state; once the list
// is withdrawn those calls fail with OvixError 21 ("device-closed").

#include "lib/gst-helper/src/gst-helper/ovixprop1_interfaces.h"
#include "lib/gst-helper/src/ovixprop1.0_gobject/guard_state.h"

#include <ovix/ovix-property.h>

#include <cstdint>
#include <string>

namespace ovixprop1_gobj::impl {

// Each returns the new object with one reference owned by the caller, or null.
OvixPropertyBase* create_boolean(ovixprop1::property_interface_boolean* prop,
                                 const guard_state_handle& guard);
OvixPropertyBase* create_integer(ovixprop1::property_interface_integer* prop,
                                 const guard_state_handle& guard);
OvixPropertyBase* create_float(ovixprop1::property_interface_float* prop,
                               const guard_state_handle& guard);
OvixPropertyBase* create_enumeration(ovixprop1::property_interface_enumeration* prop,
                                     const guard_state_handle& guard);
OvixPropertyBase* create_command(ovixprop1::property_interface_command* prop,
                                 const guard_state_handle& guard);
OvixPropertyBase* create_string(ovixprop1::property_interface_string* prop,
                                const guard_state_handle& guard);

// Registered type of each kind (names "OvixPropHelperBoolean_<16 hex digits>" and so on).
GType boolean_type();
GType integer_type();
GType float_type();
GType enumeration_type();
GType command_type();
GType string_type();

// 16 upper-case hexadecimal digits, most significant first.
std::string number_to_hexstr(std::uint64_t value);
// base + "_" + the hex digits of the address, unique per module that carries this code.
std::string make_module_unique_name(const char* base, const void* address);

} // namespace ovixprop1_gobj::impl
