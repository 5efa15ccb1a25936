// Host functions for script parameters: declarations (in "onLoad", "onInitialize" and "onClose";
// ignored in "onRender") and reads (in every callback) of the running script's parameters.

#include <stdexcept>
#include <vector>

#include <fmt/format.h>

#include "helper/parameter_container.h"
#include "helper/text.h"
#include "scripting/lua_api_detail.h"

namespace LuaApi {

using detail::guarded;

namespace {

helper::ParameterContainer& parameters(const app::ScriptState& state) {
    if (!state.parameters) {
        throw std::runtime_error("The script's parameters are only available in a callback.");
    }
    return *state.parameters;
}

// Declarations happen outside drawing: a script that declares in "onRender" declares nothing.
bool declaring(const app::ScriptState& state) {
    return state.mode != app::ScriptState::drawing;
}

// The name of a read: a string or a number; anything else gives nothing.
bool readName(lua_State* L, std::wstring& name) {
    if (!lua_isstring(L, 1)) {
        return false;
    }
    name = detail::wideText(L, 1, "");
    return true;
}

// Whether the running script declared a parameter of that name and kind. Scripts read their
// parameters at every frame, so a read of any other name is warned about as the script's
// complaint, once per script and text (the store, asked for it, would warn at every read).
bool declared(const app::ScriptState& state, const std::wstring& name, helper::Parametertype type,
              const char* unknown) {
    const helper::ParameterContainer& store = parameters(state);
    bool found = false;
    try {
        found = store.exists(name, type);
    } catch (const std::runtime_error&) {
        // Declared with another kind: unknown as this one.
    }
    if (!found) {
        detail::warnScript(state, unknown + helper::wstring_to_utf8(name));
    }
    return found;
}

// A declaration of the running script: ignored in "onRender"; otherwise reads the name and hands
// it with the store to the body, which reads the further arguments and declares.
template <typename Declare>
int declaration(lua_State* L, const char* function, Declare&& declare) {
    return guarded(L, [&] {
        app::ScriptState& state = *getState(L);
        if (declaring(state)) {
            declare(parameters(state), detail::wideText(L, 1, function));
        }
        return 0;
    });
}

} // namespace

int addIntParameter(lua_State* L) {
    return declaration(L, "addIntParameter",
                       [L](helper::ParameterContainer& p, const std::wstring& name) {
                           const int min = detail::integer(L, 2);
                           const int max = detail::integer(L, 3);
                           p.addIntParameter(name, min, max, detail::integer(L, 4));
                       });
}

int addFloatParameter(lua_State* L) {
    return declaration(L, "addFloatParameter",
                       [L](helper::ParameterContainer& p, const std::wstring& name) {
                           const float min = detail::number(L, 2);
                           const float max = detail::number(L, 3);
                           p.addFloatParameter(name, min, max, detail::number(L, 4));
                       });
}

int addBoolParameter(lua_State* L) {
    return declaration(L, "addBoolParameter",
                       [L](helper::ParameterContainer& p, const std::wstring& name) {
                           p.addBoolParameter(name, lua_toboolean(L, 2) != 0);
                       });
}

int addColorParameter(lua_State* L) {
    return declaration(L, "addColorParameter",
                       [L](helper::ParameterContainer& p, const std::wstring& name) {
                           p.addColorParameter(name, detail::integer(L, 2));
                       });
}

int addListParamater(lua_State* L) {
    return guarded(L, [L] {
        app::ScriptState& state = *getState(L);
        if (!declaring(state)) {
            return 0;
        }
        // Lua's own argument checks: the name and the value must be strings (numbers are not
        // taken here), the items a table.
        luaL_checktype(L, 1, LUA_TSTRING);
        const std::wstring name = detail::wideText(L, 1, "addListParamater");
        luaL_checktype(L, 2, LUA_TSTRING);
        const std::wstring value = detail::wideText(L, 2, "addListParamater");
        luaL_checktype(L, 3, LUA_TTABLE);
        lua_settop(L, 3);
        std::vector<std::wstring> items;
        const lua_Unsigned n = lua_rawlen(L, 3);
        for (lua_Unsigned i = 1; i <= n; ++i) {
            lua_pushinteger(L, static_cast<lua_Integer>(i));
            lua_gettable(L, 3);
            if (!lua_isstring(L, -1)) {
                throw std::runtime_error(
                    fmt::format("addListParamater: item {} must be a string or a number, not {}.",
                                i, luaL_typename(L, -1)));
            }
            items.push_back(detail::wideText(L, -1, "addListParamater"));
            lua_pop(L, 1);
        }
        parameters(state).addListParameter(name, std::move(items), value);
        return 0;
    });
}

int getIntParameter(lua_State* L) {
    return guarded(L, [L] {
        app::ScriptState& state = *getState(L);
        std::wstring name;
        if (!readName(L, name)) {
            detail::errorScript(state, "LUA: getIntParameter -> parameter name is empty.");
            lua_pushinteger(L, 0);
            return 1;
        }
        const bool known =
            declared(state, name, helper::Parametertype::Int, "Unknown int Parameters: ");
        lua_pushinteger(L, known ? parameters(state).getIntValue(name) : 0);
        return 1;
    });
}

int getFloatParameter(lua_State* L) {
    return guarded(L, [L] {
        app::ScriptState& state = *getState(L);
        std::wstring name;
        const float value = readName(L, name) && declared(state, name, helper::Parametertype::Float,
                                                          "Unknow Float Parameter: ")
                                ? parameters(state).getFloatValue(name)
                                : 0.0f;
        lua_pushnumber(L, static_cast<lua_Number>(value));
        return 1;
    });
}

int getBoolParameter(lua_State* L) {
    return guarded(L, [L] {
        app::ScriptState& state = *getState(L);
        std::wstring name;
        const bool value =
            readName(L, name) &&
            declared(state, name, helper::Parametertype::Bool, "Unknow BOOL Parameter: ") &&
            parameters(state).getBoolValue(name);
        lua_pushboolean(L, value ? 1 : 0);
        return 1;
    });
}

int getListParameter(lua_State* L) {
    return guarded(L, [L] {
        app::ScriptState& state = *getState(L);
        std::wstring name;
        const bool known = readName(L, name) && declared(state, name, helper::Parametertype::List,
                                                         "Unknow LIST Parameter: ");
        detail::pushUtf8(L, known ? parameters(state).getListValue(name) : std::wstring());
        return 1;
    });
}

int getColorParameter(lua_State* L) {
    return guarded(L, [L] {
        app::ScriptState& state = *getState(L);
        std::wstring name;
        int colour = 0;
        if (!readName(L, name)) {
            detail::errorScript(state, "LUA: getColorParameter -> parameter name is empty.");
        } else if (declared(state, name, helper::Parametertype::Color,
                            "Unknow COLOR Parameter: ")) {
            colour = parameters(state).getColorValue(name);
        }
        // Red, green, blue; the alpha byte is not returned.
        lua_pushinteger(L, (colour >> 16) & 255);
        lua_pushinteger(L, (colour >> 8) & 255);
        lua_pushinteger(L, colour & 255);
        return 3;
    });
}

} // namespace LuaApi
