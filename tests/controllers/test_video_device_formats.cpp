// Formats, frame rates and binning of a device: the preferred type and resolution tables, the
// nearest and reasonable frame rates, and the format that follows a change of binning.

#include <gtest/gtest.h>

#include "controller_fixture.h"

using namespace app_test;
using test_fakes::make_format;
using zor_imagesource::BinningSkippingDesc;
using zor_imagesource::image_type;
using zor_imagesource::video_format;

// Each case shows the preference between the offered types, whatever order they are listed in.
// RGB32 beats MONO8, RGB64 beats RGB24, RGB24 beats BGGR8, MONO8 beats MONO16, GRBG8 beats BGGR8
// and GBRG8, BGGR8 beats BGGR16, and RGGB16 beats GBRG16. When nothing from the table is offered,
// including an empty list, the answer falls back to MONO8.
TEST(PreferredType, FirstTypeOfTheTableThatIsOffered) {
    struct Case {
        std::vector<image_type> offered;
        image_type expected;
    };
    const Case cases[] = {
        {{image_type::MONO8, image_type::RGB32}, image_type::RGB32},
        {{image_type::RGB24, image_type::RGB64}, image_type::RGB64},
        {{image_type::BGGR8, image_type::RGB24}, image_type::RGB24},
        {{image_type::MONO16, image_type::MONO8}, image_type::MONO8},
        {{image_type::BGGR8, image_type::GBRG8, image_type::GRBG8}, image_type::GRBG8},
        {{image_type::BGGR16, image_type::BGGR8}, image_type::BGGR8},
        {{image_type::GBRG16, image_type::RGGB16}, image_type::RGGB16},
        {{image_type::MONO16, image_type::YUV422}, image_type::MONO8}, // none: MONO8
        {{}, image_type::MONO8},
    };
    for (const Case& c : cases) {
        std::vector<video_format> formats;
        for (image_type t : c.offered) {
            // The size is the same for every format because only the image type decides the
            // result.
            formats.push_back(make_format(t, 640, 480));
        }
        EXPECT_EQ(app::VideoDeviceController::findPreferredType(formats), c.expected);
    }
}

// Before open, every query returns an empty result. After open, videoformats() lists only formats
// of the preferred type (RGB32), in source order. pixelformats() names each offered type once.
// resolutions() keeps duplicate sizes. videoformat() reports the source's current MONO8 format
// even though it is not in videoformats().
TEST_F(ControllerTest, FormatListsAndQueries) {
    source->formats = {
        make_format(image_type::MONO8, 640, 480), make_format(image_type::RGB32, 1920, 1080),
        make_format(image_type::RGB32, 640, 480), make_format(image_type::MONO8, 640, 480)};
    EXPECT_TRUE(controller->videoformats().empty()); // not open
    EXPECT_TRUE(controller->pixelformats().empty());
    EXPECT_EQ(controller->videoformatCurrent().name, "");
    ASSERT_TRUE(controller->open_device(L"x"));

    EXPECT_EQ(controller->videoformats(),
              (std::vector<std::wstring>{L"RGB32 (1920x1080)", L"RGB32 (640x480)"}));
    EXPECT_EQ(controller->pixelformats(),
              (std::vector<image_type>{image_type::MONO8, image_type::RGB32}));
    EXPECT_EQ(controller->resolutions(image_type::MONO8),
              (std::vector<zorgx::Vec2<int>>{{640, 480}, {640, 480}}));
    EXPECT_EQ(controller->videoformat(), L"MONO8 (640x480)");
}

// A size ranked in the resolution table wins even over a larger one: 640x480 beats 2592x1944.
// Sizes compared by area alone pick the larger, so 3444x1440 beats 3440x1440. Equal areas, such as
// 100x100 and 10x1000 (both 10000), keep the earlier entry.
TEST_F(ControllerTest, BestVideoformatFollowsTheResolutionTableThenTheArea) {
    struct Case {
        std::vector<zorgx::Vec2<std::uint32_t>> sizes;
        std::wstring expected;
    };
    const Case cases[] = {
        {{{1920, 1080}, {3840, 2160}}, L"RGB32 (3840x2160)"},
        {{{2592, 1944}, {640, 480}}, L"RGB32 (640x480)"},
        {{{2592, 1944}, {1296, 972}}, L"RGB32 (2592x1944)"},
        {{{3444, 1440}, {3440, 1440}}, L"RGB32 (3444x1440)"},
        {{{100, 100}, {10, 1000}}, L"RGB32 (100x100)"}, // equal areas: the earlier one
    };
    for (const Case& c : cases) {
        auto src = std::make_shared<test_fakes::FakeThreadedSource>();
        src->formats.clear();
        for (auto size : c.sizes) {
            src->formats.push_back(make_format(image_type::RGB32, size.x, size.y));
        }
        // This MONO8 entry has the largest area of all but is not the preferred type, so it must
        // never be chosen.
        src->formats.push_back(
            make_format(image_type::MONO8, 3840, 2160)); // not the preferred type
        app::VideoDeviceController ctl(src, 1);
        ASSERT_TRUE(ctl.open_device(L"x"));
        EXPECT_EQ(ctl.findBestVideoformat(), c.expected);
        ctl.close();
    }
}

// With only MONO16 offered, the preferred type falls back to MONO8. No MONO8 format exists, so the
// filtered list is empty and findBestVideoformat throws. FAIL() is reached only if nothing is
// thrown.
TEST_F(ControllerTest, BestVideoformatWithoutPreferredFormatsThrows) {
    source->formats = {make_format(image_type::MONO16, 640, 480)};
    ASSERT_TRUE(controller->open_device(L"x"));
    EXPECT_EQ(controller->findPreferredType(source->formats), image_type::MONO8);
    EXPECT_TRUE(controller->getFilteredVideoformatList().empty());
    try {
        controller->findBestVideoformat();
        FAIL();
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "Invalid videoformat list.");
    }
}

// nearest_framerate picks the offered rate closest to the wanted one. For {15, 25, 30} and 26, the
// answer is 25 (distance 1 against 4). For {24, 28}, the tie at distance 2 goes to 24. For {7.5,
// 12.5} and 100, the answer is 12.5. An empty list returns the wanted 26 unchanged. max_framerate
// is the largest rate, or 0 when none are offered.
TEST_F(ControllerTest, NearestAndReasonableFrameRates) {
    struct Case {
        std::vector<float> rates;
        float wanted;
        float nearest;
        float reasonable;
        float maximum;
    };
    const Case cases[] = {
        {{15, 25, 30}, 26, 25, 15, 30},
        {{24, 28}, 26, 24, 28, 28},
        {{}, 26, 26, 0, 0},
        {{7.5f, 15, 30}, 8, 7.5f, 15, 30},
        {{7.5f, 12.5f}, 100, 12.5f, 12.5f, 12.5f},
        {{30, 15}, 16, 15, 30, 30},
    };
    for (const Case& c : cases) {
        auto src = std::make_shared<test_fakes::FakeThreadedSource>();
        src->rates = c.rates;
        app::VideoDeviceController ctl(src, 1);
        ASSERT_TRUE(ctl.open_device(L"x"));
        EXPECT_FLOAT_EQ(ctl.nearest_framerate(c.wanted), c.nearest);
        EXPECT_FLOAT_EQ(ctl.reasonable_framerate(), c.reasonable);
        EXPECT_FLOAT_EQ(ctl.max_framerate(), c.maximum);
        // framerateAvailable is true only when there is a choice, meaning more than one rate.
        EXPECT_EQ(ctl.framerateAvailable(), c.rates.size() > 1);
        ctl.close();
    }
}

// After the format change, the source's rate of 30 moves to the nearest offered rate, 25 (distance
// 5, against 20 for 10 and 30 for 60).
TEST_F(ControllerTest, SettingAFormatKeepsTheNearestFrameRate) {
    source->formats = {make_format(image_type::RGB32, 640, 480),
                       make_format(image_type::MONO8, 640, 480)};
    source->rates = {10, 25, 60};
    ASSERT_TRUE(controller->open_device(L"x"));
    source->rate = 30;
    controller->setVideoformat(image_type::MONO8, {640, 480});
    EXPECT_EQ(source->current.name, "MONO8 (640x480)");
    EXPECT_FLOAT_EQ(source->rate, 25.0f);
    // Nothing matches: nothing happens.
    source->log.clear();
    // RGB24 is not offered, so no format matches and the source receives no call at all.
    controller->setVideoformat(image_type::RGB24, {640, 480});
    EXPECT_TRUE(source->log.empty());
    // The source refuses while streaming; the error reaches the caller.
    controller->start();
    // While the stream runs, the fake source refuses a format change. The controller lets that
    // exception reach the caller.
    EXPECT_THROW(controller->setVideoformat(L"RGB32 (640x480)"), std::runtime_error);
}

// With no rates offered, the only source call is the format change. No rate is written.
TEST_F(ControllerTest, AFormatWithoutFrameRatesLeavesTheRateAlone) {
    source->formats = {make_format(image_type::RGB32, 640, 480),
                       make_format(image_type::MONO8, 640, 480)};
    source->rates = {};
    ASSERT_TRUE(controller->open_device(L"x"));
    controller->setVideoformat(L"MONO8 (640x480)");
    EXPECT_EQ(source->log, (test_fakes::Log{"format=MONO8 (640x480)"}));
}

// After setFramerate, the stream is left stopped: the rate is applied, but the controller does not
// restart it.
TEST_F(ControllerTest, SetFramerateStopsARunningStreamAndLeavesItStopped) {
    open_and_start();
    controller->setFramerate(30);
    EXPECT_FALSE(controller->isRunning());
    EXPECT_FALSE(source->live_video_running());
    EXPECT_FLOAT_EQ(source->rate, 30.0f);
}

// Modes {1,1,1} and {2,2,1} are shown as "Binning Disabled" and "Binning 2x". For 2x, a quarter of
// 2048x1536 is 786,432. That equals 1024x768 exactly, while 1000x800 (800,000) is off by 13,568,
// and the MONO8 1024x768 is not the preferred type. Disabled returns to the full 2048x1536. An
// unoffered value causes no source call.
TEST_F(ControllerTest, BinningPicksTheFormatClosestToTheScaledArea) {
    source->formats = {
        make_format(image_type::RGB32, 2048, 1536), make_format(image_type::RGB32, 1024, 768),
        make_format(image_type::RGB32, 1000, 800), make_format(image_type::MONO8, 1024, 768)};
    source->modes = {{1, 1, 1}, {2, 2, 1}};
    source->rates = {7.5f, 30, 15};
    ASSERT_TRUE(controller->open_device(L"x"));
    EXPECT_TRUE(controller->isBinningSkippingAvailable());
    EXPECT_EQ(controller->BinningSkippingValues(),
              (std::vector<std::string>{"Binning Disabled", "Binning 2x"}));

    controller->setBinningSkippingValue("Binning 2x");
    EXPECT_EQ(controller->BinningSkippingValue(), "Binning 2x");
    EXPECT_EQ(source->current.name, "RGB32 (1024x768)");
    EXPECT_FLOAT_EQ(source->rate, 30.0f);

    controller->setBinningSkippingValue("Binning Disabled");
    EXPECT_EQ(source->current.name, "RGB32 (2048x1536)");

    source->log.clear();
    controller->setBinningSkippingValue("Binning 3x"); // not offered
    EXPECT_TRUE(source->log.empty());
}

// The source throws while binning is being set. The controller then writes mode 1 back, so the
// last logged call is "Binning Disabled", and it rethrows the original error unchanged.
TEST_F(ControllerTest, RefusedBinningRestoresTheModeAndRethrows) {
    source->modes = {{1, 1, 1}, {2, 2, 1}};
    source->fail_binning = true;
    ASSERT_TRUE(controller->open_device(L"x"));
    try {
        controller->setBinningSkippingValue("Binning 2x");
        FAIL();
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "Binning: not now");
    }
    EXPECT_EQ(source->mode.horizontal, 1u);
    EXPECT_EQ(source->log.back(), "binning=Binning Disabled");
}

// A mode with zero factors must not be used as a divisor. The format stays at the full 640x480
// instead of failing.
TEST_F(ControllerTest, BinningModeWithAZeroFactorDoesNotDivideByZero) {
    source->formats = {make_format(image_type::RGB32, 640, 480),
                       make_format(image_type::RGB32, 320, 240)};
    source->modes = {{1, 1, 1}, {0, 0, 0}};
    ASSERT_TRUE(controller->open_device(L"x"));
    controller->setBinningSkippingValue(BinningSkippingDesc{0, 0, 0}.toString());
    EXPECT_EQ(source->current.name, "RGB32 (640x480)");
}

// Norms and channels are empty while closed. The fake source offers neither once open either.
TEST_F(ControllerTest, NormsAndChannelsOnlyWhenOpen) {
    EXPECT_FALSE(controller->videonorms_available());
    EXPECT_TRUE(controller->inputchannels().empty());
    EXPECT_EQ(controller->videonorm(), "");
    ASSERT_TRUE(controller->open_device(L"x"));
    EXPECT_FALSE(controller->videonorms_available());
    EXPECT_FALSE(controller->inputchannels_available());
}
