// Opening a file for reading only when it is a regular file, reading one whole with a bound, and
// telling whether a path may be written as one.

#include "base/regular_file.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <system_error>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace zorgx {

namespace {

// Builds a result with the given status and errno and leaves bytes empty, so no refusal ever hands
// back part of a file.
file_read failed(file_read::result status, int error = 0) {
    file_read read;
    read.status = status;
    read.error = error;
    return read;
}

// Closes the descriptor when the read ends, whichever way.
struct fd_closer {
    int fd;
    ~fd_closer() { ::close(fd); }
};

} // namespace

opened_file open_regular_file(const std::filesystem::path& path) {
    struct stat status {};
    if (::stat(path.c_str(), &status) != 0) {
        return {.error = errno};
    }
    if (!S_ISREG(status.st_mode)) {
        return {.regular = false};
    }
    // O_NONBLOCK keeps this open from waiting for a writer if the path was swapped for a FIFO
    // after the stat above; the fstat below then refuses it.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        return {.error = errno};
    }
    // Asks again of the descriptor, which is what gets read, so a path replaced between stat and
    // open is still caught; the descriptor is closed here because the caller never receives it.
    if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
        ::close(fd);
        return {.regular = false};
    }
    return {.fd = fd, .size = static_cast<std::size_t>(status.st_size)};
}

bool is_regular_file_or_missing(const std::filesystem::path& path) {
    struct stat status {};
    if (::stat(path.c_str(), &status) != 0) {
        return true;
    }
    return S_ISREG(status.st_mode);
}

file_read read_regular_file(const std::filesystem::path& path, std::size_t max_size) {
    using result = file_read::result;
    const opened_file file = open_regular_file(path);
    // Checked before fd: a not_regular result also carries fd -1, and would otherwise be reported
    // as cannot_open.
    if (!file.regular) {
        return failed(result::not_regular);
    }
    if (file.fd < 0) {
        return failed(result::cannot_open, file.error);
    }
    // Made only once the descriptor is known to be valid; every return below closes it.
    const fd_closer closer{file.fd};
    if (file.size > max_size) {
        return failed(result::too_large);
    }

    file_read out;
    // The reported size is what a real file holds; anything beyond it comes in as it is read.
    out.bytes.reserve(file.size);
    std::array<char, 65536> block;
    for (;;) {
        const ssize_t n = ::read(file.fd, block.data(), block.size());
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n < 0) {
            return failed(result::read_error, errno);
        }
        if (n == 0) {
            return out;
        }
        const auto got = static_cast<std::size_t>(n);
        // Written as a subtraction so it cannot overflow, because bytes.size() never exceeds
        // max_size. With max_size 10, 8 bytes held and 5 read, 5 > 2 gives too_large.
        if (got > max_size - out.bytes.size()) {
            return failed(result::too_large);
        }
        // Grows by doubling, capped at the bound. A /proc file that reports 0 bytes, read in
        // 100-byte chunks, reserves 100, then 200, then 400.
        if (out.bytes.size() + got > out.bytes.capacity()) {
            out.bytes.reserve(
                std::min(max_size, std::max(out.bytes.size() + got, 2 * out.bytes.capacity())));
        }
        out.bytes.append(block.data(), got);
    }
}

std::string why_not_read(const file_read& read, std::size_t max_size) {
    switch (read.status) {
    case file_read::result::ok:
        break;
    case file_read::result::not_regular:
        return "it is not a regular file";
    case file_read::result::too_large:
        return "it holds more than " + std::to_string(max_size) + " bytes";
    case file_read::result::cannot_open:
    case file_read::result::read_error:
        return std::generic_category().message(read.error);
    }
    // Reached only for ok, giving an empty reason.
    return {};
}

} // namespace zorgx
