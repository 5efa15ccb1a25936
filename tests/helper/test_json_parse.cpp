// JSON parsing with a nesting limit: documents up to the limit are read, deeper ones refused
// with the reason; a document's long list read an element at a time.

#include "helper/json_parse.h"

#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

using nlohmann::json;

std::string nested(int depth, char open, char close) {
    return std::string(static_cast<std::size_t>(depth), open) +
           std::string(static_cast<std::size_t>(depth), close);
}

// Objects nested `depth` levels deep: {"a":{"a":{}}} has three.
std::string nested_objects(int depth) {
    std::string text;
    for (int level = 1; level < depth; ++level) {
        text += "{\"a\":";
    }
    return text + "{}" + std::string(static_cast<std::size_t>(depth - 1), '}');
}

std::string flat_list(int length) {
    std::string text = "[0";
    for (int i = 1; i < length; ++i) {
        text += ",0";
    }
    return text + "]";
}

struct depth_case {
    const char* what;
    std::string text;
    bool read;
};

// The limit counts arrays and objects alike, wherever they sit; brackets inside a text are
// no nesting.
TEST(JsonParse, ReadsUpToTheDepthLimitAndRefusesDeeperDocuments) {
    constexpr int limit = helper::max_json_depth;
    const depth_case cases[] = {
        {"arrays at the limit", nested(limit, '[', ']'), true},
        {"arrays one past the limit", nested(limit + 1, '[', ']'), false},
        {"objects at the limit", nested_objects(limit), true},
        {"objects one past the limit", nested_objects(limit + 1), false},
        {"a deep member of a flat object", "{\"x\": 1, \"deep\": " + nested(limit, '[', ']') + "}",
         false},
        {"a long flat list", flat_list(100000), true},
        {"brackets in a text", "[\"" + std::string(100000, '[') + "\"]", true},
        {"a million levels", nested(1000000, '[', ']'), false},
    };
    for (const auto& c : cases) {
        if (c.read) {
            EXPECT_NO_THROW(helper::parse_json(c.text)) << c.what;
        } else {
            EXPECT_THROW(helper::parse_json(c.text), json::parse_error) << c.what;
        }
    }
}

TEST(JsonParse, ReadsAsTheLibraryReads) {
    const std::string text = R"({"b": [1, 2.5, "x", null, true], "a": {"c": {}}})";
    EXPECT_EQ(helper::parse_json(text), json::parse(text));
    // Only white space may follow the value, and comments are no JSON.
    for (const char* broken : {"", "{} x", "[1,]", "// note\n{}", "{\"a\": 1"}) {
        EXPECT_THROW(helper::parse_json(broken), json::parse_error) << broken;
    }
    EXPECT_NO_THROW(helper::parse_json(" {} \n"));
}

TEST(JsonParse, TheRefusalSaysWhy) {
    try {
        helper::parse_json(nested(helper::max_json_depth + 1, '[', ']'));
        FAIL() << "a document past the limit was read";
    } catch (const json::parse_error& e) {
        EXPECT_NE(std::string(e.what()).find("nested deeper than " +
                                             std::to_string(helper::max_json_depth) + " levels"),
                  std::string::npos)
            << e.what();
    }
}

// The list's elements arrive in order, each whole, and are not kept: six values at a time are
// enough for a document of twelve.
TEST(JsonParseList, HandsTheListOverAnElementAtATime) {
    const std::string text =
        R"({"b": 2, "objects": [{"n": 1}, [2], 3, null, {"n": {"m": 5}}], "a": [1]})";
    std::vector<json> elements;
    const json rest = helper::parse_json_list(
        text, "objects", [&](json& element) { elements.push_back(std::move(element)); }, 6);
    EXPECT_EQ(elements,
              (std::vector<json>{{{"n", 1}}, json::array({2}), 3, nullptr, {{"n", {{"m", 5}}}}}));
    EXPECT_EQ(rest, json::parse(R"({"b": 2, "objects": [], "a": [1]})"));
    EXPECT_THROW(helper::parse_json_list(
                     text, "objects", [](json&) {}, 5),
                 json::parse_error)
        << "the largest element with the rest of the document holds six values";
}

struct list_case {
    const char* what;
    std::string text;
    std::size_t max_values;
    bool read;    // false: refused with a parse_error
    int elements; // handed over
};

// Only an array under the key in the top-level object is handed over; anything else is kept as
// parse_json keeps it, under the same limits.
TEST(JsonParseList, KeepsWhatIsNoListAndRefusesWhatCannotBeBounded) {
    const list_case cases[] = {
        {"an object under the key", R"({"objects": {"x": {"n": 1}}})", 8, true, 0},
        {"a single value under the key", R"({"objects": 5})", 8, true, 0},
        {"a list at the top", R"([{"objects": [1]}])", 8, true, 0},
        {"the key further down", R"({"x": {"objects": [1, 2]}})", 8, true, 0},
        {"the key twice", R"({"objects": [1], "objects": [2]})", 8, false, 1},
        {"an element larger than the bound", R"({"objects": [[1, 2, 3, 4, 5, 6, 7, 8]]})", 8, false,
         0},
        {"a kept value larger than the bound", R"({"objects": {"x": [1, 2, 3, 4, 5, 6, 7, 8]}})", 8,
         false, 0},
        {"an element nested to the depth limit",
         "{\"objects\": [" + nested(helper::max_json_depth - 2, '[', ']') + "]}", 1000, true, 1},
        {"an element nested past the depth limit",
         "{\"objects\": [" + nested(helper::max_json_depth - 1, '[', ']') + "]}", 1000, false, 0},
        {"a syntax error after two elements", R"({"objects": [1, 2 3]})", 8, false, 2},
    };
    for (const auto& c : cases) {
        int elements = 0;
        const auto count = [&](json&) { ++elements; };
        if (c.read) {
            const json expected =
                c.elements == 0 ? helper::parse_json(c.text) : json{{"objects", json::array()}};
            EXPECT_EQ(helper::parse_json_list(c.text, "objects", count, c.max_values), expected)
                << c.what;
        } else {
            EXPECT_THROW(helper::parse_json_list(c.text, "objects", count, c.max_values),
                         json::parse_error)
                << c.what;
        }
        EXPECT_EQ(elements, c.elements) << c.what;
    }
}

TEST(JsonParseList, AnElementsFailurePassesOn) {
    int elements = 0;
    EXPECT_THROW(helper::parse_json_list(R"({"objects": [1, 2, 3]})", "objects",
                                         [&](json& element) {
                                             ++elements;
                                             if (element == 2) {
                                                 throw std::runtime_error("two");
                                             }
                                         },
                                         100),
                 std::runtime_error);
    EXPECT_EQ(elements, 2);
}

} // namespace
