// The program's folders (well-known, resource and property-store) and whole-file reads, safe
// replacing writes and removals that remount a read-only file system when needed, and the
// removal of temporary files that interrupted saves left behind.

#include "helper/folders.h"

#include "base/regular_file.h"
#include "base/text_codec.h"

#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <mutex>
#include <stdexcept>
#include <string_view>
#include <system_error>
#include <utility>

#include <fcntl.h>
#include <spdlog/spdlog.h>
#include <sys/stat.h>
#include <unistd.h>

#include "helper/remount.h"

namespace enviroment {

namespace {

std::filesystem::path home_folder() {
    if (!home_is_set()) {
        // Not the working folder: files named from it would land wherever the program runs.
        return no_home_folder;
    }
    return std::filesystem::path(std::getenv("HOME"));
}

} // namespace

bool home_is_set() {
    const char* home = std::getenv("HOME");
    return home != nullptr && *home != '\0';
}

std::filesystem::path get_folder_path(special_folder folder) {
    switch (folder) {
    case special_folder::root_dir:
        return "/";
    case special_folder::config_dir:
        return home_folder() / ".config";
    case special_folder::local_data_dir:
    case special_folder::user_data_dir:
        return home_folder() / ".local/share";
    case special_folder::system_data_dir:
        return "/usr/share";
    }
    throw std::runtime_error("Unknow folder: enviroment::get_folder_path");
}

} // namespace enviroment

namespace helper {

namespace {

// Written once by setup_directory_paths at start, read afterwards.
std::filesystem::path resource_directory_;
std::filesystem::path propstore_directory_;

std::mutex write_failures_mutex;
std::vector<WriteFailure> write_failures; // guarded by write_failures_mutex

void keep_write_failure(const WriteFailure& failure) {
    constexpr std::size_t kept = 64;
    std::lock_guard lock(write_failures_mutex);
    if (write_failures.size() >= kept) {
        write_failures.erase(write_failures.begin());
    }
    write_failures.push_back(failure);
}

// Keeps the failure and throws it.
[[noreturn]] void fail(const char* text, const std::filesystem::path& path, std::string reason) {
    WriteFailure failure{path, std::move(reason)};
    keep_write_failure(failure);
    throw write_error(text + path.string(), std::move(failure));
}

// The temporary file of a save: ".<name>.tmp<process id>_<number>" beside the target.
constexpr std::string_view temporary_mark = ".tmp";

std::string temporary_name(const std::filesystem::path& target, unsigned number) {
    return "." + target.filename().string() + std::string(temporary_mark) +
           std::to_string(::getpid()) + "_" + std::to_string(number);
}

// The process that made a temporary file of that name; 0 when the name is no such file's.
pid_t temporary_owner(const std::string& name) {
    const std::size_t mark = name.rfind(temporary_mark);
    if (name.size() < 2 || name[0] != '.' || mark == std::string::npos || mark < 2) {
        return 0;
    }
    const std::string_view rest = std::string_view(name).substr(mark + temporary_mark.size());
    const std::size_t separator = rest.find('_');
    const auto digits = [](std::string_view text) {
        return !text.empty() && text.size() <= 9 &&
               text.find_first_not_of("0123456789") == std::string_view::npos;
    };
    if (separator == std::string_view::npos || !digits(rest.substr(0, separator)) ||
        !digits(rest.substr(separator + 1))) {
        return 0;
    }
    return static_cast<pid_t>(std::stol(std::string(rest.substr(0, separator))));
}

bool process_has_ended(pid_t pid) {
    return pid != ::getpid() && ::kill(pid, 0) != 0 && errno == ESRCH;
}

// Whether nothing has written to the file for leftover_temporary_age.
bool untouched_for_long(const struct stat& status) {
    const auto changed = std::chrono::system_clock::from_time_t(status.st_mtime);
    return std::chrono::system_clock::now() - changed > leftover_temporary_age;
}

// The file a write to `path` reaches: the end of the chain of symbolic links that starts there
// (the path itself when it is no link), whether that file exists or not: a dangling link names
// the file to make. 0, or ELOOP when the links lead round in a loop (or further than the system
// follows links), in the path's folders as well.
int follow_links(const std::filesystem::path& path, std::filesystem::path& target) {
    constexpr int max_links = 40; // as far as the system follows links itself
    target = path;
    for (int links = 0;; ++links) {
        struct stat status {};
        if (::lstat(target.c_str(), &status) != 0) {
            // Missing (the file to make) or not to be examined: the write says why.
            return errno == ELOOP ? ELOOP : 0;
        }
        if (!S_ISLNK(status.st_mode)) {
            return 0;
        }
        if (links == max_links) {
            return ELOOP;
        }
        std::error_code error;
        const std::filesystem::path next = std::filesystem::read_symlink(target, error);
        if (error) {
            return 0;
        }
        target = next.is_absolute() ? next : target.parent_path() / next;
    }
}

// Writes all bytes to fd; false on any error.
bool write_all(int fd, const std::string& bytes) {
    const char* p = bytes.data();
    std::size_t left = bytes.size();
    while (left > 0) {
        const ssize_t n = ::write(fd, p, left);
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            return false;
        }
        p += n;
        left -= static_cast<std::size_t>(n);
    }
    return true;
}

// A fresh file next to the target, created exclusively; -1 when none could be made.
int create_temporary(const std::filesystem::path& target, std::filesystem::path& temporary) {
    static std::atomic<unsigned> counter{0};
    const std::filesystem::path folder = target.parent_path();
    for (int attempt = 0; attempt < 100; ++attempt) {
        temporary = folder / temporary_name(target, counter.fetch_add(1));
        const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0 || errno != EEXIST) {
            return fd;
        }
    }
    return -1;
}

} // namespace

void setup_directory_paths(std::filesystem::path resource_directory,
                           std::filesystem::path propstore_directory) {
    resource_directory_ = std::move(resource_directory);
    propstore_directory_ = std::move(propstore_directory);

    if (!std::filesystem::exists(std::filesystem::status(propstore_directory_))) {
        return;
    }

    const std::filesystem::path probe = propstore_directory_ / "write-test";
    linux::file_descriptor fd(
        ::open(probe.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666));
    if (fd.get() >= 0) {
        set_need_filesystem_rw_lock(false);
    } else {
        set_need_filesystem_rw_lock(write_test_needs_remount(errno));
    }
}

std::filesystem::path dialog_start_folder(const std::filesystem::path& remembered) {
    std::error_code error;
    if (remembered.is_absolute()) {
        const std::filesystem::path start = remembered.lexically_normal();
        for (std::filesystem::path folder = start;; folder = folder.parent_path()) {
            // Up to, not into, the root folder: of a folder tree that is gone entirely, the
            // home folder is the better start.
            if (folder == folder.root_path() && folder != start) {
                break;
            }
            if (std::filesystem::is_directory(folder, error)) {
                return folder;
            }
            if (folder == folder.parent_path()) {
                break;
            }
        }
    }
    const char* home = std::getenv("HOME");
    if (home && *home && std::filesystem::is_directory(home, error)) {
        return home;
    }
    return "/";
}

std::filesystem::path get_resource_directory() {
    return resource_directory_;
}

std::string load_text_file(const std::filesystem::path& path, std::size_t max_size) {
    return zorgx::load_text_file(path, max_size);
}

std::string load_resource_text_file(const std::filesystem::path& relative_path) {
    return load_text_file(resource_directory_ / relative_path);
}

std::string load_propstore_text_file(const std::filesystem::path& relative_path) {
    return load_text_file(propstore_directory_ / relative_path);
}

write_error::write_error(const std::string& text, WriteFailure failure)
    : std::runtime_error(text), failure_(std::move(failure)) {}

void save_text_file(const std::filesystem::path& path, const std::string& bytes) {
    // Write through a symbolic link to the file it names, as writing in place would.
    std::filesystem::path target;
    if (const int error = follow_links(path, target); error != 0) {
        fail("Failed to open for write : ", path, std::generic_category().message(error));
    }
    // A FIFO, a socket or a device node in place of the file (often through a link, such as one
    // to /dev/null) would be replaced by the renamed file: it is left alone.
    if (!zorgx::is_regular_file_or_missing(target)) {
        fail("Failed to open for write : ", path, zorgx::not_a_regular_file);
    }

    std::filesystem::path temporary;
    const int raw_fd = create_temporary(target, temporary);
    if (raw_fd < 0) {
        fail("Failed to open for write : ", path, std::generic_category().message(errno));
    }

    // Keep the permissions of the file being replaced.
    struct stat st {};
    if (::stat(target.c_str(), &st) == 0) {
        ::fchmod(raw_fd, st.st_mode & 07777);
    }
    int error = 0;
    if (!write_all(raw_fd, bytes) || ::fsync(raw_fd) != 0) {
        error = errno;
    }
    if (::close(raw_fd) != 0 && error == 0) {
        error = errno;
    }
    // Asked again just before the replace: the target may have been swapped meanwhile.
    const bool still_regular = error != 0 || zorgx::is_regular_file_or_missing(target);
    if (error == 0 && still_regular && ::rename(temporary.c_str(), target.c_str()) == 0) {
        return;
    }
    if (error == 0 && still_regular) {
        error = errno;
    }

    ::unlink(temporary.c_str());
    fail("Failed to write to : ", path,
         error != 0 ? std::generic_category().message(error) : zorgx::not_a_regular_file);
}

std::vector<WriteFailure> take_write_failures() {
    std::lock_guard lock(write_failures_mutex);
    return std::exchange(write_failures, {});
}

void save_propstore_text_file(const std::filesystem::path& relative_path,
                              const std::string& bytes) {
    save_text_file(propstore_directory_ / relative_path, bytes);
}

void remove_file(std::filesystem::path path) {
    filesys_rw_raii rw;
    std::filesystem::remove(path);
}

void remove_leftover_temporaries(const std::filesystem::path& folder) {
    std::error_code error;
    std::filesystem::directory_iterator entries(folder, error);
    for (; !error && entries != std::filesystem::directory_iterator(); entries.increment(error)) {
        const std::filesystem::path& file = entries->path();
        const pid_t owner = temporary_owner(file.filename().string());
        struct stat status {};
        // The age decides: a process id says nothing of a process in another process-id
        // namespace (a container, a sandbox) that shares the folder and may be saving right now.
        if (owner > 0 && ::lstat(file.c_str(), &status) == 0 && S_ISREG(status.st_mode) &&
            untouched_for_long(status) && process_has_ended(owner)) {
            ::unlink(file.c_str());
        }
    }
}

} // namespace helper
