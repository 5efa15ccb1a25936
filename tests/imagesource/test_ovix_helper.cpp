// Caps reading, frame-rate steps and library error logging of the camera source.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "camera_test_support.h"
#include "imagesource/ovix_helper.h"
#include "log_capture.h"

using ovix_helper::FrameRate;

namespace {

// Renders each rate as its unreduced fraction, so 30000/1001 stays "30000/1001". Comparing vectors
// of text then shows the whole list on a failure.
std::vector<std::string> rates_text(const std::vector<FrameRate>& rates) {
    std::vector<std::string> out;
    for (const auto& r : rates) {
        out.push_back(std::to_string(r.numerator) + "/" + std::to_string(r.denominator));
    }
    return out;
}

} // namespace

// The cases show the stepping rule. The list starts at the minimum itself. Whole rates follow up
// to 20, then tens, and from 1000 up hundreds. The first step is the next one above the minimum,
// so 15/2 is followed by 8/1 and 950 by 1000. The maximum closes the list when it is not itself a
// step, as with 1250. An equal or inverted range gives an empty list. For 1..30 that is 1 to 20
// plus 30, or 21 entries.
TEST(FpsSteps, RangesBecomeSelectableLists) {
    struct Case {
        FrameRate min, max;
        std::vector<std::string> expected;
    };
    const std::vector<Case> cases = {
        {{1, 1}, {30, 1}, {"1/1",  "2/1",  "3/1",  "4/1",  "5/1",  "6/1",  "7/1",
                           "8/1",  "9/1",  "10/1", "11/1", "12/1", "13/1", "14/1",
                           "15/1", "16/1", "17/1", "18/1", "19/1", "20/1", "30/1"}},
        {{15, 2},
         {60, 1},
         {"15/2", "8/1", "9/1", "10/1", "11/1", "12/1", "13/1", "14/1", "15/1", "16/1", "17/1",
          "18/1", "19/1", "20/1", "30/1", "40/1", "50/1", "60/1"}},
        {{30, 1}, {30, 1}, {}},
        {{60, 1}, {30, 1}, {}},
        // Below 1 fps the steps start at 1; the maximum is appended when it is not a step.
        {{1, 2}, {3, 1}, {"1/2", "2/1", "3/1"}},
        {{950, 1}, {1250, 1}, {"950/1", "1000/1", "1100/1", "1200/1", "1250/1"}},
    };
    for (const auto& c : cases) {
        // The trace labels each case by its minimum, the field that differs between cases.
        SCOPED_TRACE(std::to_string(c.min.numerator) + "/" + std::to_string(c.min.denominator));
        EXPECT_EQ(rates_text(ovix_helper::create_fps_steps(c.min, c.max)), c.expected);
    }
    EXPECT_EQ(ovix_helper::create_fps_steps({1, 1}, {30, 1}).size(), 21u);
}

TEST(FpsSteps, EveryKeyRoundTripsThroughItsListValue) {
    // framerates() offers key / 1000; set_framerate forms the key again from that float.
    const std::vector<FrameRate> rates = {{30000, 1001}, {15, 2},  {1, 3}, {60000, 1001},
                                          {24000, 1001}, {120, 1}, {2, 3}, {7, 1}};
    for (const auto& r : rates) {
        const auto key = ovix_helper::framerate_key(r);
        const float offered = static_cast<float>(key) / 1000.0f;
        EXPECT_EQ(ovix_helper::framerate_key(offered), key) << r.numerator << "/" << r.denominator;
    }
    EXPECT_EQ(ovix_helper::framerate_key(FrameRate{15, 1}), 15000);
    // 30000/1001 is 29.97002997..., which becomes the key 29970. The key is the rate in
    // thousandths.
    EXPECT_EQ(ovix_helper::framerate_key(FrameRate{30000, 1001}), 29970);
}

TEST(CheckError, LogsKnownCodesAndFreesEveryError) {
    LogCapture log;
    // A null error means success and returns false. Any GError returns true, and the test never
    // frees the errors it passes in.
    EXPECT_FALSE(ovix_helper::check_error(nullptr));
    // Code 16 is not in the table below and produces no log line.
    EXPECT_TRUE(ovix_helper::check_error(g_error_new(OVIX_ERROR, 16, "quiet")));
    EXPECT_TRUE(log.lines().empty());

    struct Case {
        int code;
        const char* text;
    };
    const Case cases[] = {
        {0, "error|OVIX_ERROR_SUCCESS: m"},
        {1, "error|OVIX_ERROR_SUCCESS: m"},
        {10, "error|OVIX_ERROR_UNKNOWN: m"},
        {11, "error|OVIX_ERROR_PROPERTY_NOT_AVAILABLE: m"},
        {12, "error|OVIX_ERROR_PROPERTY_NOT_WRITEABLE: m"},
        {13, "error|OVIX_ERROR_PROPERTY_VALUE_OUT_OF_RANGE: m"},
        {14, "error|OVIX_ERROR_PROPERTY_DEFAULT_NOT_AVAILABLE: m"},
        {15, "error|OVIX_ERROR_PROPERTY_TYPE_INCOMPATIBLE: m"},
        {21, "error|OVIX_ERROR_DEVICE_LOST: m"},
    };
    for (const auto& c : cases) {
        // A fresh capture per case makes lines() hold only the output for this code.
        LogCapture one;
        EXPECT_TRUE(ovix_helper::check_error(g_error_new(OVIX_ERROR, c.code, "m")));
        ASSERT_EQ(one.lines().size(), 1u) << c.code;
        EXPECT_EQ(one.lines()[0], c.text);
    }
}

class DeviceCaps : public ::testing::Test {
protected:
    void SetUp() override { camera_test::ensure_camera_lib(); }

    // Reads the caps of a real camera source. The element is put into READY, which the test
    // expects to succeed, so the camera is open when get_device_caps queries it. An exception
    // becomes a test failure instead of leaving the test, so the element is always returned to
    // NULL and released.
    std::vector<ovix_helper::VideoFormatCaps> read_caps(const std::string& serial) {
        GstElement* src = gst_element_factory_make("ovixsrc", nullptr);
        EXPECT_NE(src, nullptr);
        if (!src) {
            return {};
        }
        g_object_set(src, "serial", serial.c_str(), nullptr);
        EXPECT_NE(gst_element_set_state(src, GST_STATE_READY), GST_STATE_CHANGE_FAILURE);
        std::vector<ovix_helper::VideoFormatCaps> caps;
        try {
            caps = ovix_helper::get_device_caps(src);
        } catch (const std::exception& e) {
            ADD_FAILURE() << e.what();
        }
        gst_element_set_state(src, GST_STATE_NULL);
        gst_object_unref(src);
        return caps;
    }
};

TEST_F(DeviceCaps, ReadsFormatsRatesBinningAndSkipping) {
    // The model is CAPS, the serial 2001, the bus usb. Each comma-separated mode lists formats
    // joined by '+', then @WIDTHxHEIGHT, then rates as a '+' list or a min-max range, and
    // optionally @binHxV or @skipHxV.
    camera_test::ScopedCameras cams("CAPS,2001,usb,bggr+GRAY8@1920x1080@15+30,GRAY8@960x540@1-60@"
                                    "bin2x2,GRAY8@640x480@30+60@skip3x2");
    const auto caps = read_caps("2001");
    // Only a lower bound is checked, because the first mode carries two formats and the count of
    // entries it yields is not pinned here.
    ASSERT_GE(caps.size(), 3u);

    // Returns the first entry with the given width, or null. Each mode here has its own width, so
    // the width picks the mode.
    const auto find = [&](int width) -> const ovix_helper::VideoFormatCaps* {
        for (const auto& c : caps) {
            if (c.width == width) {
                return &c;
            }
        }
        return nullptr;
    };
    const auto* full = find(1920);
    ASSERT_NE(full, nullptr);
    EXPECT_EQ(full->height, 1080);
    // A mode without binning has an empty binning text and zero factors, not 1x1.
    EXPECT_TRUE(full->binning.empty());
    EXPECT_EQ(full->binning_horizontal, 0);
    EXPECT_EQ(rates_text(full->framerates), (std::vector<std::string>{"15/1", "30/1"}));

    const auto* binned = find(960);
    ASSERT_NE(binned, nullptr);
    EXPECT_EQ(binned->binning, "2x2");
    EXPECT_EQ(binned->binning_horizontal, 2);
    EXPECT_EQ(binned->binning_vertical, 2);
    // The range 1-60 steps through 1 to 20, then 30, 40, 50 and 60, which makes 24 rates.
    EXPECT_EQ(binned->framerates.size(), 24u); // 1..20, 30, 40, 50, 60
    EXPECT_EQ(binned->formats, (std::vector<std::string>{"GRAY8"}));

    const auto* skipped = find(640);
    ASSERT_NE(skipped, nullptr);
    // For "3x2" the first number is horizontal and the second vertical.
    EXPECT_EQ(skipped->skipping, "3x2");
    EXPECT_EQ(skipped->skipping_horizontal, 3);
    EXPECT_EQ(skipped->skipping_vertical, 2);
}

namespace {

// A capsfilter answers a caps query on its src pad with its "caps" property.
std::vector<ovix_helper::VideoFormatCaps> caps_of(const char* text) {
    // The filter starts floating, so gst_object_ref_sink makes the final unref free it. The caps
    // are unreferenced right after g_object_set because the property holds its own reference.
    GstElement* filter = gst_element_factory_make("capsfilter", nullptr);
    GstCaps* caps = gst_caps_from_string(text);
    g_object_set(filter, "caps", caps, nullptr);
    gst_caps_unref(caps);
    gst_object_ref_sink(filter);
    auto result = ovix_helper::get_device_caps(filter);
    gst_object_unref(filter);
    return result;
}

} // namespace

TEST_F(DeviceCaps, SkipsStructuresThatDescribeNoMode) {
    LogCapture log;
    // In order, the five structures carry: a width range, no format, no frame rate, a complete
    // fixed mode, and a complete mode with a format list, a rate list and binning. Only the last
    // two describe a mode.
    const auto caps =
        caps_of("video/x-raw, format=GRAY8, width=(int)[1, 100], height=10, framerate=30/1; "
                "video/x-raw, width=64, height=48, framerate=30/1; "
                "video/x-raw, format=GRAY8, width=64, height=48; "
                "video/x-raw, format=GRAY8, width=32, height=24, framerate=30/1; "
                "video/x-raw, format=(string){GRAY8, BGRx}, width=16, height=8, "
                "framerate=(fraction){15/1, 30/1}, binning=2x1");
    ASSERT_EQ(caps.size(), 2u);
    // A mode with one fixed rate (a single fraction) offers that rate.
    EXPECT_EQ(caps[0].width, 32);
    EXPECT_EQ(rates_text(caps[0].framerates), (std::vector<std::string>{"30/1"}));
    // List values expand into several formats and rates. "2x1" gives horizontal 2 and vertical 1.
    EXPECT_EQ(caps[1].formats, (std::vector<std::string>{"GRAY8", "BGRx"}));
    EXPECT_EQ(rates_text(caps[1].framerates), (std::vector<std::string>{"15/1", "30/1"}));
    EXPECT_EQ(caps[1].binning_horizontal, 2);
    EXPECT_EQ(caps[1].binning_vertical, 1);
    const auto lines = log.lines();
    ASSERT_FALSE(lines.empty());
    // Only the first log line is pinned. It comes from the width-range structure, which is read
    // first.
    EXPECT_EQ(
        lines[0],
        "warning|ovix_imagesource::initialize_format_list(): Invalid or missing width/height");
}

// fakesink has only a sink pad, so get_device_caps throws with this exact text. ADD_FAILURE runs
// only when nothing was thrown, and the sink is released on both paths.
TEST_F(DeviceCaps, ElementWithoutSourcePadThrows) {
    GstElement* sink = gst_element_factory_make("fakesink", nullptr);
    gst_object_ref_sink(sink);
    try {
        ovix_helper::get_device_caps(sink);
        ADD_FAILURE() << "no exception";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "get_device_caps: Failed to get src pad.");
    }
    gst_object_unref(sink);
}
