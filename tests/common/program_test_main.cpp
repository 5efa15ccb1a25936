// The main of the suites that run the whole program: a private Xvfb with Mesa's software OpenGL
// (3.3, compatibility profile, as the live views need) and the build's resource folder. No
// QApplication here: the program's own context makes one for each run and ends it again.
#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include <gtest/gtest.h>

#include "helper/folders.h"
#include "resource_folder.h"
#include "xvfb_server.h"
#include "zorgx/utils.h"

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    XvfbServer xvfb("1600x1000x24");
    if (!xvfb.running()) {
        std::fprintf(stderr, "%s: %s\n", std::filesystem::path(argv[0]).filename().c_str(),
                     xvfb.error().c_str());
        return 1;
    }
    setenv("QT_QPA_PLATFORM", "xcb", 1);
    setenv("MESA_GL_VERSION_OVERRIDE", "3.3COMPAT", 1);
    setenv("LIBGL_ALWAYS_SOFTWARE", "1", 1);
    helper::setup_directory_paths(build_data_folder(), build_data_folder() / "no-propstore");
    zorgx::set_resource_directory(build_data_folder());
    return RUN_ALL_TESTS();
}
