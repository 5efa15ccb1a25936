// Runs programs without a shell, and remounts "/" or "/boot" read-write around a write on systems
// whose root file system is mounted read-only.

#include "helper/remount.h"

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <mutex>
#include <stdexcept>

#include <spdlog/spdlog.h>
#include <sys/wait.h>
#include <unistd.h>

namespace linux {

namespace {

// The remount command is fixed; nothing from outside reaches the argument vector except
// the mount point chosen in code.
constexpr const char* sudo_path = "/usr/bin/sudo";
constexpr const char* mount_path = "/usr/bin/mount";

// Guards runner_.
std::mutex runner_mutex;
command_runner runner_;

exec_result run_command(const std::vector<std::string>& argv) {
    command_runner runner;
    {
        std::lock_guard lock(runner_mutex);
        runner = runner_;
    }
    return runner ? runner(argv) : exec_system(argv);
}

std::string_view mode_text(remount_mode mode) {
    return mode == remount_mode::read_only ? "ro" : "rw";
}

} // namespace

file_descriptor::~file_descriptor() {
    if (fd_ != -1) {
        ::close(fd_);
    }
}

exec_result exec_system(const std::vector<std::string>& argv) {
    if (argv.empty()) {
        return {false, EINVAL};
    }
    // Build the vector before forking: the child may only call async-signal-safe functions.
    std::vector<char*> args;
    args.reserve(argv.size() + 1);
    for (const auto& a : argv) {
        args.push_back(const_cast<char*>(a.c_str()));
    }
    args.push_back(nullptr);

    std::fflush(stdout);
    const pid_t pid = ::fork();
    if (pid < 0) {
        const int error = errno;
        return {false, error};
    }
    if (pid == 0) {
        ::execv(args[0], args.data());
        ::_exit(127);
    }
    int status = 0;
    pid_t waited;
    do {
        waited = ::waitpid(pid, &status, 0);
    } while (waited < 0 && errno == EINTR);
    std::fflush(stdout);
    if (waited < 0) {
        return {false, errno};
    }
    if (WIFEXITED(status)) {
        return {true, WEXITSTATUS(status)};
    }
    if (WIFSIGNALED(status)) {
        return {false, WTERMSIG(status)};
    }
    return {false, 0};
}

command_runner set_command_runner(command_runner runner) {
    std::lock_guard lock(runner_mutex);
    return std::exchange(runner_, std::move(runner));
}

bool remount_filesystem(std::string_view mount_point, remount_mode mode) {
    const std::string_view mode_name = mode_text(mode);
    const std::vector<std::string> argv{
        sudo_path, mount_path, "-o", "remount," + std::string(mode_name), std::string(mount_point)};
    const auto [ok, code] = run_command(argv);
    if (!ok || code != 0) {
        return false;
    }
    spdlog::trace("Succeeded in remounting '{}' with '{}'", mount_point, mode_name);
    return true;
}

bool make_filesys_rw() {
    return remount_filesystem("/", remount_mode::read_write);
}

bool make_filesys_ro() {
    ::sync();
    return remount_filesystem("/", remount_mode::read_only);
}

} // namespace linux

namespace helper {

namespace {
std::atomic<bool> need_filesystem_rw_lock_{false};
} // namespace

bool need_filesystem_rw_lock() {
    return need_filesystem_rw_lock_.load();
}

void set_need_filesystem_rw_lock(bool value) {
    need_filesystem_rw_lock_.store(value);
}

bool write_test_needs_remount(int error) noexcept {
    // Only a read-only file system is fixed by remounting; a missing permission is not.
    return error == EROFS;
}

filesys_rw_raii::filesys_rw_raii() {
    if (need_filesystem_rw_lock() && !linux::make_filesys_rw()) {
        throw std::runtime_error("Failed to make filesystem rw");
    }
}

filesys_rw_raii::~filesys_rw_raii() {
    if (need_filesystem_rw_lock()) {
        linux::make_filesys_ro();
    }
}

bootsys_rw_raii::bootsys_rw_raii() {
    if (need_filesystem_rw_lock() &&
        !linux::remount_filesystem("/boot", linux::remount_mode::read_write)) {
        throw std::runtime_error("Failed to make filesystem rw");
    }
}

bootsys_rw_raii::~bootsys_rw_raii() {
    if (need_filesystem_rw_lock()) {
        linux::remount_filesystem("/boot", linux::remount_mode::read_only);
    }
}

} // namespace helper
