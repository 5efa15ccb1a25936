// Helpers for the stand-in's tests: GStreamer set-up, a fast camera list, pipelines and errors.
#pragma once

#include "camera_stack/sim/frame_marks.h"
#include "ovix/ovix-property.h"

#include <gst/app/gstappsink.h>
#include <gst/gst.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace sim_test {

// Makes sure GStreamer finds the build's stand-in and uses the build's private registry, also
// when the test runs outside CTest.
inline void use_build_plugins() {
#ifdef CALIQO_BUILD_DIR
    const std::string dir = std::string(CALIQO_BUILD_DIR) + "/lib/camera_stack";
    const char* path = std::getenv("GST_PLUGIN_PATH");
    if (path == nullptr || std::string(path).find(dir) == std::string::npos) {
        setenv("GST_PLUGIN_PATH", (dir + (path ? std::string(":") + path : std::string())).c_str(),
               1);
    }
    if (std::getenv("GST_REGISTRY") == nullptr) {
        setenv("GST_REGISTRY", (std::string(CALIQO_BUILD_DIR) + "/gst-registry.bin").c_str(), 1);
    }
#endif
}

// Small, fast cameras: a colour camera with a lens and the device facts, a mono camera with
// binning, one that is lost after five frames, one with a lens without automatics.
inline constexpr const char* test_cameras =
    "TST-C,9001,usb,bggr+bggr16+YUY2@64x48@200+100,GRAY8@64x48@200,lens,device-info;"
    "TST-M,9002,gige,GRAY8+GRAY16_LE@32x24@200,GRAY8@16x12@200@bin2x2;"
    "TST-L,9003,usb,GRAY8@32x24@500,lose=5;"
    "TST-F,9004,usb,GRAY8@64x48@500,manual-lens";

class GstTest : public ::testing::Test {
protected:
    void SetUp() override {
        setenv("OVIX_SIM_CAMERAS", test_cameras, 1);
        use_build_plugins();
        gst_init(nullptr, nullptr);
    }
};

struct GErrorHolder {
    GError* err = nullptr;
    ~GErrorHolder() { g_clear_error(&err); }
    GError** out() {
        g_clear_error(&err);
        return &err;
    }
    int code() const { return err ? err->code : 0; }
};

struct Unref {
    void operator()(gpointer p) const {
        if (p) {
            gst_object_unref(p);
        }
    }
};
using ElementPtr = std::unique_ptr<GstElement, Unref>;

inline ElementPtr launch(const std::string& description) {
    GError* err = nullptr;
    GstElement* e = gst_parse_launch(description.c_str(), &err);
    EXPECT_EQ(err, nullptr) << (err ? err->message : "");
    g_clear_error(&err);
    return ElementPtr(e);
}

inline GstElement* by_name(GstElement* bin, const char* name) {
    GstElement* e = gst_bin_get_by_name(GST_BIN(bin), name);
    if (e) {
        gst_object_unref(e); // the bin keeps it alive
    }
    return e;
}

inline OvixPropertyProvider* provider_of(GstElement* e) {
    return OVIX_IS_PROPERTY_PROVIDER(e) ? OVIX_PROPERTY_PROVIDER(e) : nullptr;
}

// Pulls one frame from the appsink "sink"; empty when none arrives within `timeout`. A frame
// comes within a quarter of a second on a busy machine: the default only ends a failing test.
inline std::vector<guint8> pull(GstElement* pipeline, GstClockTime timeout = 60 * GST_SECOND) {
    GstElement* sink = by_name(pipeline, "sink");
    GstSample* sample = gst_app_sink_try_pull_sample(GST_APP_SINK(sink), timeout);
    if (sample == nullptr) {
        return {};
    }
    GstBuffer* buffer = gst_sample_get_buffer(sample);
    GstMapInfo map;
    std::vector<guint8> out;
    if (gst_buffer_map(buffer, &map, GST_MAP_READ)) {
        // Filled on the streaming thread; its memory goes back to the source after this read.
        ovix_sim::frame_taken_over(map.data);
        out.assign(map.data, map.data + map.size);
        ovix_sim::frame_handed_on(map.data);
        gst_buffer_unmap(buffer, &map);
    }
    gst_sample_unref(sample);
    return out;
}

inline double mean(const std::vector<guint8>& bytes) {
    double sum = 0;
    for (auto b : bytes) {
        sum += b;
    }
    return bytes.empty() ? 0.0 : sum / bytes.size();
}

// Waits for an ERROR on the pipeline's bus; returns the message (owned by the caller) or null.
inline GstMessage* wait_error(GstElement* pipeline, GstClockTime timeout = 3 * GST_SECOND) {
    GstBus* bus = gst_element_get_bus(pipeline);
    GstMessage* msg = gst_bus_timed_pop_filtered(bus, timeout, GST_MESSAGE_ERROR);
    gst_object_unref(bus);
    return msg;
}

inline std::vector<std::string> take_list(GSList* list) {
    std::vector<std::string> out;
    for (GSList* l = list; l; l = l->next) {
        out.emplace_back(static_cast<const char*>(l->data));
    }
    g_slist_free_full(list, g_free);
    return out;
}

} // namespace sim_test
