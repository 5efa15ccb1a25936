/*
 * Swaps spdlog's default logger for one that writes into a ring buffer of 256 entries at trace
 * level, and puts the previous logger back on destruction, so a test sees only what was logged
 * while the object lived; lines() reads those entries back.
 */
#pragma once

// Routes spdlog's default logger into memory for the duration of a test.

#include <memory>
#include <string>
#include <vector>

#include <spdlog/sinks/ringbuffer_sink.h>
#include <spdlog/spdlog.h>

namespace test_fakes {

class LogCapture {
public:
    LogCapture()
        : previous(spdlog::default_logger()),
          sink(std::make_shared<spdlog::sinks::ringbuffer_sink_mt>(256))
    {
        sink->set_pattern("%l %v");
        auto logger = std::make_shared<spdlog::logger>("capture", sink);
        logger->set_level(spdlog::level::trace);
        spdlog::set_default_logger(logger);
    }
    ~LogCapture() { spdlog::set_default_logger(previous); }
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    // "warning Failed to load ..." lines, oldest first.
    std::vector<std::string> lines() const
    {
        auto formatted = sink->last_formatted();
        for (auto& line : formatted) {
            // Each formatted entry ends with the formatter's line ending; stripping it lets tests
            // compare whole lines.
            while (!line.empty() && (line.back() == '\n' || line.back() == '\r'))
                line.pop_back();
        }
        return formatted;
    }

private:
    std::shared_ptr<spdlog::logger> previous;
    std::shared_ptr<spdlog::sinks::ringbuffer_sink_mt> sink;
};

} // namespace test_fakes
