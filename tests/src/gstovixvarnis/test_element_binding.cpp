// Binding to the stand-in's camera source: device open and close, the camera properties the
// element looks up, camera values followed per frame, camera writes of the auto pass, device
// loss while playing, and the READY to PAUSED rule.

#include "src/gstovixvarnis/frame_handoff.h"
#include "tests/src/gstovixvarnis/element_test_support.h"

#include <gst/video/video.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>

using namespace element_test;

namespace {

bool listed(const std::vector<std::string>& names, const char* name) {
    return std::find(names.begin(), names.end(), name) != names.end();
}

std::string live_pipeline(const char* serial,
                          const char* caps = "video/x-bayer,format=bggr,width=640,height=480") {
    return std::string("ovixsrc name=src serial=") + serial + " sim-free-run=true ! " + caps +
           " ! ovixvarnis name=v ! video/x-raw,format=BGRx ! appsink name=out sync=false "
           "max-buffers=2 drop=false";
}

// Mean of B, G and R over a BGRx sample.
double mean_level(GstSample* sample) {
    GstBuffer* b = gst_sample_get_buffer(sample);
    GstMapInfo map;
    EXPECT_TRUE(gst_buffer_map(b, &map, GST_MAP_READ));
    // The frame was written on the streaming thread and goes back to its pool after this read.
    ovixvarnis::frame_acquired(map.data);
    double sum = 0;
    for (gsize i = 0; i + 3 < map.size; i += 4) {
        sum += map.data[i] + map.data[i + 1] + map.data[i + 2];
    }
    const double mean = sum / (3.0 * static_cast<double>(map.size / 4));
    ovixvarnis::frame_released(map.data);
    gst_buffer_unmap(b, &map);
    return mean;
}

struct rgb_mean {
    double r = 0, g = 0, b = 0;
};

// Mean colour of a w x h box at (x, y) of a BGRx sample.
rgb_mean box_colour(GstSample* sample, int x, int y, int w, int h) {
    GstBuffer* b = gst_sample_get_buffer(sample);
    GstVideoInfo info;
    EXPECT_TRUE(gst_video_info_from_caps(&info, gst_sample_get_caps(sample)));
    GstMapInfo map;
    EXPECT_TRUE(gst_buffer_map(b, &map, GST_MAP_READ));
    ovixvarnis::frame_acquired(map.data);
    rgb_mean mean;
    const std::size_t stride = GST_VIDEO_INFO_PLANE_STRIDE(&info, 0);
    for (int row = y; row < y + h; ++row) {
        for (int col = x; col < x + w; ++col) {
            const std::uint8_t* p = map.data + row * stride + col * 4;
            mean.b += p[0];
            mean.g += p[1];
            mean.r += p[2];
        }
    }
    ovixvarnis::frame_released(map.data);
    gst_buffer_unmap(b, &map);
    const double n = static_cast<double>(w) * h;
    return {mean.r / n, mean.g / n, mean.b / n};
}

void pull_frames(GstElement* pipeline, int count) {
    for (int i = 0; i < count; ++i) {
        GstSample* s = pull_sample(pipeline);
        ASSERT_NE(s, nullptr) << "frame " << i;
        gst_sample_unref(s);
    }
}

} // namespace

TEST(Binding, SourceInNullBindsAndPublishesOnDeviceOpen) {
    GstElement* pipeline = make_pipeline(std::string("ovixsrc name=src serial=") + colour_serial +
                                         " ! ovixvarnis name=v ! fakesink");
    GstElement* v = by_name(pipeline, "v");
    auto* state = ovixvarnis::get_varnis_state(v);
    ASSERT_NE(state, nullptr);
    EXPECT_TRUE(state->has_source());
    EXPECT_FALSE(state->is_connected());
    GError* err = nullptr;
    EXPECT_TRUE(property_names(v, &err).empty());
    EXPECT_NE(err, nullptr);
    g_clear_error(&err);

    ASSERT_NE(set_state_and_wait(pipeline, GST_STATE_READY), GST_STATE_CHANGE_FAILURE);
    EXPECT_TRUE(state->is_connected());
    const auto names = property_names(v);
    EXPECT_TRUE(listed(names, "Saturation"));
    EXPECT_TRUE(listed(names, "ColorTransformationEnable"));
    // The camera runs its own automatics: the software ones are not offered.
    EXPECT_FALSE(listed(names, "ExposureAuto"));
    EXPECT_FALSE(listed(names, "GainAuto"));
    // The camera granted the white-balance claim: no software auto white balance.
    EXPECT_FALSE(listed(names, "BalanceWhiteAuto"));

    // Closing the device withdraws the list; opening again publishes it anew.
    ASSERT_NE(set_state_and_wait(pipeline, GST_STATE_NULL), GST_STATE_CHANGE_FAILURE);
    EXPECT_FALSE(state->is_connected());
    EXPECT_TRUE(property_names(v, &err).empty());
    g_clear_error(&err);
    ASSERT_NE(set_state_and_wait(pipeline, GST_STATE_READY), GST_STATE_CHANGE_FAILURE);
    EXPECT_TRUE(listed(property_names(v), "Saturation"));
    set_state_and_wait(pipeline, GST_STATE_NULL);
    gst_object_unref(pipeline);
}

TEST(Binding, LinkingToAnOpenSourceInitialisesAtOnce) {
    GstElement* pipeline = gst_pipeline_new(nullptr);
    GstElement* src = gst_element_factory_make("ovixsrc", "src");
    g_object_set(src, "serial", noauto_serial, nullptr);
    GstElement* v = gst_element_factory_make("ovixvarnis", "v");
    gst_bin_add_many(GST_BIN(pipeline), src, v, nullptr);
    ASSERT_EQ(gst_element_set_state(src, GST_STATE_READY), GST_STATE_CHANGE_SUCCESS);
    ASSERT_TRUE(gst_element_link(src, v));
    auto* state = ovixvarnis::get_varnis_state(v);
    EXPECT_TRUE(state->is_connected());
    const auto names = property_names(v);
    // Without camera automatics, exposure, gain and white balance run in software.
    EXPECT_TRUE(listed(names, "ExposureAuto"));
    EXPECT_TRUE(listed(names, "GainAuto"));
    EXPECT_TRUE(listed(names, "BalanceWhiteAuto"));
    EXPECT_TRUE(listed(names, "IrisAuto")); // manual lens: iris and focus values, no automatics
    EXPECT_EQ(get_enum(v, "ExposureAuto"), "Continuous");

    // Unlinking drops the binding completely; relinking binds again.
    gst_element_unlink(src, v);
    EXPECT_FALSE(state->has_source());
    EXPECT_FALSE(state->is_connected());
    ASSERT_TRUE(gst_element_link(src, v));
    EXPECT_TRUE(state->is_connected());
    gst_element_set_state(src, GST_STATE_NULL);
    EXPECT_FALSE(state->is_connected());
    gst_object_unref(pipeline);
}

TEST(Binding, MonoCameraOffersNoColourFunctions) {
    GstElement* pipeline = make_pipeline(std::string("ovixsrc name=src serial=") + mono_serial +
                                         " ! ovixvarnis name=v ! fakesink");
    GstElement* v = by_name(pipeline, "v");
    ASSERT_NE(set_state_and_wait(pipeline, GST_STATE_READY), GST_STATE_CHANGE_FAILURE);
    const auto names = property_names(v);
    EXPECT_FALSE(names.empty());
    for (const char* name : {"ColorTransformationEnable", "Saturation", "Hue", "BalanceWhiteAuto",
                             "BalanceWhiteRed"}) {
        EXPECT_FALSE(listed(names, name)) << name;
    }
    EXPECT_TRUE(listed(names, "Gamma"));
    set_state_and_wait(pipeline, GST_STATE_NULL);
    gst_object_unref(pipeline);

    // A mono camera that also offers YUY2 keeps saturation and hue.
    GstElement* yuv = make_pipeline(std::string("ovixsrc name=src serial=") + mono_yuv_serial +
                                    " ! ovixvarnis name=v ! fakesink");
    ASSERT_NE(set_state_and_wait(yuv, GST_STATE_READY), GST_STATE_CHANGE_FAILURE);
    const auto yuv_names = property_names(by_name(yuv, "v"));
    EXPECT_TRUE(listed(yuv_names, "Saturation"));
    EXPECT_TRUE(listed(yuv_names, "Hue"));
    EXPECT_FALSE(listed(yuv_names, "ColorTransformationEnable"));
    set_state_and_wait(yuv, GST_STATE_NULL);
    gst_object_unref(yuv);
}

TEST(Binding, SupportedYuvTestsTheFourcc) {
    EXPECT_TRUE(ovixvarnis::is_supported_yuv(img::fourcc::YUY2));
    EXPECT_TRUE(ovixvarnis::is_supported_yuv(img::fourcc::Y411)); // caps name "IYU1"
    EXPECT_FALSE(ovixvarnis::is_supported_yuv(img::fourcc::IYU1));
    EXPECT_FALSE(ovixvarnis::is_supported_yuv(img::fourcc::UYVY));
}

TEST(Binding, InitStructureIsKeptAndAppliedAtEveryOpen) {
    GstElement* pipeline = make_pipeline(std::string("ovixsrc name=src serial=") + colour_serial +
                                         " ! ovixvarnis name=v ! fakesink");
    GstElement* v = by_name(pipeline, "v");

    GstStructure* read = nullptr;
    g_object_get(v, "ovix-properties", &read, nullptr);
    EXPECT_EQ(read, nullptr);

    GstStructure* init =
        gst_structure_from_string("init,Saturation=50.0,Gamma=2.0,NoSuchProperty=1", nullptr);
    g_object_set(v, "prop-init", init, nullptr);
    g_object_get(v, "ovix-properties", &read, nullptr);
    ASSERT_NE(read, nullptr);
    EXPECT_TRUE(gst_structure_is_equal(read, init));
    gst_structure_free(read);
    gst_structure_free(init);

    ASSERT_NE(set_state_and_wait(pipeline, GST_STATE_READY), GST_STATE_CHANGE_FAILURE);
    EXPECT_DOUBLE_EQ(get_float(v, "Saturation"), 50.0);
    EXPECT_NEAR(get_float(v, "Gamma"), 2.0, 1e-6);
    set_float(v, "Gamma", 1.0);

    // Connected: reading gives the live values under the element's name.
    g_object_get(v, "ovix-properties", &read, nullptr);
    ASSERT_NE(read, nullptr);
    EXPECT_STREQ(gst_structure_get_name(read), "ovixvarnis");
    EXPECT_TRUE(gst_structure_has_field(read, "Saturation"));
    gst_structure_free(read);

    // The stored structure is applied again at the next open.
    set_state_and_wait(pipeline, GST_STATE_NULL);
    ASSERT_NE(set_state_and_wait(pipeline, GST_STATE_READY), GST_STATE_CHANGE_FAILURE);
    EXPECT_NEAR(get_float(v, "Gamma"), 2.0, 1e-6);
    set_state_and_wait(pipeline, GST_STATE_NULL);
    gst_object_unref(pipeline);
}

TEST(Binding, ReadyToPausedRule) {
    // Nothing linked to the sink pad: no binding is attempted.
    GstElement* alone = make_pipeline("ovixvarnis name=v ! fakesink");
    EXPECT_NE(gst_element_set_state(alone, GST_STATE_PAUSED), GST_STATE_CHANGE_FAILURE);
    gst_element_set_state(alone, GST_STATE_NULL);
    gst_object_unref(alone);

    // An upstream peer without a property provider: refused, with an error that says what the
    // element needs upstream.
    GstElement* foreign =
        make_pipeline("videotestsrc ! video/x-raw,format=GRAY8 ! ovixvarnis name=v ! fakesink");
    EXPECT_EQ(gst_element_set_state(foreign, GST_STATE_PAUSED), GST_STATE_CHANGE_FAILURE);
    GstBus* bus = gst_element_get_bus(foreign);
    GstMessage* msg = gst_bus_pop_filtered(bus, GST_MESSAGE_ERROR);
    ASSERT_NE(msg, nullptr) << "no error message on the bus";
    EXPECT_EQ(GST_MESSAGE_SRC(msg), GST_OBJECT(by_name(foreign, "v")));
    GError* err = nullptr;
    gchar* debug = nullptr;
    gst_message_parse_error(msg, &err, &debug);
    const std::string text = err->message;
    EXPECT_NE(text.find("camera source upstream"), std::string::npos) << text;
    EXPECT_NE(text.find("property provider"), std::string::npos) << text;
    EXPECT_NE(std::string(debug != nullptr ? debug : "").find("no element upstream offers"),
              std::string::npos);
    g_error_free(err);
    g_free(debug);
    gst_message_unref(msg);
    gst_object_unref(bus);
    gst_element_set_state(foreign, GST_STATE_NULL);
    gst_object_unref(foreign);
}

TEST(Binding, CameraWhiteBalanceIsFollowedEveryFrame) {
    GstElement* pipeline = make_pipeline(live_pipeline(colour_serial));
    GstElement* src = by_name(pipeline, "src");
    GstElement* v = by_name(pipeline, "v");
    ASSERT_NE(set_state_and_wait(pipeline, GST_STATE_PLAYING), GST_STATE_CHANGE_FAILURE);
    pull_frames(pipeline, 2);
    auto* state = ovixvarnis::get_varnis_state(v);
    EXPECT_FALSE(listed(property_names(v), "BalanceWhiteRed"));

    set_enum(src, "BalanceWhiteAuto", "Off");
    for (double red : {2.5, 0.75}) {
        set_float(src, "BalanceWhiteRed", red);
        pull_frames(pipeline, 4);
        // The camera keeps its own gains here, so the element does not list BalanceWhiteRed; its
        // engine value follows the camera's every frame.
        EXPECT_NEAR(state->get_property(ovixvarnis::varnis_prop::BalanceWhiteRed).as_double(), red,
                    1e-5);
    }
    set_state_and_wait(pipeline, GST_STATE_NULL);
    gst_object_unref(pipeline);
}

// The colour camera balances its picture (automatic white balance) while the element, which
// claimed the gains, applies them. Releasing the claim, as a reset of the camera's properties
// does, hands the gains back to the camera: the grey patch of the chart stays grey.
TEST(Binding, GreyStaysGreyWhicheverSideAppliesTheGains) {
    GstElement* pipeline = make_pipeline(live_pipeline(colour_serial));
    GstElement* src = by_name(pipeline, "src");
    ASSERT_NE(set_state_and_wait(pipeline, GST_STATE_PLAYING), GST_STATE_CHANGE_FAILURE);
    auto* camera = OVIX_PROPERTY_PROVIDER(src);
    for (const bool claimed : {true, false, true}) {
        SCOPED_TRACE(claimed ? "claimed by the element" : "released to the camera");
        GError* err = nullptr;
        ovix_property_provider_set_boolean(camera, "ClaimBalanceWhiteSoftware", claimed, &err);
        ASSERT_EQ(err, nullptr) << err->message;
        pull_frames(pipeline, 4); // frames already on their way
        GstSample* sample = pull_sample(pipeline);
        ASSERT_NE(sample, nullptr);
        // The chart's 36 % grey patch (fourth row, third column) in the 640 x 480 picture.
        const rgb_mean grey = box_colour(sample, 145, 295, 20, 20);
        gst_sample_unref(sample);
        EXPECT_GT(grey.g, 20.0);
        EXPECT_NEAR(grey.r, grey.g, 3.0) << grey.r << " " << grey.g << " " << grey.b;
        EXPECT_NEAR(grey.b, grey.g, 3.0) << grey.r << " " << grey.g << " " << grey.b;
    }
    set_state_and_wait(pipeline, GST_STATE_NULL);
    gst_object_unref(pipeline);
}

TEST(Binding, SoftwareAutoExposureWritesTheCameraAndSettles) {
    GstElement* pipeline = make_pipeline(live_pipeline(noauto_serial));
    GstElement* src = by_name(pipeline, "src");
    GstElement* v = by_name(pipeline, "v");
    ASSERT_NE(set_state_and_wait(pipeline, GST_STATE_READY), GST_STATE_CHANGE_FAILURE);
    set_float(src, "ExposureTime", 500.0); // far too dark
    set_float(src, "Gain", 0.0);
    ASSERT_EQ(get_enum(v, "ExposureAuto"), "Continuous");

    ASSERT_NE(set_state_and_wait(pipeline, GST_STATE_PLAYING), GST_STATE_CHANGE_FAILURE);
    GstSample* first = pull_sample(pipeline);
    ASSERT_NE(first, nullptr);
    const double dark = mean_level(first);
    gst_sample_unref(first);

    double level = dark;
    for (int i = 0; i < 400; ++i) {
        GstSample* s = pull_sample(pipeline);
        ASSERT_NE(s, nullptr);
        if (i % 20 == 19) {
            level = mean_level(s);
        }
        gst_sample_unref(s);
    }
    EXPECT_GT(get_float(src, "ExposureTime"), 500.0)
        << "the auto pass writes the camera's exposure";
    // The upper limit follows the negotiated frame rate (the stand-in fixates 30 fps).
    EXPECT_DOUBLE_EQ(get_float(v, "ExposureAutoUpperLimit"), 33333.0);
    EXPECT_LT(dark, 60.0);
    // The stand-in's scene has bright and dark parts; its mean lands near the reference 128.
    EXPECT_NEAR(level, 128.0, 45.0);
    set_state_and_wait(pipeline, GST_STATE_NULL);
    gst_object_unref(pipeline);
}

TEST(Binding, DeviceLossWhilePlayingDoesNotCrash) {
    GstElement* pipeline = make_pipeline(live_pipeline(noauto_serial));
    GstElement* src = by_name(pipeline, "src");
    GstElement* v = by_name(pipeline, "v");
    ASSERT_NE(set_state_and_wait(pipeline, GST_STATE_PLAYING), GST_STATE_CHANGE_FAILURE);
    pull_frames(pipeline, 5);

    // The camera's device closes and opens again on another thread while frames flow.
    std::atomic<bool> stop{false};
    std::thread pump([&] {
        while (!stop) {
            GstSample* s = pull_sample(pipeline);
            if (s == nullptr) {
                break;
            }
            gst_sample_unref(s);
        }
    });
    for (int i = 0; i < 30; ++i) {
        g_signal_emit_by_name(src, "device-close");
        std::this_thread::sleep_for(std::chrono::milliseconds(3));
        g_signal_emit_by_name(src, "device-open");
        std::this_thread::sleep_for(std::chrono::milliseconds(3));
    }

    // The camera disappears: an error on the bus, later property calls fail, nothing crashes.
    g_signal_emit_by_name(src, "sim-unplug");
    GstBus* bus = gst_element_get_bus(pipeline);
    GstMessage* msg = gst_bus_timed_pop_filtered(bus, 10 * GST_SECOND, GST_MESSAGE_ERROR);
    EXPECT_NE(msg, nullptr);
    if (msg != nullptr) {
        gst_message_unref(msg);
    }
    gst_object_unref(bus);
    stop = true;
    set_state_and_wait(pipeline, GST_STATE_NULL);
    pump.join();
    EXPECT_FALSE(ovixvarnis::get_varnis_state(v)->is_connected());
    gst_object_unref(pipeline);
}
