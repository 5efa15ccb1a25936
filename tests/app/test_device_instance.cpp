// Device instances and the per-device files.

#include <gtest/gtest.h>

#include "helper/folders.h"
#include "log_capture.h"
#include "model_fixture.h"

using namespace app_test;
namespace fs = std::filesystem;

namespace {

fs::path data_folder(const TempFolder& home) {
    return home.path() / ".config" / "Caliqo 3.0.0.503";
}

} // namespace

TEST_F(ModelTest, PerDeviceFilesAreNamedByTheCleanedUniqueName) {
    // Per the expectations below, deviceFilename() replaces ':' and '/' with '_' while name()
    // keeps the text as opened, e.g. "USB (12:34/5)" becomes "USB (12_34_5)".
    model->open_device(L"Cam A - USB (12:34/5)", false);
    EXPECT_EQ(model->selected->deviceFilename(), L"Cam A - USB (12_34_5)");
    EXPECT_EQ(model->selected->name(), L"Cam A - USB (12:34/5)");
    // Closing with both flags set writes the three per-device files checked below, each named by
    // the cleaned name plus its suffix.
    model->close_device(model->device(), true, true);
    for (const char* suffix : {".json", "_sequence.json", "_histogram.json"}) {
        EXPECT_TRUE(fs::exists(data_folder(home) / (std::string("Cam A - USB (12_34_5)") + suffix)))
            << suffix;
    }

    model->open_device(L"NoSerial", false);
    EXPECT_EQ(model->selected->deviceFilename(), L"NoSerial");
}

TEST_F(ModelTest, SettingsSurviveAndNamesDifferingOnlyInReplacedCharactersShareThem) {
    // "A:B (1)" and "A/B (1)" both clean to "A_B (1)", so the second open reads the sequence and
    // histogram settings this first close saved.
    model->open_device(L"A:B (1)", false);
    auto settings = model->selected->sequence.getData();
    settings.filenamePrefix = L"Shot";
    model->selected->sequence.setData(settings);
    model->selected->histogram()->setChannelsMode(L"B");
    model->close_device(model->device(), true, true);

    model->open_device(L"A/B (1)", false);
    EXPECT_EQ(model->selected->sequence.getData().filenamePrefix, L"Shot");
    EXPECT_EQ(model->selected->histogram()->channelsMode(), L"B");
}

TEST_F(ModelTest, EmptyOrMissingFilesLeaveTheDefaultsQuietly) {
    fs::create_directories(data_folder(home));
    // An empty sequence file is already there before the open; the open keeps the default prefix
    // "Image" and logs no error for it.
    helper::save_text_file(data_folder(home) / "Q (1)_sequence.json", "");
    LogCapture capture;
    model->open_device(L"Q (1)", false);
    EXPECT_EQ(model->selected->sequence.getData().filenamePrefix, L"Image");
    // Only the sequence file exists, so there is no device state file for load_device_state() to
    // read and it returns false.
    EXPECT_FALSE(model->load_device_state(model->device())) << "no state file yet";
    EXPECT_EQ(capture.text().find("error|"), std::string::npos) << capture.text();
}

TEST_F(ModelTest, DestroyingAnInstanceClosesItsControllerOnce) {
    auto source = std::make_shared<test_fakes::FakeThreadedSource>();
    auto controller = std::make_shared<app::VideoDeviceController>(source, 1);
    ASSERT_TRUE(controller->open_device(L"x"));
    {
        // The controller is closed by hand while the instance still holds it; the source must stay
        // closed after the instance is destroyed.
        app::DeviceInstance instance(controller);
        controller->close();
        EXPECT_FALSE(controller->opened);
    }
    EXPECT_FALSE(source->is_open());
    {
        ASSERT_TRUE(controller->open_device(L"x"));
        // Here the controller is still open when the instance goes out of scope, so the destructor
        // is what closes it.
        app::DeviceInstance instance(controller);
    }
    EXPECT_FALSE(controller->opened) << "the instance closes what it holds";
}
