#pragma once

// The GStreamer element "ovixvarnis" (type GstOvixVarnis): turns camera frames into display
// formats, runs the auto algorithms and offers its software properties through the camera
// stack's OvixPropertyProvider interface.

#include <gst/base/gstbasetransform.h>
#include <gst/gst.h>

G_BEGIN_DECLS

GType gst_ovixvarnis_get_type(void);
#define GST_TYPE_OVIXVARNIS (gst_ovixvarnis_get_type())

// Plug-in entry points (the library's only exports of its own).
const GstPluginDesc* gst_plugin_ovixvarnis_get_desc(void);
gboolean gst_plugin_ovixvarnis_register(void);

G_END_DECLS
