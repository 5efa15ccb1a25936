// The "Video/Source/ovix" device provider: one device per simulated camera, each creating an
// "ovixsrc" for its serial.

#include "camera_stack/sim/gstovixdeviceprovider.h"

#include "camera_stack/sim/camera_list.h"
#include "camera_stack/sim/caps.h"

GST_DEBUG_CATEGORY_STATIC(gst_ovix_device_provider_debug);
#define GST_CAT_DEFAULT gst_ovix_device_provider_debug

namespace {

constexpr const char* device_class = "Video/Source/ovix";

} // namespace

// ---- device ------------------------------------------------------------------------------------

struct GstOvixDevice {
    GstDevice parent;
    gchar* serial;
};

struct GstOvixDeviceClass {
    GstDeviceClass parent_class;
};

G_DEFINE_TYPE(GstOvixDevice, gst_ovix_device, GST_TYPE_DEVICE)

static GstElement* gst_ovix_device_create_element(GstDevice* device, const gchar* name) {
    GstElement* element = gst_element_factory_make("ovixsrc", name);
    if (element != nullptr) {
        g_object_set(element, "serial", reinterpret_cast<GstOvixDevice*>(device)->serial, nullptr);
    }
    return element;
}

// Reconfiguring only retargets the serial on the given element and always reports success.
static gboolean gst_ovix_device_reconfigure_element(GstDevice* device, GstElement* element) {
    g_object_set(element, "serial", reinterpret_cast<GstOvixDevice*>(device)->serial, nullptr);
    return TRUE;
}

// The serial copy made in make_device is owned by the device and freed here before chaining up.
static void gst_ovix_device_finalize(GObject* object) {
    g_free(reinterpret_cast<GstOvixDevice*>(object)->serial);
    G_OBJECT_CLASS(gst_ovix_device_parent_class)->finalize(object);
}

static void gst_ovix_device_class_init(GstOvixDeviceClass* klass) {
    G_OBJECT_CLASS(klass)->finalize = gst_ovix_device_finalize;
    GST_DEVICE_CLASS(klass)->create_element = gst_ovix_device_create_element;
    GST_DEVICE_CLASS(klass)->reconfigure_element = gst_ovix_device_reconfigure_element;
}

static void gst_ovix_device_init(GstOvixDevice* self) {
    self->serial = nullptr;
}

namespace {

// The display name is "model (serial)", for example "OVX-M1300 (47110002)"; caps and properties
// come from the same camera description, and the device keeps its own copy of the serial for the
// element it creates.
GstDevice* make_device(const ovix_sim::camera_desc& cam) {
    GstCaps* caps = ovix_sim::caps_of_camera(cam);
    GstStructure* props = gst_structure_new(
        "ovix-device", "model", G_TYPE_STRING, cam.model.c_str(), "serial", G_TYPE_STRING,
        cam.serial.c_str(), "type", G_TYPE_STRING, cam.type.c_str(), nullptr);
    gchar* display = g_strdup_printf("%s (%s)", cam.model.c_str(), cam.serial.c_str());
    auto* device = reinterpret_cast<GstOvixDevice*>(
        g_object_new(gst_ovix_device_get_type(), "display-name", display, "device-class",
                     device_class, "caps", caps, "properties", props, nullptr));
    device->serial = g_strdup(cam.serial.c_str());
    g_free(display);
    gst_caps_unref(caps);
    gst_structure_free(props);
    return GST_DEVICE(device);
}

} // namespace

// ---- provider ----------------------------------------------------------------------------------

struct GstOvixDeviceProvider {
    GstDeviceProvider parent;
};

struct GstOvixDeviceProviderClass {
    GstDeviceProviderClass parent_class;
};

G_DEFINE_TYPE(GstOvixDeviceProvider, gst_ovix_device_provider, GST_TYPE_DEVICE_PROVIDER)

static GList* gst_ovix_device_provider_probe(GstDeviceProvider* provider) {
    std::vector<std::string> errors;
    auto cameras = ovix_sim::current_cameras(&errors);
    for (const auto& e : errors) {
        GST_WARNING_OBJECT(provider, "%s: %s", ovix_sim::camera_list_env, e.c_str());
    }
    GList* devices = nullptr;
    for (const auto& cam : cameras) {
        // Sinking the floating reference makes the list hold full references, which go to the
        // probe's caller.
        devices = g_list_append(devices, gst_object_ref_sink(make_device(cam)));
    }
    return devices;
}

// Besides the probe, the class registers its metadata; the class string "Video/Source/ovix" is the
// one given to each device.
static void gst_ovix_device_provider_class_init(GstOvixDeviceProviderClass* klass) {
    GST_DEBUG_CATEGORY_INIT(gst_ovix_device_provider_debug, "ovixdeviceprovider", 0,
                            "Simulated camera device provider");
    auto* provider_class = GST_DEVICE_PROVIDER_CLASS(klass);
    provider_class->probe = gst_ovix_device_provider_probe;
    gst_device_provider_class_set_static_metadata(
        provider_class, "Simulated camera device provider", device_class,
        "Lists the simulated cameras of the camera stack stand-in", "Caliqo developers");
}

static void gst_ovix_device_provider_init(GstOvixDeviceProvider*) {}
