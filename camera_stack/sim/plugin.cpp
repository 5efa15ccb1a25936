// Plug-in of the camera stack stand-in: "ovixsrc", "ovixbin", "ovixmainsrc" and the device
// provider.
#include "camera_stack/sim/gstovixdeviceprovider.h"
#include "camera_stack/sim/gstovixmainsrc.h"
#include "camera_stack/sim/gstovixsrc.h"

#include <gst/gst.h>

// The && stops at the first failed registration, and a false result makes the plugin fail to load.
// Rank none keeps the elements out of autoplugging, while the device provider is registered with
// primary rank.
static gboolean plugin_init(GstPlugin* plugin) {
    return gst_element_register(plugin, "ovixsrc", GST_RANK_NONE, GST_TYPE_OVIX_SRC) &&
           gst_element_register(plugin, "ovixbin", GST_RANK_NONE, GST_TYPE_OVIX_BIN) &&
           gst_element_register(plugin, "ovixmainsrc", GST_RANK_NONE, GST_TYPE_OVIX_MAIN_SRC) &&
           gst_device_provider_register(plugin, "ovixdeviceprovider", GST_RANK_PRIMARY,
                                        GST_TYPE_OVIX_DEVICE_PROVIDER);
}

// GST_PLUGIN_DEFINE reads the PACKAGE macro, so it must be defined first.
#define PACKAGE "caliqo-camera-stack"

GST_PLUGIN_DEFINE(GST_VERSION_MAJOR, GST_VERSION_MINOR, ovixsim,
                  "Simulated cameras of the camera stack stand-in", plugin_init, "1.0.0", "LGPL",
                  "Caliqo camera stack stand-in", "https://caliqo.invalid")
