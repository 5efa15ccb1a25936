// The camera stack's property library: interface types, enumerations, error domain and the
// public calls that dispatch to the implementing objects.
#include "ovix/ovix-property.h"

namespace {

// Reports a call on a NULL object or an object without the slot.
void set_dispatch_error(GError** err, OvixError code, const char* call) {
    // The code selects the message; when err is NULL, g_set_error does nothing, so the caller
    // receives only the fallback value.
    if (code == OVIX_ERROR_PARAMETER_NULL) {
        // call is the G_STRFUNC of the public function, so the message names it, for example
        // ovix_property_boolean_get_value.
        g_set_error(err, OVIX_ERROR, code, "Error: %s called with a NULL object", call);
    } else {
        // Reached for OVIX_ERROR_NOT_IMPLEMENTED, when the object passed the type check but left
        // the slot NULL.
        g_set_error(err, OVIX_ERROR, code, "Error: %s is not implemented by this object", call);
    }
}

} // namespace

extern "C" {

// g_quark_from_static_string keeps the literal's pointer instead of copying it, and the same
// string always gives the same quark.
GQuark ovix_error_quark(void) {
    // The domain string must stay the same, since callers that stored or compared this quark rely
    // on it.
    return g_quark_from_static_string("ovix-error-quark");
}

// Registers the enum type once per process. g_once_init_enter returns TRUE to a single thread,
// which registers the type; the others wait until g_once_init_leave publishes the id, and then all
// of them return it.
GType ovix_error_get_type(void) {
    // Zero means not yet registered, since GLib never hands out 0 as a valid GType.
    static gsize type_id = 0;
    if (g_once_init_enter(&type_id)) {
        // Static because g_enum_register_static keeps a pointer to the table instead of copying
        // it; the all-zero last entry ends the table.
        static const GEnumValue values[] = {
            {OVIX_ERROR_SUCCESS, "OVIX_ERROR_SUCCESS", "success"},
            {OVIX_ERROR_GENERIC, "OVIX_ERROR_GENERIC", "generic"},
            {OVIX_ERROR_NOT_IMPLEMENTED, "OVIX_ERROR_NOT_IMPLEMENTED", "not-implemented"},
            {OVIX_ERROR_PARAMETER_NULL, "OVIX_ERROR_PARAMETER_NULL", "parameter-null"},
            {OVIX_ERROR_UNKNOWN, "OVIX_ERROR_UNKNOWN", "unknown"},
            {OVIX_ERROR_PROPERTY_NOT_AVAILABLE, "OVIX_ERROR_PROPERTY_NOT_AVAILABLE",
             "property-not-available"},
            {OVIX_ERROR_PROPERTY_NOT_WRITEABLE, "OVIX_ERROR_PROPERTY_NOT_WRITEABLE",
             "property-not-writeable"},
            {OVIX_ERROR_PROPERTY_VALUE_OUT_OF_RANGE, "OVIX_ERROR_PROPERTY_VALUE_OUT_OF_RANGE",
             "property-value-out-of-range"},
            {OVIX_ERROR_PROPERTY_DEFAULT_NOT_AVAILABLE, "OVIX_ERROR_PROPERTY_DEFAULT_NOT_AVAILABLE",
             "property-default-not-available"},
            {OVIX_ERROR_PROPERTY_TYPE_INCOMPATIBLE, "OVIX_ERROR_PROPERTY_TYPE_INCOMPATIBLE",
             "property-type-incompatible"},
            {OVIX_ERROR_DEVICE_NOT_OPENED, "OVIX_ERROR_DEVICE_NOT_OPENED", "device-not-opened"},
            {OVIX_ERROR_DEVICE_LOST, "OVIX_ERROR_DEVICE_LOST", "device-lost"},
            {OVIX_ERROR_DEVICE_NOT_ACCESSIBLE, "OVIX_ERROR_DEVICE_NOT_ACCESSIBLE",
             "device-not-accessible"},
            {0, nullptr, nullptr},
        };
        // Publishes the registered id, which releases any threads waiting in g_once_init_enter.
        g_once_init_leave(&type_id, g_enum_register_static("OvixError", values));
    }
    // Every later call returns the cached id without registering again.
    return type_id;
}

// Same once-only pattern as ovix_error_get_type, here for the six property kinds.
GType ovix_property_type_get_type(void) {
    static gsize type_id = 0;
    if (g_once_init_enter(&type_id)) {
        // The nicks, such as "enumeration", are the strings g_enum_get_value_by_nick matches.
        static const GEnumValue values[] = {
            {OVIX_PROPERTY_TYPE_BOOLEAN, "OVIX_PROPERTY_TYPE_BOOLEAN", "boolean"},
            {OVIX_PROPERTY_TYPE_INTEGER, "OVIX_PROPERTY_TYPE_INTEGER", "integer"},
            {OVIX_PROPERTY_TYPE_FLOAT, "OVIX_PROPERTY_TYPE_FLOAT", "float"},
            {OVIX_PROPERTY_TYPE_ENUMERATION, "OVIX_PROPERTY_TYPE_ENUMERATION", "enumeration"},
            {OVIX_PROPERTY_TYPE_COMMAND, "OVIX_PROPERTY_TYPE_COMMAND", "command"},
            {OVIX_PROPERTY_TYPE_STRING, "OVIX_PROPERTY_TYPE_STRING", "string"},
            {0, nullptr, nullptr},
        };
        // The name given here must not clash with any other GType in the process.
        g_once_init_leave(&type_id, g_enum_register_static("OvixPropertyType", values));
    }
    return type_id;
}

// Registers the visibility levels the same once-only way.
GType ovix_property_visibility_get_type(void) {
    static gsize type_id = 0;
    if (g_once_init_enter(&type_id)) {
        static const GEnumValue values[] = {
            {OVIX_PROPERTY_VISIBILITY_BEGINNER, "OVIX_PROPERTY_VISIBILITY_BEGINNER", "beginner"},
            {OVIX_PROPERTY_VISIBILITY_EXPERT, "OVIX_PROPERTY_VISIBILITY_EXPERT", "expert"},
            {OVIX_PROPERTY_VISIBILITY_GURU, "OVIX_PROPERTY_VISIBILITY_GURU", "guru"},
            {OVIX_PROPERTY_VISIBILITY_INVISIBLE, "OVIX_PROPERTY_VISIBILITY_INVISIBLE", "invisible"},
            {0, nullptr, nullptr},
        };
        g_once_init_leave(&type_id, g_enum_register_static("OvixPropertyVisibility", values));
    }
    return type_id;
}

// Registers the access modes the same once-only way.
GType ovix_property_access_get_type(void) {
    static gsize type_id = 0;
    if (g_once_init_enter(&type_id)) {
        static const GEnumValue values[] = {
            {OVIX_PROPERTY_ACCESS_READ_WRITE, "OVIX_PROPERTY_ACCESS_READ_WRITE", "read-write"},
            {OVIX_PROPERTY_ACCESS_READ_ONLY, "OVIX_PROPERTY_ACCESS_READ_ONLY", "read-only"},
            {OVIX_PROPERTY_ACCESS_WRITE_ONLY, "OVIX_PROPERTY_ACCESS_WRITE_ONLY", "write-only"},
            {0, nullptr, nullptr},
        };
        g_once_init_leave(&type_id, g_enum_register_static("OvixPropertyAccess", values));
    }
    return type_id;
}

// Registers the integer representations; only this enum has the "hexnumber" entry.
GType ovix_property_int_representation_get_type(void) {
    static gsize type_id = 0;
    if (g_once_init_enter(&type_id)) {
        static const GEnumValue values[] = {
            {OVIX_PROPERTY_INT_REPRESENTATION_LINEAR, "OVIX_PROPERTY_INT_REPRESENTATION_LINEAR",
             "linear"},
            {OVIX_PROPERTY_INT_REPRESENTATION_LOGARITHMIC,
             "OVIX_PROPERTY_INT_REPRESENTATION_LOGARITHMIC", "logarithmic"},
            {OVIX_PROPERTY_INT_REPRESENTATION_PURENUMBER,
             "OVIX_PROPERTY_INT_REPRESENTATION_PURENUMBER", "purenumber"},
            {OVIX_PROPERTY_INT_REPRESENTATION_HEXNUMBER,
             "OVIX_PROPERTY_INT_REPRESENTATION_HEXNUMBER", "hexnumber"},
            {0, nullptr, nullptr},
        };
        // The type name matches the C typedef, so introspection shows the same name.
        g_once_init_leave(&type_id,
                          g_enum_register_static("OvixPropertyIntRepresentation", values));
    }
    return type_id;
}

// Registers the float representations, which are the integer ones without HEXNUMBER.
GType ovix_property_float_representation_get_type(void) {
    static gsize type_id = 0;
    if (g_once_init_enter(&type_id)) {
        static const GEnumValue values[] = {
            {OVIX_PROPERTY_FLOAT_REPRESENTATION_LINEAR, "OVIX_PROPERTY_FLOAT_REPRESENTATION_LINEAR",
             "linear"},
            {OVIX_PROPERTY_FLOAT_REPRESENTATION_LOGARITHMIC,
             "OVIX_PROPERTY_FLOAT_REPRESENTATION_LOGARITHMIC", "logarithmic"},
            {OVIX_PROPERTY_FLOAT_REPRESENTATION_PURENUMBER,
             "OVIX_PROPERTY_FLOAT_REPRESENTATION_PURENUMBER", "purenumber"},
            {0, nullptr, nullptr},
        };
        g_once_init_leave(&type_id,
                          g_enum_register_static("OvixPropertyFloatRepresentation", values));
    }
    return type_id;
}

// ---- interface types ------------------------------------------------------------------------

G_DEFINE_INTERFACE(OvixPropertyBase, ovix_property_base, G_TYPE_OBJECT)
static void ovix_property_base_default_init(OvixPropertyBaseInterface*) {}

// The empty default_init leaves every slot NULL, so an implementation that skips one gets the
// dispatch fallback or OVIX_ERROR_NOT_IMPLEMENTED rather than a crash. The last argument makes
// OvixPropertyBase a prerequisite, so only types that also implement the base can add this
// interface.
G_DEFINE_INTERFACE(OvixPropertyBoolean, ovix_property_boolean, OVIX_TYPE_PROPERTY_BASE)
static void ovix_property_boolean_default_init(OvixPropertyBooleanInterface*) {}

// Same pattern as the boolean interface: empty defaults, base as prerequisite.
G_DEFINE_INTERFACE(OvixPropertyInteger, ovix_property_integer, OVIX_TYPE_PROPERTY_BASE)
static void ovix_property_integer_default_init(OvixPropertyIntegerInterface*) {}

// Same pattern for the float interface.
G_DEFINE_INTERFACE(OvixPropertyFloat, ovix_property_float, OVIX_TYPE_PROPERTY_BASE)
static void ovix_property_float_default_init(OvixPropertyFloatInterface*) {}

// Same pattern for the enumeration interface.
G_DEFINE_INTERFACE(OvixPropertyEnumeration, ovix_property_enumeration, OVIX_TYPE_PROPERTY_BASE)
static void ovix_property_enumeration_default_init(OvixPropertyEnumerationInterface*) {}

// Same pattern for the command interface.
G_DEFINE_INTERFACE(OvixPropertyCommand, ovix_property_command, OVIX_TYPE_PROPERTY_BASE)
static void ovix_property_command_default_init(OvixPropertyCommandInterface*) {}

// Same pattern for the string interface.
G_DEFINE_INTERFACE(OvixPropertyString, ovix_property_string, OVIX_TYPE_PROPERTY_BASE)
static void ovix_property_string_default_init(OvixPropertyStringInterface*) {}

// The provider requires only GObject, so it does not depend on the property interfaces.
G_DEFINE_INTERFACE(OvixPropertyProvider, ovix_property_provider, G_TYPE_OBJECT)
static void ovix_property_provider_default_init(OvixPropertyProviderInterface*) {}

} // extern "C"

// Dispatch helpers: every public call checks its object and slot, then forwards.
// Calls without an error slot return `fallback` on a bad object.
#define OVIX_DISPATCH_NOERR(IS_TYPE, GET_IFACE, self, slot, fallback, ...)                         \
    do {                                                                                           \
        if ((self) == nullptr || !IS_TYPE(self))                                                   \
            return fallback;                                                                       \
        auto* iface_ = GET_IFACE(self);                                                            \
        if (iface_->slot == nullptr)                                                               \
            return fallback;                                                                       \
        return iface_->slot(__VA_ARGS__);                                                          \
    } while (0)

// Makes the same checks as OVIX_DISPATCH_NOERR but reports which one failed: a NULL or wrong-typed
// object gives OVIX_ERROR_PARAMETER_NULL, and a NULL slot gives OVIX_ERROR_NOT_IMPLEMENTED. When
// the slot does run, err travels in the argument list and only the implementation sets it.
// G_STRFUNC expands inside the calling public function, so the message names that function.
#define OVIX_DISPATCH(IS_TYPE, GET_IFACE, self, slot, err, fallback, ...)                          \
    do {                                                                                           \
        if ((self) == nullptr || !IS_TYPE(self)) {                                                 \
            set_dispatch_error(err, OVIX_ERROR_PARAMETER_NULL, G_STRFUNC);                         \
            return fallback;                                                                       \
        }                                                                                          \
        auto* iface_ = GET_IFACE(self);                                                            \
        if (iface_->slot == nullptr) {                                                             \
            set_dispatch_error(err, OVIX_ERROR_NOT_IMPLEMENTED, G_STRFUNC);                        \
            return fallback;                                                                       \
        }                                                                                          \
        return iface_->slot(__VA_ARGS__);                                                          \
    } while (0)

// The variant for slots with no return value: the same two checks and error codes, followed by a
// bare return.
#define OVIX_DISPATCH_VOID(IS_TYPE, GET_IFACE, self, slot, err, ...)                               \
    do {                                                                                           \
        if ((self) == nullptr || !IS_TYPE(self)) {                                                 \
            set_dispatch_error(err, OVIX_ERROR_PARAMETER_NULL, G_STRFUNC);                         \
            return;                                                                                \
        }                                                                                          \
        auto* iface_ = GET_IFACE(self);                                                            \
        if (iface_->slot == nullptr) {                                                             \
            set_dispatch_error(err, OVIX_ERROR_NOT_IMPLEMENTED, G_STRFUNC);                        \
            return;                                                                                \
        }                                                                                          \
        iface_->slot(__VA_ARGS__);                                                                 \
    } while (0)

extern "C" {

// ---- OvixPropertyBase -----------------------------------------------------------------------

const gchar* ovix_property_base_get_name(OvixPropertyBase* self) {
    // A NULL result covers a NULL object, a wrong type and a missing slot alike, with nothing to
    // tell them apart.
    OVIX_DISPATCH_NOERR(OVIX_IS_PROPERTY_BASE, OVIX_PROPERTY_BASE_GET_IFACE, self, get_name,
                        nullptr, self);
}

const gchar* ovix_property_base_get_display_name(OvixPropertyBase* self) {
    OVIX_DISPATCH_NOERR(OVIX_IS_PROPERTY_BASE, OVIX_PROPERTY_BASE_GET_IFACE, self, get_display_name,
                        nullptr, self);
}

const gchar* ovix_property_base_get_description(OvixPropertyBase* self) {
    OVIX_DISPATCH_NOERR(OVIX_IS_PROPERTY_BASE, OVIX_PROPERTY_BASE_GET_IFACE, self, get_description,
                        nullptr, self);
}

const gchar* ovix_property_base_get_category(OvixPropertyBase* self) {
    OVIX_DISPATCH_NOERR(OVIX_IS_PROPERTY_BASE, OVIX_PROPERTY_BASE_GET_IFACE, self, get_category,
                        nullptr, self);
}

OvixPropertyVisibility ovix_property_base_get_visibility(OvixPropertyBase* self) {
    // Objects it cannot ask are treated as hidden, with INVISIBLE as the fallback.
    OVIX_DISPATCH_NOERR(OVIX_IS_PROPERTY_BASE, OVIX_PROPERTY_BASE_GET_IFACE, self, get_visibility,
                        OVIX_PROPERTY_VISIBILITY_INVISIBLE, self);
}

OvixPropertyType ovix_property_base_get_property_type(OvixPropertyBase* self) {
    // For NULL the function skips every check and ends at the INTEGER default below.
    if (self != nullptr) {
        // Derive the kind from the typed interface when the object does not say.
        auto* iface = OVIX_IS_PROPERTY_BASE(self) ? OVIX_PROPERTY_BASE_GET_IFACE(self) : nullptr;
        // An explicit answer from the object wins over the interface checks below.
        if (iface != nullptr && iface->get_property_type != nullptr) {
            return iface->get_property_type(self);
        }
        // The checks run in this order, so an object with more than one typed interface reports
        // the first match, for example BOOLEAN over FLOAT.
        if (OVIX_IS_PROPERTY_BOOLEAN(self)) {
            return OVIX_PROPERTY_TYPE_BOOLEAN;
        }
        if (OVIX_IS_PROPERTY_FLOAT(self)) {
            return OVIX_PROPERTY_TYPE_FLOAT;
        }
        if (OVIX_IS_PROPERTY_ENUMERATION(self)) {
            return OVIX_PROPERTY_TYPE_ENUMERATION;
        }
        if (OVIX_IS_PROPERTY_COMMAND(self)) {
            return OVIX_PROPERTY_TYPE_COMMAND;
        }
        if (OVIX_IS_PROPERTY_STRING(self)) {
            return OVIX_PROPERTY_TYPE_STRING;
        }
    }
    // Integer is never probed: a NULL object, and any object matching none of the five, both
    // report INTEGER, so this result alone does not prove the object implements
    // OvixPropertyInteger.
    return OVIX_PROPERTY_TYPE_INTEGER;
}

gboolean ovix_property_base_is_available(OvixPropertyBase* self, GError** err) {
    // FALSE alone cannot tell a failed dispatch from a genuine "not available"; err can.
    OVIX_DISPATCH(OVIX_IS_PROPERTY_BASE, OVIX_PROPERTY_BASE_GET_IFACE, self, is_available, err,
                  FALSE, self, err);
}

gboolean ovix_property_base_is_locked(OvixPropertyBase* self, GError** err) {
    // Same error handling as is_available, with FALSE as the fallback.
    OVIX_DISPATCH(OVIX_IS_PROPERTY_BASE, OVIX_PROPERTY_BASE_GET_IFACE, self, is_locked, err, FALSE,
                  self, err);
}

OvixPropertyAccess ovix_property_base_get_access(OvixPropertyBase* self) {
    // Objects it cannot ask report READ_WRITE.
    OVIX_DISPATCH_NOERR(OVIX_IS_PROPERTY_BASE, OVIX_PROPERTY_BASE_GET_IFACE, self, get_access,
                        OVIX_PROPERTY_ACCESS_READ_WRITE, self);
}

// ---- typed interfaces -----------------------------------------------------------------------

gboolean ovix_property_boolean_get_value(OvixPropertyBoolean* self, GError** err) {
    // Type checks against the boolean interface, so an object carrying only the base fails with
    // OVIX_ERROR_PARAMETER_NULL.
    OVIX_DISPATCH(OVIX_IS_PROPERTY_BOOLEAN, OVIX_PROPERTY_BOOLEAN_GET_IFACE, self, get_value, err,
                  FALSE, self, err);
}

void ovix_property_boolean_set_value(OvixPropertyBoolean* self, gboolean value, GError** err) {
    // On a dispatch failure nothing is written and err carries the reason.
    OVIX_DISPATCH_VOID(OVIX_IS_PROPERTY_BOOLEAN, OVIX_PROPERTY_BOOLEAN_GET_IFACE, self, set_value,
                       err, self, value, err);
}

gboolean ovix_property_boolean_get_default(OvixPropertyBoolean* self, GError** err) {
    OVIX_DISPATCH(OVIX_IS_PROPERTY_BOOLEAN, OVIX_PROPERTY_BOOLEAN_GET_IFACE, self, get_default, err,
                  FALSE, self, err);
}

gint64 ovix_property_integer_get_value(OvixPropertyInteger* self, GError** err) {
    // Zero is the fallback, which is also a valid integer value; check err.
    OVIX_DISPATCH(OVIX_IS_PROPERTY_INTEGER, OVIX_PROPERTY_INTEGER_GET_IFACE, self, get_value, err,
                  0, self, err);
}

void ovix_property_integer_set_value(OvixPropertyInteger* self, gint64 value, GError** err) {
    OVIX_DISPATCH_VOID(OVIX_IS_PROPERTY_INTEGER, OVIX_PROPERTY_INTEGER_GET_IFACE, self, set_value,
                       err, self, value, err);
}

void ovix_property_integer_get_range(OvixPropertyInteger* self, gint64* min_value,
                                     gint64* max_value, gint64* step, GError** err) {
    // The out pointers reach the implementation unchanged; after a dispatch failure none of them
    // has been written, so callers should set them first.
    OVIX_DISPATCH_VOID(OVIX_IS_PROPERTY_INTEGER, OVIX_PROPERTY_INTEGER_GET_IFACE, self, get_range,
                       err, self, min_value, max_value, step, err);
}

gint64 ovix_property_integer_get_default(OvixPropertyInteger* self, GError** err) {
    OVIX_DISPATCH(OVIX_IS_PROPERTY_INTEGER, OVIX_PROPERTY_INTEGER_GET_IFACE, self, get_default, err,
                  0, self, err);
}

const gchar* ovix_property_integer_get_unit(OvixPropertyInteger* self) {
    // NULL here means no unit or no way to ask.
    OVIX_DISPATCH_NOERR(OVIX_IS_PROPERTY_INTEGER, OVIX_PROPERTY_INTEGER_GET_IFACE, self, get_unit,
                        nullptr, self);
}

OvixPropertyIntRepresentation ovix_property_integer_get_representation(OvixPropertyInteger* self) {
    // A missing slot reads as LINEAR.
    OVIX_DISPATCH_NOERR(OVIX_IS_PROPERTY_INTEGER, OVIX_PROPERTY_INTEGER_GET_IFACE, self,
                        get_representation, OVIX_PROPERTY_INT_REPRESENTATION_LINEAR, self);
}

gdouble ovix_property_float_get_value(OvixPropertyFloat* self, GError** err) {
    // 0.0 is the fallback and is also a valid value; check err.
    OVIX_DISPATCH(OVIX_IS_PROPERTY_FLOAT, OVIX_PROPERTY_FLOAT_GET_IFACE, self, get_value, err, 0.0,
                  self, err);
}

void ovix_property_float_set_value(OvixPropertyFloat* self, gdouble value, GError** err) {
    OVIX_DISPATCH_VOID(OVIX_IS_PROPERTY_FLOAT, OVIX_PROPERTY_FLOAT_GET_IFACE, self, set_value, err,
                       self, value, err);
}

void ovix_property_float_get_range(OvixPropertyFloat* self, gdouble* min_value, gdouble* max_value,
                                   gdouble* step, GError** err) {
    // As with the integer range, the out pointers are left untouched after a dispatch failure.
    OVIX_DISPATCH_VOID(OVIX_IS_PROPERTY_FLOAT, OVIX_PROPERTY_FLOAT_GET_IFACE, self, get_range, err,
                       self, min_value, max_value, step, err);
}

gdouble ovix_property_float_get_default(OvixPropertyFloat* self, GError** err) {
    OVIX_DISPATCH(OVIX_IS_PROPERTY_FLOAT, OVIX_PROPERTY_FLOAT_GET_IFACE, self, get_default, err,
                  0.0, self, err);
}

const gchar* ovix_property_float_get_unit(OvixPropertyFloat* self) {
    OVIX_DISPATCH_NOERR(OVIX_IS_PROPERTY_FLOAT, OVIX_PROPERTY_FLOAT_GET_IFACE, self, get_unit,
                        nullptr, self);
}

OvixPropertyFloatRepresentation ovix_property_float_get_representation(OvixPropertyFloat* self) {
    // A missing slot reads as LINEAR.
    OVIX_DISPATCH_NOERR(OVIX_IS_PROPERTY_FLOAT, OVIX_PROPERTY_FLOAT_GET_IFACE, self,
                        get_representation, OVIX_PROPERTY_FLOAT_REPRESENTATION_LINEAR, self);
}

const gchar* ovix_property_enumeration_get_value(OvixPropertyEnumeration* self, GError** err) {
    // The string passed through is borrowed from the object; NULL means failure.
    OVIX_DISPATCH(OVIX_IS_PROPERTY_ENUMERATION, OVIX_PROPERTY_ENUMERATION_GET_IFACE, self,
                  get_value, err, nullptr, self, err);
}

void ovix_property_enumeration_set_value(OvixPropertyEnumeration* self, const gchar* value,
                                         GError** err) {
    OVIX_DISPATCH_VOID(OVIX_IS_PROPERTY_ENUMERATION, OVIX_PROPERTY_ENUMERATION_GET_IFACE, self,
                       set_value, err, self, value, err);
}

GSList* ovix_property_enumeration_get_enum_entries(OvixPropertyEnumeration* self, GError** err) {
    // A NULL GSList is both the failure value and an empty list, so only err separates the two.
    OVIX_DISPATCH(OVIX_IS_PROPERTY_ENUMERATION, OVIX_PROPERTY_ENUMERATION_GET_IFACE, self,
                  get_enum_entries, err, nullptr, self, err);
}

const gchar* ovix_property_enumeration_get_default(OvixPropertyEnumeration* self, GError** err) {
    OVIX_DISPATCH(OVIX_IS_PROPERTY_ENUMERATION, OVIX_PROPERTY_ENUMERATION_GET_IFACE, self,
                  get_default, err, nullptr, self, err);
}

void ovix_property_command_set_command(OvixPropertyCommand* self, GError** err) {
    // Forwards to the execute_command slot; set_command is the public name for running the
    // command.
    OVIX_DISPATCH_VOID(OVIX_IS_PROPERTY_COMMAND, OVIX_PROPERTY_COMMAND_GET_IFACE, self,
                       execute_command, err, self, err);
}

gchar* ovix_property_string_get_value(OvixPropertyString* self, GError** err) {
    // Passes on the implementation's allocation as is; on failure the result is NULL and there is
    // nothing to free.
    OVIX_DISPATCH(OVIX_IS_PROPERTY_STRING, OVIX_PROPERTY_STRING_GET_IFACE, self, get_value, err,
                  nullptr, self, err);
}

void ovix_property_string_set_value(OvixPropertyString* self, const gchar* value, GError** err) {
    OVIX_DISPATCH_VOID(OVIX_IS_PROPERTY_STRING, OVIX_PROPERTY_STRING_GET_IFACE, self, set_value,
                       err, self, value, err);
}

// ---- OvixPropertyProvider -------------------------------------------------------------------

GSList* ovix_property_provider_get_ovix_property_names(OvixPropertyProvider* self, GError** err) {
    // As with the enumeration entries, NULL is either an empty list or a failure, and err decides
    // which.
    OVIX_DISPATCH(OVIX_IS_PROPERTY_PROVIDER, OVIX_PROPERTY_PROVIDER_GET_IFACE, self,
                  get_ovix_property_names, err, nullptr, self, err);
}

OvixPropertyBase* ovix_property_provider_get_ovix_property(OvixPropertyProvider* self,
                                                           const gchar* name, GError** err) {
    // Returns the reference the implementation hands over, adding none here.
    OVIX_DISPATCH(OVIX_IS_PROPERTY_PROVIDER, OVIX_PROPERTY_PROVIDER_GET_IFACE, self,
                  get_ovix_property, err, nullptr, self, name, err);
}

void ovix_property_provider_set_boolean(OvixPropertyProvider* self, const gchar* name,
                                        gboolean value, GError** err) {
    // Only self is checked here; name reaches the implementation as given, NULL included.
    OVIX_DISPATCH_VOID(OVIX_IS_PROPERTY_PROVIDER, OVIX_PROPERTY_PROVIDER_GET_IFACE, self,
                       set_boolean, err, self, name, value, err);
}

void ovix_property_provider_set_integer(OvixPropertyProvider* self, const gchar* name, gint64 value,
                                        GError** err) {
    OVIX_DISPATCH_VOID(OVIX_IS_PROPERTY_PROVIDER, OVIX_PROPERTY_PROVIDER_GET_IFACE, self,
                       set_integer, err, self, name, value, err);
}

void ovix_property_provider_set_float(OvixPropertyProvider* self, const gchar* name, gdouble value,
                                      GError** err) {
    OVIX_DISPATCH_VOID(OVIX_IS_PROPERTY_PROVIDER, OVIX_PROPERTY_PROVIDER_GET_IFACE, self, set_float,
                       err, self, name, value, err);
}

void ovix_property_provider_set_enumeration(OvixPropertyProvider* self, const gchar* name,
                                            const gchar* value, GError** err) {
    OVIX_DISPATCH_VOID(OVIX_IS_PROPERTY_PROVIDER, OVIX_PROPERTY_PROVIDER_GET_IFACE, self,
                       set_enumeration, err, self, name, value, err);
}

void ovix_property_provider_set_command(OvixPropertyProvider* self, const gchar* name,
                                        GError** err) {
    // Runs the named command through the provider, without fetching the property object.
    OVIX_DISPATCH_VOID(OVIX_IS_PROPERTY_PROVIDER, OVIX_PROPERTY_PROVIDER_GET_IFACE, self,
                       set_command, err, self, name, err);
}

gboolean ovix_property_provider_get_boolean(OvixPropertyProvider* self, const gchar* name,
                                            GError** err) {
    // FALSE is shared by a false value and every failure; check err.
    OVIX_DISPATCH(OVIX_IS_PROPERTY_PROVIDER, OVIX_PROPERTY_PROVIDER_GET_IFACE, self, get_boolean,
                  err, FALSE, self, name, err);
}

gint64 ovix_property_provider_get_integer(OvixPropertyProvider* self, const gchar* name,
                                          GError** err) {
    OVIX_DISPATCH(OVIX_IS_PROPERTY_PROVIDER, OVIX_PROPERTY_PROVIDER_GET_IFACE, self, get_integer,
                  err, 0, self, name, err);
}

gdouble ovix_property_provider_get_float(OvixPropertyProvider* self, const gchar* name,
                                         GError** err) {
    OVIX_DISPATCH(OVIX_IS_PROPERTY_PROVIDER, OVIX_PROPERTY_PROVIDER_GET_IFACE, self, get_float, err,
                  0.0, self, name, err);
}

const gchar* ovix_property_provider_get_enumeration(OvixPropertyProvider* self, const gchar* name,
                                                    GError** err) {
    // The entry name returned is borrowed from the provider's property object, not copied.
    OVIX_DISPATCH(OVIX_IS_PROPERTY_PROVIDER, OVIX_PROPERTY_PROVIDER_GET_IFACE, self,
                  get_enumeration, err, nullptr, self, name, err);
}

} // extern "C"
