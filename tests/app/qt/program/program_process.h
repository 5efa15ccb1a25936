#pragma once

// The built program as a child process with a temporary home folder, for the suites that run
// the whole program: its settings folder, a first-start "configuration.json" that opens the
// stand-in's camera, and waiting for texts in its output and files.

#include <chrono>
#include <csignal>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <thread>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <nlohmann/json.hpp>

#include "helper/folders.h"
#include "temp_folder.h"

namespace program_test {

using namespace std::chrono_literals;

inline const std::string camera = "OVX-Z2000C - usb (47110001)";

inline std::filesystem::path program_file() {
    return std::filesystem::path(CALIQO_BUILD_DIR) / "bin" / "Caliqo";
}

inline std::filesystem::path settings_folder(const TempFolder& home) {
    return home.path() / ".config" / "Caliqo 3.0.0.503";
}

// The program started with HOME set to the folder (or unset), its output going to a file.
// `in_child` runs in the new process just before the program replaces it.
class ProgramProcess {
public:
    ProgramProcess(const std::optional<std::filesystem::path>& home,
                   const std::filesystem::path& output, const std::function<void()>& in_child = {})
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
        if (in_child) {
            in_child();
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
            if (ended()) {
                if (WIFEXITED(*status_)) {
                    return WEXITSTATUS(*status_);
                }
                return std::nullopt;
            }
            std::this_thread::sleep_for(50ms);
        }
        return std::nullopt;
    }

    // True once the program has ended (its status is then kept for wait).
    bool ended() {
        if (!status_) {
            int status = 0;
            if (::waitpid(pid_, &status, WNOHANG) == pid_) {
                status_ = status;
            }
        }
        return status_.has_value();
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
inline bool wait_for_text(const std::filesystem::path& file, const std::string& text,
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

inline void write_configuration(const std::filesystem::path& folder) {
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

} // namespace program_test
