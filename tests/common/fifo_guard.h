#pragma once

// Reading a FIFO that nobody writes blocks in open(), and so does writing one that nobody reads.
// A test that reads or writes one runs that on its own thread, so that an open that does block
// is freed again and reported instead of hanging the test.

#include <chrono>
#include <filesystem>
#include <future>
#include <utility>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

// Makes a FIFO at the path; false when the file system cannot hold one.
inline bool make_fifo(const std::filesystem::path& path) {
    return ::mkfifo(path.c_str(), 0600) == 0;
}

// Runs `read` on a thread of its own. True when it returned within the time; otherwise the
// FIFO is opened for writing once, which lets a reader waiting in open() go on, and the answer
// is false.
template <class Read>
bool returns_without_waiting_for_a_writer(const std::filesystem::path& fifo, Read read,
                                          std::chrono::seconds limit = std::chrono::seconds(10)) {
    auto done = std::async(std::launch::async, std::move(read));
    if (done.wait_for(limit) == std::future_status::ready) {
        done.get();
        return true;
    }
    const int writer = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    if (writer >= 0) {
        ::close(writer);
    }
    done.wait();
    return false;
}

// Runs `write` on a thread of its own. True when it returned within the time; otherwise the
// FIFO is opened for reading until `write` has returned, which lets a writer waiting in open()
// go on and takes what it writes, and the answer is false.
template <class Write>
bool returns_without_waiting_for_a_reader(const std::filesystem::path& fifo, Write write,
                                          std::chrono::seconds limit = std::chrono::seconds(10)) {
    auto done = std::async(std::launch::async, std::move(write));
    if (done.wait_for(limit) == std::future_status::ready) {
        done.get();
        return true;
    }
    const int reader = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    done.wait();
    if (reader >= 0) {
        ::close(reader);
    }
    return false;
}
