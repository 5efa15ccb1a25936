// The data folder and the executable's folder.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "app_core/application_paths.h"
#include "temp_folder.h"

namespace fs = std::filesystem;

TEST(ApplicationPaths, NameIsProductAndVersion) {
    EXPECT_STREQ(application::get_program_version_string(), "3.0.0.503");
    EXPECT_EQ(application::name(), "Caliqo 3.0.0.503");
}

TEST(ApplicationPaths, DataPathIsCreatedWithItsParentsInAFreshHome) {
    TempFolder home;
    ScopedEnv env("HOME", home.path().string());
    ASSERT_FALSE(fs::exists(home.path() / ".config"));

    const fs::path data = application::data_path();

    EXPECT_EQ(data, home.path() / ".config" / "Caliqo 3.0.0.503");
    EXPECT_TRUE(fs::is_directory(data));
    // A second call finds it.
    EXPECT_EQ(application::data_path(), data);
}

TEST(ApplicationPaths, DataPathThatCannotBeCreatedThrows) {
    TempFolder home;
    ScopedEnv env("HOME", home.path().string());
    // ".config" is a file: nothing can be created below it.
    { std::ofstream(home.path() / ".config") << "x"; }
    EXPECT_THROW(application::data_path(), fs::filesystem_error);
}

TEST(ApplicationPaths, ExecutablePathIsTheFolderOfTheRunningProgram) {
    const fs::path folder = application::get_main_executable_path();
    EXPECT_TRUE(fs::is_directory(folder));
    EXPECT_TRUE(fs::exists(folder / "test_app_core"));
}
