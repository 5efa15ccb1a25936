#pragma once

// Camera properties of an upstream OvixPropertyProvider seen through the ovixprop1 interfaces.
// Library GErrors are translated into ovixprop1 status codes on the way in.

#include "lib/gst-helper/src/gst-helper/gobject_ptr.h"
#include "lib/gst-helper/src/gst-helper/ovixprop1_interfaces.h"

#include <gst/gst.h>
#include <ovix/ovix-property.h>

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace ovixprop1_consumer {

// ovixprop1 type number to the library's (3 and 4 swap; above 5 becomes 1).
OvixPropertyType convert_prop_type(ovixprop1::prop_type type) noexcept;

// The element as provider, or null.
OvixPropertyProvider* get_OvixPropertyProvider(GstElement* element);
bool has_OvixPropertyProvider(GstElement* element);

bool has_property_interface(OvixPropertyProvider* provider, const char* name);
bool has_property_interface(OvixPropertyProvider* provider, const char* name,
                            OvixPropertyType type);

ovixprop1::result<std::vector<std::string>> get_property_names(OvixPropertyProvider* provider);
std::vector<std::string> get_property_names_noerror(OvixPropertyProvider* provider);

ovixprop1::result<gobject_helper::gobject_ptr<OvixPropertyBase>>
get_property_node(OvixPropertyProvider* provider, const char* name);

// A wrapper of the camera property of that name (the wrapper holds its own reference).
ovixprop1::result<std::unique_ptr<ovixprop1::property_interface>>
get_property_interface(OvixPropertyProvider* provider, const char* name);

namespace impl {

// Null: success; foreign domain: generic error 71; library codes: the matching status. Frees err.
std::error_code convert_GError_to_error_code_consumer(GError* err);

ovixprop1::prop_static_info_str fetch_prop_static_info_str(OvixPropertyBase* obj);
ovixprop1::result<ovixprop1::prop_state> fetch_prop_state(OvixPropertyBase* obj);

} // namespace impl

} // namespace ovixprop1_consumer
