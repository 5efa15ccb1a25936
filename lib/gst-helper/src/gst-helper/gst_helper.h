#pragma once

// Stateless GObject, GValue and pipeline helpers shared by the element and the property helpers.
//
// Ownership: element references returned here belong to the caller (one normal reference);
// GValue pointers in a returned vector are borrowed from the value they were read from; strings
// handed to GLib are g_malloc'ed and freed by their receiver with g_free; a list given to a
// *_consume function is freed by it, entries included.

#include <gst/gst.h>

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace gst_helper {

// True when the element has a static pad "sink" with a peer.
bool has_connected_element_upstream(GstElement* element);

// Walks upstream through "sink" pads and returns the first element (the start excluded) the
// predicate accepts, with one reference for the caller; null when the walk ends without one.
GstElement* find_upstream_element(GstElement* element,
                                  const std::function<bool(GstElement*)>& predicate);

// Version of the plug-in that provides the element's factory; empty when unknown.
std::string get_plugin_version_from_gst_element(GstElement* element);

// String property read with g_object_get; empty for a null value.
std::string gobject_get_string(gpointer object, const char* property_name);
// None when the class has no string property of that name.
std::optional<std::string> gobject_get_string_opt(gpointer object, const char* property_name);
// The class has the property and, unless value_type is G_TYPE_NONE, it has that value type.
bool gobject_has_property(gpointer object, const char* property_name, GType value_type);

// New list of gvalue::g_strdup_string copies in order (an empty string becomes a null entry).
GSList* gst_string_vector_to_GSList(const std::vector<std::string>& strings);

// The elements of a GstValueList or GstValueArray; empty (and logged) for other types.
std::vector<const GValue*> gst_list_or_array_to_GValue_vector(const GValue& value);

// The non-null string elements of a list or array value, in order.
std::vector<std::string> gst_string_list_to_vector(const GValue& value);

// Copies the entries and frees the list and its strings; a null list gives an empty vector.
std::vector<std::string> convert_GSList_to_string_vector_consume(GSList* list);

} // namespace gst_helper

namespace gvalue {

// g_malloc'ed, NUL-terminated copy; null for an empty view.
gchar* g_strdup_string(std::string_view text);

std::vector<std::string> convert_GSList_to_string_vector_consume(GSList* list);

// Text of a value: a string value directly, other types through GLib's transformation to string;
// none when that is impossible or the string is null.
std::optional<std::string> fetch_typed_string(const GValue& value);

template <class T>
std::optional<T> fetch_typed(const GValue& value);

template <>
inline std::optional<std::string> fetch_typed<std::string>(const GValue& value) {
    return fetch_typed_string(value);
}

} // namespace gvalue
