// The program as a process on the suite's X server, with a temporary home folder: its start
// banner and data folder, its window with the camera restored from "configuration.json", the
// end on SIGTERM that saves like the close button, and the exit status of a failed start.

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <nlohmann/json.hpp>

#include "helper/folders.h"
#include "temp_folder.h"

namespace {

using namespace std::chrono_literals;

const std::string camera = "OVX-Z2000C - usb (47110001)";

std::filesystem::path program_file() {
    return std::filesystem::path(CALIQO_BUILD_DIR) / "bin" / "Caliqo";
}

std::filesystem::path settings_folder(const TempFolder& home) {
    return home.path() / ".config" / "Caliqo 3.0.0.503";
}

// The program started with HOME set to the folder (or unset), its output going to a file.
class ProgramProcess {
public:
    ProgramProcess(const std::optional<std::filesystem::path>& home,
                   const std::filesystem::path& output)
        : output_(output) {
        pid_ = ::fork();
        if (pid_ != 0) {
            return;
        }
        if (home) {
            ::setenv("HOME", home->c_str(), 1);
        } else {
            ::unsetenv("HOME");
        }
        const int fd = ::open(output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (fd >= 0) {
            ::dup2(fd, STDOUT_FILENO);
            ::dup2(fd, STDERR_FILENO);
        }
        const std::string file = program_file().string();
        ::execl(file.c_str(), "Caliqo", static_cast<char*>(nullptr));
        ::_exit(127);
    }
    ~ProgramProcess() {
        if (pid_ > 0 && !status_) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
    }
    ProgramProcess(const ProgramProcess&) = delete;
    ProgramProcess& operator=(const ProgramProcess&) = delete;

    bool started() const { return pid_ > 0; }
    void signal(int number) { ::kill(pid_, number); }

    // The exit status, or nothing when the program did not end in time (or ended by a signal).
    std::optional<int> wait(std::chrono::seconds limit) {
        const auto deadline = std::chrono::steady_clock::now() + limit;
        while (std::chrono::steady_clock::now() < deadline) {
            int status = 0;
            if (::waitpid(pid_, &status, WNOHANG) == pid_) {
                status_ = status;
                if (WIFEXITED(status)) {
                    return WEXITSTATUS(status);
                }
                return std::nullopt;
            }
            std::this_thread::sleep_for(50ms);
        }
        return std::nullopt;
    }

    std::string output() const {
        return std::filesystem::exists(output_) ? helper::load_text_file(output_) : std::string();
    }

private:
    std::filesystem::path output_;
    pid_t pid_ = -1;
    std::optional<int> status_;
};

// Waits until the file holds the text; false when the time is up.
bool wait_for_text(const std::filesystem::path& file, const std::string& text,
                   std::chrono::seconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < deadline) {
        if (std::filesystem::exists(file) &&
            helper::load_text_file(file).find(text) != std::string::npos) {
            return true;
        }
        std::this_thread::sleep_for(100ms);
    }
    return false;
}

void write_configuration(const std::filesystem::path& folder) {
    std::filesystem::create_directories(folder);
    const nlohmann::json device{{"name", camera},
                                {"scrollZoom",
                                 {{"horizontal_flip", false},
                                  {"rotation", 0.0},
                                  {"vertical_flip", false},
                                  {"zoom", 0.45}}}};
    helper::save_text_file(
        folder / "configuration.json",
        nlohmann::json{{"application-settings",
                        {{"devices", nlohmann::json::array({device})}, {"image_directory", ""}}}}
            .dump(4));
}

TEST(ProgramStart, OpensTheSavedCameraAndOnSigtermSavesAndEndsWithStatus0) {
    TempFolder home;
    const auto settings = settings_folder(home);
    write_configuration(settings);
    const auto log_file = settings / "log.txt";

    const auto output = home.path() / "output.txt";
    ProgramProcess program(home.path(), output);
    ASSERT_TRUE(program.started());
    // The console gets every line at once; the log file only when it is flushed.
    ASSERT_TRUE(wait_for_text(output, "Device opened: " + camera, 120s)) << program.output();
    program.signal(SIGTERM);
    const std::optional<int> status = program.wait(60s);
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

TEST(ProgramStart, AStartWithoutAHomeFolderEndsWithStatus255AndTheReason) {
    TempFolder scratch;
    ProgramProcess program(std::nullopt, scratch.path() / "output.txt");
    ASSERT_TRUE(program.started());
    const std::optional<int> status = program.wait(60s);
    ASSERT_TRUE(status.has_value()) << program.output();
    EXPECT_EQ(*status, 255) << program.output();
    EXPECT_NE(program.output().find("Unhandled Exception: "), std::string::npos)
        << program.output();
}

} // namespace
