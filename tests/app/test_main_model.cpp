// The model of open devices: the events of open, close, select, swap and device loss, stream
// and format commands, and which devices can still be opened.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include <nlohmann/json.hpp>

#include "app/plugin_manager.h"
#include "app_core/application_paths.h"
#include "helper/folders.h"
#include "log_capture.h"
#include "model_fixture.h"

using namespace app_test;
using Log = std::vector<std::string>;
namespace fs = std::filesystem;

TEST_F(ModelTest, OpeningSelectsAndAnnouncesTheDevice) {
    // The default format chosen at open is RGB32 (64x48) at 15 fps.
    ASSERT_TRUE(model->open_device(L"A (1)", true));
    // The format choice made the filters applicable, then the open and the selection.
    EXPECT_EQ(take_log(), (Log{"pipeline A (1)", "opened A (1)", "selected A (1)"}));
    EXPECT_EQ(short_name(model->device().get()), "A (1)");
    EXPECT_EQ(model->device()->videoformat(), L"RGB32 (64x48)");
    EXPECT_FLOAT_EQ(model->device()->framerate(), 15.0f);

    ASSERT_TRUE(model->open_device(L"B (2)", false));
    // Opened with false, the log shows no "opened" event, only the pipeline and the selection.
    EXPECT_EQ(take_log(), (Log{"pipeline B (2)", "selected B (2)"}));
    EXPECT_EQ(model->devices.size(), 2u);
    // "A (1)" is looked up as name "A" with serial "1"; the same name with another serial finds
    // nothing.
    EXPECT_EQ(model->device(zor_imagesource::DeviceID{L"A", L"1"}),
              model->findInstance({L"A", L"1"})->device());
    EXPECT_EQ(model->device(zor_imagesource::DeviceID{L"A", L"9"}), nullptr);
}

TEST_F(ModelTest, AFailedOpenChangesNothing) {
    ASSERT_TRUE(model->open_device(L"A (1)", true));
    take_log();
    // The fake fails to open B (2): nothing is logged and the device list and selection stay as
    // they were.
    failing.insert(L"B (2)");
    EXPECT_FALSE(model->open_device(L"B (2)", true));
    EXPECT_TRUE(take_log().empty());
    EXPECT_EQ(model->devices.size(), 1u);
    EXPECT_EQ(short_name(model->device().get()), "A (1)");
}

TEST_F(ModelTest, ClosingTheSelectedDeviceSelectsTheSmallestName) {
    // C is opened last and so is selected; closing it selects A, the smallest name, not B, which
    // was opened before C.
    for (const wchar_t* name : {L"B", L"A", L"C"}) {
        ASSERT_TRUE(model->open_device(name, false));
    }
    take_log();
    model->close_device(model->device(), true, true); // C
    EXPECT_EQ(take_log(), (Log{"closed C", "selected A"}));

    // Closing one that is not selected keeps the selection.
    model->close_device(model->device(zor_imagesource::DeviceID{L"B", L""}), true, true);
    EXPECT_EQ(take_log(), (Log{"closed B"}));
    EXPECT_EQ(short_name(model->device().get()), "A");

    // A device that is not open: nothing at all.
    model->close_device(nullptr, true, true);
    EXPECT_TRUE(take_log().empty());

    // Closing the last device announces the empty selection, after which device() is null.
    model->close_device(model->device(), true, true);
    EXPECT_EQ(take_log(), (Log{"closed A", "selected none"}));
    EXPECT_EQ(model->device(), nullptr);
}

TEST_F(ModelTest, SelectingByIdAndUnknownIds) {
    model->open_device(L"A", false);
    model->open_device(L"B", false);
    take_log();
    model->select_device({L"A", L""});
    // Selecting the device already selected announces nothing a second time.
    model->select_device({L"A", L""}); // already selected
    EXPECT_EQ(take_log(), (Log{"selected A"}));
    LogCapture capture;
    model->select_device({L"Z", L""});
    // The expected error line is matched character by character, spelling included.
    EXPECT_TRUE(
        capture.contains("error|MainModel::select_device() failed: Device 'Z' is not availabale."));
    EXPECT_EQ(short_name(model->device().get()), "A");
}

namespace {

// A plugin that records the unique name of each device reported as closed.
struct ClosedLog : app::Plugin::PluginBase {
    ClosedLog() : PluginBase(nullptr) {}
    void onLoad() override {}
    void onClose() override {}
    void deviceClosed(const zor_imagesource::DeviceID& id) override {
        closed.push_back(id.uniqueName());
    }
    std::vector<std::wstring> closed;
};

} // namespace

TEST_F(ModelTest, SwappingTheSelectedDevice) {
    auto plugin = std::make_shared<ClosedLog>();
    app::PluginManager::addPlugin(plugin);
    model->open_device(L"A (1)", false);
    model->device()->start();
    take_log();

    // Swapping closes the old device without a "closed" model event, tells plugins about it, saves
    // its files and selects the new device in its place.
    ASSERT_TRUE(model->update_device(L"B (2)"));
    EXPECT_EQ(take_log(), (Log{"pipeline B (2)", "selected B (2)"}));
    EXPECT_EQ(model->devices.size(), 1u);
    EXPECT_FALSE(sources[L"A (1)"]->is_open());
    EXPECT_EQ(plugin->closed, (std::vector<std::wstring>{L"A (1)"}));
    // The old device's files were written.
    EXPECT_TRUE(
        std::filesystem::exists(home.path() / ".config" / "Caliqo 3.0.0.503" / "A (1).json"));

    failing.insert(L"C (3)");
    // A swap to a device that fails to open keeps the current device selected.
    EXPECT_FALSE(model->update_device(L"C (3)"));
    EXPECT_EQ(short_name(model->device().get()), "B (2)");
    app::PluginManager::onClose();

    model->close_device(model->device(), true, false);
    LogCapture capture;
    // With no device selected the swap fails and logs the error of close_device().
    EXPECT_FALSE(model->update_device(L"D"));
    EXPECT_TRUE(capture.contains("error|MainModel::close_device() failed: No device selected."));
}

TEST_F(ModelTest, LostDevicesAreReportedFirstAndThenClosed) {
    model->open_device(L"A", false);
    model->open_device(L"B", false);
    model->open_device(L"C", false);
    take_log();
    sources[L"A"]->lose_device();
    sources[L"C"]->lose_device();
    // One tick reports every lost device first, then closes them, then selects a remaining one.
    model->update();
    EXPECT_EQ(take_log(), (Log{"lost A", "lost C", "closed A", "closed C", "selected B"}));
    EXPECT_EQ(model->devices.size(), 1u);
}

TEST_F(ModelTest, NoImagesAreReportedByTheTick) {
    // Static so the capture-less lambda below can read it as the meter's clock.
    static std::int64_t now = 0;
    model->open_device(L"A", false);
    auto device = model->device();
    device->meter.clock = [] { return now; };
    sources[L"A"]->sending = false;
    model->start();
    take_log();
    // The source sends no frames, so 5'001 ms after the start the tick reports that no images
    // arrive.
    now = 5'001;
    model->update();
    EXPECT_EQ(take_log(), (Log{"no images A"}));
}

TEST_F(ModelTest, StartAndFormatChangesOnTheSelectedDevice) {
    model->open_device(L"A", false);
    take_log();
    model->start();
    EXPECT_TRUE(model->device()->isRunning());
    // Changing the rate on a running device stops and starts it again, hence the second "starting
    // A", and it keeps running afterwards.
    model->set_framerate(30);
    EXPECT_EQ(take_log(), (Log{"starting A", "starting A"}));
    EXPECT_FLOAT_EQ(model->device()->framerate(), 30.0f);
    EXPECT_TRUE(model->device()->isRunning());

    model->stop();
    model->set_framerate(15);
    EXPECT_FALSE(model->device()->isRunning()) << "a stopped device stays stopped";
    take_log();

    // A change the source refuses leaves the device stopped and reaches the caller.
    model->start();
    // The fake refuses this format: the exception reaches the caller and the device is left
    // stopped.
    EXPECT_THROW(model->set_videoformat(L"MONO8 (1x1)"), std::runtime_error);
    EXPECT_FALSE(model->device()->isRunning());

    // A start the source refuses is announced as a failure after the "starting" event.
    sources[L"A"]->fail_start = true;
    take_log();
    model->start();
    EXPECT_EQ(take_log(), (Log{"starting A", "failed to start A"}));
}

TEST_F(ModelTest, CommandsWithoutASelectedDeviceLogAndDoNothing) {
    LogCapture capture;
    model->start();
    model->stop();
    model->set_framerate(30);
    model->set_videoformat(L"x");
    model->set_BinningMode("x");
    model->set_videonorm("x");
    // Without a selected device the snap returns an empty image with no data and width 0.
    const auto snap = model->snap_image();
    // Each command logs its own error line; set_videonorm has no line checked here.
    for (const char* line : {"MainModel::start() failed: No device selected.",
                             "MainModel::stop() failed: No device selected.",
                             "MainModel::set_framerate() failed: No device selected.",
                             "MainModel::set_videoformat() failed: No device selected.",
                             "MainModel::set_BinningMode() failed: No device selected.",
                             "MainModel::snap_image() failed: No device selected."}) {
        EXPECT_TRUE(capture.contains(std::string("error|") + line)) << line;
    }
    EXPECT_EQ(snap.data, nullptr);
    EXPECT_EQ(snap.width, 0u);
    EXPECT_TRUE(take_log().empty());
}

TEST_F(ModelTest, UnusedDevicesHideCamerasWhoseSerialIsOpen) {
    cameras = {{L"Import image file ...", L""}, {L"X", L"1"}, {L"Y", L"2"}, {L"Z", L"3"}};
    model->open_device(L"Other name (2)", false);
    // The open device has serial 2, so Y (2) is hidden though its name differs; entries without a
    // serial stay listed.
    EXPECT_EQ(model->unused_devices(),
              (std::vector<std::wstring>{L"Import image file ...", L"X (1)", L"Z (3)"}));
}

TEST_F(ModelTest, CloseSavesEveryDeviceAndAnnouncesIt) {
    model->open_device(L"B (2)", false);
    model->open_device(L"A (1)", false);
    model->start();
    take_log();
    model->close();
    // Close closes the devices by name, A (1) before B (2), regardless of opening order.
    EXPECT_EQ(take_log(), (Log{"closed A (1)", "closed B (2)"}));
    EXPECT_TRUE(model->devices.empty());
    EXPECT_EQ(model->device(), nullptr);
    const auto data = home.path() / ".config" / "Caliqo 3.0.0.503";
    for (const char* file : {"A (1).json", "A (1)_sequence.json", "A (1)_histogram.json",
                             "B (2).json", "configuration.json", "A (1)_Invert_.json"}) {
        EXPECT_TRUE(std::filesystem::exists(data / file)) << file;
    }
}

TEST_F(ModelTest, ASavedDeviceStateIsRestoredInsteadOfTheBestFormat) {
    auto& fakes = sources;
    // Wraps the fixture's factory so each fake source offers RGB32 first and MONO8 second.
    model->make_controller = [&, original = model->make_controller](const std::wstring& name,
                                                                    bool still) {
        auto device = original(name, still);
        fakes[name]->formats = {
            test_fakes::make_format(zor_imagesource::image_type::RGB32, 64, 48),
            test_fakes::make_format(zor_imagesource::image_type::MONO8, 64, 48)};
        return device;
    };
    model->open_device(L"A (1)", false);
    model->set_videoformat(L"MONO8 (64x48)");
    // Closing writes the device state, so reopening restores MONO8 instead of the default RGB32.
    model->close_device(model->device(), true, false);

    model->open_device(L"A (1)", false);
    EXPECT_EQ(model->device()->videoformat(), L"MONO8 (64x48)");
}

// A colour camera offering RGB32 and BGGR16 at 1920x1080, each at 7.5, 15 and 30 fps; opened
// afresh it runs RGB32 at 15 fps (its best format at a reasonable rate), while the source on its
// own would pick its first rate. Restoring keeps each saved setting the camera still takes: the
// format when offered (in the saved binning or, when that is refused, in the current one); the
// rate when it is a finite rate the format offers, else the nearest one it does. Whatever the file
// does not give (a format, a rate: text is no rate) is chosen as for a newly opened camera, and
// a saved format that cannot be used is logged. The device file written at close holds what ran.
TEST_F(ModelTest, ASavedFormatTheCameraStillOffersIsKept) {
    struct Case {
        const char* what;
        const char* state; // nullptr: no device file
        bool refuses_binning;
        std::wstring format;
        float rate;
        std::vector<std::string> warnings; // logged among others
    };
    // The warning logged when a saved format cannot be restored and the default format is used
    // instead.
    const std::string gone = "warning|The saved video format of 'Colour (1)' cannot be used; it "
                             "starts with its default format.";
    // Builds the warning for a saved rate BGGR16 does not offer, e.g. a saved 20 gives "it runs at
    // 15 fps" since 20 is 5 from 15 and 10 from 30.
    const auto rate_line = [](const std::string& saved, const std::string& runs) {
        return "warning|The saved frame rate of 'Colour (1)' (" + saved +
               " fps) is not offered by BGGR16 (1920x1080); it runs at " + runs + " fps.";
    };
    const Case cases[] = {
        {"no device file", nullptr, false, L"RGB32 (1920x1080)", 15.0f, {}},
        {"no video settings", R"({"properties": {}})", false, L"RGB32 (1920x1080)", 15.0f, {}},
        {"an empty file", "", false, L"RGB32 (1920x1080)", 15.0f, {}},
        {"a rate without a format",
         R"js({"settings": {"framerate": 30.0}})js",
         false,
         L"RGB32 (1920x1080)",
         15.0f,
         {}},
        {"everything offered",
         R"js({"settings": {"framerate": 30.0, "videoformat": "BGGR16 (1920x1080)"}})js",
         false,
         L"BGGR16 (1920x1080)",
         30.0f,
         {}},
        {"a rate the format lacks",
         R"js({"settings": {"framerate": 60.0, "videoformat": "BGGR16 (1920x1080)"}})js",
         false,
         L"BGGR16 (1920x1080)",
         30.0f,
         {rate_line("60", "30")}},
        {"a rate nearer the lower one",
         R"js({"settings": {"framerate": 20.0, "videoformat": "BGGR16 (1920x1080)"}})js",
         false,
         L"BGGR16 (1920x1080)",
         15.0f,
         {rate_line("20", "15")}},
        {"a rate close to an offered one",
         R"js({"settings": {"framerate": 29.97, "videoformat": "BGGR16 (1920x1080)"}})js",
         false,
         L"BGGR16 (1920x1080)",
         30.0f,
         {rate_line("29.97", "30")}},
        {"a rate no float holds",
         R"js({"settings": {"framerate": 1e308, "videoformat": "BGGR16 (1920x1080)"}})js",
         false,
         L"BGGR16 (1920x1080)",
         30.0f,
         {rate_line("1e+308", "30")}},
        {"a rate below the float range",
         R"js({"settings": {"framerate": -1e39, "videoformat": "BGGR16 (1920x1080)"}})js",
         false,
         L"BGGR16 (1920x1080)",
         7.5f,
         {rate_line("-1e+39", "7.5")}},
        {"a negative rate",
         R"js({"settings": {"framerate": -1.0, "videoformat": "BGGR16 (1920x1080)"}})js",
         false,
         L"BGGR16 (1920x1080)",
         7.5f,
         {rate_line("-1", "7.5")}},
        {"a rate of 0",
         R"js({"settings": {"framerate": 0.0, "videoformat": "BGGR16 (1920x1080)"}})js",
         false,
         L"BGGR16 (1920x1080)",
         7.5f,
         {rate_line("0", "7.5")}},
        {"no rate",
         R"js({"settings": {"videoformat": "BGGR16 (1920x1080)"}})js",
         false,
         L"BGGR16 (1920x1080)",
         15.0f,
         {}},
        {"a rate as text, which is no rate",
         R"js({"settings": {"framerate": "NaN", "videoformat": "BGGR16 (1920x1080)"}})js",
         false,
         L"BGGR16 (1920x1080)",
         15.0f,
         {}},
        {"infinity as text, which is no rate",
         R"js({"settings": {"framerate": "inf", "videoformat": "BGGR16 (1920x1080)"}})js",
         false,
         L"BGGR16 (1920x1080)",
         15.0f,
         {}},
        {"a binning the camera refuses",
         R"js({"settings": {"binning": 4610, "framerate": 30.0, "videoformat": "BGGR16 (1920x1080)"}})js",
         true,
         L"BGGR16 (1920x1080)",
         30.0f,
         {"warning|Failed to load binning. what(): Binning: not now"}},
        {"a binning the camera refuses, with a format only that binning has",
         R"js({"settings": {"binning": 4610, "framerate": 30.0, "videoformat": "BGGR16 (960x540)"}})js",
         true,
         L"RGB32 (1920x1080)",
         15.0f,
         {"warning|Failed to load binning. what(): Binning: not now", gone}},
        {"a format the camera lost",
         R"js({"settings": {"framerate": 30.0, "videoformat": "BGGR8 (640x480)"}})js",
         false,
         L"RGB32 (1920x1080)",
         15.0f,
         {gone}},
    };
    // The device file lives in the application's data folder and is named by the device's unique
    // name.
    const fs::path file = application::data_path() / "Colour (1).json";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case runs SetUp() and TearDown() by hand so it starts with a fresh model.
        SetUp();
        // Set after SetUp(), so this case's camera gets the two 1920x1080 formats and the three
        // rates when the model opens it.
        configure = [&c](test_fakes::FakeThreadedSource& source) {
            source.formats = {
                test_fakes::make_format(zor_imagesource::image_type::RGB32, 1920, 1080),
                test_fakes::make_format(zor_imagesource::image_type::BGGR16, 1920, 1080)};
            source.rates = {7.5f, 15.0f, 30.0f};
            source.checks_rates = true;
            source.refusal_unsets_format = true;
            if (c.refuses_binning) {
                source.modes = {{1, 1, 1}, {2, 2, 1}};
                source.fail_binning = true;
            }
        };
        // Removing the file from an earlier case, ignoring the error when there is none, so the
        // no-file case really starts without one.
        std::error_code ignored;
        fs::remove(file, ignored);
        if (c.state) {
            helper::save_text_file(file, c.state);
        }
        LogCapture capture;
        ASSERT_TRUE(model->open_device(L"Colour (1)", false));
        const auto colour = model->device();
        EXPECT_EQ(colour->videoformat(), c.format);
        EXPECT_FLOAT_EQ(colour->framerate(), c.rate);
        for (const std::string& line : c.warnings) {
            EXPECT_TRUE(capture.contains(line)) << line << "\n" << capture.text();
        }
        // True when a warning this case expects contains the given part; comparing it with what
        // was logged also fails any warning the case does not expect.
        const auto expected = [&](const std::string& part) {
            return std::any_of(c.warnings.begin(), c.warnings.end(), [&](const std::string& line) {
                return line.find(part) != std::string::npos;
            });
        };
        for (const char* part :
             {"cannot be used", "The saved frame rate", "Failed to load binning"}) {
            EXPECT_EQ(capture.contains(part), expected(part)) << part << "\n" << capture.text();
        }

        // Closing writes the device file again, and its settings must hold the format and rate
        // that actually ran.
        model->close();
        const auto saved = nlohmann::json::parse(helper::load_text_file(file)).at("settings");
        EXPECT_EQ(saved.at("videoformat"), helper::wstring_to_utf8(c.format));
        EXPECT_FLOAT_EQ(saved.at("framerate").get<float>(), c.rate);
        TearDown();
    }
}

TEST_F(ModelTest, FramesOfTheSelectedDeviceFeedTheColourPicker) {
    model->open_device(L"A", false);
    model->open_device(L"B", false); // selected
    // Positions are truncated to pixels: {3.7, 2.2} picks pixel (3, 2).
    model->update_color_picker({L"B", L""}, {3.7f, 2.2f});
    std::vector<zorgx::Vec2<int>> positions;
    std::vector<zorgx::Color> colours;
    model->color_picked += [&](app::IViewBase*, zorgx::Vec2<int> p, zorgx::Color& c) {
        positions.push_back(p);
        colours.push_back(c);
    };
    // A frame of A does not pick.
    std::vector<std::uint8_t> pixels(64 * 48 * 4, 0);
    auto a = model->device(zor_imagesource::DeviceID{L"A", L""});
    // Marked running so the delivered frame is processed by the next update().
    a->running = true;
    sources[L"A"]->deliver({zor_imagesource::image_type::RGB32, 64, 48, 256, false, pixels.data()});
    model->update();
    EXPECT_TRUE(positions.empty());

    auto b = model->device();
    b->running = true;
    // Row 2 at a stride of 256 bytes plus column 3 at 4 bytes per pixel; the bytes are blue,
    // green, red, and the picked colour is red, green, blue, alpha 0.
    std::uint8_t* p = pixels.data() + 2 * 256 + 3 * 4;
    p[0] = 30; // blue
    p[1] = 20;
    p[2] = 10; // red
    sources[L"B"]->deliver({zor_imagesource::image_type::RGB32, 64, 48, 256, false, pixels.data()});
    model->update();
    ASSERT_EQ(positions.size(), 1u);
    EXPECT_EQ(positions[0], (zorgx::Vec2<int>{3, 2}));
    EXPECT_EQ(colours[0], (zorgx::Color{10, 20, 30, 0}));
    // An update without a new frame picks nothing more.
    model->update();
    EXPECT_EQ(positions.size(), 1u) << "one colour per frame";
}

TEST_F(ModelTest, APausedDeviceIsPickedAtOnce) {
    model->open_device(L"A", false);
    model->start();
    model->device()->pause();
    ASSERT_TRUE(model->device()->isPause());
    int picked = 0;
    model->color_picked += [&](app::IViewBase*, zorgx::Vec2<int> p, zorgx::Color&) {
        ++picked;
        EXPECT_EQ(p, (zorgx::Vec2<int>{1, 1}));
    };
    // A paused device delivers no new frame, so the pick happens at once on the current image, at
    // (1, 1), and no pick is left waiting.
    model->update_color_picker({L"A", L""}, {1.9f, 1.2f});
    EXPECT_EQ(picked, 1);
    EXPECT_FALSE(model->color_ready);
}
