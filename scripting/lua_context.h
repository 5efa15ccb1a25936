#pragma once

// The process-wide set-up and tear-down of the scripting context, kept for the overlay plug-in's
// start and close.

namespace LuaContext {

// Process-wide set-up and tear-down of the scripting context, called when the overlay plug-in
// is loaded and closed. Every script owns its whole interpreter state, so there is nothing to
// set up or tear down.
inline void initialize() {}
inline void deinitialize() {}

} // namespace LuaContext
