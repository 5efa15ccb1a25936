// "ovixsrc" (type "GstOvixSrc") and "ovixbin": bins around one "ovixmainsrc" with a ghost "src"
// pad.
#pragma once

#include <gst/gst.h>

G_BEGIN_DECLS

#define GST_TYPE_OVIX_SRC (gst_ovix_src_get_type())
GType gst_ovix_src_get_type(void);

#define GST_TYPE_OVIX_BIN (gst_ovix_bin_get_type())
GType gst_ovix_bin_get_type(void);

G_END_DECLS
