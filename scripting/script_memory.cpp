// The limited allocator of a script's Lua state, and the panic handler that reports a host fault.

#include "scripting/script_memory.h"

#include <cstdlib>

#include <spdlog/spdlog.h>

namespace LuaContext {

namespace {

// An error outside any protected call: Lua ends the process after this returns. The host makes
// every call into a state protected, so this only reports a fault of the host.
int panic(lua_State* L) {
    const char* text = lua_type(L, -1) == LUA_TSTRING ? lua_tostring(L, -1) : nullptr;
    spdlog::critical("LUA: unprotected error: {}", text ? text : "(error object is not a string)");
    spdlog::default_logger()->flush();
    return 0;
}

} // namespace

lua_State* ScriptMemory::newState() {
    lua_State* L = lua_newstate(&ScriptMemory::allocate, this);
    if (L) {
        lua_atpanic(L, &panic);
    }
    return L;
}

void* ScriptMemory::allocate(void* self, void* block, std::size_t oldSize, std::size_t newSize) {
    auto& memory = *static_cast<ScriptMemory*>(self);
    // Without a block, oldSize tells the kind of object, not a size.
    const std::size_t held = block ? oldSize : 0;
    if (newSize == 0) {
        std::free(block);
        memory.used_ -= held;
        return nullptr;
    }
    if (newSize > held && newSize - held > memory.limit_ - memory.used_) {
        return nullptr;
    }
    void* resized = std::realloc(block, newSize);
    if (resized) {
        memory.used_ = memory.used_ - held + newSize;
    }
    return resized;
}

} // namespace LuaContext
