#pragma once

// A script host on a recording driver: a temporary HOME with a scripts folder, a fake
// application interface, one Graphics to draw on and the device's state record.

#include <fstream>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "app_core/application_paths.h"
#include "fake_app_interface.h"
#include "log_capture.h"
#include "recording_driver.h"
#include "scripting/lua_script.h"
#include "scripting/script_state.h"
#include "temp_folder.h"
#include "zorgx/graphics.h"

namespace scripting_test {

class ScriptTest : public ::testing::Test {
protected:
    ScriptTest() { state.appInterface = &app; }

    // Writes the script to the scripts folder of the temporary HOME and loads it.
    std::unique_ptr<app::LuaScript> load(const std::string& source,
                                         const std::string& fileName = "test.lua") {
        write(fileName, source);
        return std::make_unique<app::LuaScript>(fileName);
    }
    void write(const std::string& fileName, const std::string& source) {
        const auto folder = application::data_path() / "scripts";
        std::filesystem::create_directories(folder);
        std::ofstream(folder / fileName, std::ios::binary) << source;
    }
    // Draws the script on the Graphics with a fresh call log.
    void render(app::LuaScript& script, zorgx::Graphics* target = nullptr) {
        driver->clearCalls();
        script.onRender(&state, target ? target : &graphics);
    }
    // The value of a global of the script as text ("nil" when unset).
    static std::string global(app::LuaScript& script, const char* name) {
        lua_getglobal(script.L, name);
        const char* text = luaL_tolstring(script.L, -1, nullptr);
        std::string result = text ? text : "";
        lua_pop(script.L, 2);
        return result;
    }

    TempFolder home;
    ScopedEnv homeEnv{"HOME", home.path().string()};
    LogCapture log;
    std::shared_ptr<zorgx_test::RecordingDriver> driver =
        std::make_shared<zorgx_test::RecordingDriver>();
    std::shared_ptr<zorgx_test::FakeContext> context =
        std::make_shared<zorgx_test::FakeContext>(640, 480);
    zorgx::Graphics graphics{driver, context};
    scripting_test::FakeAppInterface app;
    app::ScriptState state;
};

} // namespace scripting_test
