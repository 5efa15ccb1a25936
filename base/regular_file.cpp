// Opening a file for reading only when it is a regular file, and telling whether a path may be
// written as one.

#include "base/regular_file.h"

#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace zorgx {

opened_file open_regular_file(const std::filesystem::path& path) {
    struct stat status {};
    if (::stat(path.c_str(), &status) != 0) {
        return {.error = errno};
    }
    if (!S_ISREG(status.st_mode)) {
        return {.regular = false};
    }
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        return {.error = errno};
    }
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

} // namespace zorgx
