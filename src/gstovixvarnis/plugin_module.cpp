// The plug-in library libgstovixvarnis: the element's static library linked whole; only
// gst_plugin_ovixvarnis_get_desc and gst_plugin_ovixvarnis_register are exported
// (plugin_exports.map).

#include "src/gstovixvarnis/gstovixvarnis.h"
