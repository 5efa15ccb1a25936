// ovix_property_provider: publishes and withdraws an element's ovixprop1 property list and serves
// the OvixPropertyProvider calls, creating property objects on first request.

#include "lib/gst-helper/src/ovixprop1.0_gobject/property_provider.h"

#include "lib/gst-helper/src/gst-helper/gst_helper.h"
#include "lib/gst-helper/src/ovixprop1.0_gobject/gerror_helper.h"
#include "lib/gst-helper/src/ovixprop1.0_gobject/guard_state.h"
#include "lib/gst-helper/src/ovixprop1.0_gobject/prop_objects.h"

#include <mutex>
#include <string>
#include <unordered_map>

namespace ovixprop1_gobj {

namespace impl {

// Record of one published list: the guard that every property object created from it shares, the
// borrowed list, and the cache of those objects. It is destroyed when data_ is reset under the
// provider's exclusive lock, so no fetch can still be using it.
struct ovix_property_provider_impl_data {
    explicit ovix_property_provider_impl_data(ovixprop1::property_list_interface* l)
        : guard(create_guard_state_handle()), list(l) {}
    // The guard is closed first, under its exclusive hold, so objects that clients still reference
    // stop reaching the list and fail with device-closed. Only then does the cache drop its own
    // reference to each object; objects that clients hold stay alive.
    ~ovix_property_provider_impl_data() {
        guard_state_raii_exclusive exclusive(guard);
        exclusive.mark_closed();
        std::lock_guard lock(cache_mutex);
        for (auto& [name, obj] : cache) {
            g_object_unref(obj);
        }
        cache.clear();
    }
    ovix_property_provider_impl_data(const ovix_property_provider_impl_data&) = delete;
    ovix_property_provider_impl_data& operator=(const ovix_property_provider_impl_data&) = delete;

    guard_state_handle guard;
    ovixprop1::property_list_interface* list; // not owned
    std::mutex cache_mutex; // guards cache (fetches hold the provider lock only shared)
    std::unordered_map<std::string, OvixPropertyBase*> cache; // one reference per object
};

} // namespace impl

namespace {

using ovixprop1::status;

// Creates the object for a property of the list; null with err set (or, on a failed
// allocation, null without an error).
OvixPropertyBase* ovixprop_impl_create_node(impl::ovix_property_provider_impl_data& data,
                                            const char* name, GError** err) {
    // A name the list does not know and a property whose state says it is not implemented give the
    // same error. A failing state query passes its own error on unchanged.
    ovixprop1::property_interface* prop = data.list->find_property(name);
    if (prop == nullptr) {
        impl::fill_GError(status::property_is_not_implemented, err);
        return nullptr;
    }
    auto st = prop->get_property_state(0);
    if (!st) {
        impl::fill_GError(st.error(), err);
        return nullptr;
    }
    if (!st.value().is_implemented) {
        impl::fill_GError(status::property_is_not_implemented, err);
        return nullptr;
    }
    using namespace ovixprop1;
    // Each case casts to the typed interface that matches the reported kind and hands the list's
    // guard to the new object. A create_* that fails returns null without setting err.
    switch (prop->get_property_type()) {
    case prop_type::boolean:
        return impl::create_boolean(static_cast<property_interface_boolean*>(prop), data.guard);
    case prop_type::integer:
        return impl::create_integer(static_cast<property_interface_integer*>(prop), data.guard);
    case prop_type::floating:
        return impl::create_float(static_cast<property_interface_float*>(prop), data.guard);
    case prop_type::command:
        return impl::create_command(static_cast<property_interface_command*>(prop), data.guard);
    case prop_type::enumeration:
        return impl::create_enumeration(static_cast<property_interface_enumeration*>(prop),
                                        data.guard);
    case prop_type::string:
        return impl::create_string(static_cast<property_interface_string*>(prop), data.guard);
    }
    // Only reached when the reported kind matches none of the enumerators above.
    g_warning("ovixprop_impl_create_node: should not be reached");
    impl::fill_GError(status::property_is_not_implemented, err);
    return nullptr;
}

// Runs fn on the published list under the provider's shared lock and the list's guard; null (err
// set) when no list is published or the published one is being closed.
template <class Fn>
auto with_open_list(std::shared_mutex& provider_lock,
                    const std::shared_ptr<impl::ovix_property_provider_impl_data>& published,
                    GError** err, Fn&& fn) -> decltype(fn(*published)) {
    // The shared lock lets many fetches run at once. create_list and clear_list need it
    // exclusively, so the record cannot be destroyed while fn runs. The plain nullptr returns
    // require fn to return a pointer type.
    std::shared_lock lock(provider_lock);
    if (!published) {
        impl::fill_GError(status::device_not_opened, err);
        return nullptr;
    }
    auto& data = *published;
    // If the guard cannot be owned, the list is closed and the call fails with device-closed
    // without touching the list.
    impl::guard_state_raii guard(data.guard);
    if (!guard.owning_lock()) {
        impl::fill_GError(status::device_closed, err);
        return nullptr;
    }
    return fn(data);
}

// Fetches the object of a name and checks its kind; null (err set) on failure.
template <class Fn, class R>
R typed_call(ovix_property_provider* self, const char* name, GError** err, GType lib_type,
             R failure, Fn&& fn) {
    // get_ovix_property hands back a new reference, and every path below releases it. For example,
    // get_boolean on an integer property fails the type check, sets type-incompatible and returns
    // FALSE.
    OvixPropertyBase* obj = ovix_property_provider::get_ovix_property(self, name, err);
    if (obj == nullptr) {
        return failure;
    }
    if (!G_TYPE_CHECK_INSTANCE_TYPE(obj, lib_type)) {
        set_gerror(err, OVIX_ERROR_PROPERTY_TYPE_INCOMPATIBLE, {});
        g_object_unref(obj);
        return failure;
    }
    R r = fn(obj);
    g_object_unref(obj);
    return r;
}

} // namespace

ovix_property_provider::ovix_property_provider() = default;

ovix_property_provider::~ovix_property_provider() {
    clear_list();
}

void ovix_property_provider::create_list(ovixprop1::property_list_interface* list) {
    // Waits for running fetches. Replacing data_ releases the previous record, whose destructor
    // closes its guard and waits for calls on its objects; that is why a caller must not hold a
    // lock that a property's get or set takes. A null list only withdraws.
    std::unique_lock lock(lock_);
    // The record published before is withdrawn here, still under the lock.
    data_ =
        list != nullptr ? std::make_shared<impl::ovix_property_provider_impl_data>(list) : nullptr;
}

void ovix_property_provider::clear_list() {
    std::unique_lock lock(lock_);
    data_.reset();
}

OvixPropertyBase* ovix_property_provider::fetch_item(const char* name, GError** err) {
    // A null name is rejected before any lock is taken.
    if (name == nullptr) {
        impl::fill_GError(status::parameter_null, err);
        return nullptr;
    }
    return with_open_list(lock_, data_, err, [&](auto& data) -> OvixPropertyBase* {
        // Fetches run concurrently under the shared provider lock, so the cache needs its own
        // mutex. Creating under it keeps two first requests for one name from building two
        // objects.
        std::lock_guard cache_lock(data.cache_mutex);
        if (auto it = data.cache.find(name); it != data.cache.end()) {
            // On a hit the cache keeps its reference and the caller gets a new one.
            return static_cast<OvixPropertyBase*>(g_object_ref(it->second));
        }
        OvixPropertyBase* obj = ovixprop_impl_create_node(data, name, err);
        if (obj == nullptr) {
            return nullptr;
        }
        // The cache keeps the creation reference and the caller gets a second one, so a first
        // fetch leaves the object with two references. A failed creation is not cached, so the
        // next request tries again.
        data.cache.emplace(name, obj);
        return static_cast<OvixPropertyBase*>(g_object_ref(obj));
    });
}

GSList* ovix_property_provider::get_ovix_property_names(ovix_property_provider* self,
                                                        GError** err) {
    // A null self reports device-closed, the same as a withdrawn list.
    if (self == nullptr) {
        impl::fill_GError(status::device_closed, err);
        return nullptr;
    }
    return with_open_list(self->lock_, self->data_, err, [](auto& data) {
        GSList* names = nullptr;
        // Skips names that find_property misses, whose state query fails, that are not
        // implemented, or that are hidden. Prepending and then reversing keeps the list's order,
        // and the caller owns both the list and each duplicated string.
        for (std::string_view name : data.list->get_property_list()) {
            ovixprop1::property_interface* prop = data.list->find_property(name);
            if (prop == nullptr) {
                continue;
            }
            auto st = prop->get_property_state(0);
            if (st && st.value().is_implemented && !st.value().is_hidden) {
                names = g_slist_prepend(names, gvalue::g_strdup_string(name));
            }
        }
        return g_slist_reverse(names);
    });
}

OvixPropertyBase* ovix_property_provider::get_ovix_property(ovix_property_provider* self,
                                                            const char* name, GError** err) {
    if (self == nullptr) {
        impl::fill_GError(status::device_closed, err);
        return nullptr;
    }
    // Any error that fetch_item sets counts as failure, even if it also returned an object; that
    // reference is dropped so nothing leaks.
    GError* local = nullptr;
    OvixPropertyBase* obj = self->fetch_item(name, &local);
    if (local != nullptr) {
        g_propagate_error(err, local);
        if (obj != nullptr) {
            g_object_unref(obj);
        }
        return nullptr;
    }
    return obj;
}

gboolean ovix_property_provider::get_boolean(ovix_property_provider* self, const char* name,
                                             GError** err) {
    return typed_call(self, name, err, OVIX_TYPE_PROPERTY_BOOLEAN, gboolean(FALSE),
                      [&](OvixPropertyBase* o) {
                          return ovix_property_boolean_get_value(OVIX_PROPERTY_BOOLEAN(o), err);
                      });
}

// Setters pass int 0 as both the failure value and the lambda's result only to give typed_call a
// return type; the outcome reaches the caller through err alone.
void ovix_property_provider::set_boolean(ovix_property_provider* self, const char* name,
                                         gboolean value, GError** err) {
    typed_call(self, name, err, OVIX_TYPE_PROPERTY_BOOLEAN, 0, [&](OvixPropertyBase* o) {
        ovix_property_boolean_set_value(OVIX_PROPERTY_BOOLEAN(o), value, err);
        return 0;
    });
}

gint64 ovix_property_provider::get_integer(ovix_property_provider* self, const char* name,
                                           GError** err) {
    return typed_call(self, name, err, OVIX_TYPE_PROPERTY_INTEGER, gint64(0),
                      [&](OvixPropertyBase* o) {
                          return ovix_property_integer_get_value(OVIX_PROPERTY_INTEGER(o), err);
                      });
}

void ovix_property_provider::set_integer(ovix_property_provider* self, const char* name,
                                         gint64 value, GError** err) {
    typed_call(self, name, err, OVIX_TYPE_PROPERTY_INTEGER, 0, [&](OvixPropertyBase* o) {
        ovix_property_integer_set_value(OVIX_PROPERTY_INTEGER(o), value, err);
        return 0;
    });
}

gdouble ovix_property_provider::get_float(ovix_property_provider* self, const char* name,
                                          GError** err) {
    return typed_call(self, name, err, OVIX_TYPE_PROPERTY_FLOAT, gdouble(0.0),
                      [&](OvixPropertyBase* o) {
                          return ovix_property_float_get_value(OVIX_PROPERTY_FLOAT(o), err);
                      });
}

void ovix_property_provider::set_float(ovix_property_provider* self, const char* name,
                                       gdouble value, GError** err) {
    typed_call(self, name, err, OVIX_TYPE_PROPERTY_FLOAT, 0, [&](OvixPropertyBase* o) {
        ovix_property_float_set_value(OVIX_PROPERTY_FLOAT(o), value, err);
        return 0;
    });
}

const gchar* ovix_property_provider::get_enumeration(ovix_property_provider* self, const char* name,
                                                     GError** err) {
    return typed_call(self, name, err, OVIX_TYPE_PROPERTY_ENUMERATION,
                      static_cast<const gchar*>(nullptr), [&](OvixPropertyBase* o) {
                          return ovix_property_enumeration_get_value(OVIX_PROPERTY_ENUMERATION(o),
                                                                     err);
                      });
}

void ovix_property_provider::set_enumeration(ovix_property_provider* self, const char* name,
                                             const char* value, GError** err) {
    typed_call(self, name, err, OVIX_TYPE_PROPERTY_ENUMERATION, 0, [&](OvixPropertyBase* o) {
        ovix_property_enumeration_set_value(OVIX_PROPERTY_ENUMERATION(o), value, err);
        return 0;
    });
}

// A command carries no value; the call only triggers it.
void ovix_property_provider::set_command(ovix_property_provider* self, const char* name,
                                         GError** err) {
    typed_call(self, name, err, OVIX_TYPE_PROPERTY_COMMAND, 0, [&](OvixPropertyBase* o) {
        ovix_property_command_set_command(OVIX_PROPERTY_COMMAND(o), err);
        return 0;
    });
}

} // namespace ovixprop1_gobj
