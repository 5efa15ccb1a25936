#pragma once

// parse_json: one JSON reader for every file the program reads, with a nesting limit so that a
// damaged file cannot exhaust the stack.

#include <string_view>

#include <nlohmann/json.hpp>

namespace helper {

// The deepest nesting of arrays and objects a file of the program may have. The program's own
// files nest a few levels (an objects file with its points: five); the limit is far above that
// and far below what the recursive parts of the JSON library (copy, compare, write) survive on
// a thread's stack, even in a sanitizer build.
inline constexpr int max_json_depth = 512;

// The text as one JSON value, as nlohmann::json::parse reads it (nothing but white space may
// follow the value), for every JSON file the program reads. A document nested deeper than
// max_json_depth is refused like a syntax error, with the library's parse_error, before any
// of it is kept: such a file is damaged, whatever else it holds.
nlohmann::json parse_json(std::string_view text);

} // namespace helper
