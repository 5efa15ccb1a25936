// The suite's main: the build's resource folder (language files), English texts and one
// temporary HOME with the test scripts for the whole process.
#include <gtest/gtest.h>

#include "app_core/localization.h"
#include "helper/folders.h"
#include "overlay_fixture.h"
#include "resource_folder.h"
#include "zorgx/utils.h"

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    helper::setup_directory_paths(build_data_folder(), build_data_folder() / "no-propstore");
    zorgx::set_resource_directory(build_data_folder());
    Localization::setLanguage(L"en-US");
    ::testing::AddGlobalTestEnvironment(new overlay_test::HomeEnvironment);
    return RUN_ALL_TESTS();
}
