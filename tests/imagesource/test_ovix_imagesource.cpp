// The camera source against simulated cameras: open, formats, frame rates, binning, live states,
// frame delivery, device loss and the device state.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "camera_test_support.h"
#include "imagesource/device_state.h"
#include "imagesource/ovix_imagesource.h"
#include "log_capture.h"

using namespace zor_imagesource;
using camera_test::FrameCounter;
using camera_test::ScopedCameras;

namespace {

// Keeps the names in the order videoformat_descs returns them, so comparisons check the order as
// well as the content.
std::vector<std::string> format_names(imagesource_base& src) {
    std::vector<std::string> out;
    for (const auto& f : src.videoformat_descs()) {
        out.push_back(f.name);
    }
    return out;
}

// Returns the text of any std::exception that f throws, or the marker text when nothing is thrown.
// Tests can then pin exact messages with one EXPECT_EQ.
template <class F>
std::string error_of(F&& f) {
    try {
        f();
    } catch (const std::exception& e) {
        return e.what();
    }
    return "(no exception)";
}

// g_object_get hands out a new caps reference and gst_caps_to_string a new string, and both are
// released here. A filter with no caps gives empty text.
std::string caps_text(GstElement* capsfilter) {
    GstCaps* caps = nullptr;
    g_object_get(capsfilter, "caps", &caps, nullptr);
    if (!caps) {
        return {};
    }
    gchar* text = gst_caps_to_string(caps);
    std::string out = text;
    g_free(text);
    gst_caps_unref(caps);
    return out;
}

// Reads the boolean property of the processing element that makes it ask the camera for its mosaic
// input.
bool force_bayer(GstElement* varnis) {
    gboolean value = FALSE;
    g_object_get(varnis, "force-bayer-input", &value, nullptr);
    return value;
}

} // namespace

class CameraSource : public ::testing::Test {
protected:
    // The source is built only after both the camera library check and the skip check. TearDown
    // drops it before the next test.
    void SetUp() override {
        camera_test::ensure_camera_lib();
        SKIP_WITHOUT_VARNIS();
        src = std::make_shared<ovix_imagesource>();
    }

    void TearDown() override { src.reset(); }

    std::shared_ptr<ovix_imagesource> src;
};

// The messages differ in case and wording between calls ("No device opened." and "no device
// open."), and each is pinned exactly. stop and close on a closed source must not throw.
TEST(CameraSourceBasics, FreshSourceIsClosedAndNameless) {
    camera_test::ensure_camera_lib();
    auto src = create_image_source();
    ASSERT_NE(dynamic_cast<ovix_imagesource*>(src.get()), nullptr);
    EXPECT_EQ(src->name(), L"");
    EXPECT_FALSE(src->is_open());
    EXPECT_FALSE(src->is_valid());
    EXPECT_FALSE(src->live_video_running());
    EXPECT_EQ(error_of([&] { src->serialnumber(); }), "No device opened.");
    EXPECT_EQ(error_of([&] { src->start(); }), "no device open.");
    EXPECT_EQ(error_of([&] { src->set_videoformat("RGB32 (640x480)"); }), "No device opened.");
    EXPECT_EQ(error_of([&] { src->framerates(); }), "no device open.");
    EXPECT_FALSE(src->isBinningSkippingAvailable());
    EXPECT_NO_THROW(src->stop());
    EXPECT_NO_THROW(src->close());
}

TEST_F(CameraSource, BayerCameraOffersBayerAndRgbAndOpensAtRgb32LowestRate) {
    ScopedCameras cams("TST-A,1001,usb,bggr@1920x1080@15+30");
    // The open name is "MODEL - BUS (SERIAL)". Afterwards name() holds "MODEL - BUS" and the
    // serial is reported on its own.
    src->open(std::wstring(L"TST-A - usb (1001)"));
    EXPECT_TRUE(src->is_open());
    EXPECT_TRUE(src->is_valid());
    EXPECT_EQ(src->name(), L"TST-A - usb");
    EXPECT_EQ(src->serialnumber(), "1001");

    // A mosaic camera lists the mosaic itself first, then RGB24 and RGB32 made from it. After
    // opening, RGB32 is selected at the lowest rate, 15.
    EXPECT_EQ(
        format_names(*src),
        (std::vector<std::string>{"BGGR8 (1920x1080)", "RGB24 (1920x1080)", "RGB32 (1920x1080)"}));
    EXPECT_EQ(src->videoformat_current().name, "RGB32 (1920x1080)");
    EXPECT_EQ(src->videoformat_current().bytes_per_pixel, 4u);
    EXPECT_FLOAT_EQ(src->framerate(), 15.0f);
    EXPECT_EQ(src->framerates(), (std::vector<float>{15.0f, 30.0f}));
    // RGB32 is requested from the pipeline as video/x-raw BGRx, and the processing element is set
    // to take mosaic input.
    EXPECT_EQ(caps_text(src->capsfilter_element()),
              "video/x-raw, format=(string)BGRx, width=(int)1920, height=(int)1080, "
              "framerate=(fraction)15/1");
    EXPECT_TRUE(force_bayer(src->processing_element()));

    // A Bayer format afterwards leaves the flag set.
    src->set_videoformat("BGGR8 (1920x1080)");
    EXPECT_TRUE(force_bayer(src->processing_element()));
    EXPECT_EQ(caps_text(src->capsfilter_element()),
              "video/x-bayer, format=(string)bggr, width=(int)1920, height=(int)1080, "
              "framerate=(fraction)15/1");

    src->set_framerate(30.0f);
    EXPECT_FLOAT_EQ(src->framerate(), 30.0f);
    EXPECT_NE(caps_text(src->capsfilter_element()).find("framerate=(fraction)30/1"),
              std::string::npos);
    // 29 is not among the offered rates, so it is refused and the rate stays at 30.
    EXPECT_EQ(error_of([&] { src->set_framerate(29.0f); }), "fps value not valid");
    EXPECT_FLOAT_EQ(src->framerate(), 30.0f);
}

TEST_F(CameraSource, MonoCameraWithoutBayerKeepsForceBayerOff) {
    ScopedCameras cams("TST-M,1010,gige,GRAY8+GRAY16_LE@640x480@30");
    src->open(std::wstring(L"TST-M - gige (1010)"));
    // Without a mosaic, the camera's own formats are listed in the order given and the first one
    // is selected.
    EXPECT_EQ(format_names(*src),
              (std::vector<std::string>{"MONO8 (640x480)", "MONO16 (640x480)"}));
    EXPECT_EQ(src->videoformat_current().name, "MONO8 (640x480)");
    EXPECT_FALSE(force_bayer(src->processing_element()));
}

// Choosing RGB makes the element ask the camera for its mosaic. A format the camera delivers
// itself must lift that restriction again, or the element finds no input for it.
TEST_F(CameraSource, FormatsTheCameraDeliversItselfLiftTheBayerRestriction) {
    ScopedCameras cams("TST-Y,1014,usb,bggr@320x240@30,YUY2+GRAY16_LE@320x240@30");
    src->open(std::wstring(L"TST-Y - usb (1014)"));
    struct Step {
        const char* format;
        bool force_bayer;
    };
    // The steps trace the flag's rule. RGB formats set it. Formats the camera delivers itself,
    // YUV422 and MONO16, clear it. A mosaic format leaves it as it was, so BGGR8 reads false after
    // MONO16 and true after RGB32.
    for (const Step step : {Step{"RGB32 (320x240)", true}, Step{"YUV422 (320x240)", false},
                            Step{"RGB24 (320x240)", true}, Step{"MONO16 (320x240)", false},
                            Step{"BGGR8 (320x240)", false}, Step{"RGB32 (320x240)", true},
                            Step{"BGGR8 (320x240)", true}}) {
        src->set_videoformat(step.format);
        EXPECT_EQ(force_bayer(src->processing_element()), step.force_bayer) << step.format;
    }
}

TEST_F(CameraSource, BayerBesideGray8DropsMono8) {
    ScopedCameras cams("TST-G,1011,usb,GRAY8+rggb@640x480@30");
    src->open(std::wstring(L"TST-G - usb (1011)"));
    // When a mode offers GRAY8 beside a mosaic, MONO8 is not listed, only the mosaic and the RGB
    // formats.
    EXPECT_EQ(format_names(*src),
              (std::vector<std::string>{"RGGB8 (640x480)", "RGB24 (640x480)", "RGB32 (640x480)"}));
}

TEST_F(CameraSource, RateRangeOffersTwentyOneRatesAndEachCanBeSelected) {
    ScopedCameras cams("TST-R,1002,usb,GRAY8@640x480@1-30");
    src->open(std::wstring(L"TST-R - usb (1002)"));
    const auto rates = src->framerates();
    // 1 to 30 steps as 1 to 20 plus 30: 21 rates, with 20 at index 19. The source opens at the
    // lowest, and every offered float must be accepted back.
    ASSERT_EQ(rates.size(), 21u);
    EXPECT_FLOAT_EQ(rates.front(), 1.0f);
    EXPECT_FLOAT_EQ(rates[19], 20.0f);
    EXPECT_FLOAT_EQ(rates.back(), 30.0f);
    EXPECT_FLOAT_EQ(src->framerate(), 1.0f);
    for (float r : rates) {
        EXPECT_NO_THROW(src->set_framerate(r)) << r;
    }
}

TEST_F(CameraSource, NtscRatesRoundTrip) {
    ScopedCameras cams("TST-N,1012,usb,GRAY8@640x480@30000/1001+60000/1001");
    src->open(std::wstring(L"TST-N - usb (1012)"));
    const auto rates = src->framerates();
    ASSERT_EQ(rates.size(), 2u);
    for (float r : rates) {
        EXPECT_NO_THROW(src->set_framerate(r)) << r;
    }
    // The selected rate reaches the caps as the camera's own fraction, not as a rounded whole
    // rate.
    EXPECT_NE(caps_text(src->capsfilter_element()).find("framerate=(fraction)60000/1001"),
              std::string::npos);
}

TEST_F(CameraSource, BinningModesSelectTheirFormats) {
    ScopedCameras cams("TST-B,1003,gige,GRAY8@1440x1080@1-60,GRAY8@720x540@1-120@bin2x2");
    src->open(std::wstring(L"TST-B - gige (1003)"));
    const auto modes = src->BinningSkippingValues();
    // The first mode is always the full-resolution one (1x1 with the binning flag set). The
    // camera's bin2x2 mode follows it.
    ASSERT_EQ(modes.size(), 2u);
    EXPECT_EQ(modes[0].horizontal, 1u);
    EXPECT_EQ(modes[0].binning, 1);
    EXPECT_EQ(modes[1].horizontal, 2u);
    EXPECT_EQ(modes[1].vertical, 2u);
    EXPECT_EQ(modes[1].binning, 1);
    // Only formats of the current mode are listed, so switching mode replaces the list.
    EXPECT_EQ(format_names(*src), (std::vector<std::string>{"MONO8 (1440x1080)"}));

    BinningSkippingDesc two{2, 2, 1};
    src->setBinningSkippingValue(two);
    EXPECT_EQ(format_names(*src), (std::vector<std::string>{"MONO8 (720x540)"}));
    src->set_videoformat("MONO8 (720x540)");
    // Binning and skipping are requested only together.
    EXPECT_EQ(caps_text(src->capsfilter_element()).find("binning"), std::string::npos);

    BinningSkippingDesc one{1, 1, 1};
    src->setBinningSkippingValue(one);
    EXPECT_EQ(format_names(*src), (std::vector<std::string>{"MONO8 (1440x1080)"}));

    BinningSkippingDesc three{3, 3, 1};
    // A mode the camera does not announce is refused with "not available".
    EXPECT_EQ(error_of([&] { src->setBinningSkippingValue(three); }), "not available");
}

TEST_F(CameraSource, CameraWithoutBinningHasOneMode) {
    ScopedCameras cams("TST-C,1013,usb,GRAY8@640x480@30");
    src->open(std::wstring(L"TST-C - usb (1013)"));
    const auto modes = src->BinningSkippingValues();
    ASSERT_EQ(modes.size(), 1u);
    EXPECT_EQ(modes[0].horizontal, 1u);
    EXPECT_EQ(modes[0].vertical, 1u);
    EXPECT_EQ(modes[0].binning, 1);
    // With only the 1x1 mode, binning and skipping count as unavailable.
    EXPECT_FALSE(src->isBinningSkippingAvailable());
}

// Binning and skipping are offered as the open camera announces them, and a camera opened
// afterwards starts at full resolution whatever mode the one before had.
TEST_F(CameraSource, BinningIsOfferedWhileACameraWithModesIsOpen) {
    // The semicolon separates two simulated cameras, and the second one has no modes. The modes
    // are listed as disabled, then skipping, then binning, although the spec names binning first.
    ScopedCameras cams("TST-B,1003,gige,GRAY8+GRAY16_LE@1440x1080@1-60,"
                       "GRAY8+GRAY16_LE@720x540@1-120@bin2x2,GRAY8@720x540@1-120@skip2x2;"
                       "TST-C,1013,usb,GRAY8@640x480@30");
    EXPECT_FALSE(src->isBinningSkippingAvailable());
    src->open(std::wstring(L"TST-B - gige (1003)"));
    EXPECT_TRUE(src->isBinningSkippingAvailable());
    std::vector<std::string> texts;
    for (const auto& mode : src->BinningSkippingValues()) {
        texts.push_back(mode.toString());
    }
    EXPECT_EQ(texts, (std::vector<std::string>{"Binning Disabled", "Skipping 2x", "Binning 2x"}));

    BinningSkippingDesc two{2, 2, 1};
    src->setBinningSkippingValue(two);
    EXPECT_EQ(format_names(*src),
              (std::vector<std::string>{"MONO8 (720x540)", "MONO16 (720x540)"}));
    // Closing the source makes binning unavailable again.
    src->close();
    EXPECT_FALSE(src->isBinningSkippingAvailable());

    src->open(std::wstring(L"TST-B - gige (1003)"));
    EXPECT_EQ(src->BinningSkippingValue().toString(), "Binning Disabled");
    EXPECT_EQ(format_names(*src),
              (std::vector<std::string>{"MONO8 (1440x1080)", "MONO16 (1440x1080)"}));

    // The 2x2 mode set for TST-B does not carry over to TST-C, which opens with its
    // full-resolution format.
    src->setBinningSkippingValue(two);
    src->open(std::wstring(L"TST-C - usb (1013)"));
    EXPECT_EQ(format_names(*src), (std::vector<std::string>{"MONO8 (640x480)"}));
}

TEST_F(CameraSource, UnknownNameClosesAndThrows) {
    ScopedCameras cams("TST-A,1001,usb,GRAY8@640x480@30");
    src->open(std::wstring(L"TST-A - usb (1001)"));
    ASSERT_TRUE(src->is_open());
    // Opening an unknown serial first closes the camera that was open, then throws. The pipeline
    // is released as well.
    EXPECT_EQ(error_of([&] { src->open(std::wstring(L"TST-A - usb (9999)")); }),
              "Device does not exist.");
    EXPECT_FALSE(src->is_open());
    EXPECT_EQ(src->pipeline_element(), nullptr);
}

TEST_F(CameraSource, FailedOpenReleasesThePipeline) {
    ScopedCameras cams("TST-A,1001,usb,GRAY8@640x480@30");
    // An identity the camera stack cannot open: the READY transition fails.
    EXPECT_EQ(error_of([&] {
                  // The model exists but serial 4040 does not. The pipeline is built, and the
                  // failed READY transition must release it.
                  src->open(DeviceID{L"TST-A - usb", L"4040"});
              }),
              "Failed to open device.");
    EXPECT_FALSE(src->is_open());
    EXPECT_EQ(src->pipeline_element(), nullptr);

    // The same source opens a real camera afterwards.
    src->open(std::wstring(L"TST-A - usb (1001)"));
    EXPECT_TRUE(src->is_valid());
}

TEST_F(CameraSource, NoUsableFormatFailsOpenAndFreesTheCamera) {
    // Only a binned mode: nothing at the full resolution a camera opens with.
    ScopedCameras cams("TST-Y,1004,usb,GRAY16_LE@640x480@30@bin2x2");
    // Opening selects full resolution, and this camera has formats only in a binned mode. The open
    // therefore fails with this text and leaves nothing open.
    EXPECT_EQ(error_of([&] { src->open(std::wstring(L"TST-Y - usb (1004)")); }),
              "Videoformat descs initialization failed -> No supported videoformats.");
    EXPECT_FALSE(src->is_open());
    EXPECT_EQ(src->pipeline_element(), nullptr);
}

TEST_F(CameraSource, RefusedSelectionsLeaveTheCurrentFormat) {
    ScopedCameras cams("TST-A,1001,usb,bggr@640x480@15+30");
    src->open(std::wstring(L"TST-A - usb (1001)"));
    const std::string before = caps_text(src->capsfilter_element());
    // An unknown name keeps the current format and caps. Afterwards, though, start and framerates
    // report the device as not valid.
    EXPECT_EQ(error_of([&] { src->set_videoformat("RGB32 (1x1)"); }),
              "Videoformat: Value is not available.");
    EXPECT_EQ(src->videoformat_current().name, "RGB32 (640x480)");
    EXPECT_EQ(caps_text(src->capsfilter_element()), before);
    EXPECT_EQ(error_of([&] { src->start(); }), "device not valid.");
    EXPECT_EQ(error_of([&] { src->framerates(); }), "device not valid.");
}

TEST_F(CameraSource, CloseResetsFormatsButKeepsTheIdentity) {
    ScopedCameras cams("TST-A,1001,usb,bggr@640x480@15+30");
    src->open(std::wstring(L"TST-A - usb (1001)"));
    src->close();
    EXPECT_FALSE(src->is_open());
    EXPECT_TRUE(src->videoformat_descs().empty());
    // Close empties the name, the format list, the current format and the property items, and
    // drops the pipeline. A later open selects RGB32 again.
    EXPECT_EQ(src->videoformat_current().name, "");
    EXPECT_EQ(src->name(), L"");
    EXPECT_TRUE(src->property_items.empty());
    EXPECT_EQ(src->pipeline_element(), nullptr);
    // Reopening works and selects the defaults again.
    src->open(std::wstring(L"TST-A - usb (1001)"));
    EXPECT_EQ(src->videoformat_current().name, "RGB32 (640x480)");
}

// --- live -------------------------------------------------------------------------------------

struct LiveCase {
    // The format name to select, the image type frames must carry, and its bytes per pixel for the
    // expected pitch.
    const char* format;
    image_type type;
    std::uint32_t bytes_per_pixel;
};

class CameraLive : public CameraSource, public ::testing::WithParamInterface<LiveCase> {};

// The camera opens at RGB32, which the element makes from the mosaic; every other format is
// chosen after it, as a user does from the menu.
TEST_P(CameraLive, FramesHaveTheFormatsSizeAndPitch) {
    // One mode offers the mosaic, the other GRAY8, GRAY16_LE and YUY2, both at 60 and 30. Setting
    // 60 before start gives frames quickly.
    ScopedCameras cams("TST-S,1005,usb,bggr@320x240@60+30,GRAY8+GRAY16_LE+YUY2@320x240@60+30");
    src->open(std::wstring(L"TST-S - usb (1005)"));
    ASSERT_EQ(src->videoformat_current().name, "RGB32 (320x240)");
    src->set_videoformat(GetParam().format);
    src->set_framerate(60.0f);
    FrameCounter frames;
    // std::ref keeps the counter the test reads as the one the source calls, instead of a copy
    // held inside the callback.
    src->on_frame = std::ref(frames);

    src->start();
    EXPECT_TRUE(src->live_video_running());
    ASSERT_TRUE(frames.wait_for(3));
    src->stop();
    EXPECT_FALSE(src->live_video_running());

    // The counter's fields are read under its mutex because frames arrive on another thread.
    std::lock_guard lock(frames.mutex);
    EXPECT_EQ(frames.last.type, GetParam().type);
    EXPECT_EQ(frames.last.width, 320u);
    EXPECT_EQ(frames.last.height, 240u);
    // The pitch is width times bytes per pixel with no row padding, for example 320 × 3 = 960 for
    // RGB24.
    EXPECT_EQ(frames.last.pitch, 320u * GetParam().bytes_per_pixel);
    EXPECT_FALSE(frames.last.bottom_up);
    // The sum over the first line's bytes must be positive, so a buffer of all zeros fails.
    EXPECT_GT(frames.first_line_sum, 0u) << "a picture, not a blank buffer";
}

INSTANTIATE_TEST_SUITE_P(Formats, CameraLive,
                         ::testing::Values(LiveCase{"RGB32 (320x240)", image_type::RGB32, 4},
                                           LiveCase{"RGB24 (320x240)", image_type::RGB24, 3},
                                           LiveCase{"BGGR8 (320x240)", image_type::BGGR8, 1},
                                           LiveCase{"YUV422 (320x240)", image_type::YUV422, 2},
                                           LiveCase{"MONO16 (320x240)", image_type::MONO16, 2}),
                         [](const auto& info) {
                             // The suffix of each test name is the type name, for example RGB32.
                             return std::string(image_type_name(info.param.type));
                         });

TEST_F(CameraSource, StartStopPauseResume) {
    ScopedCameras cams("TST-S,1005,usb,bggr@320x240@60");
    src->open(std::wstring(L"TST-S - usb (1005)"));
    FrameCounter frames;
    src->on_frame = std::ref(frames);

    // stop() while not running touches nothing.
    src->stop();
    // Stop while not running saves no state, so the saved state is still empty.
    EXPECT_EQ(src->last_saved_state(), "");

    src->start();
    // A second start while running has no further effect.
    src->start(); // starts once
    ASSERT_TRUE(frames.wait_for(2));

    src->pause();
    EXPECT_TRUE(src->live_video_running());
    EXPECT_TRUE(src->is_pause());
    // Pause keeps the source counted as running and saves the device state.
    EXPECT_FALSE(src->last_saved_state().empty());
    const int at_pause = frames.count();
    std::this_thread::sleep_for(std::chrono::milliseconds(150));
    // The 150 ms wait with an unchanged count shows that pause stops delivery.
    EXPECT_EQ(frames.count(), at_pause) << "no frames while paused";

    src->resume();
    EXPECT_FALSE(src->is_pause());
    EXPECT_TRUE(src->live_video_running());
    ASSERT_TRUE(frames.wait_for(at_pause + 2));

    src->stop();
    const int at_stop = frames.count();
    std::this_thread::sleep_for(std::chrono::milliseconds(150));
    EXPECT_EQ(frames.count(), at_stop) << "no on_frame after stop() returned";
    // Stop also saves the state as JSON, holding the current format name.
    const auto state = nlohmann::json::parse(src->last_saved_state());
    EXPECT_EQ(state["settings"]["videoformat"], "RGB32 (320x240)");

    // Refused while running.
    src->start();
    // While running, each setter refuses with its own exact message, and binning refuses even the
    // 1x1 mode.
    EXPECT_EQ(error_of([&] { src->set_videoformat("BGGR8 (320x240)"); }),
              "Videoformat: Option is not available in live mode");
    EXPECT_EQ(error_of([&] { src->set_framerate(60.0f); }), "Not available in live mode");
    BinningSkippingDesc none{1, 1, 1};
    EXPECT_EQ(error_of([&] { src->setBinningSkippingValue(none); }),
              "ovix_imagesource::setBinningSkippingValue(): Option is not available in live mode");
    src->close(); // stops first
    EXPECT_FALSE(src->live_video_running());
    EXPECT_FALSE(src->is_open());
}

TEST_F(CameraSource, LostCameraReportsOnceAndStaysOpen) {
    // The lose option makes the simulated camera get lost while it streams. The callback arrives
    // on another thread, so it is waited for with a condition variable.
    ScopedCameras cams("TST-L,1006,usb,GRAY8@320x240@60,lose=5");
    src->open(std::wstring(L"TST-L - usb (1006)"));
    std::atomic<int> lost_calls{0};
    std::mutex m;
    std::condition_variable cv;
    src->on_device_lost = [&](imagesource_base* s) {
        EXPECT_EQ(s, src.get());
        std::lock_guard lock(m);
        ++lost_calls;
        cv.notify_all();
    };
    src->start();
    {
        std::unique_lock lock(m);
        ASSERT_TRUE(cv.wait_for(lock, std::chrono::seconds(20), [&] { return lost_calls > 0; }));
    }
    // The extra 100 ms lets a second report show up. Exactly one call is expected. Afterwards the
    // source is invalid and no longer running but still open until close.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_EQ(lost_calls, 1);
    EXPECT_FALSE(src->is_valid());
    EXPECT_TRUE(src->is_open());
    EXPECT_FALSE(src->live_video_running());
    src->close();
    EXPECT_FALSE(src->is_open());
}

TEST_F(CameraSource, OnlyTheCamerasDeviceLostErrorCounts) {
    ScopedCameras cams("TST-A,1001,usb,GRAY8@320x240@30");
    src->open(std::wstring(L"TST-A - usb (1001)"));
    int lost_calls = 0;
    src->on_device_lost = [&](imagesource_base*) { ++lost_calls; };

    struct Case {
        const char* element;
        const char* text;
        bool lost;
    };
    // Only the last case counts as a loss. It needs the element name "ovixbin-source", the exact
    // wording "Device lost", and the open camera's serial in parentheses. A wrong element, an
    // empty serial, other wording or lower case are all ignored. Because the lost case comes last,
    // the checks show that none of the earlier ones changed the state.
    const Case cases[] = {
        {"some-element", "Device lost (1001)", false},
        {"ovixsrc-mainsrc", "Device lost ()", false},
        {"ovixsrc-mainsrc", "Camera lost (1001)", false},
        {"ovixsrc-mainsrc", "device lost (1001)", false},
        {"ovixbin-source", "Device lost (1001)", true},
    };
    GstBus* bus = gst_pipeline_get_bus(GST_PIPELINE(src->pipeline_element()));
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.element) + ": " + c.text);
        GstElement* origin = gst_element_factory_make("fakesrc", c.element);
        gst_object_ref_sink(origin);
        GError* error =
            g_error_new_literal(GST_RESOURCE_ERROR, GST_RESOURCE_ERROR_NOT_FOUND, c.text);
        // gst_bus_post takes the message. The checks follow immediately, so the source must handle
        // the error while it is posted.
        gst_bus_post(bus, gst_message_new_error(GST_OBJECT(origin), error, "debug"));
        g_error_free(error);
        gst_object_unref(origin);
        EXPECT_EQ(!src->is_valid(), c.lost);
        EXPECT_EQ(lost_calls, c.lost ? 1 : 0);
        EXPECT_TRUE(src->is_open());
    }
    gst_object_unref(bus);
}

// --- device state -------------------------------------------------------------------------------

TEST_F(CameraSource, DeviceStateRestoresFormatRateAndProperties) {
    ScopedCameras cams("TST-D,1007,usb,bggr@640x480@15+30");
    src->open(std::wstring(L"TST-D - usb (1007)"));
    src->set_videoformat("BGGR8 (640x480)");
    src->set_framerate(30.0f);
    // The gain is reached through the property tree as an absolute value, and set to 6.5 to be
    // found in the saved state.
    auto gain = std::dynamic_pointer_cast<property_abs>(
        src->find_interface(property_item_type::Gain, property_element_type::Value,
                            property_interface_type::type_abs)
            .lock());
    ASSERT_TRUE(gain);
    gain->set_value(6.5f);
    const std::string saved = save_device_state(src.get());
    const auto doc = nlohmann::json::parse(saved);
    EXPECT_EQ(doc["settings"]["videoformat"], "BGGR8 (640x480)");
    EXPECT_DOUBLE_EQ(doc["settings"]["framerate"].get<double>(), 30.0);
    EXPECT_DOUBLE_EQ(doc["properties"]["Gain"]["Gain"]["PT_ABS"]["value"].get<double>(), 6.5);
    // For a camera without binning modes, the state stores no binning entry.
    EXPECT_FALSE(doc["settings"].contains("binning"));

    src->close();
    src->open(std::wstring(L"TST-D - usb (1007)"));
    // Reopening returns to the defaults, RGB32 and gain 0 here, so the load has something to
    // change.
    ASSERT_EQ(src->videoformat_current().name, "RGB32 (640x480)");
    gain = std::dynamic_pointer_cast<property_abs>(
        src->find_interface(property_item_type::Gain, property_element_type::Value,
                            property_interface_type::type_abs)
            .lock());
    ASSERT_TRUE(gain);
    gain->set_value(0.0f);

    load_device_state(saved, src.get(), true);
    EXPECT_EQ(src->videoformat_current().name, "BGGR8 (640x480)");
    EXPECT_FLOAT_EQ(src->framerate(), 30.0f);
    gain = std::dynamic_pointer_cast<property_abs>(
        src->find_interface(property_item_type::Gain, property_element_type::Value,
                            property_interface_type::type_abs)
            .lock());
    ASSERT_TRUE(gain);
    EXPECT_FLOAT_EQ(gain->get_value(), 6.5f);
    // Besides the property item, the camera element's own Gain must read 6.5 after loading.
    EXPECT_DOUBLE_EQ(ovix_property_provider_get_float(OVIX_PROPERTY_PROVIDER(src->source_element()),
                                                      "Gain", nullptr),
                     6.5);
}

// A camera with binning keeps its mode in its state: reopened at full resolution, the stored
// state brings the binned 16-bit format back, and it streams.
TEST_F(CameraSource, DeviceStateRestoresTheBinningMode) {
    ScopedCameras cams("TST-B,1003,gige,GRAY8+GRAY16_LE@64x48@30,GRAY8+GRAY16_LE@32x24@30@bin2x2");
    src->open(std::wstring(L"TST-B - gige (1003)"));
    BinningSkippingDesc two{2, 2, 1};
    src->setBinningSkippingValue(two);
    src->set_videoformat("MONO16 (32x24)");
    const std::string saved = save_device_state(src.get());
    // For horizontal 2, vertical 2 with binning, the stored value is 2 + 2 × 256 + 4096 = 4610.
    EXPECT_EQ(nlohmann::json::parse(saved)["settings"]["binning"], 2 + 2 * 256 + 4096);

    src->close();
    src->open(std::wstring(L"TST-B - gige (1003)"));
    ASSERT_EQ(src->videoformat_current().name, "MONO8 (64x48)");
    // Loading restores the binning mode before the format, so the binned MONO16 format exists when
    // it is selected.
    load_device_state(saved, src.get(), true);
    EXPECT_EQ(src->BinningSkippingValue().toString(), "Binning 2x");
    EXPECT_EQ(src->videoformat_current().name, "MONO16 (32x24)");

    FrameCounter frames;
    src->on_frame = std::ref(frames);
    src->start();
    ASSERT_TRUE(frames.wait_for(2));
    src->stop();
    std::lock_guard lock(frames.mutex);
    EXPECT_EQ(frames.last.type, image_type::MONO16);
    EXPECT_EQ(frames.last.width, 32u);
}

TEST_F(CameraSource, BadOrTruncatedStateTextChangesNothing) {
    ScopedCameras cams("TST-D,1007,usb,bggr@640x480@15+30");
    src->open(std::wstring(L"TST-D - usb (1007)"));
    src->set_videoformat("BGGR8 (640x480)");
    const std::string saved = save_device_state(src.get());
    src->set_videoformat("RGB32 (640x480)");

    // The texts cover: half the saved text, non-JSON, a JSON array, wrong member types, an unknown
    // format, an integer rate and an empty text.
    const std::vector<std::string> texts = {
        saved.substr(0, saved.size() / 2),
        "not json at all",
        "[1, 2, 3]",
        R"({"settings": 5, "properties": []})",
        R"j({"settings": {"videoformat": "RGB99 (1x1)", "framerate": 30}, "properties": {"Gain": 7}})j",
        R"({"settings": {"framerate": 30}})", // an integer rate is ignored
        "",
    };
    for (const auto& text : texts) {
        SCOPED_TRACE(text);
        LogCapture log;
        EXPECT_NO_THROW(load_device_state(text, src.get(), true));
        EXPECT_NO_THROW(load_device_videoformat(text, src.get()));
        // After each text the source keeps RGB32, the rate 15 it had before, and its validity.
        EXPECT_EQ(src->videoformat_current().name, "RGB32 (640x480)");
        EXPECT_FLOAT_EQ(src->framerate(), 15.0f);
    }
    EXPECT_TRUE(src->is_valid());
}

// --- frame delivery edge cases ------------------------------------------------------------------

namespace {

// appsrc ! appsink holding samples of our own making.
class SampleFeeder {
public:
    // sync=false lets appsink take samples without waiting on the clock. The pipeline plays from
    // construction, so pushes go straight to the sink.
    SampleFeeder() {
        pipeline =
            gst_parse_launch("appsrc name=in format=time ! appsink name=out sync=false", nullptr);
        in = gst_bin_get_by_name(GST_BIN(pipeline), "in");
        out = gst_bin_get_by_name(GST_BIN(pipeline), "out");
        gst_element_set_state(pipeline, GST_STATE_PLAYING);
    }
    ~SampleFeeder() {
        gst_element_set_state(pipeline, GST_STATE_NULL);
        gst_object_unref(in);
        gst_object_unref(out);
        gst_object_unref(pipeline);
    }
    // Pushes a buffer of `size` bytes and returns the address of its memory.
    const std::uint8_t* push(std::size_t size) {
        // The buffer is filled with a nonzero byte and its memory address recorded. The test then
        // compares that address with the delivered data pointer. The push-buffer signal does not
        // take the caller's reference, so it is dropped here.
        GstBuffer* buffer = gst_buffer_new_allocate(nullptr, size, nullptr);
        gst_buffer_memset(buffer, 0, 0x5a, size);
        GstMapInfo map;
        gst_buffer_map(buffer, &map, GST_MAP_READ);
        const auto* address = map.data;
        gst_buffer_unmap(buffer, &map);
        GstFlowReturn ret = GST_FLOW_OK;
        g_signal_emit_by_name(in, "push-buffer", buffer, &ret);
        gst_buffer_unref(buffer);
        return address;
    }
    GstElement* sink() const { return out; }

private:
    GstElement* pipeline = nullptr;
    GstElement* in = nullptr;
    GstElement* out = nullptr;
};

} // namespace

TEST_F(CameraSource, ShortBufferIsDroppedWithALogLine) {
    ScopedCameras cams("TST-S,1005,usb,GRAY8@320x240@60");
    src->open(std::wstring(L"TST-S - usb (1005)"));
    std::vector<const std::uint8_t*> delivered;
    std::vector<std::uint32_t> pitches;
    src->on_frame = [&](const image_descriptor& frame) {
        delivered.push_back(frame.data);
        pitches.push_back(frame.pitch);
    };
    src->start();
    // The source stays started but paused, so only the fed samples reach on_frame. Frames that
    // arrived before the pause are cleared.
    src->pause(); // still counts as running, but the camera delivers nothing
    delivered.clear();
    pitches.clear();

    SampleFeeder feeder;
    {
        LogCapture log;
        // One byte short of a 320x240 GRAY8 frame: the callback must drop it and log a line
        // containing "dropped".
        feeder.push(320 * 240 - 1);
        ovix_imagesource::new_frame_callback(feeder.sink(), src.get());
        EXPECT_TRUE(delivered.empty());
        ASSERT_FALSE(log.lines().empty());
        EXPECT_NE(log.lines().back().find("dropped"), std::string::npos) << log.lines().back();
    }
    const auto* whole = feeder.push(320 * 240);
    // A complete buffer is delivered in place. The data pointer is the buffer's own memory, and
    // the pitch is 320 for one byte per pixel.
    ovix_imagesource::new_frame_callback(feeder.sink(), src.get());
    ASSERT_EQ(delivered.size(), 1u);
    EXPECT_EQ(delivered[0], whole);
    EXPECT_EQ(pitches[0], 320u);
    src->stop();
}

namespace {

// A source whose device state cannot be taken.
class UnsavableSource : public ovix_imagesource {
public:
    bool fail = false;
    // Throws while fail is set, so the device state cannot be taken while stop runs.
    video_format videoformat_current() override {
        if (fail) {
            throw std::runtime_error("state unavailable");
        }
        return ovix_imagesource::videoformat_current();
    }
};

} // namespace

TEST(CameraSourceStop, StopsEvenWhenTheStateCannotBeSaved) {
    camera_test::ensure_camera_lib();
    SKIP_WITHOUT_VARNIS();
    ScopedCameras cams("TST-S,1005,usb,GRAY8@320x240@60");
    UnsavableSource src;
    src.open(std::wstring(L"TST-S - usb (1005)"));
    FrameCounter frames;
    src.on_frame = std::ref(frames);
    src.start();
    ASSERT_TRUE(frames.wait_for(1));
    src.fail = true;
    {
        LogCapture log;
        // Stop must log the failure and still finish. The pipeline ends in READY, and no frame
        // arrives after stop returns.
        EXPECT_NO_THROW(src.stop());
        EXPECT_FALSE(log.lines().empty());
    }
    EXPECT_FALSE(src.live_video_running());
    EXPECT_EQ(src.get_state(), GST_STATE_READY);
    const int at_stop = frames.count();
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_EQ(frames.count(), at_stop);
    // Cleared so that later calls at the end of the test read the format normally.
    src.fail = false;
}

TEST_F(CameraSource, OpeningAnotherCameraRebuildsTheTree) {
    ScopedCameras cams("TST-A,1001,usb,bggr@320x240@30;TST-M,1010,gige,GRAY8@320x240@30");
    src->open(std::wstring(L"TST-A - usb (1001)"));
    // Reports whether the current property tree has an item of that name. Each weak pointer is
    // locked while the source is open.
    auto has_item = [&](const std::string& name) {
        for (const auto& weak : src->properties()) {
            if (weak.lock()->name == name) {
                return true;
            }
        }
        return false;
    };
    EXPECT_TRUE(has_item("WhiteBalance"));
    // Opening another camera without close replaces the tree. The mono camera has no WhiteBalance
    // item, but it still has Exposure.
    src->open(DeviceID{L"TST-M - gige", L"1010"});
    EXPECT_EQ(src->serialnumber(), "1010");
    EXPECT_EQ(src->videoformat_current().name, "MONO8 (320x240)");
    EXPECT_FALSE(has_item("WhiteBalance"));
    EXPECT_TRUE(has_item("Exposure"));
}
