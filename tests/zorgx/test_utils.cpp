// The drawing layer's utilities: resource files read from the resource folder.

#include "zorgx/utils.h"

#include <fstream>

#include <gtest/gtest.h>

#include "temp_folder.h"

namespace {

TEST(ZorgxUtils, ResourceFilesAreReadFromTheResourceFolder) {
    const auto previous = zorgx::get_resource_directory();
    TempFolder folder;
    std::ofstream(folder.path() / "windows10.json", std::ios::binary) << "{\"a\":\r\n1}";
    zorgx::set_resource_directory(folder.path());
    EXPECT_EQ(zorgx::load_resource_text_file("windows10.json"), "{\"a\":\r\n1}");
    zorgx::set_resource_directory(previous);
}

} // namespace
