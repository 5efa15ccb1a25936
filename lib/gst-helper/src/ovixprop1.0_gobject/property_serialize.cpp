// Writes a GstStructure of property values into a provider (retrying locked or unavailable
// properties after the others) and reads the provider's values back into one.

#include "lib/gst-helper/src/ovixprop1.0_gobject/property_serialize.h"

#include "lib/gst-helper/src/gst-helper/gobject_ptr.h"
#include "lib/gst-helper/src/gst-helper/gst_helper.h"
#include "lib/gst-helper/src/ovixprop1.0_gobject/gerror_helper.h"

#include <list>
#include <optional>

namespace ovixprop1_gobj {

namespace {

using ovixprop1::status;

// Owns its own copy of one structure field's value. Copying is deleted; list splice moves whole
// nodes between pending and deferred, so an entry is never copied.
struct gst_apply_entry {
    gst_apply_entry(std::string n, const GValue* v) : name(std::move(n)) {
        g_value_init(&value, G_VALUE_TYPE(v));
        g_value_copy(v, &value);
    }
    ~gst_apply_entry() { g_value_unset(&value); }
    gst_apply_entry(const gst_apply_entry&) = delete;
    gst_apply_entry& operator=(const gst_apply_entry&) = delete;

    std::string name;
    GValue value = G_VALUE_INIT;
};

using entry_list = std::list<gst_apply_entry>;

// The value converted to type; none when GLib cannot transform it.
template <class T>
std::optional<T> convert(const GValue& v, GType type, T (*get)(const GValue*)) {
    // With the same type the value is read directly; otherwise GLib transforms it. For example, a
    // G_TYPE_INT 5 becomes glong 5 for an integer property. No registered transform, or a
    // transform that fails, gives none.
    if (G_VALUE_TYPE(&v) == type) {
        return get(&v);
    }
    if (!g_value_type_transformable(G_VALUE_TYPE(&v), type)) {
        return std::nullopt;
    }
    GValue tmp = G_VALUE_INIT;
    g_value_init(&tmp, type);
    std::optional<T> out;
    if (g_value_transform(&v, &tmp)) {
        out = get(&tmp);
    }
    g_value_unset(&tmp);
    return out;
}

void write_value(OvixPropertyBase* prop, const GValue& v, GError** err) {
    // Converts the value to the GValue type of the property's kind; a value that cannot be
    // converted sets parameter-type-incompatible without calling the property.
    switch (ovix_property_base_get_property_type(prop)) {
    case OVIX_PROPERTY_TYPE_BOOLEAN: {
        auto b = convert<gboolean>(v, G_TYPE_BOOLEAN, g_value_get_boolean);
        if (!b) {
            set_gerror(err, status::parameter_type_incompatible);
            return;
        }
        ovix_property_boolean_set_value(OVIX_PROPERTY_BOOLEAN(prop), *b ? TRUE : FALSE, err);
        return;
    }
    case OVIX_PROPERTY_TYPE_INTEGER: {
        auto i = convert<glong>(v, G_TYPE_LONG, g_value_get_long);
        if (!i) {
            set_gerror(err, status::parameter_type_incompatible);
            return;
        }
        ovix_property_integer_set_value(OVIX_PROPERTY_INTEGER(prop), *i, err);
        return;
    }
    case OVIX_PROPERTY_TYPE_FLOAT: {
        auto d = convert<gdouble>(v, G_TYPE_DOUBLE, g_value_get_double);
        if (!d) {
            set_gerror(err, status::parameter_type_incompatible);
            return;
        }
        ovix_property_float_set_value(OVIX_PROPERTY_FLOAT(prop), *d, err);
        return;
    }
    case OVIX_PROPERTY_TYPE_ENUMERATION: {
        // An enumeration accepts either an entry name as a string or an index into its entry list.
        // With entries {"Off","On"}, index 1 sets "On", while 2 or -1 gives an out-of-range error
        // that quotes the index.
        if (G_VALUE_HOLDS_STRING(&v)) {
            auto text = gvalue::fetch_typed<std::string>(v);
            if (!text) {
                set_gerror(err, status::parameter_type_incompatible);
                return;
            }
            ovix_property_enumeration_set_value(OVIX_PROPERTY_ENUMERATION(prop), text->c_str(),
                                                err);
            return;
        }
        auto index = convert<glong>(v, G_TYPE_LONG, g_value_get_long);
        if (!index) {
            set_gerror(err, status::parameter_type_incompatible);
            return;
        }
        GError* local = nullptr;
        GSList* list =
            ovix_property_enumeration_get_enum_entries(OVIX_PROPERTY_ENUMERATION(prop), &local);
        // On failure the partial list is freed and the property's own error is passed on.
        if (local != nullptr) {
            g_slist_free_full(list, g_free);
            g_propagate_error(err, local);
            return;
        }
        const auto entries = gvalue::convert_GSList_to_string_vector_consume(list);
        if (*index < 0 || static_cast<std::size_t>(*index) >= entries.size()) {
            set_gerror(err, OVIX_ERROR_PROPERTY_VALUE_OUT_OF_RANGE,
                       "Failed to find value for index: " + std::to_string(*index));
            return;
        }
        ovix_property_enumeration_set_value(OVIX_PROPERTY_ENUMERATION(prop),
                                            entries[static_cast<std::size_t>(*index)].c_str(), err);
        return;
    }
    // The field's value is ignored; naming a command in the structure triggers it.
    case OVIX_PROPERTY_TYPE_COMMAND:
        ovix_property_command_set_command(OVIX_PROPERTY_COMMAND(prop), err);
        return;
    case OVIX_PROPERTY_TYPE_STRING: {
        auto text = gvalue::fetch_typed<std::string>(v);
        if (!text) {
            set_gerror(err, status::parameter_type_incompatible);
            return;
        }
        ovix_property_string_set_value(OVIX_PROPERTY_STRING(prop), text->c_str(), err);
        return;
    }
    }
    // Reached only for a kind that matches no case.
    set_gerror(err, status::parameter_type_incompatible);
}

gobject_helper::gobject_ptr<OvixPropertyBase> get_property(OvixPropertyProvider* provider,
                                                           const char* name, GError** err) {
    // adopt takes over the new reference, so it is released when the pointer goes out of scope.
    return gobject_helper::gobject_ptr<OvixPropertyBase>::adopt(
        ovix_property_provider_get_ovix_property(provider, name, err));
}

} // namespace

void apply_properties(OvixPropertyProvider* provider, const GstStructure& structure,
                      const apply_error_callback& callback) {
    // Copies every field in structure order, so the structure only has to live through this loop.
    entry_list pending;
    const gint n = gst_structure_n_fields(&structure);
    for (gint i = 0; i < n; ++i) {
        const char* name = gst_structure_nth_field_name(&structure, static_cast<guint>(i));
        pending.emplace_back(name, gst_structure_get_value(&structure, name));
    }

    // Each pass tries every pending entry once. Unavailable entries and those refused as
    // not-writeable are deferred to the next pass, since writing others may unlock them. For
    // example, if A is locked until B is written, pass one defers A and writes B, and pass two
    // writes A.
    while (!pending.empty()) {
        entry_list deferred;
        bool progress = false;
        while (!pending.empty()) {
            auto entry = pending.begin();
            GError* err = nullptr;
            auto prop = get_property(provider, entry->name.c_str(), &err);
            if (!prop) {
                // Ensures the callback always gets an error, even when the lookup failed without
                // one.
                if (err == nullptr) {
                    set_gerror(&err, status::property_is_not_implemented);
                }
                callback(*err, entry->name, &entry->value);
                g_error_free(err);
                pending.erase(entry);
                continue;
            }
            // Read-only fields are dropped without a report.
            if (ovix_property_base_get_access(prop.get()) == OVIX_PROPERTY_ACCESS_READ_ONLY) {
                pending.erase(entry);
                continue;
            }
            if (!ovix_property_base_is_available(prop.get(), nullptr)) {
                deferred.splice(deferred.end(), pending, entry);
                continue;
            }
            // Success counts as progress. A not-writeable refusal is deferred, and any other error
            // is reported once and dropped.
            write_value(prop.get(), entry->value, &err);
            if (err == nullptr) {
                progress = true;
                pending.erase(entry);
            } else if (err->domain == OVIX_ERROR &&
                       err->code == OVIX_ERROR_PROPERTY_NOT_WRITEABLE) {
                g_error_free(err);
                deferred.splice(deferred.end(), pending, entry);
            } else {
                callback(*err, entry->name, &entry->value);
                g_error_free(err);
                pending.erase(entry);
            }
        }
        pending.swap(deferred);
        // A pass that wrote nothing cannot unlock anything, so each remaining entry is reported
        // once as not-writeable and dropped. This ends the loop instead of retrying forever.
        if (!progress && !pending.empty()) {
            GError* err = nullptr;
            set_gerror(&err, OVIX_ERROR_PROPERTY_NOT_WRITEABLE, {});
            for (const auto& entry : pending) {
                callback(*err, entry.name, &entry.value);
            }
            g_error_free(err);
            pending.clear();
        }
    }
}

// Read errors are ignored. Write-only and unavailable properties, commands, and any property whose
// read fails are left out of the structure.
void serialize_properties(OvixPropertyProvider* provider, GstStructure& structure) {
    const auto names = gvalue::convert_GSList_to_string_vector_consume(
        ovix_property_provider_get_ovix_property_names(provider, nullptr));
    for (const auto& name : names) {
        auto prop = get_property(provider, name.c_str(), nullptr);
        if (!prop) {
            continue;
        }
        OvixPropertyBase* p = prop.get();
        if (ovix_property_base_get_access(p) == OVIX_PROPERTY_ACCESS_WRITE_ONLY ||
            !ovix_property_base_is_available(p, nullptr)) {
            continue;
        }
        GError* err = nullptr;
        GValue v = G_VALUE_INIT;
        switch (ovix_property_base_get_property_type(p)) {
        case OVIX_PROPERTY_TYPE_BOOLEAN: {
            const gboolean b = ovix_property_boolean_get_value(OVIX_PROPERTY_BOOLEAN(p), &err);
            if (err == nullptr) {
                g_value_init(&v, G_TYPE_BOOLEAN);
                g_value_set_boolean(&v, b);
            }
            break;
        }
        case OVIX_PROPERTY_TYPE_INTEGER: {
            const gint64 i = ovix_property_integer_get_value(OVIX_PROPERTY_INTEGER(p), &err);
            if (err == nullptr) {
                // Integers are stored as G_TYPE_INT64; apply_properties transforms them back to
                // glong when writing.
                g_value_init(&v, G_TYPE_INT64);
                g_value_set_int64(&v, i);
            }
            break;
        }
        case OVIX_PROPERTY_TYPE_FLOAT: {
            const gdouble d = ovix_property_float_get_value(OVIX_PROPERTY_FLOAT(p), &err);
            if (err == nullptr) {
                g_value_init(&v, G_TYPE_DOUBLE);
                g_value_set_double(&v, d);
            }
            break;
        }
        case OVIX_PROPERTY_TYPE_ENUMERATION: {
            const gchar* s =
                ovix_property_enumeration_get_value(OVIX_PROPERTY_ENUMERATION(p), &err);
            // A null entry name without an error is treated as no value, so the field is omitted.
            if (err == nullptr && s != nullptr) {
                g_value_init(&v, G_TYPE_STRING);
                g_value_set_string(&v, s);
            }
            break;
        }
        case OVIX_PROPERTY_TYPE_STRING: {
            gchar* s = ovix_property_string_get_value(OVIX_PROPERTY_STRING(p), &err);
            if (err == nullptr) {
                g_value_init(&v, G_TYPE_STRING);
                // The structure takes ownership of the returned string; on error it is freed
                // instead.
                g_value_take_string(&v, s);
            } else {
                g_free(s);
            }
            break;
        }
        case OVIX_PROPERTY_TYPE_COMMAND:
            break;
        }
        if (err != nullptr) {
            g_error_free(err);
            continue;
        }
        if (G_IS_VALUE(&v)) {
            // take_value moves v into the structure, so v needs no unset; v is only set when a
            // read produced a value.
            gst_structure_take_value(&structure, name.c_str(), &v);
        }
    }
}

} // namespace ovixprop1_gobj
