// The program as a process with settings names in its data folder that link to a FIFO and to a
// device node: the start reads none of them, the close writes none of them and tells which files
// were not saved and why; a temporary file that an interrupted save left is gone after the start.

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
    const fs::path leftover =
        settings / (".configuration.json.tmp" + std::to_string(ended_process()) + "_0");
    helper::save_text_file(leftover, "half a file");

    const fs::path output = home.path() / "output.txt";
    ProgramProcess program(home.path(), output);
    ASSERT_TRUE(program.started());
    ASSERT_TRUE(wait_for_text(output, "Device opened: " + camera, 120s)) << program.output();
    EXPECT_FALSE(fs::exists(leftover));
    program.signal(SIGTERM);
    const std::optional<int> status = program.wait(60s);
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
    // The files that are regular were saved as always.
    EXPECT_NE(helper::load_text_file(settings / "configuration.json").find(camera),
              std::string::npos);
}

} // namespace
