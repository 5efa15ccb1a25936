// The GObject property types (boolean, integer, float, enumeration, command, string) over one
// property of a simulated camera.

#include "camera_stack/sim/property_objects.h"

namespace ovix_sim {

namespace {

// GObject allocates instances without running C++ constructors, so the shared_ptr is reached
// through a pointer that is created with new in init and deleted in finalize.
struct OvixSimProperty {
    GObject parent;
    std::shared_ptr<camera_device>* device; // owned; created in init, deleted in finalize
    // Index of the property in the device's definition list; it is set only by
    // create_property_object.
    int index;
};

struct OvixSimPropertyClass {
    GObjectClass parent_class;
};

OvixSimProperty* self_of(gpointer obj) {
    return reinterpret_cast<OvixSimProperty*>(obj);
}

camera_device& dev(gpointer obj) {
    return **self_of(obj)->device;
}

const property_def& def_of(gpointer obj) {
    return dev(obj).def(self_of(obj)->index);
}

// True while the property's device is there; else false with the device's error passed on.
bool device_present(gpointer self, GError** err) {
    GError* local = nullptr;
    // The returned flag is ignored; only a reported error counts as the device being absent.
    dev(self).is_available(self_of(self)->index, &local); // fails once the device is gone
    if (local != nullptr) {
        g_propagate_error(err, local);
        return false;
    }
    return true;
}

// Range of an integer or float property from its definition; any of the outputs may be null.
template <typename T>
void number_range(gpointer self, T* min, T* max, T* step, GError** err) {
    // When the device is absent, none of the outputs are written.
    if (!device_present(self, err)) {
        return;
    }
    const auto& d = def_of(self);
    if (min) {
        *min = static_cast<T>(d.min);
    }
    if (max) {
        *max = static_cast<T>(d.max);
    }
    if (step) {
        *step = static_cast<T>(d.step);
    }
}

// Unit of an integer or float property; null when it has none.
const gchar* number_unit(gpointer self) {
    const auto& d = def_of(self);
    // An empty unit string becomes null; otherwise the pointer refers into the definition, which
    // lives as long as the device this object keeps.
    return d.unit.empty() ? nullptr : d.unit.c_str();
}

// ---- OvixPropertyBase ---------------------------------------------------------------------

const gchar* base_get_name(OvixPropertyBase* self) {
    return def_of(self).name.c_str();
}

const gchar* base_get_display_name(OvixPropertyBase* self) {
    return def_of(self).display_name.c_str();
}

const gchar* base_get_description(OvixPropertyBase* self) {
    return def_of(self).description.c_str();
}

const gchar* base_get_category(OvixPropertyBase* self) {
    return def_of(self).category.c_str();
}

OvixPropertyVisibility base_get_visibility(OvixPropertyBase* self) {
    return def_of(self).visibility;
}

OvixPropertyType base_get_property_type(OvixPropertyBase* self) {
    return def_of(self).kind;
}

// Unlike the getters above, which read the static definition, availability and lock state are
// asked of the device on each call.
gboolean base_is_available(OvixPropertyBase* self, GError** err) {
    return dev(self).is_available(self_of(self)->index, err);
}

gboolean base_is_locked(OvixPropertyBase* self, GError** err) {
    return dev(self).is_locked(self_of(self)->index, err);
}

OvixPropertyAccess base_get_access(OvixPropertyBase* self) {
    return def_of(self).access;
}

void base_iface_init(gpointer g_iface, gpointer) {
    auto* iface = static_cast<OvixPropertyBaseInterface*>(g_iface);
    iface->get_name = base_get_name;
    iface->get_display_name = base_get_display_name;
    iface->get_description = base_get_description;
    iface->get_category = base_get_category;
    iface->get_visibility = base_get_visibility;
    iface->get_property_type = base_get_property_type;
    iface->is_available = base_is_available;
    iface->is_locked = base_is_locked;
    iface->get_access = base_get_access;
}

// ---- typed interfaces -----------------------------------------------------------------------

void boolean_iface_init(gpointer g_iface, gpointer) {
    auto* iface = static_cast<OvixPropertyBooleanInterface*>(g_iface);
    iface->get_value = [](OvixPropertyBoolean* self, GError** err) -> gboolean {
        // The boolean argument chooses between current and default value: false here, true in
        // get_default. The integer, float and enumeration getters follow the same pattern.
        return dev(self).get_bool(self_of(self)->index, false, err);
    };
    iface->set_value = [](OvixPropertyBoolean* self, gboolean value, GError** err) {
        dev(self).set_bool(self_of(self)->index, value != FALSE, err);
    };
    iface->get_default = [](OvixPropertyBoolean* self, GError** err) -> gboolean {
        return dev(self).get_bool(self_of(self)->index, true, err);
    };
}

void integer_iface_init(gpointer g_iface, gpointer) {
    auto* iface = static_cast<OvixPropertyIntegerInterface*>(g_iface);
    iface->get_value = [](OvixPropertyInteger* self, GError** err) -> gint64 {
        return dev(self).get_int(self_of(self)->index, false, err);
    };
    iface->set_value = [](OvixPropertyInteger* self, gint64 value, GError** err) {
        dev(self).set_int(self_of(self)->index, value, err);
    };
    iface->get_range = [](OvixPropertyInteger* self, gint64* min, gint64* max, gint64* step,
                          GError** err) { number_range(self, min, max, step, err); };
    iface->get_default = [](OvixPropertyInteger* self, GError** err) -> gint64 {
        return dev(self).get_int(self_of(self)->index, true, err);
    };
    iface->get_unit = [](OvixPropertyInteger* self) { return number_unit(self); };
    iface->get_representation = [](OvixPropertyInteger* self) {
        return static_cast<OvixPropertyIntRepresentation>(def_of(self).representation);
    };
}

void float_iface_init(gpointer g_iface, gpointer) {
    auto* iface = static_cast<OvixPropertyFloatInterface*>(g_iface);
    iface->get_value = [](OvixPropertyFloat* self, GError** err) -> gdouble {
        return dev(self).get_float(self_of(self)->index, false, err);
    };
    iface->set_value = [](OvixPropertyFloat* self, gdouble value, GError** err) {
        dev(self).set_float(self_of(self)->index, value, err);
    };
    iface->get_range = [](OvixPropertyFloat* self, gdouble* min, gdouble* max, gdouble* step,
                          GError** err) { number_range(self, min, max, step, err); };
    iface->get_default = [](OvixPropertyFloat* self, GError** err) -> gdouble {
        return dev(self).get_float(self_of(self)->index, true, err);
    };
    iface->get_unit = [](OvixPropertyFloat* self) { return number_unit(self); };
    iface->get_representation = [](OvixPropertyFloat* self) {
        return static_cast<OvixPropertyFloatRepresentation>(def_of(self).representation);
    };
}

void enumeration_iface_init(gpointer g_iface, gpointer) {
    auto* iface = static_cast<OvixPropertyEnumerationInterface*>(g_iface);
    iface->get_value = [](OvixPropertyEnumeration* self, GError** err) -> const gchar* {
        return dev(self).get_enum(self_of(self)->index, false, err);
    };
    iface->set_value = [](OvixPropertyEnumeration* self, const gchar* value, GError** err) {
        dev(self).set_enum(self_of(self)->index, value, err);
    };
    iface->get_enum_entries = [](OvixPropertyEnumeration* self, GError** err) -> GSList* {
        // Returns null with the error set when the device is gone.
        if (!device_present(self, err)) {
            return nullptr;
        }
        GSList* list = nullptr;
        for (const auto& e : def_of(self).entries) {
            // Prepending and reversing at the end keeps the definition's entry order. Each string
            // is a fresh copy, so the caller frees the list and its strings.
            list = g_slist_prepend(list, g_strdup(e.c_str()));
        }
        return g_slist_reverse(list);
    };
    iface->get_default = [](OvixPropertyEnumeration* self, GError** err) -> const gchar* {
        return dev(self).get_enum(self_of(self)->index, true, err);
    };
}

void command_iface_init(gpointer g_iface, gpointer) {
    auto* iface = static_cast<OvixPropertyCommandInterface*>(g_iface);
    iface->execute_command = [](OvixPropertyCommand* self, GError** err) {
        dev(self).execute(self_of(self)->index, err);
    };
}

void string_iface_init(gpointer g_iface, gpointer) {
    auto* iface = static_cast<OvixPropertyStringInterface*>(g_iface);
    iface->get_value = [](OvixPropertyString* self, GError** err) -> gchar* {
        GError* local = nullptr;
        // The std::string is a local, so the value is copied with g_strdup for the caller; on
        // error nothing is allocated.
        std::string value = dev(self).get_string(self_of(self)->index, &local);
        if (local != nullptr) {
            g_propagate_error(err, local);
            return nullptr;
        }
        return g_strdup(value.c_str());
    };
    iface->set_value = [](OvixPropertyString* self, const gchar* value, GError** err) {
        dev(self).set_string(self_of(self)->index, value, err);
    };
}

// ---- GObject types ----------------------------------------------------------------------------

GObjectClass* parent_class = nullptr;

void property_init(GTypeInstance* instance, gpointer) {
    auto* self = self_of(instance);
    // Runs for every typed subtype as well, since GObject runs the instance init of each ancestor
    // type.
    self->device = new std::shared_ptr<camera_device>();
    self->index = 0;
}

void property_finalize(GObject* object) {
    delete self_of(object)->device;
    // Releases this object's share of the device before chaining up to GObject's finalize.
    parent_class->finalize(object);
}

void property_class_init(gpointer klass, gpointer) {
    parent_class = G_OBJECT_CLASS(g_type_class_peek_parent(klass));
    G_OBJECT_CLASS(klass)->finalize = property_finalize;
}

// Registered once, thread-safely, through g_once_init_enter; the type is abstract, so only the
// typed subtypes below are ever instantiated.
GType base_type() {
    static gsize type_id = 0;
    if (g_once_init_enter(&type_id)) {
        GTypeInfo info{};
        info.class_size = sizeof(OvixSimPropertyClass);
        info.class_init = property_class_init;
        info.instance_size = sizeof(OvixSimProperty);
        info.instance_init = property_init;
        GType t =
            g_type_register_static(G_TYPE_OBJECT, "OvixSimProperty", &info, G_TYPE_FLAG_ABSTRACT);
        static const GInterfaceInfo base_info{base_iface_init, nullptr, nullptr};
        g_type_add_interface_static(t, OVIX_TYPE_PROPERTY_BASE, &base_info);
        g_once_init_leave(&type_id, t);
    }
    return type_id;
}

// The kind is used directly as an index into entries and types, so the order of OvixPropertyType
// must match the order of entries.
GType typed_type(OvixPropertyType kind) {
    struct entry {
        const char* name;
        GType (*iface)();
        GInterfaceInitFunc init;
    };
    static const entry entries[] = {
        {"OvixSimPropertyBoolean", ovix_property_boolean_get_type, boolean_iface_init},
        {"OvixSimPropertyInteger", ovix_property_integer_get_type, integer_iface_init},
        {"OvixSimPropertyFloat", ovix_property_float_get_type, float_iface_init},
        {"OvixSimPropertyEnumeration", ovix_property_enumeration_get_type, enumeration_iface_init},
        {"OvixSimPropertyCommand", ovix_property_command_get_type, command_iface_init},
        {"OvixSimPropertyString", ovix_property_string_get_type, string_iface_init},
    };
    // One once-guard per kind, so each typed subtype is registered the first time a property of
    // that kind is created.
    static gsize types[6] = {};
    const int k = static_cast<int>(kind);
    if (g_once_init_enter(&types[k])) {
        GTypeInfo info{};
        info.class_size = sizeof(OvixSimPropertyClass);
        info.instance_size = sizeof(OvixSimProperty);
        // The subtype sets no init functions of its own and gets the device fields and the base
        // interface from base_type.
        GType t = g_type_register_static(base_type(), entries[k].name, &info, GTypeFlags(0));
        const GInterfaceInfo iface_info{entries[k].init, nullptr, nullptr};
        g_type_add_interface_static(t, entries[k].iface(), &iface_info);
        g_once_init_leave(&types[k], t);
    }
    return types[k];
}

} // namespace

OvixPropertyBase* create_property_object(const std::shared_ptr<camera_device>& device, int index) {
    // Returns null for a null device or an index outside 0 to property_count() - 1; for example,
    // with 3 properties, index 3 is rejected.
    if (!device || index < 0 || index >= device->property_count()) {
        return nullptr;
    }
    // The definition's kind picks the subtype, which decides which typed interface the object
    // answers to.
    gpointer obj = g_object_new(typed_type(device->def(index).kind), nullptr);
    auto* self = self_of(obj);
    *self->device = device;
    self->index = index;
    return OVIX_PROPERTY_BASE(obj);
}

} // namespace ovix_sim
