#pragma once

// The log file's sink, which hands every line the file cannot take to standard error instead.

#include <cstddef>
#include <cstdio>
#include <filesystem>
#include <memory>

namespace spdlog::sinks {
class sink;
}

namespace application {

// A sink for the program's log file (rotating at `max_size` bytes, keeping `max_files` old
// files). A log file that cannot be opened (a read-only data folder, or one that does not exist,
// which is not made here) does not stop the program: every line then goes to `fallback`. A line the
// file cannot take later (a full disk) goes to `fallback` too, with the lines written since the
// file's last good flush, so that nothing the program logged is lost. The first time, `fallback`
// gets one line that says why.
std::shared_ptr<spdlog::sinks::sink> make_log_file_sink(const std::filesystem::path& file,
                                                        std::size_t max_size, std::size_t max_files,
                                                        std::FILE* fallback = stderr);

} // namespace application
