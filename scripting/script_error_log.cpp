// Logging a script's errors and host-function warnings once per different text, up to a limit.

#include "scripting/script_error_log.h"

#include <spdlog/spdlog.h>

namespace app {

ScriptErrorLog::Verdict ScriptErrorLog::admit(Record& record, const std::string& line) {
    if (record.silenced || record.lines.count(line) != 0) {
        return Verdict::drop;
    }
    if (record.lines.size() == max_texts) {
        record.silenced = true;
        return Verdict::stop;
    }
    record.lines.insert(line);
    return Verdict::log;
}

void ScriptErrorLog::error(const std::string& callback, const std::string& line) {
    switch (admit(logged_[callback], line)) {
    case Verdict::log:
        spdlog::error("{}", line);
        break;
    case Verdict::stop:
        spdlog::error("LUA: function '{}' keeps failing with new errors; they are not logged "
                      "until the script is loaded again.",
                      callback);
        break;
    case Verdict::drop:
        break;
    }
}

void ScriptErrorLog::hostWarning(const std::string& line) {
    host(false, line);
}

void ScriptErrorLog::hostError(const std::string& line) {
    host(true, line);
}

void ScriptErrorLog::host(bool error, const std::string& line) {
    switch (admit(host_, line)) {
    case Verdict::log:
        spdlog::log(error ? spdlog::level::err : spdlog::level::warn, "{}", line);
        break;
    case Verdict::stop:
        spdlog::warn("LUA: the script keeps calling host functions wrongly in new ways; this is "
                     "not logged until the script is loaded again.");
        break;
    case Verdict::drop:
        break;
    }
}

} // namespace app
