// The "KEY_..." globals that give scripts the key codes.

#include <array>

#include "scripting/lua_api.h"

namespace LuaApi {

namespace {

// A script-visible global name paired with the key code it holds; the table below is a constexpr
// array of these, so both fields are fixed at compile time.
struct KeyConstant {
    // Points at a string literal in the table; addGlobal takes a std::string, so each registration
    // builds a temporary copy of it.
    const char* name;
    // The value the global gets, pushed as a Lua integer.
    zorgx::Keys code;
};

// The key constants scripts see, in the order they are defined. The digit keys are those of the
// main block, not of the keypad; "KEY_DELETE_" ends in an underscore.
constexpr std::array<KeyConstant, 98> key_constants{{
    {"KEY_RESERVED", zorgx::KEY_RESERVED},
    {"KEY_ESC", zorgx::KEY_ESC},
    {"KEY_NUM_1", zorgx::KEY_NUM_1},
    {"KEY_NUM_2", zorgx::KEY_NUM_2},
    {"KEY_NUM_3", zorgx::KEY_NUM_3},
    {"KEY_NUM_4", zorgx::KEY_NUM_4},
    {"KEY_NUM_5", zorgx::KEY_NUM_5},
    {"KEY_NUM_6", zorgx::KEY_NUM_6},
    {"KEY_NUM_7", zorgx::KEY_NUM_7},
    {"KEY_NUM_8", zorgx::KEY_NUM_8},
    {"KEY_NUM_9", zorgx::KEY_NUM_9},
    {"KEY_NUM_0", zorgx::KEY_NUM_0},
    {"KEY_MINUS", zorgx::KEY_MINUS},
    {"KEY_EQUAL", zorgx::KEY_EQUAL},
    {"KEY_BACKSPACE", zorgx::KEY_BACKSPACE},
    {"KEY_TAB", zorgx::KEY_TAB},
    {"KEY_Q", zorgx::KEY_Q},
    {"KEY_W", zorgx::KEY_W},
    {"KEY_E", zorgx::KEY_E},
    {"KEY_R", zorgx::KEY_R},
    {"KEY_T", zorgx::KEY_T},
    {"KEY_Y", zorgx::KEY_Y},
    {"KEY_U", zorgx::KEY_U},
    {"KEY_I", zorgx::KEY_I},
    {"KEY_O", zorgx::KEY_O},
    {"KEY_P", zorgx::KEY_P},
    {"KEY_LEFTBRACE", zorgx::KEY_LEFTBRACE},
    {"KEY_RIGHTBRACE", zorgx::KEY_RIGHTBRACE},
    {"KEY_ENTER", zorgx::KEY_ENTER},
    {"KEY_LEFTCTRL", zorgx::KEY_LEFTCTRL},
    {"KEY_A", zorgx::KEY_A},
    {"KEY_S", zorgx::KEY_S},
    {"KEY_D", zorgx::KEY_D},
    {"KEY_F", zorgx::KEY_F},
    {"KEY_G", zorgx::KEY_G},
    {"KEY_H", zorgx::KEY_H},
    {"KEY_J", zorgx::KEY_J},
    {"KEY_K", zorgx::KEY_K},
    {"KEY_L", zorgx::KEY_L},
    {"KEY_SEMICOLON", zorgx::KEY_SEMICOLON},
    {"KEY_APOSTROPHE", zorgx::KEY_APOSTROPHE},
    {"KEY_GRAVE", zorgx::KEY_GRAVE},
    {"KEY_LEFTSHIFT", zorgx::KEY_LEFTSHIFT},
    {"KEY_BACKSLASH", zorgx::KEY_BACKSLASH},
    {"KEY_Z", zorgx::KEY_Z},
    {"KEY_X", zorgx::KEY_X},
    {"KEY_C", zorgx::KEY_C},
    {"KEY_V", zorgx::KEY_V},
    {"KEY_B", zorgx::KEY_B},
    {"KEY_N", zorgx::KEY_N},
    {"KEY_M", zorgx::KEY_M},
    {"KEY_COMMA", zorgx::KEY_COMMA},
    {"KEY_DOT", zorgx::KEY_DOT},
    {"KEY_SLASH", zorgx::KEY_SLASH},
    {"KEY_RIGHTSHIFT", zorgx::KEY_RIGHTSHIFT},
    {"KEY_KPASTERISK", zorgx::KEY_KPASTERISK},
    {"KEY_LEFTALT", zorgx::KEY_LEFTALT},
    {"KEY_SPACE", zorgx::KEY_SPACE},
    {"KEY_CAPSLOCK", zorgx::KEY_CAPSLOCK},
    {"KEY_F1", zorgx::KEY_F1},
    {"KEY_F2", zorgx::KEY_F2},
    {"KEY_F3", zorgx::KEY_F3},
    {"KEY_F4", zorgx::KEY_F4},
    {"KEY_F5", zorgx::KEY_F5},
    {"KEY_F6", zorgx::KEY_F6},
    {"KEY_F7", zorgx::KEY_F7},
    {"KEY_F8", zorgx::KEY_F8},
    {"KEY_F9", zorgx::KEY_F9},
    {"KEY_F10", zorgx::KEY_F10},
    {"KEY_NUMLOCK", zorgx::KEY_NUMLOCK},
    {"KEY_SCROLLLOCK", zorgx::KEY_SCROLLLOCK},
    {"KEY_F11", zorgx::KEY_F11},
    {"KEY_F12", zorgx::KEY_F12},
    {"KEY_SYSRQ", zorgx::KEY_SYSRQ},
    {"KEY_RIGHTALT", zorgx::KEY_RIGHTALT},
    {"KEY_HOME", zorgx::KEY_HOME},
    {"KEY_UP", zorgx::KEY_UP},
    {"KEY_PAGEUP", zorgx::KEY_PAGEUP},
    {"KEY_LEFT", zorgx::KEY_LEFT},
    {"KEY_RIGHT", zorgx::KEY_RIGHT},
    {"KEY_END", zorgx::KEY_END},
    {"KEY_DOWN", zorgx::KEY_DOWN},
    {"KEY_PAGEDOWN", zorgx::KEY_PAGEDOWN},
    {"KEY_INSERT", zorgx::KEY_INSERT},
    {"KEY_DELETE_", zorgx::KEY_DELETE_},
    {"KEY_PAUSE", zorgx::KEY_PAUSE},
    {"KEY_F13", zorgx::KEY_F13},
    {"KEY_F14", zorgx::KEY_F14},
    {"KEY_F15", zorgx::KEY_F15},
    {"KEY_F16", zorgx::KEY_F16},
    {"KEY_F17", zorgx::KEY_F17},
    {"KEY_F18", zorgx::KEY_F18},
    {"KEY_F19", zorgx::KEY_F19},
    {"KEY_F20", zorgx::KEY_F20},
    {"KEY_F21", zorgx::KEY_F21},
    {"KEY_F22", zorgx::KEY_F22},
    {"KEY_F23", zorgx::KEY_F23},
    {"KEY_F24", zorgx::KEY_F24},
}};

} // namespace

// Defines one global: it pushes the integer and lua_setglobal pops it into the global, so the Lua
// stack ends as it began. A global of that name that already exists is replaced. A Lua error
// raised here, such as an out-of-memory error or one from a metatable on _G, unwinds to the
// protected call that registerGlobals runs under.
void addGlobal(lua_State* L, const std::string& name, zorgx::Keys value) {
    // The enum's underlying value becomes the Lua integer. Scripts compare key codes against this
    // number, so the script sees whatever value zorgx assigns to the key.
    lua_pushinteger(L, static_cast<lua_Integer>(value));
    // lua_setglobal pops the value pushed above; without it each call would leave one extra value
    // on the stack.
    lua_setglobal(L, name.c_str());
}

// Defines all 98 globals in table order. buildScript calls this through registerGlobals only after
// the script's top-level code has run, so it overwrites any global of the same name that the
// script set there.
void registerKeyConstants(lua_State* L) {
    for (const KeyConstant& key : key_constants) {
        // key.name becomes a temporary std::string for this call only, and nothing keeps it
        // afterwards.
        addGlobal(L, key.name, key.code);
    }
}

} // namespace LuaApi
