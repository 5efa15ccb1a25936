#pragma once

// acceptTextChunksOnly, which keeps precompiled Lua chunks out of a script's state.

#include <lua.hpp>

namespace LuaContext {

// Lua does not verify precompiled (binary) chunks: a damaged or hand-made one corrupts the
// interpreter's memory and brings the whole program down. So a script's state compiles source
// text only. The script's own file is loaded in text mode by its host; this replaces every
// way the standard libraries offer a script to load code:
// - "load" (and "loadstring", where the libraries have it) and "loadfile" behave as Lua's own,
//   but compile in text mode whatever mode the script asks for: a binary chunk gives Lua's
//   error "attempt to load a binary chunk (mode is 't')" as their failure result;
// - "dofile" raises that error;
// - "require" finds Lua modules along "package.path" as before and raises "error loading module
//   '<name>' from file '<file>'" with that error for a binary file.
// The replacements do not hold Lua's own loaders, so no way through the debug library leads to
// one. Call after the libraries are opened and before any script code runs; a library that is
// not open is left alone.
void acceptTextChunksOnly(lua_State* L);

} // namespace LuaContext
