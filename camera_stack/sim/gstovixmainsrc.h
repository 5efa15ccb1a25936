// "ovixmainsrc": the live source that streams one simulated camera. "ovixsrc" and "ovixbin"
// wrap it; applications use those.
#pragma once

#include <gst/gst.h>

G_BEGIN_DECLS

#define GST_TYPE_OVIX_MAIN_SRC (gst_ovix_main_src_get_type())
GType gst_ovix_main_src_get_type(void);

G_END_DECLS
