// The suite's main: a private Xvfb (Mesa's software OpenGL 3.3 compatibility, as the live
// views need), a temporary home folder, the build's resource folder, English texts, GStreamer
// with the camera-stack stand-in, and one QApplication for every test.
#include <cstdlib>

#include <QApplication>
#include <QSurfaceFormat>
#include <gtest/gtest.h>

#include "app/qt/QtProgramFont.h"
#include "app_core/localization.h"
#include "camera_test_support.h"
#include "capture_fixture.h"
#include "helper/folders.h"
#include "resource_folder.h"
#include "temp_folder.h"
#include "xvfb_server.h"
#include "zorgx/utils.h"

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    XvfbServer xvfb("1600x1000x24");
    if (!xvfb.running()) {
        std::fprintf(stderr, "test_app_capture: %s\n", xvfb.error().c_str());
        return 1;
    }
    TempFolder home;
    ScopedEnv home_env{"HOME", home.path().string()};
    setenv("QT_QPA_PLATFORM", "xcb", 1);
    // "3.3" alone gives Qt a core profile, in which the one-channel (luminance) textures of
    // mono and Bayer images sample as black.
    setenv("MESA_GL_VERSION_OVERRIDE", "3.3COMPAT", 1);
    setenv("LIBGL_ALWAYS_SOFTWARE", "1", 1);
    QSurfaceFormat format;
    format.setVersion(3, 3);
    format.setProfile(QSurfaceFormat::CompatibilityProfile);
    QSurfaceFormat::setDefaultFormat(format);

    helper::setup_directory_paths(build_data_folder(), build_data_folder() / "no-propstore");
    zorgx::set_resource_directory(build_data_folder());
    Localization::setLanguage(L"en-US");

    QApplication app(argc, argv);
    app::QtView::useProgramFont(build_data_folder());
    QApplication::setQuitOnLastWindowClosed(false);
    camera_test::ensure_camera_lib();
    capture_test::installContext();
    return RUN_ALL_TESTS();
}
