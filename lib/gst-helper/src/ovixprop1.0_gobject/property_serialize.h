#pragma once

// Moves property values between an OvixPropertyProvider and a GstStructure whose fields are
// property names with their values. Works through the property library's public calls, so the
// values take the same checks as any other client's writes.

#include <gst/gst.h>
#include <ovix/ovix-property.h>

#include <functional>
#include <string>

namespace ovixprop1_gobj {

// Called for every field that could not be applied.
using apply_error_callback =
    std::function<void(const GError& err, const std::string& name, const GValue* value)>;

// Writes the fields in as many passes as locks between properties need: a field refused with
// OvixError 12 (locked) or naming an unavailable property is retried after the others. Fields of
// read-only properties are passed over silently.
void apply_properties(OvixPropertyProvider* provider, const GstStructure& structure,
                      const apply_error_callback& callback);

// Writes the current values of all readable, available properties into structure (fields of the
// same names are replaced). Failed reads are skipped.
void serialize_properties(OvixPropertyProvider* provider, GstStructure& structure);

} // namespace ovixprop1_gobj
