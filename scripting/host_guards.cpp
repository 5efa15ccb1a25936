// Replacing "os.exit" and "debug.sethook" in a script's state by functions that refuse with a Lua
// error.

#include "scripting/host_guards.h"

namespace LuaContext {

namespace {

int refuseExit(lua_State* L) {
    return luaL_error(L, "os.exit is not available to overlay scripts: close the program instead.");
}

int refuseSetHook(lua_State* L) {
    return luaL_error(
        L, "debug.sethook is not available to overlay scripts: the script time-out uses the hook.");
}

// Replaces library.name with the function; the global table of the library is the one
// package.loaded holds too, so require() hands out the replacement as well.
void replace(lua_State* L, const char* library, const char* name, lua_CFunction function) {
    if (lua_getglobal(L, library) == LUA_TTABLE) {
        lua_pushcfunction(L, function);
        lua_setfield(L, -2, name);
    }
    lua_pop(L, 1);
}

} // namespace

void guardHostControls(lua_State* L) {
    replace(L, "os", "exit", &refuseExit);
    replace(L, "debug", "sethook", &refuseSetHook);
}

} // namespace LuaContext
