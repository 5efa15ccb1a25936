// The memory limit of a script's Lua state: what the allocator refuses, that garbage is
// collected before a refusal becomes an error, and that its count of bytes stays exact.

#include <gtest/gtest.h>

#include <string>

#include "run_chunk.h"
#include "scripting/script_memory.h"

namespace {

using LuaContext::ScriptMemory;

TEST(ScriptMemoryTest, LiveDataOverTheLimitIsAMemoryErrorGarbageIsNot) {
    ScriptMemory memory(std::size_t{4} << 20);
    lua_State* L = memory.newState();
    ASSERT_NE(L, nullptr);
    luaL_openlibs(L);

    // 40 MiB of strings that are dropped at once: collected whenever the limit is reached.
    EXPECT_EQ(run_chunk(L, "for i = 1, 40 do local s = string.rep('x', 1 << 20) end"), "");
    // Strings that are kept: they do not all fit (each one is built in a buffer of its size
    // first, so the last one needs twice its size).
    EXPECT_EQ(run_chunk(L, "kept = {} for i = 1, 10 do kept[i] = string.rep('x', 1 << 20) end"),
              "not enough memory");
    EXPECT_LE(memory.used(), memory.limit());
    lua_getglobal(L, "kept");
    EXPECT_GE(luaL_len(L, -1), 2);
    EXPECT_LT(luaL_len(L, -1), 4);
    lua_pop(L, 1);
    // One allocation larger than the whole limit is refused the same way.
    EXPECT_EQ(run_chunk(L, "kept = nil local s = string.rep('x', 5 << 20)"), "not enough memory");
    // Once the data is dropped the state works as before.
    EXPECT_EQ(run_chunk(L, "kept = {} for i = 1, 2 do kept[i] = string.rep('x', 1 << 20) end"), "");

    lua_close(L);
    EXPECT_EQ(memory.used(), 0u);
}

TEST(ScriptMemoryTest, TheCountFollowsLuasOwn) {
    ScriptMemory memory;
    lua_State* L = memory.newState();
    ASSERT_NE(L, nullptr);
    luaL_openlibs(L);
    ASSERT_EQ(run_chunk(L, "t = {} for i = 1, 10000 do t[i] = {i, tostring(i)} end t[5] = nil"),
              "");
    const auto lua_count = static_cast<std::size_t>(lua_gc(L, LUA_GCCOUNT)) * 1024 +
                           static_cast<std::size_t>(lua_gc(L, LUA_GCCOUNTB));
    EXPECT_EQ(memory.used(), lua_count);
    lua_close(L);
    EXPECT_EQ(memory.used(), 0u);
}

} // namespace
