/*
 * libovix-property: the camera stack's property interfaces.
 *
 * A GStreamer element offers its settings by implementing OvixPropertyProvider. Each setting is
 * an object implementing OvixPropertyBase plus exactly one typed interface (boolean, integer,
 * float, enumeration, command or string). Failures are reported as GError values of the domain
 * OVIX_ERROR (codes: OvixError).
 *
 * Every call may be made from any thread; implementations serialise their own state.
 * Strings returned as "const gchar*" are owned by the object and stay valid while it lives;
 * lists returned as GSList* are newly allocated together with their strings (free them with
 * g_slist_free_full(list, g_free)).
 */
#ifndef OVIX_PROPERTY_H
#define OVIX_PROPERTY_H

#include <glib-object.h>

/* Gives every declaration up to G_END_DECLS C linkage when the header is compiled as C++, so C and
   C++ callers link against the same unmangled names. */
G_BEGIN_DECLS

/* ---- error domain ------------------------------------------------------------------------ */

typedef enum {
    /* The dispatch code never sets SUCCESS. The numbering has gaps (2, 5 to 9, 16 to 19 are
       unassigned), so code must not step through the codes by adding one. */
    OVIX_ERROR_SUCCESS = 0,
    OVIX_ERROR_GENERIC = 1,         /* unspecified failure */
    /* The library's dispatch sets this when the object's slot for the call is NULL. */
    OVIX_ERROR_NOT_IMPLEMENTED = 3, /* the object does not implement the call */
    /* Dispatch uses this code for a wrong-typed object as well as for a NULL one. */
    OVIX_ERROR_PARAMETER_NULL = 4,  /* a required argument was NULL */
    OVIX_ERROR_UNKNOWN = 10,        /* no property of that name */
    OVIX_ERROR_PROPERTY_NOT_AVAILABLE = 11,
    OVIX_ERROR_PROPERTY_NOT_WRITEABLE = 12,      /* locked or read-only */
    OVIX_ERROR_PROPERTY_VALUE_OUT_OF_RANGE = 13, /* also: no such enumeration entry */
    OVIX_ERROR_PROPERTY_DEFAULT_NOT_AVAILABLE = 14,
    OVIX_ERROR_PROPERTY_TYPE_INCOMPATIBLE = 15,
    /* The device codes are set only by implementations; nothing in the dispatch code raises them. */
    OVIX_ERROR_DEVICE_NOT_OPENED = 20,
    OVIX_ERROR_DEVICE_LOST = 21,
    OVIX_ERROR_DEVICE_NOT_ACCESSIBLE = 22,
} OvixError;

/* One quark serves as the domain of every error in this library; ovix_error_quark returns the same
   value on every call, so g_error_matches comparisons hold across threads. */
#define OVIX_ERROR (ovix_error_quark())
GQuark ovix_error_quark(void);
/* Registers OvixError as a GEnum, so a code can be turned into its name or nick at runtime. */
GType ovix_error_get_type(void);
#define OVIX_TYPE_ERROR (ovix_error_get_type())

/* ---- enumerations -------------------------------------------------------------------------- */

typedef enum {
    /* Names the typed interface an object implements; ovix_property_base_get_property_type falls
       back to INTEGER when it cannot tell. */
    OVIX_PROPERTY_TYPE_BOOLEAN = 0,
    OVIX_PROPERTY_TYPE_INTEGER = 1,
    OVIX_PROPERTY_TYPE_FLOAT = 2,
    OVIX_PROPERTY_TYPE_ENUMERATION = 3,
    OVIX_PROPERTY_TYPE_COMMAND = 4,
    OVIX_PROPERTY_TYPE_STRING = 5,
} OvixPropertyType;
GType ovix_property_type_get_type(void);
#define OVIX_TYPE_PROPERTY_TYPE (ovix_property_type_get_type())

/* Levels 0 to 2 are shown to users of growing expertise; 3 and above are hidden. */
typedef enum {
    /* A NULL object, or one without a get_visibility slot, reports INVISIBLE through the public
       call. */
    OVIX_PROPERTY_VISIBILITY_BEGINNER = 0,
    OVIX_PROPERTY_VISIBILITY_EXPERT = 1,
    OVIX_PROPERTY_VISIBILITY_GURU = 2,
    OVIX_PROPERTY_VISIBILITY_INVISIBLE = 3,
} OvixPropertyVisibility;
GType ovix_property_visibility_get_type(void);
#define OVIX_TYPE_PROPERTY_VISIBILITY (ovix_property_visibility_get_type())

typedef enum {
    /* READ_WRITE is also the public call's answer for a NULL object or one without get_access, so
       it does not prove that a write will succeed. */
    OVIX_PROPERTY_ACCESS_READ_WRITE = 0,
    OVIX_PROPERTY_ACCESS_READ_ONLY = 1,
    OVIX_PROPERTY_ACCESS_WRITE_ONLY = 2,
} OvixPropertyAccess;
GType ovix_property_access_get_type(void);
#define OVIX_TYPE_PROPERTY_ACCESS (ovix_property_access_get_type())

typedef enum {
    /* LINEAR doubles as the fallback when an object leaves get_representation unset. */
    OVIX_PROPERTY_INT_REPRESENTATION_LINEAR = 0,
    OVIX_PROPERTY_INT_REPRESENTATION_LOGARITHMIC = 1,
    OVIX_PROPERTY_INT_REPRESENTATION_PURENUMBER = 2,
    OVIX_PROPERTY_INT_REPRESENTATION_HEXNUMBER = 3,
} OvixPropertyIntRepresentation;
GType ovix_property_int_representation_get_type(void);
#define OVIX_TYPE_PROPERTY_INT_REPRESENTATION (ovix_property_int_representation_get_type())

typedef enum {
    /* LINEAR is likewise the float fallback for a missing slot. */
    OVIX_PROPERTY_FLOAT_REPRESENTATION_LINEAR = 0,
    OVIX_PROPERTY_FLOAT_REPRESENTATION_LOGARITHMIC = 1,
    OVIX_PROPERTY_FLOAT_REPRESENTATION_PURENUMBER = 2,
} OvixPropertyFloatRepresentation;
GType ovix_property_float_representation_get_type(void);
#define OVIX_TYPE_PROPERTY_FLOAT_REPRESENTATION (ovix_property_float_representation_get_type())

/* ---- OvixPropertyBase ---------------------------------------------------------------------- */

#define OVIX_TYPE_PROPERTY_BASE (ovix_property_base_get_type())
/* Declares the base interface with the OVIX_IS_PROPERTY_BASE and OVIX_PROPERTY_BASE_GET_IFACE
   macros that each dispatch function uses to check the object and reach its vtable. */
G_DECLARE_INTERFACE(OvixPropertyBase, ovix_property_base, OVIX, PROPERTY_BASE, GObject)

struct _OvixPropertyBaseInterface {
    /* Must stay the first member, because GLib treats the interface struct as a GTypeInterface. */
    GTypeInterface parent_iface;

    /* An implementation may leave any slot NULL: the wrappers then return a fallback, and those
       that take a GError also set OVIX_ERROR_NOT_IMPLEMENTED. */
    const gchar* (*get_name)(OvixPropertyBase* self);
    const gchar* (*get_display_name)(OvixPropertyBase* self);
    const gchar* (*get_description)(OvixPropertyBase* self);
    const gchar* (*get_category)(OvixPropertyBase* self);
    OvixPropertyVisibility (*get_visibility)(OvixPropertyBase* self);
    /* Optional; when it is NULL, the public call works out the kind from the typed interfaces
       instead. */
    OvixPropertyType (*get_property_type)(OvixPropertyBase* self);
    /* err may be NULL, in which case errors are dropped while the return value stays FALSE. */
    gboolean (*is_available)(OvixPropertyBase* self, GError** err);
    gboolean (*is_locked)(OvixPropertyBase* self, GError** err);
    OvixPropertyAccess (*get_access)(OvixPropertyBase* self);
};

/* Each wrapper checks the object's type and slot before forwarding to the implementation. */
const gchar* ovix_property_base_get_name(OvixPropertyBase* self);
const gchar* ovix_property_base_get_display_name(OvixPropertyBase* self);
const gchar* ovix_property_base_get_description(OvixPropertyBase* self);
const gchar* ovix_property_base_get_category(OvixPropertyBase* self);
OvixPropertyVisibility ovix_property_base_get_visibility(OvixPropertyBase* self);
OvixPropertyType ovix_property_base_get_property_type(OvixPropertyBase* self);
gboolean ovix_property_base_is_available(OvixPropertyBase* self, GError** err);
gboolean ovix_property_base_is_locked(OvixPropertyBase* self, GError** err);
OvixPropertyAccess ovix_property_base_get_access(OvixPropertyBase* self);

/* ---- typed interfaces (each requires OvixPropertyBase) ------------------------------------- */

#define OVIX_TYPE_PROPERTY_BOOLEAN (ovix_property_boolean_get_type())
/* The library's G_DEFINE_INTERFACE makes OvixPropertyBase a prerequisite, so an object carrying
   this interface also answers the base calls. */
G_DECLARE_INTERFACE(OvixPropertyBoolean, ovix_property_boolean, OVIX, PROPERTY_BOOLEAN,
                    OvixPropertyBase)

struct _OvixPropertyBooleanInterface {
    GTypeInterface parent_iface;

    /* FALSE comes back for a false value and for a failure alike; only err tells them apart. */
    gboolean (*get_value)(OvixPropertyBoolean* self, GError** err);
    void (*set_value)(OvixPropertyBoolean* self, gboolean value, GError** err);
    gboolean (*get_default)(OvixPropertyBoolean* self, GError** err);
};

gboolean ovix_property_boolean_get_value(OvixPropertyBoolean* self, GError** err);
void ovix_property_boolean_set_value(OvixPropertyBoolean* self, gboolean value, GError** err);
gboolean ovix_property_boolean_get_default(OvixPropertyBoolean* self, GError** err);

/* The integer interface keeps a 64-bit value, so its range and step slots use gint64 too. */
#define OVIX_TYPE_PROPERTY_INTEGER (ovix_property_integer_get_type())
G_DECLARE_INTERFACE(OvixPropertyInteger, ovix_property_integer, OVIX, PROPERTY_INTEGER,
                    OvixPropertyBase)

struct _OvixPropertyIntegerInterface {
    GTypeInterface parent_iface;

    /* Zero is both a possible value and the failure result; check err. */
    gint64 (*get_value)(OvixPropertyInteger* self, GError** err);
    void (*set_value)(OvixPropertyInteger* self, gint64 value, GError** err);
    /* The library hands the three out pointers over unchanged, so skipping NULL ones is left to
       the implementation. */
    void (*get_range)(OvixPropertyInteger* self, gint64* min_value, gint64* max_value, gint64* step,
                      GError** err);
    gint64 (*get_default)(OvixPropertyInteger* self, GError** err);
    /* The public call also returns NULL when this slot is missing. */
    const gchar* (*get_unit)(OvixPropertyInteger* self);
    OvixPropertyIntRepresentation (*get_representation)(OvixPropertyInteger* self);
};

gint64 ovix_property_integer_get_value(OvixPropertyInteger* self, GError** err);
void ovix_property_integer_set_value(OvixPropertyInteger* self, gint64 value, GError** err);
/* Any of the three out pointers may be NULL. */
void ovix_property_integer_get_range(OvixPropertyInteger* self, gint64* min_value,
                                     gint64* max_value, gint64* step, GError** err);
gint64 ovix_property_integer_get_default(OvixPropertyInteger* self, GError** err);
/* NULL when the property has no unit. */
const gchar* ovix_property_integer_get_unit(OvixPropertyInteger* self);
OvixPropertyIntRepresentation ovix_property_integer_get_representation(OvixPropertyInteger* self);

/* The float interface mirrors the integer one, with gdouble values and no hexadecimal
   representation. */
#define OVIX_TYPE_PROPERTY_FLOAT (ovix_property_float_get_type())
G_DECLARE_INTERFACE(OvixPropertyFloat, ovix_property_float, OVIX, PROPERTY_FLOAT, OvixPropertyBase)

struct _OvixPropertyFloatInterface {
    GTypeInterface parent_iface;

    /* 0.0 is also the failure result; check err. */
    gdouble (*get_value)(OvixPropertyFloat* self, GError** err);
    void (*set_value)(OvixPropertyFloat* self, gdouble value, GError** err);
    /* The out pointers pass through unchanged, as for the integer range. */
    void (*get_range)(OvixPropertyFloat* self, gdouble* min_value, gdouble* max_value,
                      gdouble* step, GError** err);
    gdouble (*get_default)(OvixPropertyFloat* self, GError** err);
    const gchar* (*get_unit)(OvixPropertyFloat* self);
    OvixPropertyFloatRepresentation (*get_representation)(OvixPropertyFloat* self);
};

gdouble ovix_property_float_get_value(OvixPropertyFloat* self, GError** err);
void ovix_property_float_set_value(OvixPropertyFloat* self, gdouble value, GError** err);
void ovix_property_float_get_range(OvixPropertyFloat* self, gdouble* min_value, gdouble* max_value,
                                   gdouble* step, GError** err);
gdouble ovix_property_float_get_default(OvixPropertyFloat* self, GError** err);
const gchar* ovix_property_float_get_unit(OvixPropertyFloat* self);
OvixPropertyFloatRepresentation ovix_property_float_get_representation(OvixPropertyFloat* self);

/* Enumeration values travel as entry names, not numbers. */
#define OVIX_TYPE_PROPERTY_ENUMERATION (ovix_property_enumeration_get_type())
G_DECLARE_INTERFACE(OvixPropertyEnumeration, ovix_property_enumeration, OVIX, PROPERTY_ENUMERATION,
                    OvixPropertyBase)

struct _OvixPropertyEnumerationInterface {
    GTypeInterface parent_iface;

    /* Returns a borrowed entry name, or NULL on failure. */
    const gchar* (*get_value)(OvixPropertyEnumeration* self, GError** err);
    void (*set_value)(OvixPropertyEnumeration* self, const gchar* value, GError** err);
    /* The list and each name in it belong to the caller. */
    GSList* (*get_enum_entries)(OvixPropertyEnumeration* self, GError** err);
    const gchar* (*get_default)(OvixPropertyEnumeration* self, GError** err);
};

/* The entry name returned is owned by the object. */
const gchar* ovix_property_enumeration_get_value(OvixPropertyEnumeration* self, GError** err);
void ovix_property_enumeration_set_value(OvixPropertyEnumeration* self, const gchar* value,
                                         GError** err);
/* New list of new entry names, in the property's order. */
GSList* ovix_property_enumeration_get_enum_entries(OvixPropertyEnumeration* self, GError** err);
const gchar* ovix_property_enumeration_get_default(OvixPropertyEnumeration* self, GError** err);

/* A command has no value; running it is the only operation. */
#define OVIX_TYPE_PROPERTY_COMMAND (ovix_property_command_get_type())
G_DECLARE_INTERFACE(OvixPropertyCommand, ovix_property_command, OVIX, PROPERTY_COMMAND,
                    OvixPropertyBase)

struct _OvixPropertyCommandInterface {
    GTypeInterface parent_iface;

    /* The public call ovix_property_command_set_command forwards to this slot. */
    void (*execute_command)(OvixPropertyCommand* self, GError** err);
};

/* Runs the command. */
void ovix_property_command_set_command(OvixPropertyCommand* self, GError** err);

/* Unlike the enumeration getter, the string getter hands ownership of its result to the caller. */
#define OVIX_TYPE_PROPERTY_STRING (ovix_property_string_get_type())
G_DECLARE_INTERFACE(OvixPropertyString, ovix_property_string, OVIX, PROPERTY_STRING,
                    OvixPropertyBase)

struct _OvixPropertyStringInterface {
    GTypeInterface parent_iface;

    /* Returns a fresh allocation for the caller to g_free. */
    gchar* (*get_value)(OvixPropertyString* self, GError** err);
    void (*set_value)(OvixPropertyString* self, const gchar* value, GError** err);
};

/* A newly allocated copy; the caller frees it with g_free. */
gchar* ovix_property_string_get_value(OvixPropertyString* self, GError** err);
void ovix_property_string_set_value(OvixPropertyString* self, const gchar* value, GError** err);

/* ---- OvixPropertyProvider ------------------------------------------------------------------ */

#define OVIX_TYPE_PROPERTY_PROVIDER (ovix_property_provider_get_type())
/* The provider is a plain GObject interface with no prerequisite, implemented by the element
   rather than by its property objects. */
G_DECLARE_INTERFACE(OvixPropertyProvider, ovix_property_provider, OVIX, PROPERTY_PROVIDER, GObject)

struct _OvixPropertyProviderInterface {
    GTypeInterface parent_iface;

    /* Returns a new list that the caller frees with its names. */
    GSList* (*get_ovix_property_names)(OvixPropertyProvider* self, GError** err);
    /* Looks up one property by name; the reference returned belongs to the caller. */
    OvixPropertyBase* (*get_ovix_property)(OvixPropertyProvider* self, const gchar* name,
                                           GError** err);

    /* The by-name set and get slots let a caller skip fetching the property object. */
    void (*set_boolean)(OvixPropertyProvider* self, const gchar* name, gboolean value,
                        GError** err);
    void (*set_integer)(OvixPropertyProvider* self, const gchar* name, gint64 value, GError** err);
    void (*set_float)(OvixPropertyProvider* self, const gchar* name, gdouble value, GError** err);
    void (*set_enumeration)(OvixPropertyProvider* self, const gchar* name, const gchar* value,
                            GError** err);
    /* Runs the named command and takes no value. */
    void (*set_command)(OvixPropertyProvider* self, const gchar* name, GError** err);

    gboolean (*get_boolean)(OvixPropertyProvider* self, const gchar* name, GError** err);
    gint64 (*get_integer)(OvixPropertyProvider* self, const gchar* name, GError** err);
    gdouble (*get_float)(OvixPropertyProvider* self, const gchar* name, GError** err);
    /* The provider has no string or command getter; string properties are read through the
       property object. */
    const gchar* (*get_enumeration)(OvixPropertyProvider* self, const gchar* name, GError** err);
};

/* New list of new names, in the provider's order. */
GSList* ovix_property_provider_get_ovix_property_names(OvixPropertyProvider* self, GError** err);
/* The property object with one reference for the caller (g_object_unref when done). */
OvixPropertyBase* ovix_property_provider_get_ovix_property(OvixPropertyProvider* self,
                                                           const gchar* name, GError** err);
/* Each provider wrapper checks only self; name is passed on to the implementation as given. */
void ovix_property_provider_set_boolean(OvixPropertyProvider* self, const gchar* name,
                                        gboolean value, GError** err);
void ovix_property_provider_set_integer(OvixPropertyProvider* self, const gchar* name, gint64 value,
                                        GError** err);
void ovix_property_provider_set_float(OvixPropertyProvider* self, const gchar* name, gdouble value,
                                      GError** err);
void ovix_property_provider_set_enumeration(OvixPropertyProvider* self, const gchar* name,
                                            const gchar* value, GError** err);
void ovix_property_provider_set_command(OvixPropertyProvider* self, const gchar* name,
                                        GError** err);
gboolean ovix_property_provider_get_boolean(OvixPropertyProvider* self, const gchar* name,
                                            GError** err);
gint64 ovix_property_provider_get_integer(OvixPropertyProvider* self, const gchar* name,
                                          GError** err);
gdouble ovix_property_provider_get_float(OvixPropertyProvider* self, const gchar* name,
                                         GError** err);
/* The entry name is owned by the provider's property object. */
const gchar* ovix_property_provider_get_enumeration(OvixPropertyProvider* self, const gchar* name,
                                                    GError** err);

/* Closes the C-linkage block opened by G_BEGIN_DECLS. */
G_END_DECLS

#endif /* OVIX_PROPERTY_H */
