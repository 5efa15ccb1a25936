// The data folder and the executable's folder.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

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

TEST(ApplicationPaths, AWritableDataFolderHasNoProblem) {
    TempFolder home;
    ScopedEnv env("HOME", home.path().string());
    EXPECT_EQ(application::data_folder_problem(), "");
    EXPECT_TRUE(fs::is_directory(home.path() / ".config" / "Caliqo 3.0.0.503"));
}

// A data folder that cannot be made is no error: its path is given all the same, nothing is
// made on the way, and the reason is told. Without HOME the folder lies in a home folder that
// never exists, never in the working folder.
TEST(ApplicationPaths, ADataFolderThatCannotBeMadeIsNamedWithTheReason) {
    struct Case {
        const char* what;
        const char* home; // below the temporary folder; null: HOME unset
        const char* file; // made as a regular file below the temporary folder first
        const char* data; // the data folder expected, below the temporary folder
        const char* reason;
    };
    const Case cases[] = {
        {"HOME unset", nullptr, nullptr, nullptr, "HOME is not set"},
        {"HOME empty", "", nullptr, nullptr, "HOME is not set"},
        {"HOME a file", "home", "home", "home/.config/Caliqo 3.0.0.503", "Not a directory"},
        {"\".config\" a file", "home", "home/.config", "home/.config/Caliqo 3.0.0.503",
         "Not a directory"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempFolder scratch;
        fs::create_directories(scratch.path() / "work");
        const fs::path work = fs::current_path();
        fs::current_path(scratch.path() / "work");
        if (c.file) {
            fs::create_directories((scratch.path() / c.file).parent_path());
            std::ofstream(scratch.path() / c.file) << "x";
        }
        std::optional<std::string> home;
        if (c.home) {
            home = *c.home ? (scratch.path() / c.home).string() : std::string();
        }
        ScopedEnv env("HOME", home);

        fs::path data;
        EXPECT_NO_THROW(data = application::data_path());
        EXPECT_EQ(application::data_folder_problem(), c.reason);
        if (c.data) {
            EXPECT_EQ(data, scratch.path() / c.data);
        } else {
            EXPECT_EQ(data, fs::path("/nonexistent/.config/Caliqo 3.0.0.503"));
            EXPECT_FALSE(fs::exists("/nonexistent"));
        }
        EXPECT_TRUE(fs::is_empty(scratch.path() / "work")) << "nothing in the working folder";
        if (c.file) {
            EXPECT_TRUE(fs::is_regular_file(scratch.path() / c.file));
        }
        fs::current_path(work);
    }
}

TEST(ApplicationPaths, ExecutablePathIsTheFolderOfTheRunningProgram) {
    const fs::path folder = application::get_main_executable_path();
    EXPECT_TRUE(fs::is_directory(folder));
    EXPECT_TRUE(fs::exists(folder / "test_app_core"));
}
