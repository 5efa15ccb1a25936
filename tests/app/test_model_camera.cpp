// The model with the camera-stack stand-in: a camera opened by its unique name streams into a
// sequence, and its state comes back when it is opened again.

#include <gtest/gtest.h>

#include <filesystem>
#include <thread>

#include "app/main_model.h"
#include "camera_test_support.h"
#include "temp_folder.h"

using namespace std::chrono_literals;
namespace fs = std::filesystem;

TEST(ModelWithCamera, ASequenceAtIntervalZeroWritesItsImagesAndTheStateComesBack) {
    camera_test::ensure_camera_lib();
    SKIP_WITHOUT_VARNIS();
    camera_test::ScopedCameras cams("TST-M,4001,usb,GRAY8+GRAY16_LE@320x240@30+15");
    TempFolder home;
    ScopedEnv env("HOME", home.path().string());
    {
        app::MainModel model;
        EXPECT_EQ(model.unused_devices().back(), L"TST-M - usb (4001)");
        ASSERT_TRUE(model.open_device(L"TST-M - usb (4001)", true));
        EXPECT_EQ(model.device()->videoformat(), L"MONO8 (320x240)");
        EXPECT_EQ(model.unused_devices().size(), 1u) << "only the image import is left";
        auto settings = model.selected->sequence.getData();
        settings.targetDirectory = home.path().wstring();
        settings.intervallSeconds = 0;
        settings.imageFiletype = L"PNG";
        settings.endAfterFramesEnabled = true;
        settings.endFrames = 3;
        model.selected->sequence.setData(settings);
        model.selected->sequence.startImageSequence();
        model.device()->view_transform.update([](auto& t) { t.rotation = 90.0f; });
        model.start();
        for (int i = 0; i < 500 && model.selected->sequence.imageSequenceISRunning(); ++i) {
            std::this_thread::sleep_for(10ms);
        }
        EXPECT_FALSE(model.selected->sequence.imageSequenceISRunning());
        model.set_framerate(15);
        model.live_view_ids = {model.device()->device_id};
        model.close();
    }
    for (const char* name : {"Image_0.png", "Image_1.png", "Image_2.png"}) {
        EXPECT_TRUE(fs::exists(home.path() / name)) << name;
    }
    EXPECT_FALSE(fs::exists(home.path() / "Image_3.png"));

    // The settings file lists the camera; a new model reopens and starts it at the saved rate.
    app::MainModel model;
    model.load();
    ASSERT_TRUE(model.device());
    EXPECT_FLOAT_EQ(model.device()->framerate(), 15.0f);
    EXPECT_FLOAT_EQ(model.device()->view_transform.get().rotation, 90.0f);
    EXPECT_TRUE(model.device()->isRunning());
    model.close();
}
