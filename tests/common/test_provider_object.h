#pragma once

// A GObject implementing OvixPropertyProvider through an embedded ovix_property_provider, the
// way the element does; lets tests reach a property list through the library's public C calls.

#include "lib/gst-helper/src/ovixprop1.0_gobject/property_provider.h"

#include <ovix/ovix-property.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace test_support {

// New object (one reference) with an empty provider.
OvixPropertyProvider* make_provider_object();
ovixprop1_gobj::ovix_property_provider& provider_of(OvixPropertyProvider* obj);

struct gerror_holder {
    GError* err = nullptr;
    ~gerror_holder() { g_clear_error(&err); }
    GError** out() {
        g_clear_error(&err);
        return &err;
    }
    int code() const { return err != nullptr ? err->code : 0; }
    std::string message() const { return err != nullptr ? err->message : ""; }
};

inline std::vector<std::string> names_of(OvixPropertyProvider* p, GError** err = nullptr) {
    std::vector<std::string> out;
    GSList* list = ovix_property_provider_get_ovix_property_names(p, err);
    for (GSList* it = list; it != nullptr; it = it->next) {
        out.emplace_back(static_cast<const char*>(it->data));
    }
    g_slist_free_full(list, g_free);
    return out;
}

struct unref {
    void operator()(gpointer p) const { g_object_unref(p); }
};
template <class T>
using gobj = std::unique_ptr<T, unref>;

} // namespace test_support
