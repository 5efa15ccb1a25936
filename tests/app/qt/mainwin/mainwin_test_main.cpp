// The suite's main: a private Xvfb (Mesa's software OpenGL 3.3 compatibility, as the live
// views need), the build's resource folder, English texts, an application context that hands
// out OpenGL pixel buffers and the program's pictures, and one QApplication for every test.
#include <cstdlib>

#include <QApplication>
#include <QSurfaceFormat>
#include <gtest/gtest.h>

#include "app/qt/QtProgramFont.h"
#include "app_core/localization.h"
#include "helper/folders.h"
#include "mainwin_fixture.h"
#include "qt_gl_display.h"
#include "resource_folder.h"
#include "xvfb_server.h"
#include "zorgx/utils.h"

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    XvfbServer xvfb("1600x1000x24");
    if (!xvfb.running()) {
        std::fprintf(stderr, "test_app_mainwin: %s\n", xvfb.error().c_str());
        return 1;
    }
    useSoftwareOpenGL33Compatibility();

    helper::setup_directory_paths(build_data_folder(), build_data_folder() / "no-propstore");
    zorgx::set_resource_directory(build_data_folder());
    Localization::setLanguage(L"en-US");

    QApplication app(argc, argv);
    app::QtView::useProgramFont(build_data_folder());
    // The language switch test closes a window and ends an event loop itself.
    QApplication::setQuitOnLastWindowClosed(false);
    mainwin_test::installContext();
    return RUN_ALL_TESTS();
}
