#pragma once

// Captures the default logger's lines in memory, for tests that check what was logged.

#include <cstddef>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include <spdlog/sinks/base_sink.h>
#include <spdlog/spdlog.h>

// Routes the default logger into memory for the lifetime of the object.
// Each line holds "<level>|<message>".
class LogCapture {
public:
    LogCapture() : sink_(std::make_shared<line_sink>()) {
        previous_ = spdlog::default_logger();
        sink_->set_pattern("%l|%v");
        auto logger = std::make_shared<spdlog::logger>("capture", sink_);
        logger->set_level(spdlog::level::trace);
        spdlog::set_default_logger(logger);
    }
    ~LogCapture() { spdlog::set_default_logger(previous_); }
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    // One entry per logged message, oldest first (a message with line breaks stays one entry).
    std::vector<std::string> lines() const { return sink_->lines(); }
    // Every line, each followed by a line break.
    std::string text() const {
        std::string all;
        for (const auto& line : lines()) {
            all += line;
            all += '\n';
        }
        return all;
    }
    bool contains(const std::string& line) const { return text().find(line) != std::string::npos; }
    // The number of lines that hold `part`.
    std::size_t count(const std::string& part) const {
        std::size_t n = 0;
        for (const auto& line : lines()) {
            n += line.find(part) != std::string::npos ? 1 : 0;
        }
        return n;
    }

private:
    class line_sink : public spdlog::sinks::base_sink<std::mutex> {
    public:
        std::vector<std::string> lines() const {
            std::lock_guard lock(lines_mutex_);
            return lines_;
        }

    protected:
        void sink_it_(const spdlog::details::log_msg& msg) override {
            spdlog::memory_buf_t formatted;
            formatter_->format(msg, formatted);
            std::string line(formatted.data(), formatted.size());
            while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) {
                line.pop_back();
            }
            std::lock_guard lock(lines_mutex_);
            lines_.push_back(std::move(line));
        }
        void flush_() override {}

    private:
        mutable std::mutex lines_mutex_;
        std::vector<std::string> lines_;
    };

    std::shared_ptr<line_sink> sink_;
    std::shared_ptr<spdlog::logger> previous_;
};
