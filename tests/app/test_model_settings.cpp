// The settings file "configuration.json": its exact text and the restore of the devices it
// lists.

#include <gtest/gtest.h>

#include <fstream>

#include "app_core/application_paths.h"
#include "fifo_guard.h"
#include "helper/folders.h"
#include "log_capture.h"
#include "model_fixture.h"
#include "stb_image_write_static.h"

using namespace app_test;
using Log = std::vector<std::string>;
namespace fs = std::filesystem;

namespace {

// The expected text: devices appear in live_view_ids order (B before Ä), keys are sorted, and the
// non-ASCII names are written as UTF-8 without escapes; the third and fourth values of a view
// transform become vertical_flip and horizontal_flip.
const char* golden = R"js({
    "application-settings": {
        "devices": [
            {
                "name": "B (2)",
                "scrollZoom": {
                    "horizontal_flip": true,
                    "rotation": 90.0,
                    "vertical_flip": false,
                    "zoom": 1.5
                }
            },
            {
                "name": "Ä (1)",
                "scrollZoom": {
                    "horizontal_flip": false,
                    "rotation": 0.0,
                    "vertical_flip": true,
                    "zoom": 1.0
                }
            }
        ],
        "image_directory": "/data/Bilder ü"
    }
})js";

} // namespace

TEST_F(ModelTest, SettingsFileText) {
    // C is opened but left out of live_view_ids, so it must not appear in the file.
    model->open_device(L"Ä (1)", false);
    model->open_device(L"B (2)", false);
    model->open_device(L"C (3)", false); // open, but without a live view
    model->device(zor_imagesource::DeviceID{L"B", L"2"})->view_transform = {1.5f, 90.0f, false,
                                                                            true};
    model->device(zor_imagesource::DeviceID{L"Ä", L"1"})->view_transform = {1.0f, 0.0f, true,
                                                                            false};
    model->live_view_ids = {{L"B", L"2"}, {L"Ä", L"1"}};
    model->image_directory = L"/data/Bilder ü";
    model->save_application_settings();
    EXPECT_EQ(helper::load_text_file(model->settings_path()), golden);
}

TEST_F(ModelTest, EmptySettingsNameTheUserDataFolder) {
    // With no devices and no directory chosen, the image directory is set to HOME/.local/share
    // both in the file and on the model.
    model->save_application_settings();
    const std::string expected = R"js({
    "application-settings": {
        "devices": [],
        "image_directory": ")js" +
                                 (home.path() / ".local/share").string() + R"js("
    }
})js";
    EXPECT_EQ(helper::load_text_file(model->settings_path()), expected);
    EXPECT_EQ(model->image_directory, (home.path() / ".local/share").wstring());
}

// Entries are restored in file order, each with its four events, and the last one opened ends up
// as the selected device.
TEST_F(ModelTest, RestoreReopensInOrderWithTheViewTransforms) {
    cameras = {{L"Ä", L"1"}, {L"B", L"2"}};
    helper::save_text_file(model->settings_path(), golden);
    model->load();
    EXPECT_EQ(take_log(),
              (Log{"pipeline B (2)", "selected B (2)", "opened B (2)", "starting B (2)",
                   "pipeline Ä (1)", "selected Ä (1)", "opened Ä (1)", "starting Ä (1)"}));
    EXPECT_EQ(short_name(model->device().get()), "Ä (1)");
    EXPECT_EQ(model->image_directory, L"/data/Bilder ü");
    const app::live_view_transform b =
        model->device(zor_imagesource::DeviceID{L"B", L"2"})->view_transform;
    EXPECT_FLOAT_EQ(b.zoom, 1.5f);
    EXPECT_FLOAT_EQ(b.rotation, 90.0f);
    EXPECT_TRUE(b.horizontal_flip);
    EXPECT_FALSE(b.vertical_flip);
    EXPECT_TRUE(
        model->device(zor_imagesource::DeviceID{L"Ä", L"1"})->view_transform.get().vertical_flip);
    EXPECT_TRUE(model->device()->isRunning());
}

TEST_F(ModelTest, RestoreSkipsAbsentCamerasAndReopensImageFiles) {
    const fs::path picture = home.path() / "board.png";
    const std::uint8_t pixels[4 * 3 * 2] = {};
    // 4 x 2 RGB pixels with a row stride of 4 x 3 = 12 bytes; stbi_write_png returns zero on
    // failure.
    ASSERT_TRUE(stbi_write_png(picture.c_str(), 4, 2, 3, pixels, 12));
    // Only B is a camera: "Absent (9)" is skipped, and the entry named by a file path is opened as
    // an image file.
    cameras = {{L"B", L"2"}};
    const std::string text =
        R"js({"application-settings": {"devices": [
        {"name": "Absent (9)", "scrollZoom": {"zoom": 2.0, "rotation": 0.0, "horizontal_flip": false, "vertical_flip": false}},
        {"name": ")js" +
        picture.string() +
        R"js(", "scrollZoom": {"zoom": 2.0, "rotation": 180.0, "horizontal_flip": false, "vertical_flip": false}},
        {"name": "B (2)", "scrollZoom": {"zoom": 1.0, "rotation": 0.0, "horizontal_flip": false, "vertical_flip": false}}
    ]}})js";
    helper::save_text_file(model->settings_path(), text);
    model->load();
    // The image file and B.
    ASSERT_EQ(model->devices.size(), 2u);
    const auto still = model->device(zor_imagesource::DeviceID{picture.wstring(), L""});
    ASSERT_TRUE(still);
    EXPECT_EQ(still->source_kind, 0);
    EXPECT_FLOAT_EQ(still->view_transform.get().rotation, 180.0f);
    // An image_directory missing from the file leaves the model's value as it was.
    EXPECT_TRUE(model->image_directory.empty()) << "no image_directory in the file: unchanged";
}

TEST_F(ModelTest, DevicesAsAnObjectAreVisitedValueByValueAndNullRestoresNothing) {
    // When devices is an object its values are read as entries and their keys ignored; null gives
    // no entry at all.
    cameras = {{L"A", L"1"}};
    helper::save_text_file(model->settings_path(),
                           R"js({"application-settings": {"devices": {"x": {"name": "A (1)",
                              "scrollZoom": {"zoom": 1.0, "rotation": 0.0, "horizontal_flip": false,
                              "vertical_flip": false}}}}})js");
    model->load();
    EXPECT_EQ(model->devices.size(), 1u);

    auto other = std::make_unique<app::MainModel>();
    // A model made here does not get the fixture's camera list, so it is handed one.
    other->available_devices = [this] { return cameras; };
    helper::save_text_file(other->settings_path(),
                           R"js({"application-settings": {"devices": null}})js");
    other->load();
    EXPECT_TRUE(other->devices.empty());
}

namespace {

// A view transform with every value at its default.
const char* const plain_view =
    R"js("scrollZoom": {"zoom": 1.0, "rotation": 0.0, "horizontal_flip": false, "vertical_flip": false})js";

// The name is pasted in unescaped, so it must hold no quote or backslash.
std::string device_entry(const std::string& name) {
    return "{\"name\": \"" + name + "\", " + plain_view + "}";
}

// Joins the entries with ", " inside a devices array; an empty list gives "devices": [].
std::string settings_with(const std::vector<std::string>& entries) {
    std::string list;
    for (const auto& entry : entries) {
        list += (list.empty() ? "" : ", ") + entry;
    }
    return R"js({"application-settings": {"devices": [)js" + list + "]}}";
}

} // namespace

// One entry that cannot be restored costs neither the entries after it nor the file: it is
// logged, the next entry is tried, and the file is not set aside.
TEST_F(ModelTest, AnEntryThatFailsIsLoggedAndTheNextOneRestored) {
    // One way an entry between A and B can fail, with the events it should leave in the log.
    struct failing_entry {
        const char* what;
        std::string entry;
        std::set<std::wstring> fails_to_start;
        std::set<std::wstring> refuses_announcement;
        Log expected; // the events of the failing entry, between A's and B's
        // The cases with false fail in a way that is not reported through the load warning checked
        // below.
        bool warns = true;
    };
    const failing_entry cases[] = {
        {"a name that is a number", R"js({"name": 42})js", {}, {}, {}},
        {"an entry without a name", R"js({"nom": "C (3)"})js", {}, {}, {}},
        {"an entry that is no object", "[1, 2]", {}, {}, {}},
        {"a name longer than a file name may be",
         device_entry(std::string(300, 'x') + " (3)"),
         {},
         {},
         {},
         false},
        {"a camera that fails to start",
         device_entry("C (3)"),
         {L"C (3)"},
         {},
         {"pipeline C (3)", "selected C (3)", "opened C (3)", "starting C (3)",
          "failed to start C (3)"},
         false},
        {"a camera that cannot be shown",
         device_entry("C (3)"),
         {},
         {L"C (3)"},
         {"pipeline C (3)", "selected C (3)", "opened C (3)", "closed C (3)", "selected A (1)"}},
    };
    for (const auto& c : cases) {
        // Each case needs a fresh model and settings file, so the fixture is set up and torn down
        // by hand around it.
        SetUp();
        cameras = {{L"A", L"1"}, {L"B", L"2"}, {L"C", L"3"}};
        // The source's name is built as "device (serial)" so it can be matched against the names
        // the case lists.
        configure = [&c](test_fakes::FakeThreadedSource& source) {
            const std::wstring name =
                source.device_name + L" (" + helper::utf8_to_wstring(source.serial) + L")";
            source.fail_start = c.fails_to_start.count(name) > 0;
        };
        // Throwing from the device_opened handler makes the model close C and select A again, as
        // the expected events show.
        model->device_opened += [&c](app::IViewBase*, Device d) {
            if (c.refuses_announcement.count(d->device_id.uniqueName()) > 0) {
                throw std::runtime_error("device not valid.");
            }
        };
        const std::string text =
            settings_with({device_entry("A (1)"), c.entry, device_entry("B (2)")});
        const fs::path file = model->settings_path();
        helper::save_text_file(file, text);
        LogCapture capture;
        model->load();
        EXPECT_EQ(capture.contains("warning|load_application_settings error: "), c.warns)
            << c.what << "\n"
            << capture.text();
        // A's four events, then the failing entry's, then B's four.
        Log expected{"pipeline A (1)", "selected A (1)", "opened A (1)", "starting A (1)"};
        expected.insert(expected.end(), c.expected.begin(), c.expected.end());
        for (const char* line :
             {"pipeline B (2)", "selected B (2)", "opened B (2)", "starting B (2)"}) {
            expected.push_back(line);
        }
        EXPECT_EQ(take_log(), expected) << c.what;
        EXPECT_TRUE(model->device(zor_imagesource::DeviceID{L"B", L"2"})) << c.what;
        // None of these failures makes the file count as unreadable: it stays in place with its
        // text unchanged.
        EXPECT_FALSE(capture.contains("cannot be read")) << c.what << "\n" << capture.text();
        EXPECT_FALSE(fs::exists(fs::path(file) += ".unreadable")) << c.what;
        EXPECT_EQ(helper::load_text_file(file), text) << c.what;
        TearDown();
    }
}

// Neither a settings file nor a still image that is a FIFO holds the start: each is refused with
// a log line, the other entries are restored, and the FIFO in place of the settings file counts
// as unreadable.
TEST_F(ModelTest, AFifoInPlaceOfAFileDoesNotHoldTheRestore) {
    cameras = {{L"B", L"2"}};
    const fs::path still = home.path() / "still.png";
    ASSERT_TRUE(make_fifo(still));
    helper::save_text_file(model->settings_path(),
                           settings_with({device_entry(still.string()), device_entry("B (2)")}));
    LogCapture capture;
    // The load must not block opening a FIFO named as a still image; it is refused and B is still
    // restored.
    EXPECT_TRUE(returns_without_waiting_for_a_writer(still, [this] { model->load(); }));
    EXPECT_TRUE(capture.contains("it is not a regular file")) << capture.text();
    EXPECT_EQ(model->devices.size(), 1u);
    EXPECT_TRUE(model->device(zor_imagesource::DeviceID{L"B", L"2"}));

    // A fresh model for the second half, whose settings file is itself a FIFO.
    TearDown();
    SetUp();
    const fs::path file = model->settings_path();
    fs::remove(file);
    ASSERT_TRUE(make_fifo(file));
    EXPECT_TRUE(returns_without_waiting_for_a_writer(file, [this] { model->load(); }));
    EXPECT_TRUE(model->devices.empty());
    // The FIFO is renamed aside, not copied: what lies at the .unreadable name is still a FIFO.
    EXPECT_EQ(fs::status(fs::path(file) += ".unreadable").type(), fs::file_type::fifo);
}

// A camera whose saved format it no longer offers (here a mono camera saved in a size it lost
// with its binning) opens as a newly opened camera does: with its best format, announced and
// started. The camera source leaves no format selected after refusing one.
TEST_F(ModelTest, ACameraWhoseSavedFormatIsGoneIsRestoredWithItsDefaultFormat) {
    cameras = {{L"Colour", L"1"}, {L"Mono", L"2"}};
    // The sources lose their binned formats, so the format saved in Mono (2).json is refused and
    // the camera falls back to MONO8 (1440x1080).
    configure = test_fakes::mono_camera_without_its_binned_formats;
    helper::save_text_file(
        application::data_path() / "Mono (2).json",
        R"js({"settings": {"binning": 4610, "framerate": 10.0, "videoformat": "MONO16 (720x540)"}})js");
    const std::string text = settings_with({device_entry("Colour (1)"), device_entry("Mono (2)")});
    helper::save_text_file(model->settings_path(), text);
    LogCapture capture;
    model->load();
    EXPECT_TRUE(capture.contains(
        "warning|The saved video format of 'Mono (2)' cannot be used; it starts with its "
        "default format."))
        << capture.text();
    const Log events = take_log();
    for (const char* line :
         {"opened Colour (1)", "starting Colour (1)", "opened Mono (2)", "starting Mono (2)"}) {
        EXPECT_NE(std::find(events.begin(), events.end(), line), events.end()) << line;
    }
    // The fallback opens the camera without a failed start.
    EXPECT_EQ(std::find(events.begin(), events.end(), "failed to start Mono (2)"), events.end());
    const auto mono = model->device(zor_imagesource::DeviceID{L"Mono", L"2"});
    ASSERT_TRUE(mono);
    EXPECT_TRUE(mono->isRunning());
    EXPECT_EQ(mono->videoformat(), L"MONO8 (1440x1080)");
    EXPECT_FALSE(mono->framerates().empty());
    // A format that cannot be used leaves the settings file untouched.
    EXPECT_EQ(helper::load_text_file(model->settings_path()), text) << "the file is kept";
}

TEST_F(ModelTest, AnEntryWithoutAViewTransformIsStillShownAndStarted) {
    cameras = {{L"A", L"1"}};
    // A zoom that is a string makes the view transform unreadable; the camera is still opened and
    // started with zoom 1.
    helper::save_text_file(
        model->settings_path(),
        R"js({"application-settings": {"devices": [{"name": "A (1)", "scrollZoom": {"zoom": "big"}}]}})js");
    LogCapture capture;
    model->load();
    EXPECT_TRUE(capture.contains("warning|load_application_settings error: "));
    EXPECT_EQ(take_log(),
              (Log{"pipeline A (1)", "selected A (1)", "opened A (1)", "starting A (1)"}));
    EXPECT_FLOAT_EQ(model->device()->view_transform.get().zoom, 1.0f);
}

TEST_F(ModelTest, AViewBeyondTheFloatRangeIsShownWithTheDefaultViewAndWrittenBackReadable) {
    cameras = {{L"A", L"1"}, {L"B", L"2"}};
    // 1e39 and -1e39 do not fit in a float, so each whole view falls back to the default, losing
    // A's 90 degree turn and both horizontal flips, while the cameras still start.
    helper::save_text_file(model->settings_path(), R"js({"application-settings": {"devices": [
        {"name": "A (1)", "scrollZoom": {"zoom": 1e39, "rotation": 90.0, "horizontal_flip": true, "vertical_flip": false}},
        {"name": "B (2)", "scrollZoom": {"zoom": 2.0, "rotation": -1e39, "horizontal_flip": true, "vertical_flip": false}}]}})js");
    LogCapture capture;
    model->load();
    EXPECT_TRUE(capture.contains("warning|load_application_settings error: ")) << capture.text();
    ASSERT_EQ(model->devices.size(), 2u);
    for (const auto& id :
         {zor_imagesource::DeviceID{L"A", L"1"}, zor_imagesource::DeviceID{L"B", L"2"}}) {
        const app::live_view_transform view = model->device(id)->view_transform;
        EXPECT_FLOAT_EQ(view.zoom, 1.0f);
        EXPECT_FLOAT_EQ(view.rotation, 0.0f);
        EXPECT_FALSE(view.horizontal_flip);
        EXPECT_TRUE(model->device(id)->isRunning());
    }
    model->live_view_ids = {{L"A", L"1"}, {L"B", L"2"}};
    model->save_application_settings();
    // Finding no "null" shows every number written back is one the file can hold.
    EXPECT_EQ(helper::load_text_file(model->settings_path()).find("null"), std::string::npos);
}

TEST_F(ModelTest, AnUnreadableSettingsFileStartsWithNoDevices) {
    cameras = {{L"A", L"1"}};
    // The file ends inside the first entry, so nothing can be restored.
    helper::save_text_file(model->settings_path(),
                           R"js({"application-settings": {"devices": [{"name": "A (1)")js");
    LogCapture capture;
    model->load();
    EXPECT_TRUE(capture.contains("warning|load_application_settings error: "));
    EXPECT_TRUE(model->devices.empty());
    // No file at all is no error.
    fs::remove(model->settings_path());
    LogCapture quiet;
    model->load();
    EXPECT_EQ(quiet.text(), "");
}

namespace {

// nested_list(3) is "[[[]]]".
std::string nested_list(std::size_t depth) {
    return std::string(depth, '[') + std::string(depth, ']');
}

fs::path kept_aside(const fs::path& file, int copy = 1) {
    fs::path aside = file;
    aside += ".unreadable";
    if (copy > 1) {
        aside += "-" + std::to_string(copy);
    }
    return aside;
}

} // namespace

// A file the load cannot use is moved aside byte for byte before the end of the program writes a
// new one: the user can still mend it. Nesting deep enough to exhaust the stack when the tree is
// copied is refused as damage too.
TEST_F(ModelTest, ADamagedSettingsFileIsKeptAsideBeforeANewOneIsWritten) {
    cameras = {{L"A", L"1"}};
    const std::string entry =
        R"js({"name": "A (1)", "scrollZoom": {"zoom": 1.0, "rotation": 0.0, "horizontal_flip": false, "vertical_flip": false}})js";
    // The two deep cases nest past any sane limit, once at the top of the file and once after a
    // valid entry.
    const std::pair<const char*, std::string> cases[] = {
        {"truncated", R"js({"application-settings": {"devices": [)js" + entry},
        {"binary", std::string("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16)},
        {"nested a million levels",
         R"js({"application-settings": )js" + nested_list(1000000) + "}"},
        {"an entry nested 300000 levels", R"js({"application-settings": {"devices": [)js" + entry +
                                              ", " + nested_list(300000) + "]}}"},
    };
    for (const auto& [what, text] : cases) {
        SetUp();
        const fs::path file = model->settings_path();
        // Clears a copy left by an earlier case, so each case is kept under the first name.
        fs::remove(kept_aside(file));
        helper::save_text_file(file, text);
        LogCapture capture;
        model->load();
        EXPECT_TRUE(capture.contains("warning|load_application_settings error: ")) << what;
        EXPECT_TRUE(capture.contains("error|The settings file '" + file.string() +
                                     "' cannot be read; it is kept as '" +
                                     kept_aside(file).string() + "'."))
            << what << "\n"
            << capture.text();
        EXPECT_EQ(helper::load_text_file(kept_aside(file)), text) << what;
        // Lists every open device for the save, so it writes a devices array.
        model->live_view_ids.clear();
        for (const auto& [id, instance] : model->devices) {
            model->live_view_ids.push_back(id);
        }
        model->save_application_settings();
        // The save writes a new file and leaves the copy set aside untouched.
        EXPECT_EQ(helper::load_text_file(kept_aside(file)), text) << what;
        const std::string written = helper::load_text_file(file);
        EXPECT_NE(written.find("\"devices\": ["), std::string::npos) << what << ": " << written;
        TearDown();
    }
}

// The first damaged file takes the plain aside name, so the second takes the name ending "-2".
TEST_F(ModelTest, ASecondDamagedSettingsFileIsKeptBesideTheFirst) {
    const fs::path file = model->settings_path();
    for (const char* text : {"first", "second"}) {
        helper::save_text_file(file, text);
        model->load();
    }
    EXPECT_EQ(helper::load_text_file(kept_aside(file, 1)), "first");
    EXPECT_EQ(helper::load_text_file(kept_aside(file, 2)), "second");
}

// Every name beside the file is taken: the damaged file stays where it is and is not replaced.
TEST_F(ModelTest, ADamagedSettingsFileThatCannotBeMovedIsNotOverwritten) {
    const fs::path file = model->settings_path();
    helper::save_text_file(file, "broken");
    // Takes every aside name from 1 to 100, so the rename in load finds none free.
    for (int copy = 1; copy <= 100; ++copy) {
        helper::save_text_file(kept_aside(file, copy), "kept");
    }
    LogCapture capture;
    model->load();
    model->save_application_settings();
    EXPECT_TRUE(capture.contains("cannot be read and cannot be renamed")) << capture.text();
    EXPECT_TRUE(capture.contains("error|FAiled to save file. what(): ")) << capture.text();
    // The save refuses to write, and the damaged file keeps its text.
    EXPECT_EQ(helper::load_text_file(file), "broken");
}

// Listing the cameras probes the camera stack; a file naming many devices that are not there
// lists them once, not once per name.
TEST_F(ModelTest, ALoadListsTheCamerasOnceHoweverManyNamesTheFileHolds) {
    cameras = {{L"A", L"1"}, {L"B", L"2"}};
    int listings = 0;
    // Counts each time the model asks for the list of cameras.
    model->available_devices = [this, &listings] {
        ++listings;
        return cameras;
    };
    const std::string view =
        R"js("scrollZoom": {"zoom": 1.0, "rotation": 0.0, "horizontal_flip": false, "vertical_flip": false})js";
    std::string devices;
    // 2000 names matching no camera, so a lookup per name would list the cameras 2000 times.
    for (int i = 0; i < 2000; ++i) {
        devices += R"js({"name": "Unknown )js" + std::to_string(i) + R"js( (0)", )js" + view + "},";
    }
    // The same camera twice opens it once; the second camera is still found after the first.
    devices += R"js({"name": "B (2)", )js" + view + "}, {\"name\": \"B (2)\", " + view +
               "}, {\"name\": \"A (1)\", " + view + "}";
    helper::save_text_file(model->settings_path(),
                           R"js({"application-settings": {"devices": [)js" + devices + "]}}");
    model->load();
    // One listing serves all 2003 entries, and the second "B (2)" adds no events to the log.
    EXPECT_EQ(listings, 1);
    EXPECT_EQ(take_log(),
              (Log{"pipeline B (2)", "selected B (2)", "opened B (2)", "starting B (2)",
                   "pipeline A (1)", "selected A (1)", "opened A (1)", "starting A (1)"}));
}
