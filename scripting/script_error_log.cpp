// Logging a script callback's error once per different text, up to a limit.

#include "scripting/script_error_log.h"

#include <spdlog/spdlog.h>

namespace app {

void ScriptErrorLog::error(const std::string& callback, const std::string& line) {
    Record& record = logged_[callback];
    if (record.silenced || record.lines.count(line) != 0) {
        return;
    }
    if (record.lines.size() == max_texts) {
        record.silenced = true;
        spdlog::error("LUA: function '{}' keeps failing with new errors; they are not logged "
                      "until the script is loaded again.",
                      callback);
        return;
    }
    record.lines.insert(line);
    spdlog::error("{}", line);
}

} // namespace app
