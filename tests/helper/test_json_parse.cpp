// JSON parsing with a nesting limit: documents up to the limit are read, deeper ones refused
// with the reason.

#include "helper/json_parse.h"

#include <string>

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

} // namespace
