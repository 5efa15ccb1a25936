#pragma once

// Opening a file for reading only when it is a regular file, reading one whole with a bound, and
// telling whether a path may be written as one.

#include <cstddef>
#include <filesystem>
#include <string>

namespace zorgx {

struct opened_file {
    int fd = -1;          // open for reading (the caller closes it), or -1
    bool regular = true;  // false: the path names no regular file, and nothing was opened
    int error = 0;        // the errno of a failed stat or open
    std::size_t size = 0; // the opened file's size in bytes
};

// A FIFO would hold the caller in open() until a writer comes and a device such as /dev/zero
// would feed it without end: only a regular file (links followed) is opened. The status is asked
// before the open, so that no device is even opened, and again of the opened descriptor, which
// is what is read.
opened_file open_regular_file(const std::filesystem::path& path);

// Why a path is neither read nor written: it names a folder, a FIFO, a socket or a device.
inline constexpr const char* not_a_regular_file = "not a regular file";

// Whether a file may be written at the path: the path, links followed, names a regular file or
// nothing yet. Writing over anything else would replace a FIFO or a device node with a file, or
// block in open() on a FIFO. A path that cannot be examined (a missing folder, no permission)
// counts as writable: the write itself then fails with the system's reason.
bool is_regular_file_or_missing(const std::filesystem::path& path);

// What reading a whole regular file came to.
struct file_read {
    enum class result {
        ok,          // bytes holds the whole file
        not_regular, // no regular file: never opened
        cannot_open, // error: the errno of the failed stat or open
        too_large,   // more than the bound: read no further than one byte past it
        read_error,  // error: the errno of the failed read
    };
    result status = result::ok;
    int error = 0;
    std::string bytes; // empty unless ok
};

// The whole regular file (opened by open_regular_file), when it holds at most max_size bytes.
// The size the file system reports only refuses a file early: files of /proc report 0 or a size
// they do not keep to, and a file may grow while it is read, so the bytes are counted as they
// come and the read stops one byte past the bound. Memory is taken as the bytes arrive, never
// more than the bound.
file_read read_regular_file(const std::filesystem::path& path, std::size_t max_size);

// Why a read of at most max_size bytes came to nothing, as the messages about it say it: "it is
// not a regular file", "it holds more than <max_size> bytes" or the system's text of the error.
// Empty for a read that succeeded.
std::string why_not_read(const file_read& read, std::size_t max_size);

} // namespace zorgx
