#pragma once

// Opening a file for reading only when it is a regular file.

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

} // namespace zorgx
