#pragma once

// LuaScript, one overlay script with a Lua state of its own, its callbacks and the parameters it
// declares.

#include <cstddef>
#include <memory>
#include <string>

#include <lua.hpp>

#include "helper/parameter_container.h"
#include "scripting/script_error_log.h"
#include "scripting/script_state.h"

namespace zorgx {
class Graphics;
}
namespace LuaContext {
class ScriptMemory;
class ScriptTimeout;
} // namespace LuaContext

namespace app {

// One overlay script: a Lua state of its own, loaded from a file of the scripts folder, and the
// parameters the script declares.
//
// The script's top-level code runs once, in the constructor, with Lua's standard libraries only.
// Afterwards the state gets the key constants ("KEY_...") and the host functions; the first
// callback binds the device's ScriptState as the global "_ScriptState_". The host then calls
// the script's global functions "onLoad", "onInitialize", "onRender" and "onClose" without
// arguments; each call is limited by the script time-out (LuaContext::ScriptTimeout), the
// state's memory by LuaContext::ScriptMemory, and the script cannot end the process or remove
// the time-out (LuaContext::guardHostControls).
//
// Scripts are source text: precompiled chunks are refused, for the script's file and for every
// loader the script can reach (LuaContext::acceptTextChunksOnly).
//
// Nothing fails towards the caller: a script that does not compile or fails while its top-level
// code runs (logged with Lua's message, which names the file and line), a missing file, a Lua
// error in a callback and a failing host function are logged and the script stays usable.
// Everything the script makes the host log goes through its ScriptErrorLog: once per text, cut
// to a sane length. A script object is used under its script manager's lock only, by one thread
// at a time.
class LuaScript {
public:
    // fileName: the script's file in the scripts folder, with its extension ("clock.lua").
    // errors: the record of what the script logged before (a rebuild of the same script after
    // its file changed); a new record when null.
    explicit LuaScript(const std::string& fileName,
                       std::shared_ptr<ScriptErrorLog> errors = nullptr);
    // Closes the Lua state (running pending finalisers), then releases the parameters.
    ~LuaScript();
    LuaScript(const LuaScript&) = delete;
    LuaScript& operator=(const LuaScript&) = delete;

    // The largest script file read; real overlay scripts hold a few kilobytes, and the script's
    // memory limit (LuaContext::ScriptMemory) would not let a much larger one compile.
    static constexpr std::size_t max_script_size = std::size_t{4} << 20;

    // The bytes of <data folder>/scripts/<fileName>; empty when there is no such file, or when
    // it holds more than max_script_size bytes (logged).
    static std::string loadScript(const std::string& fileName);

    // Binds the state as "_ScriptState_" on the first call; later calls do nothing.
    void initialize(ScriptState* state);
    // Run the callback of that name in callback mode.
    void onInitialize(ScriptState* state);
    void onLoad(ScriptState* state);
    void onClose(ScriptState* state);
    // Runs "onRender" in drawing mode on the Graphics, starting with white, opaque, alpha
    // blending and the identity transform. The Graphics' transform and its stack of saved
    // transforms are as before afterwards, whatever the script pushed or popped; colour, alpha,
    // line width and font stay as the script left them.
    void onRender(ScriptState* state, zorgx::Graphics* graphics);

    // Calls the global function of that name without arguments and logs its failure. A failing
    // host function is thrown as std::runtime_error with the failure's text.
    void runLuaFunction(const std::string& name);

    // The script's parameters (first member: they outlive the Lua state).
    helper::ParameterContainer parameters;
    bool initialized = false;
    // Owned; null only when no state could be made.
    lua_State* L = nullptr;

private:
    void runCallback(ScriptState* state, const char* name);

    // The state's memory, with its limit; the destructor closes the state before it goes.
    std::unique_ptr<LuaContext::ScriptMemory> memory_;
    std::unique_ptr<LuaContext::ScriptTimeout> timeout_;
    std::shared_ptr<ScriptErrorLog> errors_;
};

} // namespace app
