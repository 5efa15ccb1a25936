// The GObject property types (boolean, integer, float, enumeration, command, string) that present
// ovixprop1 properties, each call running inside the list's guard state.

#include "lib/gst-helper/src/ovixprop1.0_gobject/prop_objects.h"

#include "lib/gst-helper/src/gst-helper/gst_helper.h"
#include "lib/gst-helper/src/ovixprop1.0_gobject/gerror_helper.h"

#include <mutex>
#include <new>
#include <optional>
#include <vector>

namespace ovixprop1_gobj::impl {

// Writes all 16 hex digits, filling from the last position with the lowest nibble, so 0x1A gives
// "000000000000001A"; the leading zeros give every generated name the same length.
std::string number_to_hexstr(std::uint64_t value) {
    static constexpr char digits[] = "0123456789ABCDEF";
    std::string out(16, '0');
    for (int i = 15; i >= 0; --i) {
        out[static_cast<std::size_t>(i)] = digits[value & 0xF];
        value >>= 4;
    }
    return out;
}

// The result has the form "base_" followed by the 16 hex digits of the address, so distinct
// addresses always give distinct names for the same base.
std::string make_module_unique_name(const char* base, const void* address) {
    return std::string(base) + "_" + number_to_hexstr(reinterpret_cast<std::uintptr_t>(address));
}

namespace {

using ovixprop1::status;

// C++ part of every instance, constructed in instance_init and destroyed in finalize.
struct prop_fields {
    // Owned copies of the static info taken in create, so the C strings handed out by the base
    // getters stay valid for the whole life of the object.
    std::string name;
    std::string category;
    std::string display_name;
    std::string description;
    // Raw values from the static info; base_get_visibility clamps visibility and base_get_access
    // maps access onto the library's values.
    std::uint32_t visibility = 0;
    std::uint32_t access = 2;
    // Shared with the list and with every other object made for it; checked before each call that
    // reaches prop or typed.
    guard_state_handle guard;
    std::string unit;                                // integer and float kinds
    std::mutex entry_lock;                           // guards entries
    // May already be set by create; otherwise ensure_entries fills it on first need, and once set
    // it is never replaced.
    std::optional<std::vector<std::string>> entries; // enumeration kind; filled once
    ovixprop1::property_interface* prop = nullptr;   // not owned
    // Holds the Kind::typed pointer passed to create, so typed<T>() casts back correctly only when
    // T is that same interface type.
    void* typed = nullptr;                           // the same object as its typed interface
};

// The GObject header comes first, so an instance pointer is also a pointer to its parent; the
// registered instance size is the size of this struct.
struct OvixPropHelper {
    GObject parent;
    prop_fields f;
};

// Valid only for instances of the types registered in this file; no type check is made on self.
prop_fields& fields(gpointer self) {
    return reinterpret_cast<OvixPropHelper*>(self)->f;
}

template <class Typed>
Typed* typed(gpointer self) {
    return static_cast<Typed*>(fields(self).typed);
}

// Kinds: the wrapped interface, the reported library type and the names.
struct kind_boolean {
    using typed = ovixprop1::property_interface_boolean;
    // lib_type is what get_property_type reports, base_name is the stem of the registered type
    // name, and alloc_warning is logged when g_object_new gives null.
    static constexpr OvixPropertyType lib_type = OVIX_PROPERTY_TYPE_BOOLEAN;
    static constexpr const char* base_name = "OvixPropHelperBoolean";
    static constexpr const char* alloc_warning = "Failed to allocate OVIXPROPHELPER_TYPE_BOOLEAN";
};
struct kind_integer {
    using typed = ovixprop1::property_interface_integer;
    static constexpr OvixPropertyType lib_type = OVIX_PROPERTY_TYPE_INTEGER;
    static constexpr const char* base_name = "OvixPropHelperInteger";
    static constexpr const char* alloc_warning = "Failed to allocate OVIXPROPHELPER_TYPE_INTEGER";
};
struct kind_float {
    using typed = ovixprop1::property_interface_float;
    static constexpr OvixPropertyType lib_type = OVIX_PROPERTY_TYPE_FLOAT;
    static constexpr const char* base_name = "OvixPropHelperFloat";
    static constexpr const char* alloc_warning = "Failed to allocate OVIXPROPHELPER_TYPE_FLOAT";
};
struct kind_enumeration {
    using typed = ovixprop1::property_interface_enumeration;
    static constexpr OvixPropertyType lib_type = OVIX_PROPERTY_TYPE_ENUMERATION;
    static constexpr const char* base_name = "OvixPropHelperEnumeration";
    static constexpr const char* alloc_warning = "Failed to allocate OVIX_IS_PROPENUMERATION";
};
struct kind_command {
    using typed = ovixprop1::property_interface_command;
    static constexpr OvixPropertyType lib_type = OVIX_PROPERTY_TYPE_COMMAND;
    static constexpr const char* base_name = "OvixPropHelperCommand";
    static constexpr const char* alloc_warning = "Failed to allocate OVIXPROPHELPER_TYPE_COMMAND";
};
struct kind_string {
    using typed = ovixprop1::property_interface_string;
    static constexpr OvixPropertyType lib_type = OVIX_PROPERTY_TYPE_STRING;
    static constexpr const char* base_name = "OvixPropHelperString";
    static constexpr const char* alloc_warning = "Failed to allocate OVIXPROPHELPER_TYPE_STRING";
};

// ---- base interface -----------------------------------------------------------------------

const gchar* base_get_name(OvixPropertyBase* self) {
    // Reads only the owned copy, so no guard is taken; the pointer stays valid until the object is
    // finalized.
    return fields(self).name.c_str();
}
const gchar* base_get_display_name(OvixPropertyBase* self) {
    return fields(self).display_name.c_str();
}
const gchar* base_get_description(OvixPropertyBase* self) {
    return fields(self).description.c_str();
}
const gchar* base_get_category(OvixPropertyBase* self) {
    return fields(self).category.c_str();
}
OvixPropertyVisibility base_get_visibility(OvixPropertyBase* self) {
    const auto v = fields(self).visibility;
    // Values above 3 are clamped to 3, so a stored 7 reports as 3.
    return static_cast<OvixPropertyVisibility>(v > 3 ? 3 : v);
}
OvixPropertyAccess base_get_access(OvixPropertyBase* self) {
    // 0 means read-only and 1 write-only; 2, the default, and any other value mean read-write.
    switch (fields(self).access) {
    case 0:
        return OVIX_PROPERTY_ACCESS_READ_ONLY;
    case 1:
        return OVIX_PROPERTY_ACCESS_WRITE_ONLY;
    default:
        return OVIX_PROPERTY_ACCESS_READ_WRITE;
    }
}

// Runs fn(property) inside the guard; the device-lost error when the list was withdrawn.
template <class Fn, class R>
R guarded(gpointer self, GError** err, R failure, Fn&& fn) {
    // The shared hold lasts until fn returns, so withdrawing the list waits for this call; once
    // the state is closed, fn never runs and the failure value comes back with err set to code 21.
    auto& f = fields(self);
    guard_state_raii guard(f.guard);
    if (!guard.owning_lock()) {
        fill_GError_device_lost(err);
        return failure;
    }
    return fn(f);
}

gboolean base_is_available(OvixPropertyBase* self, GError** err) {
    return guarded(self, err, gboolean(FALSE), [&](prop_fields& f) -> gboolean {
        // A failed state query gives FALSE with err filled, which a caller can only tell apart
        // from an unavailable property by checking err.
        auto st = f.prop->get_property_state(0);
        if (!st) {
            fill_GError(st.error(), err);
            return FALSE;
        }
        return st.value().is_available;
    });
}

gboolean base_is_locked(OvixPropertyBase* self, GError** err) {
    return guarded(self, err, gboolean(FALSE), [&](prop_fields& f) -> gboolean {
        auto st = f.prop->get_property_state(0);
        if (!st) {
            fill_GError(st.error(), err);
            return FALSE;
        }
        return st.value().is_locked;
    });
}

// One instantiation per kind, because the interface slot takes a plain function with no room for
// extra data.
template <OvixPropertyType LibType>
OvixPropertyType base_get_property_type(OvixPropertyBase*) {
    return LibType;
}

template <class Kind>
void init_OvixPropBase(gpointer g_iface, gpointer) {
    // Installs the shared base getters; of all the slots, only get_property_type differs between
    // kinds.
    auto* iface = static_cast<OvixPropertyBaseInterface*>(g_iface);
    iface->get_name = base_get_name;
    iface->get_display_name = base_get_display_name;
    iface->get_description = base_get_description;
    iface->get_category = base_get_category;
    iface->get_visibility = base_get_visibility;
    iface->get_property_type = base_get_property_type<Kind::lib_type>;
    iface->is_available = base_is_available;
    iface->is_locked = base_is_locked;
    iface->get_access = base_get_access;
}

// Sets err from a failed result and returns false.
template <class R>
bool check(const R& r, GError** err) {
    // For every result type used here the error is a std::error_code, so it goes through the
    // error-code overload of fill_GError.
    if (!r) {
        fill_GError(r.error(), err);
        return false;
    }
    return true;
}

void check_ec(const std::error_code& ec, GError** err) {
    // A zero error code leaves err untouched.
    if (ec) {
        fill_GError(ec, err);
    }
}

// ---- boolean ------------------------------------------------------------------------------

using bool_itf = ovixprop1::property_interface_boolean;

void init_typed(OvixPropertyBooleanInterface* iface) {
    // Each typed slot is a captureless lambda, which converts to the plain function pointer the
    // interface struct expects.
    iface->get_value = [](OvixPropertyBoolean* self, GError** err) -> gboolean {
        return guarded(self, err, gboolean(FALSE), [&](prop_fields&) -> gboolean {
            auto r = typed<bool_itf>(self)->get_property_value(0);
            return check(r, err) ? gboolean(r.value()) : FALSE;
        });
    };
    iface->set_value = [](OvixPropertyBoolean* self, gboolean value, GError** err) {
        // The 0 failure value only gives guarded a return type; the library's setter itself
        // returns nothing.
        guarded(self, err, 0, [&](prop_fields&) {
            // Any nonzero gboolean counts as true, so 2 sets the property to true as well.
            check_ec(typed<bool_itf>(self)->set_property_value(value != 0, 0), err);
            return 0;
        });
    };
    iface->get_default = [](OvixPropertyBoolean* self, GError** err) -> gboolean {
        return guarded(self, err, gboolean(FALSE), [&](prop_fields&) -> gboolean {
            auto r = typed<bool_itf>(self)->get_property_default(0);
            return check(r, err) ? gboolean(r.value()) : FALSE;
        });
    };
}

// ---- integer ------------------------------------------------------------------------------

using int_itf = ovixprop1::property_interface_integer;

OvixPropertyIntRepresentation int_representation(std::uint32_t r) {
    // 1 maps to logarithmic, 3 to pure number and 4 to hex number; 0, 2 and any other value fall
    // back to linear.
    switch (r) {
    case 1:
        return OVIX_PROPERTY_INT_REPRESENTATION_LOGARITHMIC;
    case 3:
        return OVIX_PROPERTY_INT_REPRESENTATION_PURENUMBER;
    case 4:
        return OVIX_PROPERTY_INT_REPRESENTATION_HEXNUMBER;
    default:
        return OVIX_PROPERTY_INT_REPRESENTATION_LINEAR;
    }
}

OvixPropertyFloatRepresentation float_representation(std::uint32_t r) {
    // The float numbering differs from the integer one: 1 is logarithmic, 2 pure number and
    // anything else linear.
    switch (r) {
    case 1:
        return OVIX_PROPERTY_FLOAT_REPRESENTATION_LOGARITHMIC;
    case 2:
        return OVIX_PROPERTY_FLOAT_REPRESENTATION_PURENUMBER;
    default:
        return OVIX_PROPERTY_FLOAT_REPRESENTATION_LINEAR;
    }
}

const gchar* stored_unit(gpointer self) {
    const auto& f = fields(self);
    // An empty unit is reported as null rather than as an empty string.
    return f.unit.empty() ? nullptr : f.unit.c_str();
}

void init_typed(OvixPropertyIntegerInterface* iface) {
    iface->get_value = [](OvixPropertyInteger* self, GError** err) -> gint64 {
        // A failure gives -1 with err set; since -1 can also be a real value, callers must check
        // err.
        return guarded(self, err, gint64(-1), [&](prop_fields&) -> gint64 {
            auto r = typed<int_itf>(self)->get_property_value(0);
            return check(r, err) ? r.value() : -1;
        });
    };
    iface->set_value = [](OvixPropertyInteger* self, gint64 value, GError** err) {
        guarded(self, err, 0, [&](prop_fields&) {
            check_ec(typed<int_itf>(self)->set_property_value(value, 0), err);
            return 0;
        });
    };
    iface->get_range = [](OvixPropertyInteger* self, gint64* min_value, gint64* max_value,
                          gint64* step, GError** err) {
        // Null out pointers are skipped, and when the range query fails none of the three is
        // written.
        guarded(self, err, 0, [&](prop_fields&) {
            auto r = typed<int_itf>(self)->get_property_range(0);
            if (check(r, err)) {
                if (min_value != nullptr) {
                    *min_value = r.value().min;
                }
                if (max_value != nullptr) {
                    *max_value = r.value().max;
                }
                if (step != nullptr) {
                    *step = r.value().step;
                }
            }
            return 0;
        });
    };
    iface->get_default = [](OvixPropertyInteger* self, GError** err) -> gint64 {
        // Here a failure gives 0, unlike the -1 of get_value.
        return guarded(self, err, gint64(0), [&](prop_fields&) -> gint64 {
            auto r = typed<int_itf>(self)->get_property_default(0);
            return check(r, err) ? r.value() : 0;
        });
    };
    iface->get_unit = [](OvixPropertyInteger* self) -> const gchar* {
        // get_unit and get_representation take no GError, so after withdrawal they just report
        // null or linear.
        guard_state_raii guard(fields(self).guard);
        return guard.owning_lock() ? stored_unit(self) : nullptr;
    };
    iface->get_representation = [](OvixPropertyInteger* self) -> OvixPropertyIntRepresentation {
        guard_state_raii guard(fields(self).guard);
        if (!guard.owning_lock()) {
            return OVIX_PROPERTY_INT_REPRESENTATION_LINEAR;
        }
        // Asks the property each time, so the representation is not cached like the unit.
        return int_representation(typed<int_itf>(self)->get_representation());
    };
}

// ---- float --------------------------------------------------------------------------------

using float_itf = ovixprop1::property_interface_float;

void init_typed(OvixPropertyFloatInterface* iface) {
    iface->get_value = [](OvixPropertyFloat* self, GError** err) -> gdouble {
        return guarded(self, err, gdouble(-1.0), [&](prop_fields&) -> gdouble {
            auto r = typed<float_itf>(self)->get_property_value(0);
            return check(r, err) ? r.value() : -1.0;
        });
    };
    iface->set_value = [](OvixPropertyFloat* self, gdouble value, GError** err) {
        guarded(self, err, 0, [&](prop_fields&) {
            check_ec(typed<float_itf>(self)->set_property_value(value, 0), err);
            return 0;
        });
    };
    iface->get_range = [](OvixPropertyFloat* self, gdouble* min_value, gdouble* max_value,
                          gdouble* step, GError** err) {
        guarded(self, err, 0, [&](prop_fields&) {
            auto r = typed<float_itf>(self)->get_property_range(0);
            if (check(r, err)) {
                if (min_value != nullptr) {
                    *min_value = r.value().min;
                }
                if (max_value != nullptr) {
                    *max_value = r.value().max;
                }
                if (step != nullptr) {
                    *step = r.value().step;
                }
            }
            return 0;
        });
    };
    iface->get_default = [](OvixPropertyFloat* self, GError** err) -> gdouble {
        return guarded(self, err, gdouble(0.0), [&](prop_fields&) -> gdouble {
            auto r = typed<float_itf>(self)->get_property_default(0);
            return check(r, err) ? r.value() : 0.0;
        });
    };
    iface->get_unit = [](OvixPropertyFloat* self) -> const gchar* {
        guard_state_raii guard(fields(self).guard);
        return guard.owning_lock() ? stored_unit(self) : nullptr;
    };
    iface->get_representation = [](OvixPropertyFloat* self) -> OvixPropertyFloatRepresentation {
        guard_state_raii guard(fields(self).guard);
        if (!guard.owning_lock()) {
            return OVIX_PROPERTY_FLOAT_REPRESENTATION_LINEAR;
        }
        return float_representation(typed<float_itf>(self)->get_representation());
    };
}

// ---- enumeration --------------------------------------------------------------------------

using enum_itf = ovixprop1::property_interface_enumeration;

// Fills an absent entry cache (under the entry-cache lock); false with err set on failure.
bool ensure_entries(gpointer self, GError** err) {
    auto& f = fields(self);
    // The lock lets several threads race here while only one calls get_property_range; a failed
    // fill leaves the cache empty, so the next call tries again.
    std::lock_guard lock(f.entry_lock);
    if (f.entries) {
        return true;
    }
    auto r = typed<enum_itf>(self)->get_property_range(0);
    if (!check(r, err)) {
        return false;
    }
    f.entries = std::move(r.value());
    return true;
}

// The cached text equal to name; null with status 9 when there is none.
const gchar* lookup_entry(gpointer self, std::string_view name, GError** err) {
    if (!ensure_entries(self, err)) {
        return nullptr;
    }
    // Once present, the cache never changes, so its strings can be handed out.
    const auto& entries = *fields(self).entries;
    // Exact, case-sensitive match; a value "Off" against a cache of "On" and "Auto" gives null
    // with status enum_entry_not_found, which the status table turns into code 13.
    for (const auto& e : entries) {
        if (e == name) {
            return e.c_str();
        }
    }
    fill_GError(status::enum_entry_not_found, err);
    return nullptr;
}

void init_typed(OvixPropertyEnumerationInterface* iface) {
    iface->get_value = [](OvixPropertyEnumeration* self, GError** err) -> const gchar* {
        return guarded(self, err, static_cast<const gchar*>(nullptr),
                       [&](prop_fields&) -> const gchar* {
                           // The view returned by the property is only used to find the cached
                           // copy, whose pointer stays valid after this call returns.
                           auto r = typed<enum_itf>(self)->get_property_value(0);
                           if (!check(r, err)) {
                               return nullptr;
                           }
                           return lookup_entry(self, r.value(), err);
                       });
    };
    iface->set_value = [](OvixPropertyEnumeration* self, const gchar* value, GError** err) {
        guarded(self, err, 0, [&](prop_fields&) {
            // A null text is passed on as an empty view, and the property decides whether that is
            // a valid entry.
            const std::string_view text =
                value != nullptr ? std::string_view(value) : std::string_view();
            check_ec(typed<enum_itf>(self)->set_property_value(text, 0), err);
            return 0;
        });
    };
    iface->get_enum_entries = [](OvixPropertyEnumeration* self, GError** err) -> GSList* {
        return guarded(self, err, static_cast<GSList*>(nullptr), [&](prop_fields& f) -> GSList* {
            // Fills the cache if create could not, so the list reflects the range at the time of
            // that first successful read.
            if (!ensure_entries(self, err)) {
                return nullptr;
            }
            // Built from the cache, not from a fresh range query, so entries added later by the
            // property do not show up.
            return gst_helper::gst_string_vector_to_GSList(*f.entries);
        });
    };
    iface->get_default = [](OvixPropertyEnumeration* self, GError** err) -> const gchar* {
        return guarded(self, err, static_cast<const gchar*>(nullptr),
                       [&](prop_fields&) -> const gchar* {
                           auto r = typed<enum_itf>(self)->get_property_default(0);
                           if (!check(r, err)) {
                               return nullptr;
                           }
                           return lookup_entry(self, r.value(), err);
                       });
    };
}

// ---- command and string -------------------------------------------------------------------

void init_typed(OvixPropertyCommandInterface* iface) {
    iface->execute_command = [](OvixPropertyCommand* self, GError** err) {
        guarded(self, err, 0, [&](prop_fields&) {
            // The command result only fills err; there is nothing to return on success.
            check_ec(typed<ovixprop1::property_interface_command>(self)->execute_command(0), err);
            return 0;
        });
    };
}

using string_itf = ovixprop1::property_interface_string;

void init_typed(OvixPropertyStringInterface* iface) {
    iface->get_value = [](OvixPropertyString* self, GError** err) -> gchar* {
        return guarded(self, err, static_cast<gchar*>(nullptr), [&](prop_fields&) -> gchar* {
            auto r = typed<string_itf>(self)->get_property_value(0);
            // The value is handed back only on success; on failure the result is null with err
            // set.
            return check(r, err) ? gvalue::g_strdup_string(r.value()) : nullptr;
        });
    };
    iface->set_value = [](OvixPropertyString* self, const gchar* value, GError** err) {
        guarded(self, err, 0, [&](prop_fields&) {
            // As with enumerations, a null text becomes an empty view.
            const std::string_view text =
                value != nullptr ? std::string_view(value) : std::string_view();
            check_ec(typed<string_itf>(self)->set_property_value(text, 0), err);
            return 0;
        });
    };
}

// ---- type registration --------------------------------------------------------------------

template <class Iface>
struct typed_iface_of;
template <>
struct typed_iface_of<kind_boolean> {
    using type = OvixPropertyBooleanInterface;
    static GType gtype() { return ovix_property_boolean_get_type(); }
};
template <>
struct typed_iface_of<kind_integer> {
    using type = OvixPropertyIntegerInterface;
    static GType gtype() { return ovix_property_integer_get_type(); }
};
template <>
struct typed_iface_of<kind_float> {
    using type = OvixPropertyFloatInterface;
    static GType gtype() { return ovix_property_float_get_type(); }
};
template <>
struct typed_iface_of<kind_enumeration> {
    using type = OvixPropertyEnumerationInterface;
    static GType gtype() { return ovix_property_enumeration_get_type(); }
};
template <>
struct typed_iface_of<kind_command> {
    using type = OvixPropertyCommandInterface;
    static GType gtype() { return ovix_property_command_get_type(); }
};
template <>
struct typed_iface_of<kind_string> {
    using type = OvixPropertyStringInterface;
    static GType gtype() { return ovix_property_string_get_type(); }
};

template <class Kind>
struct class_helper {
    // One per kind; class_init sets it and finalize chains up through it, and its address also
    // makes the type name unique.
    static inline gpointer parent_klass = nullptr;

    static void finalize(GObject* obj) {
        // The C++ members are destroyed before the parent finalize releases the instance, matching
        // the placement new in instance_init.
        fields(obj).~prop_fields();
        G_OBJECT_CLASS(parent_klass)->finalize(obj);
    }

    static void class_init(gpointer klass, gpointer) {
        parent_klass = g_type_class_peek_parent(klass);
        G_OBJECT_CLASS(klass)->finalize = finalize;
    }

    static void instance_init(GTypeInstance* instance, gpointer) {
        // Placement new on the memory GObject allocated; without it the strings, mutex and
        // shared_ptr would be used unconstructed.
        new (&reinterpret_cast<OvixPropHelper*>(instance)->f) prop_fields();
    }

    static void init_typed_iface(gpointer g_iface, gpointer) {
        init_typed(static_cast<typename typed_iface_of<Kind>::type*>(g_iface));
    }

    static GType generate_and_fetch_type() {
        // The lambda runs once per kind, thread-safe as a function-local static, so each kind is
        // registered only once; GType rejects a second type with the same name.
        static GType type = [] {
            const std::string name = make_module_unique_name(Kind::base_name, &parent_klass);
            // The class size is plain GObjectClass because no class fields are added; the instance
            // size covers the C++ fields.
            const GTypeInfo info = {
                sizeof(GObjectClass),   nullptr, nullptr,       class_init, nullptr, nullptr,
                sizeof(OvixPropHelper), 0,       instance_init, nullptr,
            };
            GType t = g_type_register_static(G_TYPE_OBJECT, name.c_str(), &info, GTypeFlags(0));
            const GInterfaceInfo base_info = {init_OvixPropBase<Kind>, nullptr, nullptr};
            // Every kind gets the base interface and exactly one typed interface.
            g_type_add_interface_static(t, ovix_property_base_get_type(), &base_info);
            const GInterfaceInfo typed_info = {init_typed_iface, nullptr, nullptr};
            g_type_add_interface_static(t, typed_iface_of<Kind>::gtype(), &typed_info);
            return t;
        }();
        return type;
    }

    static OvixPropertyBase* create(typename Kind::typed* prop, const guard_state_handle& guard) {
        // A null property gives null without creating an object.
        if (prop == nullptr) {
            return nullptr;
        }
        gpointer obj = g_object_new(generate_and_fetch_type(), nullptr);
        if (obj == nullptr) {
            g_warning("%s", Kind::alloc_warning);
            return nullptr;
        }
        // The fields are filled before the object is handed out, without taking the guard.
        auto& f = fields(obj);
        f.prop = prop;
        f.typed = prop;
        // The views of the static info are copied into owned strings here, so the object keeps
        // none of them.
        const auto info = prop->get_property_info();
        f.name = info.name;
        f.category = info.category;
        f.display_name = info.display_name;
        f.description = info.description;
        f.visibility = info.visibility;
        f.access = info.access;
        f.guard = guard;
        // Only the numeric kinds have a unit; it is read once here and never refreshed.
        if constexpr (std::is_same_v<Kind, kind_integer> || std::is_same_v<Kind, kind_float>) {
            f.unit = prop->get_unit();
        }
        if constexpr (std::is_same_v<Kind, kind_enumeration>) {
            // Pre-fills the entry cache; if the range query fails now, ensure_entries retries on
            // first use.
            auto r = prop->get_property_range(0);
            if (r) {
                f.entries = std::move(r.value());
            }
        }
        return static_cast<OvixPropertyBase*>(obj);
    }
};

} // namespace

// Each create function returns a new object holding one reference, or null; the property stays
// owned by its list.
OvixPropertyBase* create_boolean(ovixprop1::property_interface_boolean* prop,
                                 const guard_state_handle& guard) {
    return class_helper<kind_boolean>::create(prop, guard);
}
OvixPropertyBase* create_integer(ovixprop1::property_interface_integer* prop,
                                 const guard_state_handle& guard) {
    return class_helper<kind_integer>::create(prop, guard);
}
OvixPropertyBase* create_float(ovixprop1::property_interface_float* prop,
                               const guard_state_handle& guard) {
    return class_helper<kind_float>::create(prop, guard);
}
OvixPropertyBase* create_enumeration(ovixprop1::property_interface_enumeration* prop,
                                     const guard_state_handle& guard) {
    return class_helper<kind_enumeration>::create(prop, guard);
}
OvixPropertyBase* create_command(ovixprop1::property_interface_command* prop,
                                 const guard_state_handle& guard) {
    return class_helper<kind_command>::create(prop, guard);
}
OvixPropertyBase* create_string(ovixprop1::property_interface_string* prop,
                                const guard_state_handle& guard) {
    return class_helper<kind_string>::create(prop, guard);
}

// Each type function registers its kind on the first call and returns the same GType afterwards.
GType boolean_type() {
    return class_helper<kind_boolean>::generate_and_fetch_type();
}
GType integer_type() {
    return class_helper<kind_integer>::generate_and_fetch_type();
}
GType float_type() {
    return class_helper<kind_float>::generate_and_fetch_type();
}
GType enumeration_type() {
    return class_helper<kind_enumeration>::generate_and_fetch_type();
}
GType command_type() {
    return class_helper<kind_command>::generate_and_fetch_type();
}
GType string_type() {
    return class_helper<kind_string>::generate_and_fetch_type();
}

} // namespace ovixprop1_gobj::impl
