#pragma once

// ScriptErrorLog, which keeps an error or warning that repeats at every frame from filling the
// log.

#include <cstddef>
#include <map>
#include <set>
#include <string>

namespace app {

// What one script logged: why its file did not load or run, its callbacks' errors, per callback,
// and what host functions said about its calls (an unknown parameter or text key, a font that
// cannot be loaded). Callbacks run at every frame, and a line that repeats with them is logged
// once, not 30 times a second. A different text is logged (the error changed). After max_texts
// different texts of one callback, of the file, or of the host functions, one more line says
// that further ones are not logged, and nothing more is logged for it.
//
// A script's text reaches the log cut to max_line_bytes (marked as cut), and the record keeps
// only what was logged, so a script cannot fill the log or the memory with long texts. The
// record belongs to the script as the user enabled it: a rebuild after its file changed keeps
// it, so a script that keeps rewriting its file logs no more than one that does not; enabling
// the script again starts an empty record.
class ScriptErrorLog {
public:
    static constexpr std::size_t max_texts = 32;
    static constexpr std::size_t max_line_bytes = 4096;

    // Logs the line at error level unless the callback logged it before.
    void error(const std::string& callback, const std::string& line);

    // Why the script's file could not be loaded or its top-level code failed, at error level,
    // unless that was logged before.
    void loadError(const std::string& line);

    // A host function's complaint about how the script called it, at warning or error level,
    // unless some host function logged the same text for this script before.
    void hostWarning(const std::string& line);
    void hostError(const std::string& line);

    // The line as it is logged: at most max_line_bytes of it (never half a UTF-8 character),
    // followed by " [cut: <n> bytes in all]" when it is longer.
    static std::string cut(const std::string& line);

private:
    struct Record {
        std::set<std::string> lines;
        bool silenced = false;
    };
    // Logs the cut line at error or warning level unless the record holds it; the line that
    // reaches the limit silences the record and logs stopLine at stopError's level instead.
    static void report(Record& record, bool error, const std::string& line, bool stopError,
                       const std::string& stopLine);

    std::map<std::string, Record> logged_; // by callback name
    Record load_;
    Record host_;
};

} // namespace app
