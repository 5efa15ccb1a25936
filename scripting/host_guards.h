#pragma once

// guardHostControls, which keeps scripts from ending the process or removing the script time-out.

#include <lua.hpp>

namespace LuaContext {

// Standard-library functions that would take control away from the program are replaced in a
// script's state by functions that raise a Lua error saying why:
// - "os.exit" would end the process behind the program's back, in the middle of a repaint or a
//   saved frame, with cameras streaming and nothing saved: "os.exit is not available to overlay
//   scripts: close the program instead.";
// - "debug.sethook" would remove or replace the hook of the script time-out (ScriptTimeout):
//   "debug.sethook is not available to overlay scripts: the script time-out uses the hook."
// Everything else of the libraries stays as it is. Call after the libraries are opened and
// before any script code runs; a library that is not open is left alone.
void guardHostControls(lua_State* L);

} // namespace LuaContext
