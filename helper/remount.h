#pragma once

// Remount helpers: running a program without a shell, and keeping "/" or "/boot" writable while
// a file is written on a read-only installation.

#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// In GNU mode the compiler predefines `linux` as a macro; this header needs the name.
#ifdef linux
#undef linux
#endif

// Remounting the root file system (or /boot) read-write around a file operation, for
// installations whose root file system is mounted read-only.

namespace linux {

enum class remount_mode : int {
    read_only = 0,  // "ro"
    read_write = 1, // "rw"
};

// Owns one POSIX file descriptor (-1 for none) and closes it on destruction.
class file_descriptor {
public:
    explicit file_descriptor(int fd = -1) noexcept : fd_(fd) {}
    ~file_descriptor();
    file_descriptor(const file_descriptor&) = delete;
    file_descriptor& operator=(const file_descriptor&) = delete;

    int get() const noexcept { return fd_; }

private:
    int fd_;
};

// Success flag and code of a command run: {true, exit status} when the program exited
// normally; {false, errno} when it could not be started or waited for, {false, signal}
// when a signal ended it.
using exec_result = std::pair<bool, int>;

// Runs a program with an argument vector (no shell). argv[0] is the program's absolute path.
exec_result exec_system(const std::vector<std::string>& argv);

// What the remount helpers use to run their command; exec_system unless replaced.
using command_runner = std::function<exec_result(const std::vector<std::string>& argv)>;

// Replaces the command runner (tests install a fake); returns the previous one.
// An empty runner restores exec_system. Not meant to race with a running remount.
command_runner set_command_runner(command_runner runner);

// Runs "sudo mount -o remount,<ro|rw> <mount point>"; true when it exited with status 0.
bool remount_filesystem(std::string_view mount_point, remount_mode mode);
bool make_filesys_rw();
// Flushes all file-system buffers, then remounts "/" read-only.
bool make_filesys_ro();

} // namespace linux

namespace helper {

// Set by setup_directory_paths when the write test in the property-store folder failed
// because the file system is read-only (EROFS).
bool need_filesystem_rw_lock();
void set_need_filesystem_rw_lock(bool value);

// Whether a failed write test (its errno) means the file system must be remounted.
bool write_test_needs_remount(int error) noexcept;

// While alive, "/" is mounted read-write when need_filesystem_rw_lock() is set.
// The constructor throws std::runtime_error "Failed to make filesystem rw" on failure.
class filesys_rw_raii {
public:
    filesys_rw_raii();
    ~filesys_rw_raii();
    filesys_rw_raii(const filesys_rw_raii&) = delete;
    filesys_rw_raii& operator=(const filesys_rw_raii&) = delete;
};

// The same for "/boot" (no sync before remounting read-only).
class bootsys_rw_raii {
public:
    bootsys_rw_raii();
    ~bootsys_rw_raii();
    bootsys_rw_raii(const bootsys_rw_raii&) = delete;
    bootsys_rw_raii& operator=(const bootsys_rw_raii&) = delete;
};

} // namespace helper
