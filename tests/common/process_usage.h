#pragma once

// What this process has used so far, for benchmarks that report time and memory beside their
// results: the clock, processor time and resident memory.

#include <cstdlib>
#include <fstream>
#include <string>

#include <sys/resource.h>
#include <time.h>

namespace process_usage {

// Seconds on the monotonic clock.
inline double monotonic_seconds() {
    timespec t{};
    ::clock_gettime(CLOCK_MONOTONIC, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

// Resident memory of this process in MB (2^20 bytes), now.
inline double resident_mb() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("VmRSS:", 0) == 0) {
            return std::atof(line.c_str() + 6) / 1024.0;
        }
    }
    return 0;
}

// The most resident memory this process had so far, in MB.
inline double peak_mb() {
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_maxrss) / 1024.0;
}

// Processor time of this process so far (user and system), in seconds: beside the clock, a
// figure that other work on the machine does not inflate.
inline double cpu_seconds() {
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    const auto seconds = [](const timeval& t) {
        return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6;
    };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

} // namespace process_usage
