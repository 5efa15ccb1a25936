// Scripts compile source text only: precompiled chunks are refused by every loader a script can
// reach, with Lua's own error, while source text loads through them as before.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "script_fixture.h"

namespace {

using scripting_test::ScriptTest;

constexpr const char* binary_refused = "attempt to load a binary chunk (mode is 't')";

class TextChunksTest : public ScriptTest {
protected:
    std::string folder() const { return (application::data_path() / "scripts").string(); }

    // A script that writes a precompiled chunk as "binary.luac" (and a source module as
    // "source.luac") into the scripts folder, makes it findable by require, and runs the code in
    // "onRender"; "reached" tells whether the code got past the loader.
    std::string script(const std::string& code) const {
        return "folder = [[" + folder() + "]]\n" + R"(
local function f() return 'ran' end
chunk = string.dump(f)
local out = assert(io.open(folder .. '/binary.luac', 'wb'))
out:write(chunk)
out:close()
out = assert(io.open(folder .. '/source.luac', 'wb'))
out:write("return {answer = 42}")
out:close()
package.path = folder .. '/?.luac'
function onRender()
)" + code + R"(
  reached = true
end
)";
    }
};

TEST_F(TextChunksTest, EveryLoaderRefusesAPrecompiledChunkWithLuasOwnError) {
    const std::string module_error = "error loading module 'binary' from file '" + folder() +
                                     "/binary.luac':\n\t" + binary_refused;
    struct Case {
        const char* code;
        std::string error;
    };
    const std::vector<Case> cases{
        {"assert(load(chunk))", binary_refused},
        {"assert(load(chunk, 'm', 'b'))", binary_refused},
        {"assert(load(chunk, 'm', 'bt', {}))", binary_refused},
        {"local given = false\n"
         "assert(load(function() if given then return nil end given = true return chunk end,"
         " 'm', 'b'))",
         binary_refused},
        {"assert(loadfile(folder .. '/binary.luac'))", binary_refused},
        {"assert(loadfile(folder .. '/binary.luac', 'b'))", binary_refused},
        {"dofile(folder .. '/binary.luac')", binary_refused},
        {"require('binary')", module_error},
        // Lua 5.4 has no loadstring; a library built with it gets the same guard.
        {"assert((loadstring or load)(chunk))", binary_refused},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        LogCapture capture;
        auto s = load(script(c.code));
        render(*s);
        render(*s);
        EXPECT_EQ(global(*s, "reached"), "nil");
        // Once, with the position of the failing call where the error names one.
        const auto lines = capture.lines();
        ASSERT_EQ(lines.size(), 1u) << capture.text();
        EXPECT_TRUE(lines[0].starts_with("error|LUA: error running function onRender: "))
            << lines[0];
        EXPECT_TRUE(lines[0].ends_with(c.error)) << lines[0];
    }
}

TEST_F(TextChunksTest, SourceTextLoadsThroughEveryLoaderAsBefore) {
    auto s = load(script(R"(
  results = {
    load('return 1 + 1')(),
    load('return x', 'named', 't', {x = 3})(),
    load('return x', 'named', nil, {x = 4})(),
    load(coroutine.wrap(function() coroutine.yield('return ') coroutine.yield('5') end))(),
    loadfile(folder .. '/source.luac')().answer,
    dofile(folder .. '/source.luac').answer,
    require('source').answer,
  }
  binaryMode = load('return 6', 'asked binary', 'b')()
  local g, syntax = load('return +', 'broken')
  broken = syntax
)"));
    render(*s);
    EXPECT_EQ(log.text(), "");
    EXPECT_EQ(global(*s, "reached"), "true");
    lua_getglobal(s->L, "results");
    std::string all;
    for (int i = 1; i <= 7; ++i) {
        lua_geti(s->L, -1, i);
        all += luaL_tolstring(s->L, -1, nullptr);
        all += ' ';
        lua_pop(s->L, 2);
    }
    lua_pop(s->L, 1);
    EXPECT_EQ(all, "2 3 4 5 42 42 42 ");
    // Whatever mode a script asks for, text is compiled.
    EXPECT_EQ(global(*s, "binaryMode"), "6");
    EXPECT_EQ(global(*s, "broken"), "[string \"broken\"]:1: unexpected symbol near '+'");
}

TEST_F(TextChunksTest, APrecompiledScriptFileIsRefusedWhenItLoads) {
    lua_State* L = luaL_newstate();
    ASSERT_EQ(luaL_loadstring(L, "function onRender() rendered = true end"), LUA_OK);
    std::string bytes;
    lua_dump(
        L,
        [](lua_State*, const void* p, std::size_t size, void* out) {
            static_cast<std::string*>(out)->append(static_cast<const char*>(p), size);
            return 0;
        },
        &bytes, 0);
    lua_close(L);

    auto s = load(bytes, "compiled.lua");
    render(*s);
    EXPECT_EQ(global(*s, "rendered"), "nil");
    EXPECT_EQ(log.text(), std::string("error|LUA: cannot load script 'compiled.lua': ") +
                              binary_refused +
                              "\n"
                              "error|LUA: function 'onRender' is not implemenetd.\n");
}

// Lua does not verify precompiled chunks: damaged ones, loaded, corrupt the program's memory.
TEST_F(TextChunksTest, DamagedPrecompiledChunksEveryFrameNeverLoad) {
    auto s = load(R"(
math.randomseed(59)
local function f(a) local t = {a, 2, 3} return t[1] + #t end
function onRender()
  for i = 1, 50 do
    local bytes = {string.dump(f):byte(1, -1)}
    for k = 1, 4 do bytes[math.random(5, #bytes)] = math.random(0, 255) end
    local ok, fn, message = pcall(load, string.char(table.unpack(bytes)), 'm', 'b')
    if ok and fn then
      pcall(fn)
      loaded = (loaded or 0) + 1
    end
    last = message
  end
end
)");
    for (int frame = 0; frame < 200; ++frame) {
        render(*s);
    }
    EXPECT_EQ(global(*s, "loaded"), "nil");
    EXPECT_EQ(global(*s, "last"), binary_refused);
    EXPECT_EQ(log.text(), "");
}

} // namespace
