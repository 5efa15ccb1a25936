// The parameter store's JSON text: layout, round trips, values of the wrong type or out of
// range, extra and missing parameters, and damaged text.

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <stdexcept>
#include <vector>

#include "helper/parameter_container.h"
#include "log_capture.h"

namespace {

using helper::Parameter;
using helper::ParameterContainer;

// Start of the single error line that deserialize logs on failure; tests match only this prefix
// because the exception's message follows it.
constexpr const char* load_error = "error|Failed to desialize paramater data. what(): ";

// Records notified names rather than pointers, so an expected order can be written as a list of
// names.
class Json : public testing::Test {
protected:
    void SetUp() override {
        store.on_change = [this](Parameter* p) { notified.push_back(p->name); };
    }

    ParameterContainer store;
    std::vector<std::wstring> notified;
};

// The writer indents by four spaces and sorts the members of each parameter by key (max, min,
// type, value); the default is not written.
TEST_F(Json, IntLayout) {
    store.addIntParameter(L"Brightness", -50, 50, 0);
    EXPECT_EQ(store.serialize(), "{\n"
                                 "    \"paramaters\": {\n"
                                 "        \"Brightness\": {\n"
                                 "            \"max\": 50,\n"
                                 "            \"min\": -50,\n"
                                 "            \"type\": \"INT\",\n"
                                 "            \"value\": 0\n"
                                 "        }\n"
                                 "    }\n"
                                 "}");
}

// With no parameters the section is still written, as an empty object.
TEST_F(Json, EmptyStoreLayout) {
    EXPECT_EQ(store.serialize(), "{\n    \"paramaters\": {}\n}");
}

// Parameters come out sorted by name, and the name starting with a non-ASCII letter follows every
// ASCII name. Floats are written at double precision, so 0.1f shows as 0.10000000149011612. The
// five-argument float form is default, min, max, value, and the two-argument bool form is default
// then value; only the current value is written. Colour 0xFF000000 is written as the signed int
// -16777216.
TEST_F(Json, EveryKindSortedByName) {
    store.addStringParameter(L"Text", L"d", L"Grüße");
    store.addListParameter(L"Mode", {L"Fast", L"Slow"}, L"Slow");
    store.addListParameter(L"Empty", {}, L"");
    store.addFloatParameter(L"Gamma", 0.1f, 0.5f, 1.0f, 1.0f);
    store.addFloatParameter(L"Alpha", 0.0f, 1.0f, 0.1f);
    store.addColorParameter(L"Color", static_cast<int>(0xFF000000));
    store.addBoolParameter(L"Enabled", true, false);
    store.addIntParameter(L"Ägypten", 0, 1, 1);
    EXPECT_EQ(store.serialize(), "{\n"
                                 "    \"paramaters\": {\n"
                                 "        \"Alpha\": {\n"
                                 "            \"max\": 1.0,\n"
                                 "            \"min\": 0.0,\n"
                                 "            \"type\": \"FLOAT\",\n"
                                 "            \"value\": 0.10000000149011612\n"
                                 "        },\n"
                                 "        \"Color\": {\n"
                                 "            \"type\": \"COLOR\",\n"
                                 "            \"value\": -16777216\n"
                                 "        },\n"
                                 "        \"Empty\": {\n"
                                 "            \"type\": \"LIST\",\n"
                                 "            \"value\": \"\",\n"
                                 "            \"values\": []\n"
                                 "        },\n"
                                 "        \"Enabled\": {\n"
                                 "            \"type\": \"BOOL\",\n"
                                 "            \"value\": false\n"
                                 "        },\n"
                                 "        \"Gamma\": {\n"
                                 "            \"max\": 1.0,\n"
                                 "            \"min\": 0.5,\n"
                                 "            \"type\": \"FLOAT\",\n"
                                 "            \"value\": 1.0\n"
                                 "        },\n"
                                 "        \"Mode\": {\n"
                                 "            \"type\": \"LIST\",\n"
                                 "            \"value\": \"Slow\",\n"
                                 "            \"values\": [\n"
                                 "                \"Fast\",\n"
                                 "                \"Slow\"\n"
                                 "            ]\n"
                                 "        },\n"
                                 "        \"Text\": {\n"
                                 "            \"type\": \"STRING\",\n"
                                 "            \"value\": \"Gr\xC3\xBC\xC3\x9F"
                                 "e\"\n"
                                 "        },\n"
                                 "        \"\xC3\x84gypten\": {\n"
                                 "            \"max\": 1,\n"
                                 "            \"min\": 0,\n"
                                 "            \"type\": \"INT\",\n"
                                 "            \"value\": 1\n"
                                 "        }\n"
                                 "    }\n"
                                 "}");
    EXPECT_TRUE(notified.empty()) << "writing notifies nobody";
}

// A code point above the Unicode range cannot be converted to UTF-8, so serialize returns an empty
// string and logs one error carrying the converter's message.
TEST_F(Json, UnencodableNameFailsToSerialize) {
    store.addIntParameter(std::wstring(L"bad") + wchar_t(0x110000), 0, 1, 0);
    LogCapture log;
    EXPECT_EQ(store.serialize(), "");
    EXPECT_EQ(log.text(),
              "error|Failed to serialize parmeters. what(): wstring_convert::to_bytes\n");
}

// Each value in store is declared differently from source, so every restored value is visible.
// "outside" is written as 20, because declaration does not clamp, and loading clamps it to 10.
// Floats written at double precision read back as the identical float, down to the smallest normal
// value.
TEST_F(Json, RoundTripRestoresValues) {
    ParameterContainer source;
    source.addIntParameter(L"i", -100, 100, -42);
    source.addIntParameter(L"wide", std::numeric_limits<int>::min(),
                           std::numeric_limits<int>::max(), std::numeric_limits<int>::min());
    source.addFloatParameter(L"f", -1e30f, 1e30f, 0.1f);
    source.addFloatParameter(L"tiny", 0.0f, 1.0f, 1.17549435e-38f);
    source.addFloatParameter(L"third", 0.0f, 1.0f, 1.0f / 3.0f);
    source.addBoolParameter(L"b", true);
    source.addColorParameter(L"c", static_cast<int>(0x80FF7F01));
    source.addStringParameter(L"s", L"ä \"quoted\"\n€ \U0001F600");
    source.addListParameter(L"l", {L"x", L"ÿ"}, L"ÿ");
    source.addIntParameter(L"outside", 0, 10, 20); // declared outside its range
    const std::string text = source.serialize();

    store.addIntParameter(L"i", -100, 100, 0);
    store.addIntParameter(L"wide", std::numeric_limits<int>::min(), std::numeric_limits<int>::max(),
                          0);
    store.addFloatParameter(L"f", -1e30f, 1e30f, 0.0f);
    store.addFloatParameter(L"tiny", 0.0f, 1.0f, 0.0f);
    store.addFloatParameter(L"third", 0.0f, 1.0f, 0.0f);
    store.addBoolParameter(L"b", false);
    store.addColorParameter(L"c", 0);
    store.addStringParameter(L"s", L"");
    store.addListParameter(L"l", {L"x", L"ÿ"}, L"x");
    store.addIntParameter(L"outside", 0, 10, 0);
    // Loading notifies each restored parameter except the colour, in the sorted order in which the
    // section is written.
    store.deserialize(text);

    EXPECT_EQ(store.getIntValue(L"i"), -42);
    EXPECT_EQ(store.getIntValue(L"wide"), std::numeric_limits<int>::min());
    EXPECT_EQ(store.getFloatValue(L"f"), 0.1f);
    EXPECT_EQ(store.getFloatValue(L"tiny"), 1.17549435e-38f);
    EXPECT_EQ(store.getFloatValue(L"third"), 1.0f / 3.0f);
    EXPECT_TRUE(store.getBoolValue(L"b"));
    EXPECT_EQ(store.getColorValue(L"c"), static_cast<int>(0x80FF7F01));
    EXPECT_EQ(store.getStringValue(L"s"), L"ä \"quoted\"\n€ \U0001F600");
    EXPECT_EQ(store.getListValue(L"l"), L"ÿ");
    EXPECT_EQ(store.getIntValue(L"outside"), 10);
    // Every kind but COLOR notifies, in name order.
    EXPECT_EQ(notified, (std::vector<std::wstring>{L"b", L"f", L"i", L"l", L"outside", L"s",
                                                   L"third", L"tiny", L"wide"}));
}

// Builds a document with one parameter; name and member are pasted in raw, so member may be any
// JSON text, including invalid shapes.
std::string document(const std::string& name, const std::string& member) {
    return R"({"paramaters": {")" + name + R"(": )" + member + "}}";
}

// "i" uses the four-number form: default 0, range 0..255, value 7. Numbers beyond int range are
// clamped while still wide, so 4294967297 gives 255 and INT_MAX rather than the wrapped 1.
TEST_F(Json, IntegerValuesAreClampedBeforeNarrowing) {
    auto p = store.addIntParameter(L"i", 0, 0, 255, 7);
    auto full = store.addIntParameter(L"full", 0, std::numeric_limits<int>::min(),
                                      std::numeric_limits<int>::max(), 0);
    const struct {
        const char* value;
        int expected;
        int expected_full;
    } cases[] = {
        {"300", 255, 300},
        {"4294967297", 255, std::numeric_limits<int>::max()}, // would wrap to 1
        {"4294967296", 255, std::numeric_limits<int>::max()}, // would wrap to 0
        {"-4294967295", 0, std::numeric_limits<int>::min()},  // would wrap to 1
        {"18446744073709551615", 255, std::numeric_limits<int>::max()},
        {"-9223372036854775808", 0, std::numeric_limits<int>::min()},
        {"-1", 0, -1},
        {"128", 128, 128},
    };
    for (const auto& c : cases) {
        notified.clear();
        store.deserialize(std::string(R"({"paramaters": {"i": {"value": )") + c.value +
                          R"(}, "full": {"value": )" + c.value + "}}}");
        EXPECT_EQ(p->value, c.expected) << c.value;
        EXPECT_EQ(full->value, c.expected_full) << c.value;
        // Both parameters notify on every row, including "128", where "full" may already hold the
        // value.
        EXPECT_EQ(notified.size(), 2u) << c.value;
    }
}

// Values whose JSON type does not match the declared kind are skipped without a log or a
// notification: strings, null, arrays, objects and booleans for numbers, a number for a string, a
// fraction for a colour, an integer for a float, a fraction for an int and a number for a bool.
TEST_F(Json, ValuesOfWrongJsonTypeAreSkipped) {
    auto f = store.addFloatParameter(L"f", 0.0f, 10.0f, 1.5f);
    auto i = store.addIntParameter(L"i", 0, 10, 3);
    auto b = store.addBoolParameter(L"b", false);
    auto s = store.addStringParameter(L"s", L"keep");
    auto c = store.addColorParameter(L"c", 9);
    LogCapture log;
    const char* wrong[] = {R"("2")", "null", "[1]", "{}", "true"};
    for (const char* w : wrong) {
        store.deserialize(std::string(R"({"paramaters": {"f": {"value": )") + w +
                          R"(}, "i": {"value": )" + w +
                          R"(}, "s": {"value": 5}, "c": {"value": 1.5}}})");
    }
    store.deserialize(document("f", R"({"value": 2})"));   // an integer is no FLOAT value
    store.deserialize(document("i", R"({"value": 2.0})")); // a fraction is no INT value
    store.deserialize(document("b", R"({"value": 1})"));
    EXPECT_EQ(f->value, 1.5f);
    EXPECT_EQ(i->value, 3);
    EXPECT_FALSE(b->value);
    EXPECT_EQ(s->value, L"keep");
    EXPECT_EQ(c->value, 9);
    EXPECT_TRUE(notified.empty());
    EXPECT_EQ(log.text(), "") << "wrong types are no errors";

    // A float accepts 2.0 and 2e0, and each load notifies even though the second one leaves 2.0
    // unchanged.
    store.deserialize(document("f", R"({"value": 2.0})"));
    EXPECT_EQ(f->value, 2.0f);
    store.deserialize(document("f", R"({"value": 2e0})"));
    EXPECT_EQ(f->value, 2.0f);
    EXPECT_EQ(notified.size(), 2u);
}

// The "type" member is ignored: 2.5 is skipped as a fraction for an Int, 42 loads although the
// text says FLOAT, and min and max from the text never replace the declared range.
TEST_F(Json, DeclaredKindWinsOverTypeMember) {
    auto p = store.addIntParameter(L"x", 0, 100, 1);
    store.deserialize(document("x", R"({"type": "FLOAT", "value": 2.5, "min": -5, "max": 500})"));
    EXPECT_EQ(p->value, 1);
    store.deserialize(document("x", R"({"type": "FLOAT", "value": 42, "min": -5, "max": 500})"));
    EXPECT_EQ(p->value, 42);
    EXPECT_EQ(p->min, 0) << "ranges are never loaded";
    EXPECT_EQ(p->max, 100);
}

// 4278190080 exceeds int range, but a colour keeps its bit pattern: it is stored as a negative int
// and written back as -16777216.
TEST_F(Json, ColorKeepsItsBitPattern) {
    auto c = store.addColorParameter(L"c", 0);
    store.deserialize(document("c", R"({"value": 4278190080})"));
    EXPECT_EQ(static_cast<unsigned>(c->value), 0xFF000000u);
    EXPECT_NE(store.serialize().find("\"value\": -16777216"), std::string::npos);
    store.deserialize(document("c", R"({"value": -1})"));
    EXPECT_EQ(c->value, -1);
    EXPECT_TRUE(notified.empty()) << "loading a colour does not notify";
}

// A "values" array in the text does not change the allowed texts, so "C" is rejected; a later "B"
// loads without any "values" member.
TEST_F(Json, ListAcceptsOnlyAllowedTexts) {
    auto l = store.addListParameter(L"l", {L"A", L"B"}, L"A");
    store.deserialize(document("l", R"({"value": "C", "values": ["A", "B", "C"]})"));
    EXPECT_EQ(l->value, L"A");
    EXPECT_TRUE(notified.empty());
    EXPECT_EQ(l->values.size(), 2u);
    store.deserialize(document("l", R"({"value": "B"})"));
    EXPECT_EQ(l->value, L"B");
    EXPECT_EQ(notified.size(), 1u);
}

// The unknown "zz" entry is skipped, and "b", which is absent from the text, keeps its value.
TEST_F(Json, ExtraAndMissingParameters) {
    auto a = store.addIntParameter(L"a", 0, 10, 1);
    auto b = store.addIntParameter(L"b", 0, 10, 2);
    store.deserialize(R"({"paramaters": {"a": {"value": 5}, "zz": {"type": "INT", "value": 9}}})");
    EXPECT_EQ(a->value, 5);
    EXPECT_EQ(b->value, 2);
    EXPECT_EQ(store.parameterList.size(), 2u) << "loading never creates parameters";
    // Missing "value", missing section, null section: nothing happens.
    for (const char* text :
         {R"({"paramaters": {"a": {"type": "INT"}}})", "{}", R"({"paramaters": null})",
          R"({"paramaters": {"a": null}})", "null", R"({"other": 1})"}) {
        LogCapture log;
        EXPECT_TRUE(store.deserialize(text)) << text;
        EXPECT_EQ(a->value, 5) << text;
        EXPECT_EQ(log.text(), "") << text;
    }
}

// Each text makes deserialize return false and log exactly one line starting with load_error. No
// member is applied, not even "a", which comes before the damaged "s", and nothing notifies.
TEST_F(Json, DamagedTextLogsAndLeavesDefaults) {
    auto a = store.addIntParameter(L"a", 0, 10, 1);
    auto s = store.addStringParameter(L"s", L"default");
    const char* damaged[] = {
        "",
        R"({"paramaters": {"a": {"value": 5}, "s": {"val)", // truncated file
        "not json",
        R"({"paramaters": {"a": {"value": 5}}} trailing)",
        R"([1, 2, 3])", // top level is an array
        R"({"paramaters": [1]})",
        R"({"paramaters": 7})",
        // One damaged member: the earlier ones are not loaded either.
        R"({"paramaters": {"a": {"value": 5}, "s": 17}})",
        R"({"paramaters": {"a": {"value": 5}, "s": "text"}})",
    };
    for (const char* text : damaged) {
        LogCapture log;
        EXPECT_FALSE(store.deserialize(text)) << text;
        EXPECT_EQ(a->value, 1) << text;
        EXPECT_EQ(s->value, L"default") << text;
        EXPECT_EQ(log.text().rfind(load_error, 0), 0u) << text << " logged: " << log.text();
        const std::string logged = log.text();
        EXPECT_EQ(std::count(logged.begin(), logged.end(), '\n'), 1) << text;
    }
    EXPECT_TRUE(notified.empty());
}

// The logged line carries the JSON parser's own message after the prefix.
TEST_F(Json, EmptyTextNamesTheParserError) {
    store.addIntParameter(L"a", 0, 10, 1);
    LogCapture log;
    store.deserialize("");
    EXPECT_NE(log.text().find("parse error"), std::string::npos) << log.text();
}

// With no parameters declared, shapes that fail in the damaged-text test, such as a top-level
// array or a number as the section, log nothing.
TEST_F(Json, EmptyStoreAcceptsAnyValidJson) {
    ParameterContainer empty;
    for (const char* text : {"[1, 2]", "7", R"({"paramaters": 5})", "{}"}) {
        LogCapture log;
        empty.deserialize(text);
        EXPECT_EQ(log.text(), "") << text;
    }
}

// An exception from the callback ends loading and makes deserialize return false: "a" keeps the 5
// stored before its callback ran, "b" is never reached, and the log line is the prefix plus the
// exception's message.
TEST_F(Json, ThrowingCallbackStopsLoadingAndIsLogged) {
    auto a = store.addIntParameter(L"a", 0, 10, 1);
    auto b = store.addIntParameter(L"b", 0, 10, 2);
    store.on_change = [](Parameter* p) {
        if (p->name == L"a") {
            throw std::runtime_error("listener failed");
        }
    };
    LogCapture log;
    EXPECT_FALSE(store.deserialize(R"({"paramaters": {"a": {"value": 5}, "b": {"value": 6}}})"));
    EXPECT_EQ(a->value, 5);
    EXPECT_EQ(b->value, 2);
    EXPECT_EQ(log.text(), std::string(load_error) + "listener failed\n");
}

} // namespace
