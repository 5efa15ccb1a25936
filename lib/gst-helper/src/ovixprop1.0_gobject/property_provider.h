#pragma once

// Publishes an ovixprop1 property list to GObject clients through OvixPropertyProvider.
//
// An element embeds one ovix_property_provider, fills its OvixPropertyProviderInterface with
// fill_provider_interface<> and publishes its list with create_list() (withdrawn with
// clear_list()). Property objects are created lazily on the first request of a name and cached
// while the list stays published; objects that clients hold after the list was withdrawn fail
// with OvixError 21.

#include "lib/gst-helper/src/gst-helper/ovixprop1_interfaces.h"

#include <ovix/ovix-property.h>

#include <memory>
#include <shared_mutex>

namespace ovixprop1_gobj {

namespace impl {
struct ovix_property_provider_impl_data;
}

class ovix_property_provider {
public:
    ovix_property_provider();
    ~ovix_property_provider();
    ovix_property_provider(const ovix_property_provider&) = delete;
    ovix_property_provider& operator=(const ovix_property_provider&) = delete;

    // Publishes list (borrowed: it must outlive its publication), replacing a published one.
    // Must not be called while holding a lock that a property's get or set takes.
    void create_list(ovixprop1::property_list_interface* list);
    // Withdraws the published list, waiting for calls running on its objects.
    void clear_list();

    // New reference to the property object of that name, or null with err set.
    OvixPropertyBase* fetch_item(const char* name, GError** err);

    // The interface slots; self may be null.
    static GSList* get_ovix_property_names(ovix_property_provider* self, GError** err);
    static OvixPropertyBase* get_ovix_property(ovix_property_provider* self, const char* name,
                                               GError** err);
    static gboolean get_boolean(ovix_property_provider* self, const char* name, GError** err);
    static void set_boolean(ovix_property_provider* self, const char* name, gboolean value,
                            GError** err);
    static gint64 get_integer(ovix_property_provider* self, const char* name, GError** err);
    static void set_integer(ovix_property_provider* self, const char* name, gint64 value,
                            GError** err);
    static gdouble get_float(ovix_property_provider* self, const char* name, GError** err);
    static void set_float(ovix_property_provider* self, const char* name, gdouble value,
                          GError** err);
    // The entry name stays owned by the property object.
    static const gchar* get_enumeration(ovix_property_provider* self, const char* name,
                                        GError** err);
    static void set_enumeration(ovix_property_provider* self, const char* name, const char* value,
                                GError** err);
    static void set_command(ovix_property_provider* self, const char* name, GError** err);

private:
    std::shared_mutex lock_; // guards data_ (the published record)
    std::shared_ptr<impl::ovix_property_provider_impl_data> data_;
};

// Fills the eleven slots of an OvixPropertyProviderInterface with forwarders to the provider
// that Get finds in an instance.
template <ovix_property_provider* (*Get)(OvixPropertyProvider*)>
void fill_provider_interface(OvixPropertyProviderInterface* iface) {
    using P = ovix_property_provider;
    iface->get_ovix_property_names = [](OvixPropertyProvider* s, GError** e) {
        return P::get_ovix_property_names(Get(s), e);
    };
    iface->get_ovix_property = [](OvixPropertyProvider* s, const gchar* n, GError** e) {
        return P::get_ovix_property(Get(s), n, e);
    };
    iface->set_boolean = [](OvixPropertyProvider* s, const gchar* n, gboolean v, GError** e) {
        P::set_boolean(Get(s), n, v, e);
    };
    iface->set_integer = [](OvixPropertyProvider* s, const gchar* n, gint64 v, GError** e) {
        P::set_integer(Get(s), n, v, e);
    };
    iface->set_float = [](OvixPropertyProvider* s, const gchar* n, gdouble v, GError** e) {
        P::set_float(Get(s), n, v, e);
    };
    iface->set_enumeration = [](OvixPropertyProvider* s, const gchar* n, const gchar* v,
                                GError** e) { P::set_enumeration(Get(s), n, v, e); };
    iface->set_command = [](OvixPropertyProvider* s, const gchar* n, GError** e) {
        P::set_command(Get(s), n, e);
    };
    iface->get_boolean = [](OvixPropertyProvider* s, const gchar* n, GError** e) {
        return P::get_boolean(Get(s), n, e);
    };
    iface->get_integer = [](OvixPropertyProvider* s, const gchar* n, GError** e) {
        return P::get_integer(Get(s), n, e);
    };
    iface->get_float = [](OvixPropertyProvider* s, const gchar* n, GError** e) {
        return P::get_float(Get(s), n, e);
    };
    iface->get_enumeration = [](OvixPropertyProvider* s, const gchar* n, GError** e) {
        return P::get_enumeration(Get(s), n, e);
    };
}

} // namespace ovixprop1_gobj
