// The log file's sink: lines to the rotating file while it takes them, to standard error when it
// cannot.

#include "app/log_file_sink.h"

#include <exception>
#include <filesystem>
#include <mutex>
#include <string>
#include <system_error>
#include <vector>

#include <fmt/format.h>
#include <spdlog/pattern_formatter.h>
#include <spdlog/sinks/base_sink.h>
#include <spdlog/sinks/rotating_file_sink.h>
#include <sys/stat.h>

#include "base/regular_file.h"

namespace application {

namespace {

class LogFileSink : public spdlog::sinks::base_sink<std::mutex> {
public:
    LogFileSink(const std::filesystem::path& path_, std::size_t max_size, std::size_t max_files,
                std::FILE* fallback_)
        : path(path_), fallback(fallback_) {
        // The file library would make a missing folder with all its parents; the log's folder
        // is the data folder, which the program makes only where it may (never without a home
        // folder).
        std::error_code missing;
        if (!std::filesystem::is_directory(path.parent_path(), missing)) {
            divert(std::make_error_code(std::errc::no_such_file_or_directory).message());
            return;
        }
        try {
            file = std::make_shared<spdlog::sinks::rotating_file_sink_st>(
                path.string(), max_size, max_files, false, regular_files_only());
        } catch (const std::exception& e) {
            divert(e.what());
        }
    }

protected:
    void sink_it_(const spdlog::details::log_msg& message) override {
        spdlog::memory_buf_t formatted;
        formatter_->format(message, formatted);
        std::string line(formatted.data(), formatted.size());
        if (file) {
            try {
                file->log(message);
                unflushed.push_back(std::move(line));
                // Bounded: a flush confirms what the file holds so far.
                if (unflushed.size() >= max_unflushed) {
                    flush_();
                }
                return;
            } catch (const std::exception& e) {
                file_failed(e);
            }
        }
        std::fwrite(line.data(), 1, line.size(), fallback);
        std::fflush(fallback);
    }

    void flush_() override {
        if (!file) {
            return;
        }
        try {
            file->flush();
            unflushed.clear();
        } catch (const std::exception& e) {
            file_failed(e);
        }
    }

    // The file writes the same lines as the fallback would.
    void set_pattern_(const std::string& pattern) override {
        set_formatter_(std::make_unique<spdlog::pattern_formatter>(pattern));
    }
    void set_formatter_(std::unique_ptr<spdlog::formatter> formatter) override {
        if (file) {
            file->set_formatter(formatter->clone());
        }
        spdlog::sinks::base_sink<std::mutex>::set_formatter_(std::move(formatter));
    }

private:
    static constexpr std::size_t max_unflushed = 256;

    // A FIFO in the log's place (a common way to watch a log) would hold the start in the file
    // library's open until a reader came, and a link to a device would have the log written
    // into the device: the log is opened only where it is missing or a regular file (links
    // followed). Asked of the file system before every open (the first one and the one after
    // each rotation), which opens nothing, and of the opened file once more.
    spdlog::file_event_handlers regular_files_only() {
        spdlog::file_event_handlers handlers;
        handlers.before_open = [this](const spdlog::filename_t& name) {
            opening = true;
            if (!zorgx::is_regular_file_or_missing(name)) {
                throw spdlog::spdlog_ex(zorgx::not_a_regular_file);
            }
        };
        handlers.after_open = [this](const spdlog::filename_t&, std::FILE* stream) {
            struct stat status {};
            if (::fstat(::fileno(stream), &status) != 0 || !S_ISREG(status.st_mode)) {
                throw spdlog::spdlog_ex(zorgx::not_a_regular_file);
            }
            opening = false;
        };
        return handlers;
    }

    // The file failed; when that was its opening after a rotation, it is closed for good.
    void file_failed(const std::exception& e) {
        divert(e.what());
        if (opening) {
            file.reset();
        }
    }

    // The file failed: says why, once, and hands the lines it may not hold to the fallback.
    void divert(const std::string& reason) {
        if (!told) {
            told = true;
            fmt::print(fallback,
                       "The log file {} cannot be written ({}): log lines go to "
                       "standard error.\n",
                       path.string(), reason);
        }
        for (const std::string& line : unflushed) {
            std::fwrite(line.data(), 1, line.size(), fallback);
        }
        unflushed.clear();
        std::fflush(fallback);
    }

    const std::filesystem::path path;
    std::FILE* const fallback;
    std::shared_ptr<spdlog::sinks::rotating_file_sink_st> file; // null when it could not be opened
    std::vector<std::string> unflushed; // lines the file took since its last good flush
    bool told = false;
    bool opening = false; // an open of the file has begun and not succeeded
};

} // namespace

std::shared_ptr<spdlog::sinks::sink> make_log_file_sink(const std::filesystem::path& file,
                                                        std::size_t max_size, std::size_t max_files,
                                                        std::FILE* fallback) {
    return std::make_shared<LogFileSink>(file, max_size, max_files, fallback);
}

} // namespace application
