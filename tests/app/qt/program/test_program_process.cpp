// The program as a process on the suite's X server, with a temporary home folder: its start
// banner and data folder, its window with the camera restored from "configuration.json", the
// end on SIGTERM that saves like the close button, and the exit status of a failed start.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <linux/capability.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <nlohmann/json.hpp>

#include "folder_listing.h"
#include "helper/folders.h"
#include "program_process.h"
#include "temp_folder.h"

namespace {

using namespace std::chrono_literals;
using namespace program_test;

TEST(ProgramStart, OpensTheSavedCameraAndOnSigtermSavesAndEndsWithStatus0) {
    TempFolder home;
    const auto settings = settings_folder(home);
    write_configuration(settings);
    const auto log_file = settings / "log.txt";

    const auto output = home.path() / "output.txt";
    ProgramProcess program(home.path(), output);
    ASSERT_TRUE(program.started());
    // The console gets every line at once; the log file only when it is flushed.
    ASSERT_TRUE(wait_for_text(output, "Device opened: " + camera, 600s)) << program.output();
    program.signal(SIGTERM);
    const std::optional<int> status = program.wait(600s);
    ASSERT_TRUE(status.has_value()) << program.output();
    EXPECT_EQ(*status, 0) << program.output();

    const std::string log = helper::load_text_file(log_file);
    const auto banner =
        log.find("[Caliqo] [info] ################## new session ####################");
    const auto version = log.find("[Caliqo] [info] Version: Caliqo 3.0.0.503\n");
    const auto rule = log.find("[Caliqo] [info] " + std::string(51, '#') + "\n");
    const auto opened = log.find("Device opened: " + camera);
    const auto signal = log.find("Signal 15 received: closing the program.");
    const auto end = log.find("Application ended with retuncode 0");
    ASSERT_NE(banner, std::string::npos) << log;
    ASSERT_NE(signal, std::string::npos) << log;
    ASSERT_NE(end, std::string::npos) << log;
    EXPECT_LT(banner, version);
    EXPECT_LT(version, rule);
    EXPECT_LT(rule, opened);
    EXPECT_LT(opened, signal);
    EXPECT_LT(signal, end);

    // Saved as the close button saves: the window's first rectangle and the open camera.
    const auto window =
        nlohmann::json::parse(helper::load_text_file(settings / "window_settings.json"));
    EXPECT_EQ(window.at("position-size").at("position"), (nlohmann::json{{"x", 64}, {"y", 64}}));
    EXPECT_EQ(window.at("position-size").at("size"), (nlohmann::json{{"x", 960}, {"y", 704}}));
    const auto configuration =
        nlohmann::json::parse(helper::load_text_file(settings / "configuration.json"));
    const auto& devices = configuration.at("application-settings").at("devices");
    ASSERT_EQ(devices.size(), 1u) << configuration.dump();
    EXPECT_EQ(devices[0].at("name"), camera);
}

// The colour camera offers BGGR16 (1920x1080) at 30 and 15 fps. Saved with that format at 60
// fps, it comes back in that format at the nearest rate it offers, says which setting it could
// not apply, and the close writes the format back.
TEST(ProgramStart, ASavedFormatTheCameraStillOffersOutlivesARateItLacks) {
    TempFolder home;
    const auto settings = settings_folder(home);
    write_configuration(settings);
    const auto device_file = settings / (camera + ".json");
    helper::save_text_file(
        device_file,
        R"js({"settings": {"framerate": 60.0, "videoformat": "BGGR16 (1920x1080)"}})js");

    const auto output = home.path() / "output.txt";
    ProgramProcess program(home.path(), output);
    ASSERT_TRUE(program.started());
    ASSERT_TRUE(wait_for_text(output, "Device opened: " + camera, 600s)) << program.output();
    ASSERT_TRUE(wait_for_text(output, "it runs at", 60s)) << program.output();
    program.signal(SIGTERM);
    const std::optional<int> status = program.wait(600s);
    ASSERT_TRUE(status.has_value()) << program.output();
    EXPECT_EQ(*status, 0) << program.output();

    const std::string log = program.output();
    EXPECT_NE(log.find("The saved frame rate of '" + camera +
                       "' (60 fps) is not offered by BGGR16 (1920x1080); it runs at 30 fps."),
              std::string::npos)
        << log;
    EXPECT_EQ(log.find("cannot be used; it starts with its default format"), std::string::npos)
        << log;
    const auto saved = nlohmann::json::parse(helper::load_text_file(device_file)).at("settings");
    EXPECT_EQ(saved.at("videoformat"), "BGGR16 (1920x1080)");
    EXPECT_EQ(saved.at("framerate"), 30.0);
}

// Waits until the program's output holds the text; false when the program ended or the time was
// up first.
bool shows(ProgramProcess& program, const std::string& text, std::chrono::seconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < deadline) {
        if (program.output().find(text) != std::string::npos) {
            return true;
        }
        if (program.ended()) {
            return program.output().find(text) != std::string::npos;
        }
        std::this_thread::sleep_for(100ms);
    }
    return false;
}

// A data folder that cannot be made does not end the start: the program runs as with a read-only
// data folder, says why its settings cannot be kept, ends normally on SIGTERM and writes
// nothing (the box that tells it once is the controller's, tested with it).
TEST(ProgramStart, ADataFolderThatCannotBeMadeStartsTheProgramAndGetsNothing) {
    struct Case {
        const char* what;
        const char* reason;
    };
    const Case cases[] = {
        {"HOME unset", "HOME is not set"},
        {"HOME a file", "Not a directory"},
        {"a read-only home without .config", "Permission denied"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempFolder scratch;
        TempFolder out;
        const std::filesystem::path home = scratch.path() / "home";
        std::optional<std::filesystem::path> home_env = home;
        std::function<void()> in_child;
        std::string folder = (home / ".config" / "Caliqo 3.0.0.503").string();
        if (std::string(c.what) == "HOME unset") {
            home_env.reset();
            folder = "/nonexistent/.config/Caliqo 3.0.0.503";
        } else if (std::string(c.what) == "HOME a file") {
            helper::save_text_file(home, "not a folder");
        } else {
            std::filesystem::create_directory(home);
            std::filesystem::permissions(
                home, std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec |
                          std::filesystem::perms::group_read | std::filesystem::perms::group_exec);
            // Root writes through permissions; the program started here does not.
            in_child = [] {
                if (::geteuid() == 0 && ::prctl(PR_CAPBSET_DROP, CAP_DAC_OVERRIDE) != 0) {
                    ::_exit(125);
                }
            };
        }
        const auto before = folder_listing(scratch.path());

        ProgramProcess program(home_env, out.path() / "output.txt", in_child);
        ASSERT_TRUE(program.started());
        const std::string told = "The settings cannot be kept in " + folder + ": " + c.reason;
        ASSERT_TRUE(shows(program, told, 600s)) << program.output();
        // The window is up and working: it answers SIGTERM as its close button.
        ASSERT_TRUE(shows(program, "mainview_on_load", 600s)) << program.output();
        program.signal(SIGTERM);
        const std::optional<int> status = program.wait(600s);
        ASSERT_TRUE(status.has_value()) << program.output();
        EXPECT_EQ(*status, 0) << program.output();

        const std::string output = program.output();
        EXPECT_EQ(output.find("Unhandled Exception"), std::string::npos) << output;
        EXPECT_EQ(folder_listing(scratch.path()), before) << "nothing written";
        EXPECT_FALSE(std::filesystem::exists("/nonexistent"));
        if (std::filesystem::is_directory(home)) {
            std::filesystem::permissions(home, std::filesystem::perms::owner_all,
                                         std::filesystem::perm_options::add);
        }
    }
}

// A program that is killed keeps its log: errors and warnings are in the file as soon as they
// are logged, every other line within about a second. A window settings file that cannot be
// read gives the error to look for.
TEST(ProgramLog, AKilledProgramLeavesItsLastLinesInTheLogFile) {
    TempFolder home;
    const auto settings = settings_folder(home);
    write_configuration(settings);
    helper::save_text_file(settings / "window_settings.json", "{\"language\": ");
    const auto log_file = settings / "log.txt";
    const std::string error = "[Caliqo] [error] Failed to load file. what(): ";

    {
        // Killed as soon as the error is on the console, before anything else could flush.
        ProgramProcess program(home.path(), home.path() / "first.txt");
        ASSERT_TRUE(program.started());
        ASSERT_TRUE(wait_for_text(home.path() / "first.txt", "Failed to load file.", 600s))
            << program.output();
        program.signal(SIGKILL);
        program.wait(60s);
        const std::string log = helper::load_text_file(log_file);
        EXPECT_NE(log.find("[Caliqo] [info] ################## new session"), std::string::npos)
            << log;
        EXPECT_NE(log.find(error), std::string::npos) << log;
    }
    {
        // The lines of a running program reach the file without an error after them.
        ProgramProcess program(home.path(), home.path() / "second.txt");
        ASSERT_TRUE(program.started());
        ASSERT_TRUE(wait_for_text(home.path() / "second.txt", "Device opened: " + camera, 600s))
            << program.output();
        EXPECT_TRUE(wait_for_text(log_file, "Device opened: " + camera, 30s))
            << helper::load_text_file(log_file);
        program.signal(SIGKILL);
        program.wait(60s);
    }
}

// A FIFO named like the log ("mkfifo log.txt" to watch it) does not hold the start: the log's
// lines go to standard error, which says so once, the window comes up with the camera, the FIFO
// stays as it is, and Ctrl+C ends the program as the close button does.
TEST(ProgramLog, AFifoNamedLikeTheLogHoldsNoStartAndStays) {
    TempFolder home;
    const auto settings = settings_folder(home);
    write_configuration(settings);
    const auto log_file = settings / "log.txt";
    ASSERT_EQ(::mkfifo(log_file.c_str(), 0600), 0);

    const auto output = home.path() / "output.txt";
    ProgramProcess program(home.path(), output);
    ASSERT_TRUE(program.started());
    // Before, the start waited in the log's open for a reader without end.
    ASSERT_TRUE(wait_for_text(output, "Device opened: " + camera, 600s)) << program.output();
    program.signal(SIGINT);
    const std::optional<int> status = program.wait(600s);
    ASSERT_TRUE(status.has_value()) << program.output();
    EXPECT_EQ(*status, 0) << program.output();

    const std::string told = program.output();
    const std::string diverted = "The log file " + log_file.string() +
                                 " cannot be written (not a regular file): log lines go to "
                                 "standard error.\n";
    const auto first = told.find(diverted);
    ASSERT_NE(first, std::string::npos) << told;
    EXPECT_EQ(told.find(diverted, first + 1), std::string::npos) << "said once";
    EXPECT_NE(told.find("[Caliqo] [info] ################## new session"), std::string::npos)
        << told;
    EXPECT_NE(told.find("Application ended with retuncode 0"), std::string::npos) << told;
    EXPECT_TRUE(std::filesystem::is_fifo(std::filesystem::symlink_status(log_file)));
    EXPECT_FALSE(std::filesystem::exists(settings / "log.1.txt"));
}

} // namespace
