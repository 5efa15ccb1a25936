// Camera list (OVIX_SIM_CAMERAS), device provider and element registration.
#include "camera_stack/sim/camera_list.h"
#include "sim_test_support.h"

#include <cstdio>

using namespace sim_test;

namespace {

// One device as the monitor reports it: the model, serial and type fields of its properties, and
// its device class.
struct listed {
    std::string model, serial, type, klass;
};

// Returns the devices of class "Video/Source/ovix" in the monitor's order, copying every string so
// the properties and the class text can be freed within the same iteration.
std::vector<listed> monitor_devices() {
    GstDeviceMonitor* monitor = gst_device_monitor_new();
    gst_device_monitor_add_filter(monitor, "Video/Source/ovix", nullptr);
    std::vector<listed> out;
    // The monitor is never started; get_devices probes the providers once and returns a list that
    // owns a reference to each device.
    GList* devices = gst_device_monitor_get_devices(monitor); // probed without starting
    for (GList* l = devices; l; l = l->next) {
        GstDevice* d = GST_DEVICE(l->data);
        GstStructure* props = gst_device_get_properties(d);
        gchar* klass = gst_device_get_device_class(d);
        listed entry{gst_structure_get_string(props, "model"),
                     gst_structure_get_string(props, "serial"),
                     gst_structure_get_string(props, "type"), klass};
        // The entry already holds copies of the four strings, so freeing klass and props below
        // does not touch it.
        out.push_back(entry);
        g_free(klass);
        gst_structure_free(props);
    }
    // Drops the reference the list held on each device, then the list itself.
    g_list_free_full(devices, gst_object_unref);
    gst_object_unref(monitor);
    return out;
}

} // namespace

// Entries are split on ';' and fields on ','; spaces around fields are trimmed, so " A1 " becomes
// "A1". A mode reads format[+format]@WxH@rates[@binning]: "15/2+30" gives two rates, the first
// 15/2, and "1-60" gives a range. A camera with a bayer format is colour, one with only GRAY8 is
// not.
TEST(CameraList, ParsesCamerasModesAndOptions) {
    std::vector<std::string> errors;
    auto cams = ovix_sim::parse_camera_list(" A1 , 4711 , usb , bggr+YUY2@64x48@15/2+30 , lens ; "
                                            "M2,4712,gige,GRAY8@32x24@1-60@bin2x2,lose=7",
                                            errors);
    ASSERT_TRUE(errors.empty()) << errors.front();
    ASSERT_EQ(cams.size(), 2u);
    EXPECT_EQ(cams[0].model, "A1");
    EXPECT_EQ(cams[0].serial, "4711");
    EXPECT_EQ(cams[0].type, "usb");
    EXPECT_TRUE(cams[0].has_lens);
    EXPECT_TRUE(cams[0].color);
    // "bggr+YUY2" is one mode in the text but splits by media type: video/x-bayer comes first,
    // video/x-raw holding YUY2 second.
    ASSERT_EQ(cams[0].modes.size(), 2u); // one structure per media type
    EXPECT_EQ(cams[0].modes[0].media_type, "video/x-bayer");
    EXPECT_EQ(cams[0].modes[1].media_type, "video/x-raw");
    EXPECT_EQ(cams[0].modes[1].formats, std::vector<std::string>{"YUY2"});
    ASSERT_EQ(cams[0].modes[0].rates.size(), 2u);
    EXPECT_EQ(cams[0].modes[0].rates[0], (ovix_sim::fraction{15, 2}));
    EXPECT_FALSE(cams[1].color);
    EXPECT_EQ(cams[1].lose_after, 7);
    EXPECT_TRUE(cams[1].modes[0].rate_is_range);
    EXPECT_EQ(cams[1].modes[0].binning, "2x2");
}

TEST(CameraList, SkipsBrokenEntriesWithAReason) {
    // Each of these texts holds a single camera with one fault, so parsing must skip it and report
    // exactly one error.
    const char* broken[] = {
        "A,1,usb",                       // no mode
        "A,1,usb,XYZ@64x48@30",          // unknown format
        "A,1,usb,GRAY8@64@30",           // bad size
        "A,1,usb,GRAY8@64x48@0",         // bad rate
        "A,1,usb,YUY2@63x48@30",         // odd YUY2 width
        "A,1,usb,GRAY8@64x48@30@bin2",   // bad binning
        "A,,usb,GRAY8@64x48@30",         // empty serial
        "A,1,usb,GRAY8@64x48@30,lose=0", // bad loss count
    };
    for (const char* text : broken) {
        std::vector<std::string> errors;
        EXPECT_TRUE(ovix_sim::parse_camera_list(text, errors).empty()) << text;
        EXPECT_EQ(errors.size(), 1u) << text;
    }
    std::vector<std::string> errors;
    // B repeats A's serial "1" and is dropped, though its model differs; C is kept, so the second
    // camera is C with serial "2" and one error is reported.
    auto cams = ovix_sim::parse_camera_list(
        "A,1,usb,GRAY8@8x8@30;B,1,usb,GRAY8@8x8@30;C,2,usb,GRAY8@8x8@30", errors);
    ASSERT_EQ(cams.size(), 2u); // the repeated serial is refused
    EXPECT_EQ(cams[1].serial, "2");
    EXPECT_EQ(errors.size(), 1u);
}

// "grbg12" is bayer with 2 bytes per pixel, a maximum of 4095 (2^12 − 1) and pattern number 2;
// 14-bit bayer and I420 are not in the table.
TEST(CameraList, FormatTable) {
    auto bayer12 = ovix_sim::lookup_format("grbg12");
    EXPECT_TRUE(bayer12.valid && bayer12.bayer);
    EXPECT_EQ(bayer12.bytes_per_pixel, 2);
    EXPECT_EQ(bayer12.max_value, 4095u);
    EXPECT_EQ(bayer12.pattern, 2);
    EXPECT_EQ(ovix_sim::lookup_format("GRAY16_LE").max_value, 65535u);
    EXPECT_TRUE(ovix_sim::lookup_format("YUY2").yuy2);
    EXPECT_FALSE(ovix_sim::lookup_format("bggr14").valid);
    EXPECT_FALSE(ovix_sim::lookup_format("I420").valid);
}

// Runs without the GstTest fixture, which would set OVIX_SIM_CAMERAS to the test list, so the
// plugin path and gst_init are set up here after unsetting it; the built-in list then yields two
// cameras.
TEST(Discovery, DefaultCamerasAreOneColourAndOneMono) {
    unsetenv("OVIX_SIM_CAMERAS");
    use_build_plugins();
    gst_init(nullptr, nullptr);
    auto devices = monitor_devices();
    ASSERT_EQ(devices.size(), 2u);
    EXPECT_EQ(devices[0].model, "OVX-Z2000C");
    EXPECT_EQ(devices[0].serial, "47110001");
    EXPECT_EQ(devices[0].type, "usb");
    EXPECT_EQ(devices[1].model, "OVX-M1300");
    EXPECT_EQ(devices[1].serial, "47110002");
    EXPECT_EQ(devices[1].type, "gige");
    for (const auto& d : devices) {
        EXPECT_EQ(d.klass, "Video/Source/ovix");
    }
}

// The unparseable middle entry is skipped and the two valid ones keep their order; the model may
// repeat since only serials must differ.
TEST(Discovery, EnvironmentReplacesTheList) {
    setenv("OVIX_SIM_CAMERAS", "A1,4711,usb,GRAY8@8x8@30;broken;A1,4712,usb,GRAY8@8x8@30", 1);
    use_build_plugins();
    gst_init(nullptr, nullptr);
    auto devices = monitor_devices();
    ASSERT_EQ(devices.size(), 2u);
    EXPECT_EQ(devices[0].serial, "4711");
    EXPECT_EQ(devices[1].serial, "4712");
    EXPECT_EQ(devices[1].model, "A1");

    // A set but empty variable means no cameras, not the built-in list.
    setenv("OVIX_SIM_CAMERAS", "", 1); // no camera connected
    EXPECT_TRUE(monitor_devices().empty());
}

// The test list in GstTest puts TST-C with serial 9001 first, so the element its device creates
// carries that serial.
TEST_F(GstTest, DeviceCreatesAnOvixsrcForItsSerial) {
    GstDeviceMonitor* monitor = gst_device_monitor_new();
    gst_device_monitor_add_filter(monitor, "Video/Source/ovix", nullptr);
    GList* devices = gst_device_monitor_get_devices(monitor);
    ASSERT_NE(devices, nullptr);
    GstElement* e = gst_device_create_element(GST_DEVICE(devices->data), nullptr);
    ASSERT_NE(e, nullptr);
    gchar* serial = nullptr;
    g_object_get(e, "serial", &serial, nullptr);
    EXPECT_STREQ(serial, "9001");
    g_free(serial);
    gst_object_unref(e);
    g_list_free_full(devices, gst_object_unref);
    gst_object_unref(monitor);
}

// Checks that both element names are registered, that ovixsrc implements the property provider
// interface, has the device-open and device-close signals and a static "src" pad, and that the
// plugin's version parses as three numbers with a major of at least 1.
TEST_F(GstTest, ElementsAndPluginVersion) {
    for (const char* name : {"ovixsrc", "ovixbin"}) {
        GstElementFactory* f = gst_element_factory_find(name);
        ASSERT_NE(f, nullptr) << name;
        gst_object_unref(f);
    }
    GstElement* src = gst_element_factory_make("ovixsrc", "source");
    ASSERT_NE(src, nullptr);
    EXPECT_STREQ(G_OBJECT_TYPE_NAME(src), "GstOvixSrc");
    EXPECT_TRUE(OVIX_IS_PROPERTY_PROVIDER(src));
    EXPECT_NE(g_signal_lookup("device-open", G_OBJECT_TYPE(src)), 0u);
    EXPECT_NE(g_signal_lookup("device-close", G_OBJECT_TYPE(src)), 0u);
    GstPad* pad = gst_element_get_static_pad(src, "src");
    EXPECT_NE(pad, nullptr);
    if (pad) {
        gst_object_unref(pad);
    }
    // gst_element_get_factory gives no new reference, while gst_plugin_feature_get_plugin does;
    // that one is dropped before src.
    GstPluginFeature* feature = GST_PLUGIN_FEATURE(gst_element_get_factory(src));
    GstPlugin* plugin = gst_plugin_feature_get_plugin(feature);
    ASSERT_NE(plugin, nullptr);
    int major = 0, minor = 0, micro = 0;
    EXPECT_EQ(std::sscanf(gst_plugin_get_version(plugin), "%d.%d.%d", &major, &minor, &micro), 3);
    EXPECT_GE(major, 1);
    gst_object_unref(plugin);
    gst_object_unref(src);
}
