#pragma once

// Internals of the "ovixvarnis" element shared with its tests.

#include "src/gstovixvarnis/gstovixvarnis.h"
#include "src/gstovixvarnis/varnis_state.h"

struct GstOvixVarnis {
    GstBaseTransform base;
    ovixvarnis::varnis_state* state; // owned; created in instance init, destroyed in finalize
};

namespace ovixvarnis {

// The state of an "ovixvarnis" element (null for any other element).
varnis_state* get_varnis_state(GstElement* element);

// Registers the element with a plug-in (what plugin_init does).
gboolean register_ovixvarnis_element(GstPlugin* plugin);

} // namespace ovixvarnis
