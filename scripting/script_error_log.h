#pragma once

// ScriptErrorLog, which keeps an error that repeats at every frame from filling the log.

#include <cstddef>
#include <map>
#include <set>
#include <string>

namespace app {

// The errors one script object logged, per callback: a callback runs at every frame, and an
// error that repeats with it is logged once, not 30 times a second. A different text is logged
// (the error changed); a new script object (the script reloaded or enabled again) starts with
// an empty record. After max_texts different texts of one callback, one more line says that
// its further errors are not logged, and nothing more is logged for it.
class ScriptErrorLog {
public:
    static constexpr std::size_t max_texts = 32;

    // Logs the line at error level unless the callback logged it before.
    void error(const std::string& callback, const std::string& line);

private:
    struct Record {
        std::set<std::string> lines;
        bool silenced = false;
    };
    std::map<std::string, Record> logged_; // by callback name
};

} // namespace app
