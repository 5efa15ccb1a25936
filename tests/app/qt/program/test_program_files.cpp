// The program as a process with settings names in its data folder that link to a FIFO and to a
// device node: the start reads none of them, the close writes none of them and tells which files
// were not saved and why. A temporary file that a save interrupted long ago left in the data
// folder is gone after the start; one written to lately, and any in another folder, stay.

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <optional>
#include <string>

#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include "helper/folders.h"
#include "program_process.h"
#include "temp_folder.h"

namespace {

using namespace std::chrono_literals;
using namespace program_test;
namespace fs = std::filesystem;

// The id of a process that has ended.
pid_t ended_process() {
    const pid_t child = ::fork();
    if (child == 0) {
        ::_exit(0);
    }
    ::waitpid(child, nullptr, 0);
    return child;
}

TEST(ProgramFiles, SettingsThatNameAFifoOrADeviceAreLeftAsTheyAreAndTold) {
    TempFolder home;
    const fs::path settings = settings_folder(home);
    write_configuration(settings);

    // The nodes live in the test's own folder; a device node needs root, a FIFO stands in
    // otherwise.
    const fs::path nodes = home.path() / "nodes";
    fs::create_directories(nodes);
    ASSERT_EQ(::mkfifo((nodes / "fifo").c_str(), 0600), 0);
    const dev_t zero = makedev(1, 5);
    const bool device = ::mknod((nodes / "device").c_str(), S_IFCHR | 0600, zero) == 0;
    if (!device) {
        ASSERT_EQ(::mkfifo((nodes / "device").c_str(), 0600), 0);
    }
    const std::string device_file = camera + ".json";
    const std::pair<std::string, fs::path> links[] = {
        {"window_settings.json", nodes / "fifo"},
        {device_file, nodes / "device"},
        {"avi-settings.json", nodes / "fifo"},
        {camera + "_overlays.json", nodes / "device"},
    };
    for (const auto& [name, node] : links) {
        fs::create_symlink(node, settings / name);
    }
    // The configuration is saved through a link into a folder of the user's.
    const fs::path elsewhere = home.path() / "elsewhere";
    fs::create_directories(elsewhere);
    fs::rename(settings / "configuration.json", elsewhere / "configuration.json");
    fs::create_symlink(elsewhere / "configuration.json", settings / "configuration.json");

    const std::string ended = std::to_string(ended_process());
    const auto long_ago =
        fs::file_time_type::clock::now() - helper::leftover_temporary_age - std::chrono::minutes(1);
    const fs::path leftover = settings / (".configuration.json.tmp" + ended + "_0");
    const fs::path in_progress = settings / (".window_settings.json.tmp" + ended + "_1");
    const fs::path users = elsewhere / (".configuration.json.tmp" + ended + "_2");
    for (const fs::path& file : {leftover, in_progress, users}) {
        helper::save_text_file(file, "half a file");
    }
    fs::last_write_time(leftover, long_ago);
    fs::last_write_time(users, long_ago);

    const fs::path output = home.path() / "output.txt";
    ProgramProcess program(home.path(), output);
    ASSERT_TRUE(program.started());
    ASSERT_TRUE(wait_for_text(output, "Device opened: " + camera, 600s)) << program.output();
    EXPECT_FALSE(fs::exists(leftover));
    EXPECT_TRUE(fs::exists(in_progress));
    program.signal(SIGTERM);
    const std::optional<int> status = program.wait(600s);
    ASSERT_TRUE(status.has_value()) << program.output();
    EXPECT_EQ(*status, 0) << program.output();

    EXPECT_TRUE(fs::is_fifo(fs::symlink_status(nodes / "fifo")));
    struct stat node {};
    ASSERT_EQ(::lstat((nodes / "device").c_str(), &node), 0);
    if (device) {
        EXPECT_TRUE(S_ISCHR(node.st_mode));
        EXPECT_EQ(node.st_rdev, zero);
    } else {
        EXPECT_TRUE(S_ISFIFO(node.st_mode));
    }
    const std::string told = program.output();
    for (const auto& [name, node_path] : links) {
        EXPECT_TRUE(fs::is_symlink(fs::symlink_status(settings / name))) << name;
        EXPECT_NE(told.find("\n" + name + ": not a regular file\n"), std::string::npos)
            << name << "\n"
            << told;
    }
    // The files that are regular were saved as always, the configuration through its link.
    EXPECT_NE(helper::load_text_file(settings / "configuration.json").find(camera),
              std::string::npos);
    EXPECT_TRUE(fs::is_symlink(settings / "configuration.json"));
    EXPECT_TRUE(fs::exists(in_progress));
    EXPECT_EQ(helper::load_text_file(users), "half a file") << "the user's folder keeps its files";
}

} // namespace
