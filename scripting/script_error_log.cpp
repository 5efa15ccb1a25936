// Logging a script's errors and host-function warnings once per different text, up to a limit,
// each cut to a sane length.

#include "scripting/script_error_log.h"

#include <spdlog/spdlog.h>

namespace app {

namespace {

constexpr const char* hostStopLine =
    "LUA: the script keeps calling host functions wrongly in new ways; this is not logged until "
    "the script is enabled again.";

bool isContinuation(char c) {
    return (static_cast<unsigned char>(c) & 0xC0) == 0x80;
}

} // namespace

std::string ScriptErrorLog::cut(const std::string& line) {
    if (line.size() <= max_line_bytes) {
        return line;
    }
    std::size_t end = max_line_bytes;
    // A UTF-8 character is at most four bytes: step back over the continuation bytes of the
    // one the cut would split.
    for (int back = 0; back < 3 && end > 0 && isContinuation(line[end]); ++back) {
        --end;
    }
    return line.substr(0, end) + " [cut: " + std::to_string(line.size()) + " bytes in all]";
}

void ScriptErrorLog::report(Record& record, bool error, const std::string& line, bool stopError,
                            const std::string& stopLine) {
    if (record.silenced) {
        return;
    }
    const std::string logged = cut(line);
    if (record.lines.count(logged) != 0) {
        return;
    }
    if (record.lines.size() == max_texts) {
        record.silenced = true;
        spdlog::log(stopError ? spdlog::level::err : spdlog::level::warn, "{}", stopLine);
        return;
    }
    spdlog::log(error ? spdlog::level::err : spdlog::level::warn, "{}", logged);
    record.lines.insert(logged);
}

void ScriptErrorLog::error(const std::string& callback, const std::string& line) {
    report(logged_[callback], true, line, true,
           "LUA: function '" + callback +
               "' keeps failing with new errors; they are not logged until the script is "
               "enabled again.");
}

void ScriptErrorLog::loadError(const std::string& line) {
    report(load_, true, line, true,
           "LUA: the script keeps failing to load with new errors; they are not logged until "
           "the script is enabled again.");
}

void ScriptErrorLog::hostWarning(const std::string& line) {
    report(host_, false, line, false, hostStopLine);
}

void ScriptErrorLog::hostError(const std::string& line) {
    report(host_, true, line, false, hostStopLine);
}

} // namespace app
