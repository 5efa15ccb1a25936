// Host functions for script parameters: declarations and reads on the running script's store.

#include <gtest/gtest.h>

#include "helper/parameter_container.h"
#include "script_fixture.h"
#include "scripting/script_error_log.h"

namespace {

using scripting_test::ScriptTest;

using ParameterTest = ScriptTest;

// Declaring 'Size' again with the same kind leaves the first declaration in place. Both reads give
// its default of 10, the stored limits stay 1 and 100, and nothing is logged.
TEST_F(ParameterTest, ADeclarationNeverChangesAnExistingParameter) {
    auto s = load(R"(
        function onLoad()
            addIntParameter('Size', 1, 100, 10)
            first = getIntParameter('Size')
            addIntParameter('Size', 0, 5, 3)
            second = getIntParameter('Size')
        end
    )");
    // onLoad runs both declarations in order, so the second read happens after the redeclaration.
    s->onLoad(&state);
    EXPECT_EQ(global(*s, "first"), "10");
    EXPECT_EQ(global(*s, "second"), "10");
    auto size = std::dynamic_pointer_cast<helper::IntParameter>(s->parameters.parameterList.at(0));
    ASSERT_TRUE(size);
    EXPECT_EQ(size->min, 1);
    EXPECT_EQ(size->max, 100);
    EXPECT_EQ(log.text(), "");
}

// Declarations made from onRender are not stored. After one frame the store is still empty, the
// int read falls back to 0, and the unknown-parameter warning is logged.
TEST_F(ParameterTest, DeclarationsInOnRenderAreIgnored) {
    auto s = load(R"(
        function onRender()
            addIntParameter('Size', 1, 100, 10)
            addFloatParameter('F', 0, 1, 0.5)
            addBoolParameter('B', true)
            addColorParameter('C', 255)
            addListParamater('L', 'a', {'a'})
            size = getIntParameter('Size')
        end
    )");
    render(*s);
    EXPECT_TRUE(s->parameters.parameterList.empty());
    EXPECT_EQ(global(*s, "size"), "0");
    EXPECT_TRUE(log.contains("warning|Unknown int Parameters: ")) << log.text();
}

// The declarations run in onInitialize and the reads run in a later frame. A float reads back as a
// Lua float, while color components and ints read back as Lua integers.
TEST_F(ParameterTest, DeclaredKindsReadBackInTheirLuaTypes) {
    auto s = load(R"(
        function onInitialize()
            addFloatParameter('Gain', 0, 10, 2.5)
            addBoolParameter('Zero', 0)
            addBoolParameter('Missing')
            addColorParameter('Red', 0xFF0000)
            addColorParameter('Tint', 0x80123456)
            addListParamater('Mode', 'Green', {'Red', 'Green', 'Blue'})
            addListParamater('Odd', 'Grey', {'Red'})
            addIntParameter('Whole', 0, 10, 2.7)
        end
        function onRender()
            gain = getFloatParameter('Gain')
            zero = getBoolParameter('Zero')
            missing = getBoolParameter('Missing')
            r, g, b = getColorParameter('Red')
            tr, tg, tb = getColorParameter('Tint')
            mode = getListParameter('Mode')
            odd = getListParameter('Odd')
            whole = getIntParameter('Whole')
            kinds = math.type(gain) .. ' ' .. math.type(r) .. ' ' .. math.type(whole)
        end
    )");
    s->onInitialize(&state);
    render(*s);
    EXPECT_EQ(log.text(), "");
    EXPECT_EQ(global(*s, "gain"), "2.5");
    // A default of 0 reads back as true, which matches Lua, where 0 is not false.
    EXPECT_EQ(global(*s, "zero"), "true");
    // A bool declared without a default reads as false.
    EXPECT_EQ(global(*s, "missing"), "false");
    // The color 0xFF0000 splits into its bytes from high to low, giving red 255, green 0 and blue
    // 0.
    EXPECT_EQ(global(*s, "r") + " " + global(*s, "g") + " " + global(*s, "b"), "255 0 0");
    // Only the low three bytes count for 0x80123456: 0x12 is 18, 0x34 is 52 and 0x56 is 86, and
    // the 0x80 is dropped.
    EXPECT_EQ(global(*s, "tr") + " " + global(*s, "tg") + " " + global(*s, "tb"), "18 52 86");
    EXPECT_EQ(global(*s, "mode"), "Green");
    // A default that is not among the choices is kept as it is.
    EXPECT_EQ(global(*s, "odd"), "Grey");
    // 2.7 has no exact integer value: it reads as 0.
    EXPECT_EQ(global(*s, "whole"), "0");
    EXPECT_EQ(global(*s, "kinds"), "float integer integer");
    // Index 5 is the sixth declaration, 'Mode', counting Gain, Zero, Missing, Red and Tint before
    // it.
    auto mode = std::dynamic_pointer_cast<helper::listParameter>(s->parameters.parameterList.at(5));
    ASSERT_TRUE(mode);
    // The choices are stored as wide texts in the order they were declared, together with the
    // default.
    EXPECT_EQ(mode->values, (std::vector<std::wstring>{L"Red", L"Green", L"Blue"}));
    EXPECT_EQ(mode->defaultValue, L"Green");
}

// Items come from the table's stored entries, and the number 2 is turned into the text "2".
// Nothing produced by the __index function appears, and the fourth argument is ignored.
TEST_F(ParameterTest, ListItemsAreReadAsTexts) {
    auto s = load(R"(
        function onLoad()
            local items = setmetatable({'a', 2}, {__index = function(t, i) return 'x' .. i end})
            addListParamater('List', 'a', items, 'ignored')
            addListParamater('Bad', 'a', {'a', {}})
        end
    )");
    s->onLoad(&state);
    auto list = std::dynamic_pointer_cast<helper::listParameter>(s->parameters.parameterList.at(0));
    ASSERT_TRUE(list);
    EXPECT_EQ(list->values, (std::vector<std::wstring>{L"a", L"2"}));
    // The 'Bad' declaration fails on its table item before storing anything, and that error ends
    // onLoad.
    EXPECT_EQ(s->parameters.parameterList.size(), 1u);
    EXPECT_TRUE(log.contains("Exception in LuaScript::onLoad:\n addListParamater: item 2 must "
                             "be a string or a number, not table."))
        << log.text();
}

// Each call has one argument of the wrong type or is missing its list. Each must raise a Lua
// argument error that ends onLoad and leaves the store empty.
TEST_F(ParameterTest, ListDeclarationsCheckTheirArgumentTypes) {
    for (const char* call : {"addListParamater(1, 'a', {})", "addListParamater('L', 2, {})",
                             "addListParamater('L', 'a', 'b')", "addListParamater('L', 'a')",
                             // The name is on the heap when the check fails: a Lua error must
                             // unwind the host function's frame (a leak report otherwise).
                             "addListParamater('a name far too long to be stored in place', 2)"}) {
        SCOPED_TRACE(call);
        // A fresh capture for each call, so every call's log is checked on its own.
        LogCapture capture;
        auto s = load(std::string("function onLoad() ") + call + " end");
        s->onLoad(&state);
        EXPECT_TRUE(capture.contains("error|LUA: error running function onLoad: [string "
                                     "\"test.lua\"]:1: bad argument #"))
            << capture.text();
        EXPECT_TRUE(s->parameters.parameterList.empty());
    }
}

// Redeclaring 'Size' as another kind throws out of onLoad. The line after it never runs, so
// 'after' stays nil, and the state ends idle.
TEST_F(ParameterTest, RedeclaringWithAnotherKindFailsTheCallback) {
    auto s = load(R"(
        function onLoad()
            addFloatParameter('Size', 0, 1, 0.5)
            addIntParameter('Size', 0, 10, 5)
            after = true
        end
    )");
    s->onLoad(&state);
    EXPECT_EQ(log.text(), "error|Exception in LuaScript::onLoad:\n Parameter already exists with "
                          "different type: Size\n");
    EXPECT_EQ(global(*s, "after"), "nil");
    EXPECT_EQ(state.mode, app::ScriptState::idle);
}

// Reads without a usable name return the zero value of their kind. Only the int and color reads
// log that the name is empty; the float, bool and list reads stay silent.
TEST_F(ParameterTest, ReadsWithoutAUsableName) {
    auto s = load(R"(
        function onLoad()
            f = getFloatParameter()
            i = getIntParameter({})
            b = getBoolParameter(nil)
            l = getListParameter(true)
            r, g, b2 = getColorParameter()
        end
    )");
    s->onLoad(&state);
    EXPECT_EQ(global(*s, "f"), "0.0");
    EXPECT_EQ(global(*s, "i"), "0");
    EXPECT_EQ(global(*s, "b"), "false");
    EXPECT_EQ(global(*s, "l"), "");
    EXPECT_EQ(global(*s, "r") + global(*s, "g") + global(*s, "b2"), "000");
    EXPECT_EQ(log.text(), "error|LUA: getIntParameter -> parameter name is empty.\n"
                          "error|LUA: getColorParameter -> parameter name is empty.\n");
}

// The number 7 is stored under its text '7'. The UTF-8 name is stored under the wide name with ö
// and ß.
TEST_F(ParameterTest, NamesMayBeNumbersAndUtf8) {
    auto s = load(R"(
        function onLoad()
            addIntParameter(7, 0, 10, 4)
            addIntParameter('Größe', 0, 10, 6)
            seven = getIntParameter('7')
            size = getIntParameter('Größe')
        end
    )");
    s->onLoad(&state);
    EXPECT_EQ(global(*s, "seven"), "4");
    EXPECT_EQ(global(*s, "size"), "6");
    EXPECT_EQ(s->parameters.getIntValue(L"Gr\u00f6\u00dfe"), 6);
}

// Every script object has its own store: setting N on the second leaves the first at its own
// default of 1.
TEST_F(ParameterTest, EachScriptReadsItsOwnParameters) {
    auto first = load("function onLoad() addIntParameter('N', 0, 10, 1) end", "first.lua");
    auto second = load("function onLoad() addIntParameter('N', 0, 10, 2) end\n"
                       "function onRender() n = getIntParameter('N') end",
                       "second.lua");
    first->onLoad(&state);
    second->onLoad(&state);
    second->parameters.setValue(L"N", 7);
    render(*second);
    EXPECT_EQ(global(*second, "n"), "7");
    EXPECT_EQ(first->parameters.getIntValue(L"N"), 1);
}

// Each distinct wrong read is logged once per script object, however many frames repeat it. The
// empty text '' logs as an unknown name, while a table logs that the name is empty, and reading
// 'Gain' or 'Size' as the wrong kind logs as unknown.
TEST_F(ParameterTest, WrongReadsEveryFrameAreLoggedOncePerScriptAndText) {
    const std::string source = R"(
        function onLoad() addIntParameter('Size', 0, 10, 4) addFloatParameter('Gain', 0, 1, 0.5) end
        function onRender()
            getIntParameter('')
            getIntParameter('Nope')
            getIntParameter('Gain')
            getIntParameter({})
            getFloatParameter('Size')
            getBoolParameter('Nope')
            getColorParameter(false)
            getColorParameter('Nope')
            getListParameter('Nope')
            size = getIntParameter('Size')
        end
    )";
    // This is the log of one frame, in call order; the last, valid read adds nothing to it.
    const std::string once = "warning|Unknown int Parameters: \n"
                             "warning|Unknown int Parameters: Nope\n"
                             "warning|Unknown int Parameters: Gain\n"
                             "error|LUA: getIntParameter -> parameter name is empty.\n"
                             "warning|Unknow Float Parameter: Size\n"
                             "warning|Unknow BOOL Parameter: Nope\n"
                             "error|LUA: getColorParameter -> parameter name is empty.\n"
                             "warning|Unknow COLOR Parameter: Nope\n"
                             "warning|Unknow LIST Parameter: Nope\n";
    auto s = load(source);
    s->onLoad(&state);
    // A hundred frames repeat the same mistakes, yet the log must still equal one frame's worth.
    for (int frame = 0; frame < 100; ++frame) {
        render(*s);
    }
    EXPECT_EQ(global(*s, "size"), "4");
    EXPECT_EQ(log.text(), once);

    // A reloaded script (a new script object) reports afresh, once again.
    LogCapture again;
    auto reloaded = load(source);
    reloaded->onLoad(&state);
    for (int frame = 0; frame < 100; ++frame) {
        render(*reloaded);
    }
    EXPECT_EQ(again.text(), once);
}

// Every frame reads a new name (P1, P2 and so on), so each warning is a new text. The onLoad read
// of 'Other' repeats and is logged once, as the second line.
TEST_F(ParameterTest, WrongReadsWithNewNamesEveryFrameStopBeingLoggedAfterAFew) {
    auto s = load("n = 0\n"
                  "function onRender() n = n + 1 getIntParameter('P' .. n) end\n"
                  "function onLoad() getBoolParameter('Other') end\n");
    for (int frame = 0; frame < 100; ++frame) {
        render(*s);
        s->onLoad(&state);
    }
    const auto lines = log.lines();
    // The log holds max_texts distinct texts (the P names plus 'Other') and one final line that
    // ends the logging.
    ASSERT_EQ(lines.size(), app::ScriptErrorLog::max_texts + 1);
    EXPECT_EQ(lines.front(), "warning|Unknown int Parameters: P1");
    EXPECT_EQ(lines[1], "warning|Unknow BOOL Parameter: Other");
    EXPECT_EQ(lines.back(), "warning|LUA: the script keeps calling host functions wrongly in new "
                            "ways; this is not logged until the script is enabled again.");
}

} // namespace
