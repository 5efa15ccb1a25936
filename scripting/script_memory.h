#pragma once

// ScriptMemory, the memory of one script's Lua state with a limit the script cannot exceed.

#include <cstddef>

#include <lua.hpp>

namespace LuaContext {

// The memory of one script's Lua state, with a limit: the allocator handed to lua_newstate.
//
// An allocation that would take the state over the limit is refused; Lua then collects its
// garbage and tries again, and when that does not free enough it raises its memory error ("not
// enough memory") in the running script, which unwinds to the host's protected call like any
// other error. The state stays usable, and the memory it held comes back as its garbage is
// collected. Shrinking and freeing always succeed, as Lua requires.
//
// One object per state; it must outlive the state (lua_close frees through it). Used by one
// thread at a time, as the state is.
class ScriptMemory {
public:
    // Well above what overlay scripts need (the example scripts stay under 100 KiB), far below
    // what would hurt the program.
    static constexpr std::size_t default_limit = std::size_t{64} << 20;

    explicit ScriptMemory(std::size_t limit = default_limit) : limit_(limit) {}
    ScriptMemory(const ScriptMemory&) = delete;
    ScriptMemory& operator=(const ScriptMemory&) = delete;

    // A new state that allocates through this object; null when not even that fits.
    lua_State* newState();

    std::size_t limit() const { return limit_; }
    // Bytes the state holds now.
    std::size_t used() const { return used_; }

private:
    static void* allocate(void* self, void* block, std::size_t oldSize, std::size_t newSize);

    std::size_t limit_;
    std::size_t used_ = 0;
};

} // namespace LuaContext
