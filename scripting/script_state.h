#pragma once

// ScriptState, the record through which a device's host functions reach the drawing target, the
// application and the running script's parameters.

#include <cstddef>
#include <cstdint>

namespace zorgx {
class Graphics;
}
namespace helper {
class ParameterContainer;
}
namespace LuaContext {
class IAppInterface;
}

namespace app {

class ScriptErrorLog;

// The record through which the host functions of one device's scripts reach the drawing target,
// the application and the running script's parameters. The device's script manager owns it and
// hands it to every callback of every script; it is only used under that manager's lock.
struct ScriptState {
    enum Mode : std::int32_t {
        idle = 0,     // no callback runs
        drawing = 1,  // inside "onRender"
        callback = 2, // inside "onLoad", "onInitialize" or "onClose"
    };

    std::int32_t mode = idle;
    // The target of the running "onRender"; null outside it.
    zorgx::Graphics* graphics = nullptr;
    // Set once by the owner of the script manager; not owned.
    LuaContext::IAppInterface* appInterface = nullptr;
    // The parameters of the script whose callback runs now; not owned.
    helper::ParameterContainer* parameters = nullptr;
    // What the script whose callback runs now has logged, for the host functions' complaints
    // about its calls; not owned.
    ScriptErrorLog* errors = nullptr;
    // Points are image points (mapped to the live view) instead of target pixels. Every
    // callback starts with it off.
    bool relativeCoordinates = false;
    // Whether the scripts draw on targets other than the live view. Shared by all scripts of
    // the device and never reset by the host.
    bool overlayEnabled = true;
    // Depth of the Graphics' stack of saved transforms below which the entries belong to the
    // caller of "onRender" and the host; the running script pops only what lies above.
    std::size_t transformBase = 0;
};

} // namespace app
