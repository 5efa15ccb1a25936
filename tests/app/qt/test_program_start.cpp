// The program as a process: its start banner, its data folder and log file, and its exit
// status, on Qt's offscreen platform with a temporary home folder.

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <string>
#include <sys/wait.h>

#include "helper/folders.h"
#include "temp_folder.h"

namespace {

// status stays -1 when the pipe cannot be opened or the process does not end by a normal exit.
struct ProgramRun {
    int status = -1;
    std::string output;
};

// Runs the built program with the environment assignments (or "-u NAME" removals) given.
ProgramRun run_program(const std::string& environment) {
    // env applies the given assignments or removals only to the child process. The offscreen
    // platform lets the program start without a display, and 2>&1 merges error output into what
    // the pipe reads.
    const std::string command = "env " + environment + " QT_QPA_PLATFORM=offscreen '" +
                                std::string(CALIQO_BUILD_DIR) + "/bin/Caliqo' 2>&1";
    ProgramRun result;
    // If popen fails, the result keeps status -1 and empty output.
    FILE* pipe = ::popen(command.c_str(), "r");
    if (!pipe)
        return result;
    std::array<char, 4096> buffer{};
    // Reads in 4096-byte chunks until fread returns 0, at end of output or on error.
    while (const std::size_t n = std::fread(buffer.data(), 1, buffer.size(), pipe))
        result.output.append(buffer.data(), n);
    const int status = ::pclose(pipe);
    // pclose returns a wait status. Only a normal exit yields its code; a signal or failure yields
    // -1.
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
}

// With HOME pointed at a temporary folder, the program must exit with 0 and write log.txt under
// .config and its name-and-version folder. The log must hold, in this order, the session banner,
// the version line, a rule of 51 '#' and the end line with exit code 0.
TEST(ProgramStart, WritesItsBannerIntoANewDataFolderAndEndsCleanly) {
    TempFolder home;
    const ProgramRun run = run_program("HOME='" + home.path().string() + "'");
    EXPECT_EQ(run.status, 0) << run.output;
    const auto log_file = home.path() / ".config" / "Caliqo 3.0.0.503" / "log.txt";
    ASSERT_TRUE(std::filesystem::exists(log_file)) << run.output;
    const std::string log = helper::load_text_file(log_file);
    const auto banner =
        log.find("[Caliqo] [info] ################## new session ####################");
    const auto version = log.find("[Caliqo] [info] Version: Caliqo 3.0.0.503\n");
    const auto rule = log.find("[Caliqo] [info] " + std::string(51, '#') + "\n");
    // The text is matched exactly as the program writes it.
    const auto end = log.find("Application ended with retuncode 0");
    ASSERT_NE(banner, std::string::npos) << log;
    ASSERT_NE(end, std::string::npos) << log;
    EXPECT_LT(banner, version);
    EXPECT_LT(version, rule);
    EXPECT_LT(rule, end);
}

// Removing HOME from the environment must end the program with status 255, and the merged output
// must include the "Unhandled Exception: " message.
TEST(ProgramStart, AStartWithoutAHomeFolderEndsWithStatus255AndTheReason) {
    const ProgramRun run = run_program("-u HOME");
    EXPECT_EQ(run.status, 255) << run.output;
    EXPECT_NE(run.output.find("Unhandled Exception: "), std::string::npos) << run.output;
}

} // namespace
