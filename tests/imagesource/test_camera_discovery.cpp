// Camera library start-up and device discovery against the camera-stack stand-in.

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "camera_test_support.h"
#include "helper/text.h"
#include "imagesource/ovix_discovery.h"
#include "imagesource/ovix_imagesource.h"

using namespace zor_imagesource;

namespace {

// Converts each unique name to UTF-8 so lists can be compared with narrow literals.
std::vector<std::string> unique_names(const std::vector<DeviceID>& devices) {
    std::vector<std::string> out;
    for (const auto& d : devices) {
        out.push_back(helper::wstring_to_utf8(d.uniqueName()));
    }
    return out;
}

// Runs in a fresh process (death-test child): GStreamer is not initialised yet there.
[[noreturn]] void exit_with(bool ok) {
    // std::_Exit ends the child without running atexit handlers or static destructors, so only its
    // exit code carries the result back to EXPECT_EXIT.
    std::_Exit(ok ? 0 : 1);
}

} // namespace

TEST(CameraLibDeathTest, BeforeStartUpEverythingRefuses) {
    // The threadsafe style runs the child in a freshly started copy of the test binary, so the
    // camera library is not yet started there even when the parent has started it.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const auto child = [] {
        unsetenv("OVIX_SIM_CAMERAS");
        bool ok = false;
        try {
            // Before init_camera_lib, discovery and source creation must each throw with its own
            // exact message.
            availableVideoCaptureDevice();
        } catch (const std::runtime_error& e) {
            ok = std::string(e.what()) == "GStreamer is not initialized!";
        }
        bool ctor = false;
        try {
            create_image_source();
        } catch (const std::runtime_error& e) {
            ctor = std::string(e.what()) == "gstreamer is not initialized!";
        }
        char arg0[] = "test";
        char* argv[] = {arg0, nullptr};
        int argc = 1;
        char** argv_ptr = argv;
        init_camera_lib(argc, argv_ptr);
        // After start-up the default cameras are listed, and argc and argv_ptr are left unchanged.
        const bool after = !availableVideoCaptureDevice().empty() && argc == 1 && argv_ptr == argv;
        exit_with(ok && ctor && after);
    };
    EXPECT_EXIT(child(), ::testing::ExitedWithCode(0), "");
}

TEST(CameraLibDeathTest, WithoutCameraStackStartUpGoesOnWithoutCameras) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const auto child = [] {
        // Only the stream element's folder: the camera stack's plug-in is not found.
        const std::string build = std::getenv("CALIQO_BUILD_DIR");
        // Pointing both plug-in paths at the build's folder alone, and the registry at a separate
        // file, keeps any camera-stack plug-in from being found; start-up must still succeed and
        // list no cameras.
        setenv("GST_PLUGIN_PATH", (build + "/lib/gstreamer-1.0").c_str(), 1);
        setenv("GST_PLUGIN_SYSTEM_PATH", (build + "/lib/gstreamer-1.0").c_str(), 1);
        setenv("GST_REGISTRY", (build + "/gst-registry-no-camera-stack.bin").c_str(), 1);
        char arg0[] = "test";
        char* argv[] = {arg0, nullptr};
        bool ok = true;
        try {
            init_camera_lib(1, argv);
            ok = availableVideoCaptureDevice().empty();
        } catch (...) {
            ok = false;
        }
        exit_with(ok);
    };
    EXPECT_EXIT(child(), ::testing::ExitedWithCode(0), "");
}

class Discovery : public ::testing::Test {
protected:
    // Starts the camera library, which each test here needs before discovery.
    void SetUp() override { camera_test::ensure_camera_lib(); }
};

TEST_F(Discovery, DefaultCamerasAreListedByUniqueName) {
    unsetenv("OVIX_SIM_CAMERAS");
    const auto devices = availableVideoCaptureDevice();
    EXPECT_EQ(unique_names(devices), (std::vector<std::string>{"OVX-Z2000C - usb (47110001)",
                                                               "OVX-M1300 - gige (47110002)"}));
    ASSERT_EQ(devices.size(), 2u);
    // The unique name is the name followed by the serial in parentheses.
    EXPECT_EQ(devices[0].name, L"OVX-Z2000C - usb");
    EXPECT_EQ(devices[0].serial, L"47110001");
}

TEST_F(Discovery, SameModelTwiceGivesTwoUniqueNames) {
    // Two entries of the same model differ only in serial, so the serial keeps the unique names
    // apart.
    camera_test::ScopedCameras cams("A1,4711,usb,GRAY8@640x480@30;A1,4712,usb,GRAY8@640x480@30");
    const auto devices = availableVideoCaptureDevice();
    ASSERT_EQ(devices.size(), 2u);
    EXPECT_EQ(devices[0].name, devices[1].name);
    EXPECT_EQ(unique_names(devices),
              (std::vector<std::string>{"A1 - usb (4711)", "A1 - usb (4712)"}));
}

// Opening a camera by name probes afresh: a camera plugged in since the last probe is found.
TEST_F(Discovery, EveryProbeSeesTheCamerasPluggedInNow) {
    {
        camera_test::ScopedCameras none("");
        // Each ScopedCameras changes what the next probe sees; probe_cameras() must not answer
        // from an earlier list.
        EXPECT_TRUE(probe_cameras().empty());
    }
    camera_test::ScopedCameras one("C3,77,usb,GRAY8@640x480@30");
    const auto probed = probe_cameras();
    EXPECT_EQ(unique_names(probed), (std::vector<std::string>{"C3 - usb (77)"}));
    EXPECT_EQ(unique_names(availableVideoCaptureDevice()), unique_names(probed));
}

TEST_F(Discovery, HandlerSeesEveryRefreshIncludingAnEmptyOne) {
    std::vector<std::vector<DeviceID>> seen;
    // The handler runs once for each refresh, an empty result included.
    set_device_list_changed_handler(
        [&seen](std::vector<DeviceID> list) { seen.push_back(std::move(list)); });
    {
        camera_test::ScopedCameras none("");
        EXPECT_TRUE(availableVideoCaptureDevice().empty());
    }
    {
        camera_test::ScopedCameras one("B2,99,gige,GRAY8@640x480@30");
        EXPECT_EQ(availableVideoCaptureDevice().size(), 1u);
    }
    // Cleared before seen goes out of scope, so later refreshes in other tests do not push into
    // it.
    set_device_list_changed_handler({});
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_TRUE(seen[0].empty());
    ASSERT_EQ(seen[1].size(), 1u);
    EXPECT_EQ(seen[1][0].uniqueName(), L"B2 - gige (99)");
}
