#pragma once

// parse_json: one JSON reader for every file the program reads, with a nesting limit so that a
// damaged file cannot exhaust the stack; parse_json_list reads a document's one long list an
// element at a time.

#include <cstddef>
#include <functional>
#include <string>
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

// As parse_json, for a document whose top-level object holds one long list under `key` (an
// array): each element of that list is handed to `element` as soon as it is complete and is
// dropped afterwards, so the list is never held whole; in the document returned it is empty.
// Anything else under `key` (an object, a single value) is kept as parse_json keeps it. A
// document that names `key` twice at its top level is refused like a syntax error (the list
// handed over could not be taken back), and so is one that would hold more than `max_values`
// values at a time (arrays, objects and single values, those of the element in hand included):
// the memory a parse takes stays bounded whatever the text is. An exception from `element` ends
// the parse and is passed on.
nlohmann::json parse_json_list(std::string_view text, const std::string& key,
                               const std::function<void(nlohmann::json&)>& element,
                               std::size_t max_values);

} // namespace helper
