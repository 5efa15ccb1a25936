#pragma once

// Running a piece of Lua text on a bare state, the way the host runs a script's code.

#include <string>

#include <lua.hpp>

// Compiles and runs the chunk (named "t") in protected mode; returns "" or the error message.
inline std::string run_chunk(lua_State* L, const std::string& chunk) {
    if (luaL_loadbufferx(L, chunk.data(), chunk.size(), "t", nullptr) != LUA_OK ||
        lua_pcall(L, 0, 0, 0) != LUA_OK) {
        std::string message = lua_tostring(L, -1);
        lua_pop(L, 1);
        return message;
    }
    return "";
}
