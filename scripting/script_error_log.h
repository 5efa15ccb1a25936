#pragma once

// ScriptErrorLog, which keeps an error or warning that repeats at every frame from filling the
// log.

#include <cstddef>
#include <map>
#include <set>
#include <string>

namespace app {

// What one script object logged: its callbacks' errors, per callback, and what host functions
// said about its calls (an unknown or empty parameter name). Callbacks run at every frame, and a
// line that repeats with them is logged once, not 30 times a second. A different text is logged
// (the error changed); a new script object (the script reloaded or enabled again) starts with an
// empty record. After max_texts different texts of one callback, or of the host functions, one
// more line says that further ones are not logged, and nothing more is logged for it.
class ScriptErrorLog {
public:
    static constexpr std::size_t max_texts = 32;

    // Logs the line at error level unless the callback logged it before.
    void error(const std::string& callback, const std::string& line);

    // A host function's complaint about how the script called it, at warning or error level,
    // unless some host function logged the same text for this script before.
    void hostWarning(const std::string& line);
    void hostError(const std::string& line);

private:
    struct Record {
        std::set<std::string> lines;
        bool silenced = false;
    };
    enum class Verdict { log, stop, drop };
    // Whether the line is to be logged, is the one that reaches the limit (then the record
    // is silenced), or is dropped.
    static Verdict admit(Record& record, const std::string& line);
    void host(bool error, const std::string& line);

    std::map<std::string, Record> logged_; // by callback name
    Record host_;
};

} // namespace app
