// parse_json: the JSON reader every file of the program goes through, stopping documents nested
// deeper than max_json_depth.

#include "helper/json_parse.h"

#include <cstddef>
#include <string>

namespace helper {

namespace {

using json = nlohmann::json;

// The library's own document builder with a count of the open arrays and objects. The parser
// keeps its levels on the heap; the tree it builds is what later recursion (copy, compare,
// write) walks, so the first array or object past the limit ends the parse. The library's
// callback form of parse would do the same, but it searches the enclosing container for a
// discarded value at the end of every object: quadratic in the length of an array of objects.
class depth_limited_builder : public nlohmann::detail::json_sax_dom_parser<json> {
public:
    explicit depth_limited_builder(json& result) : json_sax_dom_parser(result, true) {}

    bool start_object(std::size_t elements) {
        enter();
        return json_sax_dom_parser::start_object(elements);
    }
    bool end_object() {
        --depth;
        return json_sax_dom_parser::end_object();
    }
    bool start_array(std::size_t elements) {
        enter();
        return json_sax_dom_parser::start_array(elements);
    }
    bool end_array() {
        --depth;
        return json_sax_dom_parser::end_array();
    }

private:
    void enter() {
        if (depth >= max_json_depth) {
            throw json::parse_error::create(101, 0,
                                            "the document is nested deeper than " +
                                                std::to_string(max_json_depth) + " levels",
                                            nullptr);
        }
        ++depth;
    }

    int depth = 0; // arrays and objects open around the next value
};

} // namespace

nlohmann::json parse_json(std::string_view text) {
    json result;
    depth_limited_builder builder(result);
    // Strict: nothing but white space may follow the value. A syntax error throws the
    // library's parse_error from the builder, as nlohmann::json::parse does.
    json::sax_parse(text, &builder);
    return result;
}

} // namespace helper
