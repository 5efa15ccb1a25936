// parse_json: the JSON reader every file of the program goes through, stopping documents nested
// deeper than max_json_depth; parse_json_list: the same reader handing over a document's long
// list an element at a time.

#include "helper/json_parse.h"

#include <cstddef>
#include <limits>
#include <string>

namespace helper {

namespace {

using json = nlohmann::json;

// What parse_json_list hands over element by element.
struct list_reading {
    const std::string& key;
    const std::function<void(json&)>& element;
    std::size_t max_values;
};

// The library's own document builder with a count of the open arrays and objects. The parser
// keeps its levels on the heap; the tree it builds is what later recursion (copy, compare,
// write) walks, so the first array or object past the limit ends the parse. The library's
// callback form of parse would do the same, but it searches the enclosing container for a
// discarded value at the end of every object: quadratic in the length of an array of objects.
//
// With a list to read, the elements of the array under the list's key in the top-level object
// are taken out of the tree as soon as each is complete, and the values the tree holds are
// counted.
class depth_limited_builder : public nlohmann::detail::json_sax_dom_parser<json> {
public:
    explicit depth_limited_builder(json& result, const list_reading* list = nullptr)
        : json_sax_dom_parser(result, true), result(result), list(list) {}

    bool null() {
        arrive();
        json_sax_dom_parser::null();
        return left();
    }
    bool boolean(bool value) {
        arrive();
        json_sax_dom_parser::boolean(value);
        return left();
    }
    bool number_integer(number_integer_t value) {
        arrive();
        json_sax_dom_parser::number_integer(value);
        return left();
    }
    bool number_unsigned(number_unsigned_t value) {
        arrive();
        json_sax_dom_parser::number_unsigned(value);
        return left();
    }
    bool number_float(number_float_t value, const string_t& text) {
        arrive();
        json_sax_dom_parser::number_float(value, text);
        return left();
    }
    bool string(string_t& value) {
        arrive();
        json_sax_dom_parser::string(value);
        return left();
    }
    bool start_object(std::size_t elements) {
        arrive();
        enter();
        return json_sax_dom_parser::start_object(elements);
    }
    bool end_object() {
        --depth;
        json_sax_dom_parser::end_object();
        return left();
    }
    bool start_array(std::size_t elements) {
        const bool opensList = list && depth == 1 && nextIsList;
        arrive();
        enter();
        listOpen = listOpen || opensList;
        return json_sax_dom_parser::start_array(elements);
    }
    bool end_array() {
        --depth;
        json_sax_dom_parser::end_array();
        if (listOpen && depth == 1) {
            listOpen = false; // the list itself ended
            return true;
        }
        return left();
    }
    bool key(string_t& name) {
        if (list && depth == 1) {
            nextIsList = name == list->key;
            if (nextIsList && keySeen) {
                throw json::parse_error::create(
                    101, 0, "the key \"" + name + "\" appears twice at the top level", nullptr);
            }
            keySeen = keySeen || nextIsList;
        }
        return json_sax_dom_parser::key(name);
    }

private:
    // A value starts: counted, and remembered when it is an element of the list.
    void arrive() {
        if (listOpen && depth == 2) {
            heldBeforeElement = held;
        }
        if (++held > maxValues()) {
            throw json::parse_error::create(101, 0,
                                            "the document holds more than " +
                                                std::to_string(maxValues()) + " values at a time",
                                            nullptr);
        }
    }

    // A value is complete: an element of the list is handed over and dropped.
    bool left() {
        if (listOpen && depth == 2) {
            auto& elements = result.at(list->key).get_ref<json::array_t&>();
            list->element(elements.back());
            elements.pop_back();
            held = heldBeforeElement;
        }
        return true;
    }

    void enter() {
        if (depth >= max_json_depth) {
            throw json::parse_error::create(101, 0,
                                            "the document is nested deeper than " +
                                                std::to_string(max_json_depth) + " levels",
                                            nullptr);
        }
        ++depth;
    }

    std::size_t maxValues() const {
        return list ? list->max_values : std::numeric_limits<std::size_t>::max();
    }

    json& result;
    const list_reading* list;
    int depth = 0;                     // arrays and objects open around the next value
    std::size_t held = 0;              // values in the tree
    std::size_t heldBeforeElement = 0; // values in the tree before the list's current element
    bool nextIsList = false;           // the last key of the top-level object was the list's
    bool keySeen = false;              // the top-level object named the list's key
    bool listOpen = false;             // inside the list's array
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

nlohmann::json parse_json_list(std::string_view text, const std::string& key,
                               const std::function<void(nlohmann::json&)>& element,
                               std::size_t max_values) {
    json result;
    const list_reading list{key, element, max_values};
    depth_limited_builder builder(result, &list);
    json::sax_parse(text, &builder);
    return result;
}

} // namespace helper
