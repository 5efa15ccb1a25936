// The stateless GObject, GValue and pipeline helpers: upstream walks, plug-in version, string
// properties, and conversions between string lists and GLib lists and values.

#include "lib/gst-helper/src/gst-helper/gst_helper.h"

#include <cstring>

namespace gst_helper {

// Returns false for a null element or one without a static "sink" pad; the pad reference from
// gst_element_get_static_pad is dropped before the result is returned, so nothing is kept.
bool has_connected_element_upstream(GstElement* element) {
    if (element == nullptr) {
        return false;
    }
    GstPad* pad = gst_element_get_static_pad(element, "sink");
    if (pad == nullptr) {
        return false;
    }
    const bool linked = gst_pad_is_linked(pad);
    gst_object_unref(pad);
    return linked;
}

// Holds exactly one element reference per step: the reference on current is dropped once its
// "sink" pad is fetched, the pad's after its peer is fetched, and the peer's after its parent
// element is fetched, so every early return leaves nothing held.
GstElement* find_upstream_element(GstElement* element,
                                  const std::function<bool(GstElement*)>& predicate) {
    if (element == nullptr) {
        return nullptr;
    }
    // This extra reference is what the first gst_object_unref(current) balances, so the caller's
    // reference on the start element is untouched.
    GstElement* current = GST_ELEMENT(gst_object_ref(element));
    while (true) {
        GstPad* pad = gst_element_get_static_pad(current, "sink");
        gst_object_unref(current);
        if (pad == nullptr) {
            return nullptr;
        }
        GstPad* peer = gst_pad_get_peer(pad);
        gst_object_unref(pad);
        if (peer == nullptr) {
            return nullptr;
        }
        GstElement* parent = gst_pad_get_parent_element(peer);
        gst_object_unref(peer);
        if (parent == nullptr) {
            return nullptr;
        }
        // A rejected parent becomes current, and its reference is dropped in the next pass right
        // after its pad is read; an accepted one is returned with the reference from
        // gst_pad_get_parent_element.
        if (predicate(parent)) {
            if (g_object_is_floating(parent)) {
                gst_object_ref_sink(parent);
                gst_object_unref(parent);
            }
            return parent;
        }
        current = parent;
    }
}

// Each null along element, factory and plugin gives an empty string; only the plugin reference is
// released here, after its version text has been copied.
std::string get_plugin_version_from_gst_element(GstElement* element) {
    if (element == nullptr) {
        return {};
    }
    GstElementFactory* factory = gst_element_get_factory(element);
    if (factory == nullptr) {
        return {};
    }
    GstPlugin* plugin = gst_plugin_feature_get_plugin(GST_PLUGIN_FEATURE(factory));
    if (plugin == nullptr) {
        return {};
    }
    std::string version;
    if (const char* v = gst_plugin_get_version(plugin)) {
        version = v;
    }
    gst_object_unref(plugin);
    return version;
}

// The property must be string-typed for g_object_get to store a gchar*; the copy it returns is
// freed after being copied into the std::string.
std::string gobject_get_string(gpointer object, const char* property_name) {
    gchar* value = nullptr;
    g_object_get(object, property_name, &value, nullptr);
    std::string text = value != nullptr ? value : "";
    g_free(value);
    return text;
}

std::optional<std::string> gobject_get_string_opt(gpointer object, const char* property_name) {
    if (!gobject_has_property(object, property_name, G_TYPE_STRING)) {
        return std::nullopt;
    }
    return gobject_get_string(object, property_name);
}

// G_TYPE_NONE accepts any property type; otherwise the declared value type must equal value_type
// exactly, so a derived type does not match.
bool gobject_has_property(gpointer object, const char* property_name, GType value_type) {
    if (object == nullptr || property_name == nullptr || !G_IS_OBJECT(object)) {
        return false;
    }
    GParamSpec* pspec = g_object_class_find_property(G_OBJECT_GET_CLASS(object), property_name);
    if (pspec == nullptr) {
        return false;
    }
    return value_type == G_TYPE_NONE || pspec->value_type == value_type;
}

// Prepending then reversing keeps the build linear and the input order; e.g. {"a", "", "b"} gives
// "a", a null entry, "b". The caller owns the list and its strings.
GSList* gst_string_vector_to_GSList(const std::vector<std::string>& strings) {
    GSList* list = nullptr;
    for (const auto& s : strings) {
        list = g_slist_prepend(list, gvalue::g_strdup_string(s));
    }
    return g_slist_reverse(list);
}

// The returned pointers borrow from value and stay usable only while value is unchanged; null
// entries are logged and skipped, so indices can shift.
std::vector<const GValue*> gst_list_or_array_to_GValue_vector(const GValue& value) {
    std::vector<const GValue*> out;
    const bool is_list = GST_VALUE_HOLDS_LIST(&value);
    const bool is_array = GST_VALUE_HOLDS_ARRAY(&value);
    if (!is_list && !is_array) {
        GST_ERROR("Failed to find array or list in passed in GValue");
        return out;
    }
    const guint n = is_list ? gst_value_list_get_size(&value) : gst_value_array_get_size(&value);
    out.reserve(n);
    for (guint i = 0; i < n; ++i) {
        const GValue* v =
            is_list ? gst_value_list_get_value(&value, i) : gst_value_array_get_value(&value, i);
        if (v == nullptr) {
            GST_ERROR("List entry at index %u is a nullptr", i);
            continue;
        }
        out.push_back(v);
    }
    return out;
}

// Entries that are not strings, or hold a null string, are dropped, so the output may be shorter
// than the list.
std::vector<std::string> gst_string_list_to_vector(const GValue& value) {
    std::vector<std::string> out;
    for (const GValue* v : gst_list_or_array_to_GValue_vector(value)) {
        if (G_VALUE_HOLDS_STRING(v) && g_value_get_string(v) != nullptr) {
            out.emplace_back(g_value_get_string(v));
        }
    }
    return out;
}

std::vector<std::string> convert_GSList_to_string_vector_consume(GSList* list) {
    return gvalue::convert_GSList_to_string_vector_consume(list);
}

} // namespace gst_helper

namespace gvalue {

// A non-empty view is copied byte for byte with a terminator added; the caller frees the result
// with g_free.
gchar* g_strdup_string(std::string_view text) {
    if (text.empty()) {
        return nullptr;
    }
    auto* copy = static_cast<gchar*>(g_malloc(text.size() + 1));
    std::memcpy(copy, text.data(), text.size());
    copy[text.size()] = '\0';
    return copy;
}

// Takes ownership of list and every string in it; a null list runs zero iterations and gives an
// empty vector.
std::vector<std::string> convert_GSList_to_string_vector_consume(GSList* list) {
    std::vector<std::string> out;
    for (GSList* it = list; it != nullptr; it = it->next) {
        // Null entries are kept as empty strings so indices stay aligned.
        out.emplace_back(it->data != nullptr ? static_cast<const char*>(it->data) : "");
    }
    g_slist_free_full(list, g_free);
    return out;
}

// A null string in a string value gives none rather than an empty string; other types go through
// GLib's transformation, e.g. an int value 5 yields "5".
std::optional<std::string> fetch_typed_string(const GValue& value) {
    if (G_VALUE_HOLDS_STRING(&value)) {
        const char* s = g_value_get_string(&value);
        if (s == nullptr) {
            return std::nullopt;
        }
        return std::string(s);
    }
    if (!g_value_type_transformable(G_VALUE_TYPE(&value), G_TYPE_STRING)) {
        return std::nullopt;
    }
    GValue tmp = G_VALUE_INIT;
    g_value_init(&tmp, G_TYPE_STRING);
    std::optional<std::string> out;
    if (g_value_transform(&value, &tmp) && g_value_get_string(&tmp) != nullptr) {
        out = g_value_get_string(&tmp);
    }
    // Unsetting frees the string the transformation allocated in tmp, after it has been copied
    // into out.
    g_value_unset(&tmp);
    return out;
}

} // namespace gvalue
