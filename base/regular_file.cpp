// Opening a file for reading only when it is a regular file.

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

} // namespace zorgx
