// Device provider of class "Video/Source/ovix": lists the simulated cameras.
#pragma once

#include <gst/gst.h>

G_BEGIN_DECLS

#define GST_TYPE_OVIX_DEVICE_PROVIDER (gst_ovix_device_provider_get_type())
GType gst_ovix_device_provider_get_type(void);

G_END_DECLS
