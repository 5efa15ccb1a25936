// parse_json: the JSON reader every file of the program goes through, stopping documents nested
// deeper than max_json_depth.

#include "helper/json_parse.h"

#include <string>

namespace helper {

nlohmann::json parse_json(std::string_view text) {
    using event = nlohmann::json::parse_event_t;
    // The parser itself keeps its levels on the heap, so it is stopped here, at the first array
    // or object that would go past the limit; `depth` counts the levels around it.
    const auto limit_depth = [](int depth, event kind, nlohmann::json&) {
        if ((kind == event::object_start || kind == event::array_start) &&
            depth >= max_json_depth) {
            throw nlohmann::json::parse_error::create(
                101, 0,
                "the document is nested deeper than " + std::to_string(max_json_depth) + " levels",
                nullptr);
        }
        return true;
    };
    return nlohmann::json::parse(text, limit_depth);
}

} // namespace helper
