// LuaScript: building a script's Lua state, binding its state record, and running its callbacks
// in protected mode under the time-out with their errors logged.

#include "scripting/lua_script.h"

#include <exception>
#include <stdexcept>

#include <fmt/format.h>
#include <spdlog/spdlog.h>

#include "app_core/application_paths.h"
#include "helper/folders.h"
#include "scripting/host_guards.h"
#include "scripting/lua_api.h"
#include "scripting/script_memory.h"
#include "scripting/script_timeout.h"
#include "scripting/text_chunks.h"
#include "zorgx/graphics.h"

namespace app {

namespace {

constexpr const char* state_global = "_ScriptState_";

// The host's own work inside the state runs in protected mode too: a script can make global
// reads and writes run its code (metatables on _G), and a Lua error outside a protected call
// would end the process.

// Defines the key constants and the host functions.
int registerGlobals(lua_State* L) {
    LuaApi::registerKeyConstants(L);
    for (const LuaApi::HostFunction& f : LuaApi::hostFunctions()) {
        lua_pushcclosure(L, f.function, 0);
        lua_setglobal(L, f.name);
    }
    return 0;
}

// Argument 1: the state to bind as a light userdata, or nil to unbind.
int bindState(lua_State* L) {
    lua_settop(L, 1);
    lua_setglobal(L, state_global);
    return 0;
}

// Argument 1: the global's name (a std::string, as light userdata). Calls the global without
// arguments; returns false when the global is nil.
int callGlobal(lua_State* L) {
    const auto* name = static_cast<const std::string*>(lua_touserdata(L, 1));
    if (lua_getglobal(L, name->c_str()) == LUA_TNIL) {
        lua_pushboolean(L, 0);
        return 1;
    }
    lua_call(L, 0, 0);
    lua_pushboolean(L, 1);
    return 1;
}

// What a protected call of one of the functions above came to.
struct ProtectedResult {
    int status = LUA_OK;
    bool result = false;
    bool hostFailure = false;
    bool hasText = false;
    std::string text;
};

// Runs the function with one light userdata argument (or nil) in protected mode and leaves the
// stack as it was. On success result is the function's boolean result; on an error text holds
// the host failure's text or the error value's, when it is a string or a number.
ProtectedResult protectedCall(lua_State* L, lua_CFunction function, void* argument) {
    ProtectedResult r;
    const int top = lua_gettop(L);
    lua_pushcfunction(L, function);
    if (argument) {
        lua_pushlightuserdata(L, argument);
    } else {
        lua_pushnil(L);
    }
    r.status = lua_pcall(L, 1, 1, 0);
    if (r.status == LUA_OK) {
        r.result = lua_toboolean(L, -1) != 0;
    } else if (LuaApi::isHostFailure(L, -1, r.text)) {
        r.hostFailure = true;
    } else if (lua_type(L, -1) == LUA_TSTRING || lua_type(L, -1) == LUA_TNUMBER) {
        std::size_t length = 0;
        const char* text = lua_tolstring(L, -1, &length);
        r.hasText = text != nullptr;
        if (text) {
            r.text.assign(text, length);
        }
    }
    lua_settop(L, top);
    return r;
}

// The text of a Lua error value: a string or a number as it stands, anything else by its type.
std::string errorText(lua_State* L, int index) {
    if (lua_type(L, index) == LUA_TSTRING || lua_type(L, index) == LUA_TNUMBER) {
        std::size_t length = 0;
        const char* text = lua_tolstring(L, index, &length);
        return std::string(text, length);
    }
    return fmt::format("(error object is a {} value)", luaL_typename(L, index));
}

// Steps of the constructor after the state exists; a standard exception (the file system
// refusing the file) ends them silently where it happens.
void buildScript(lua_State* L, LuaContext::ScriptTimeout& timeout, ScriptErrorLog& errors,
                 const std::string& fileName) {
    const std::string chunk = LuaScript::loadScript(fileName);
    const int top = lua_gettop(L);
    // A chunk that does not compile, and an error while it runs, are reported with Lua's
    // message, which names the script and the line: the callbacks defined after the failing
    // line are missing, and that alone would not tell why. Only source text is compiled: Lua
    // does not verify precompiled chunks, and a damaged one corrupts the program's memory.
    timeout.beginCall();
    if (luaL_loadbufferx(L, chunk.data(), chunk.size(), fileName.c_str(), "t") != LUA_OK) {
        errors.loadError(
            fmt::format("LUA: cannot load script '{}': {}", fileName, errorText(L, -1)));
    } else if (lua_pcall(L, 0, 0, 0) != LUA_OK) {
        errors.loadError(
            fmt::format("LUA: error running script '{}': {}", fileName, errorText(L, -1)));
    }
    lua_settop(L, top);
    timeout.beginCall();
    protectedCall(L, &registerGlobals, nullptr);
}

} // namespace

LuaScript::LuaScript(const std::string& fileName, std::shared_ptr<ScriptErrorLog> errors)
    : memory_(std::make_unique<LuaContext::ScriptMemory>()),
      errors_(errors ? std::move(errors) : std::make_shared<ScriptErrorLog>()) {
    L = memory_->newState();
    if (!L) {
        spdlog::error("LuaScript: no Lua state for '{}' (out of memory).", fileName);
        return;
    }
    luaL_openlibs(L);
    LuaContext::guardHostControls(L);
    LuaContext::acceptTextChunksOnly(L);
    timeout_ = std::make_unique<LuaContext::ScriptTimeout>(L);
    try {
        buildScript(L, *timeout_, *errors_, fileName);
    } catch (const std::exception&) {
        // As documented: the script exists with the globals defined so far.
    }
}

LuaScript::~LuaScript() {
    if (!L) {
        return;
    }
    // Finalisers run while the state closes; the state record may be gone by then, so they
    // must not find it.
    if (initialized) {
        timeout_->beginCall();
        protectedCall(L, &bindState, nullptr);
    }
    timeout_->beginCall();
    lua_close(L);
    L = nullptr;
}

std::string LuaScript::loadScript(const std::string& fileName) {
    const std::filesystem::path path = application::data_path() / "scripts" / fileName;
    if (!std::filesystem::exists(path)) {
        return {};
    }
    return helper::load_text_file(path, max_script_size);
}

void LuaScript::initialize(ScriptState* state) {
    if (initialized || !L) {
        return;
    }
    initialized = true;
    timeout_->beginCall();
    const ProtectedResult r = protectedCall(L, &bindState, state);
    if (r.status != LUA_OK) {
        spdlog::error("LUA: cannot bind the script state: {}", r.text);
    }
}

void LuaScript::runLuaFunction(const std::string& name) {
    if (!L) {
        return;
    }
    timeout_->beginCall();
    const ProtectedResult r = protectedCall(L, &callGlobal, const_cast<std::string*>(&name));
    if (r.status == LUA_OK) {
        if (!r.result) {
            errors_->error(name, fmt::format("LUA: function '{}' is not implemenetd.", name));
        }
        return;
    }
    if (r.hostFailure) {
        throw std::runtime_error(r.text);
    }
    if (r.hasText) {
        errors_->error(name, fmt::format("LUA: error running function {}: {}", name, r.text));
    }
}

void LuaScript::runCallback(ScriptState* state, const char* name) {
    initialize(state);
    state->mode = ScriptState::callback;
    state->relativeCoordinates = false;
    state->parameters = &parameters;
    state->errors = errors_.get();
    try {
        runLuaFunction(name);
    } catch (const std::exception& e) {
        errors_->error(name, fmt::format("Exception in LuaScript::{}:\n {}", name, e.what()));
    }
    state->mode = ScriptState::idle;
    state->parameters = nullptr;
    state->errors = nullptr;
}

void LuaScript::onInitialize(ScriptState* state) {
    runCallback(state, "onInitialize");
}

void LuaScript::onLoad(ScriptState* state) {
    runCallback(state, "onLoad");
}

void LuaScript::onClose(ScriptState* state) {
    runCallback(state, "onClose");
}

void LuaScript::onRender(ScriptState* state, zorgx::Graphics* graphics) {
    if (!graphics) {
        spdlog::error("LuaScript::onRender: no graphics to draw on.");
        return;
    }
    initialize(state);
    state->parameters = &parameters;
    state->errors = errors_.get();
    state->mode = ScriptState::drawing;
    state->graphics = graphics;
    state->relativeCoordinates = false;

    graphics->setBlend(zorgx::BLEND_ALPHA);
    graphics->setColor(255.0f, 255.0f, 255.0f);
    graphics->setAlpha(1.0f);
    // The caller's transform is saved on the Graphics' stack; the script starts from the
    // identity and may push and pop above it.
    const std::size_t callerDepth = graphics->transformDepth();
    graphics->pushTransform();
    graphics->resetTransform();
    state->transformBase = callerDepth + 1;

    try {
        runLuaFunction("onRender");
    } catch (const std::exception& e) {
        errors_->error("onRender", fmt::format("Exception in LuaScript::onRender:\n {}", e.what()));
    }

    state->mode = ScriptState::idle;
    // Whatever the script left pushed goes; then the caller's transform comes back.
    while (graphics->transformDepth() > callerDepth + 1) {
        graphics->popTransform();
    }
    graphics->popTransform();
    state->graphics = nullptr;
    state->parameters = nullptr;
    state->errors = nullptr;
    state->transformBase = 0;
}

} // namespace app
