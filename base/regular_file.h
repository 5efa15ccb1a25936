#pragma once

// Opening a file for reading only when it is a regular file, and telling whether a path may be
// written as one.

#include <cstddef>
#include <filesystem>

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

} // namespace zorgx
