// Replacing the standard libraries' loaders ("load", "loadstring", "loadfile", "dofile" and the Lua
// searcher of "require") by ones that compile source text only.

#include "scripting/text_chunks.h"

#include <cstddef>

namespace LuaContext {

namespace {

constexpr const char* text_mode = "t";

// The mode a script asks for is read as Lua reads it, and then compiled with text mode whatever
// it was: a binary chunk then gets Lua's own error for text mode.
const char* textOnly(lua_State* L, int index) {
    luaL_optstring(L, index, "bt");
    return text_mode;
}

// What "load" and "loadfile" return: the compiled function (with the environment at envIndex,
// when given, as its first upvalue), or fail and Lua's message.
int loadResult(lua_State* L, int status, int envIndex) {
    if (status != LUA_OK) {
        luaL_pushfail(L);
        lua_insert(L, -2);
        return 2;
    }
    if (envIndex != 0) {
        lua_pushvalue(L, envIndex);
        if (!lua_setupvalue(L, -2, 1)) {
            lua_pop(L, 1);
        }
    }
    return 1;
}

// "load" with a function as its chunk calls it for the pieces; each piece is kept in this stack
// slot while Lua reads it.
constexpr int piece_slot = 5;

const char* readPiece(lua_State* L, void*, std::size_t* size) {
    luaL_checkstack(L, 2, "too many nested functions");
    lua_pushvalue(L, 1);
    lua_call(L, 0, 1);
    if (lua_isnil(L, -1)) {
        lua_pop(L, 1);
        *size = 0;
        return nullptr;
    }
    if (!lua_isstring(L, -1)) {
        luaL_error(L, "reader function must return a string");
    }
    lua_replace(L, piece_slot);
    return lua_tolstring(L, piece_slot, size);
}

// load(chunk [, chunkname [, mode [, env]]])
int load(lua_State* L) {
    std::size_t length = 0;
    const char* text = lua_tolstring(L, 1, &length);
    const char* mode = textOnly(L, 3);
    const int envIndex = lua_isnone(L, 4) ? 0 : 4;
    int status = LUA_OK;
    if (text) {
        const char* name = luaL_optstring(L, 2, text);
        status = luaL_loadbufferx(L, text, length, name, mode);
    } else {
        const char* name = luaL_optstring(L, 2, "=(load)");
        luaL_checktype(L, 1, LUA_TFUNCTION);
        lua_settop(L, piece_slot);
        status = lua_load(L, &readPiece, nullptr, name, mode);
    }
    return loadResult(L, status, envIndex);
}

// loadfile([filename [, mode [, env]]])
int loadfile(lua_State* L) {
    const char* file = luaL_optstring(L, 1, nullptr);
    const char* mode = textOnly(L, 2);
    const int envIndex = lua_isnone(L, 3) ? 0 : 3;
    return loadResult(L, luaL_loadfilex(L, file, mode), envIndex);
}

// Everything the file's chunk returned (it is called with the file name below it).
int doneFile(lua_State* L, int, lua_KContext) {
    return lua_gettop(L) - 1;
}

// dofile([filename])
int dofile(lua_State* L) {
    const char* file = luaL_optstring(L, 1, nullptr);
    lua_settop(L, 1);
    if (luaL_loadfilex(L, file, text_mode) != LUA_OK) {
        return lua_error(L);
    }
    lua_callk(L, 0, LUA_MULTRET, 0, &doneFile);
    return doneFile(L, 0, 0);
}

// The searcher of Lua modules, package.searchers[2]. Upvalue 1: the package table; upvalue 2:
// package.searchpath. Returns the module's chunk and its file name, or the text of why no file
// was found.
int searchModule(lua_State* L) {
    const char* name = luaL_checkstring(L, 1);
    lua_getfield(L, lua_upvalueindex(1), "path");
    if (!lua_isstring(L, -1)) {
        return luaL_error(L, "'package.path' must be a string");
    }
    lua_pushvalue(L, lua_upvalueindex(2));
    lua_pushvalue(L, 1);
    lua_pushvalue(L, -3);
    lua_call(L, 2, 2);
    if (lua_isnil(L, -2)) {
        return 1;
    }
    const char* file = lua_tostring(L, -2);
    if (luaL_loadfilex(L, file, text_mode) != LUA_OK) {
        return luaL_error(L, "error loading module '%s' from file '%s':\n\t%s", name, file,
                          lua_tostring(L, -1));
    }
    lua_pushstring(L, file);
    return 2;
}

// Replaces the global function of that name, when there is one.
void replaceGlobal(lua_State* L, const char* name, lua_CFunction function) {
    if (lua_getglobal(L, name) == LUA_TFUNCTION) {
        lua_pushcfunction(L, function);
        lua_setglobal(L, name);
    }
    lua_pop(L, 1);
}

void replaceModuleSearcher(lua_State* L) {
    const int top = lua_gettop(L);
    if (lua_getglobal(L, "package") == LUA_TTABLE &&
        lua_getfield(L, top + 1, "searchers") == LUA_TTABLE &&
        lua_getfield(L, top + 1, "searchpath") == LUA_TFUNCTION) {
        lua_pushvalue(L, top + 1);
        lua_pushvalue(L, top + 3);
        lua_pushcclosure(L, &searchModule, 2);
        lua_rawseti(L, top + 2, 2);
    }
    lua_settop(L, top);
}

} // namespace

void acceptTextChunksOnly(lua_State* L) {
    replaceGlobal(L, "load", &load);
    replaceGlobal(L, "loadstring", &load);
    replaceGlobal(L, "loadfile", &loadfile);
    replaceGlobal(L, "dofile", &dofile);
    replaceModuleSearcher(L);
}

} // namespace LuaContext
