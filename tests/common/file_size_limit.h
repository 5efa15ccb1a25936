#pragma once

// A limit on the size of the files the process writes, which makes writes fail as on a full disk.

#include <csignal>

#include <sys/resource.h>

// Limits the size of the files the process writes for its lifetime; writes beyond it fail with
// EFBIG as on a full disk (the signal the kernel would send instead is ignored meanwhile). Pipes
// and terminals are not limited.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes) {
        ::getrlimit(RLIMIT_FSIZE, &previous);
        previous_handler = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit = previous;
        limit.rlim_cur = bytes;
        ::setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~FileSizeLimit() {
        ::setrlimit(RLIMIT_FSIZE, &previous);
        std::signal(SIGXFSZ, previous_handler);
    }
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

private:
    rlimit previous{};
    void (*previous_handler)(int) = SIG_DFL;
};
