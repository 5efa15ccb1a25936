// The script host: loading, the globals a script sees when, calling callbacks, reporting
// failures, and what "onRender" does to the Graphics around the script.

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "script_fixture.h"
#include "scripting/lua_api.h"
#include "scripting/script_error_log.h"
#include "scripting/script_memory.h"

namespace {

using scripting_test::ScriptTest;

using LuaScriptTest = ScriptTest;

// The top-level chunk runs while the script loads, so host constants and functions read there are
// still nil; by the first callback they are set, with KEY_ESC reading as 1 and the state global as
// userdata.
TEST_F(LuaScriptTest, TopLevelCodeRunsBeforeTheHostDefinesItsGlobals) {
    auto script = load(R"(
        top_key = KEY_ESC
        top_host = type(setColor)
        function onLoad()
            cb_key = KEY_ESC
            cb_host = type(setColor)
            cb_state = type(_ScriptState_)
        end
    )");
    EXPECT_EQ(global(*script, "top_key"), "nil");
    EXPECT_EQ(global(*script, "top_host"), "nil");
    // onLoad is the first callback here, so it is the earliest point where the host globals can be
    // seen.
    script->onLoad(&state);
    EXPECT_EQ(global(*script, "cb_key"), "1");
    EXPECT_EQ(global(*script, "cb_host"), "function");
    EXPECT_EQ(global(*script, "cb_state"), "userdata");
    EXPECT_EQ(log.text(), "");
}

// The host's table of functions is compared entry by entry against the script's globals after the
// first callback.
TEST_F(LuaScriptTest, EveryHostFunctionIsAGlobalFunctionFromTheFirstCallback) {
    auto script = load("function onLoad() end");
    script->onLoad(&state);
    const auto& functions = LuaApi::hostFunctions();
    // The count and the first and last names are pinned, so adding, removing or reordering a host
    // function means changing these expectations too.
    ASSERT_EQ(functions.size(), 49u);
    for (const auto& f : functions) {
        lua_getglobal(script->L, f.name);
        // Comparing the C function pointer proves each global is the registered function itself
        // and not a Lua wrapper around it.
        EXPECT_EQ(lua_tocfunction(script->L, -1), f.function) << f.name;
        lua_pop(script->L, 1);
    }
    EXPECT_STREQ(functions.front().name, "setOverlayEnabled");
    EXPECT_STREQ(functions.back().name, "getHistogramChannelGray");
}

TEST_F(LuaScriptTest, AHostCallAtTopLevelEndsTheChunkAndIsLogged) {
    auto script = load(R"(
        function onLoad() loaded = true end
        setColor(255, 0, 0)
        function onRender() rendered = true end
    )");
    EXPECT_EQ(log.text(), "error|LUA: error running script 'test.lua': [string \"test.lua\"]:3: "
                          "attempt to call a nil value (global 'setColor')\n");
    script->onLoad(&state);
    EXPECT_EQ(global(*script, "loaded"), "true");
    // Rendering then reports the missing onRender instead of running anything.
    render(*script);
    EXPECT_TRUE(log.contains("error|LUA: function 'onRender' is not implemenetd.\n"));
}

// One failing chunk, then thirty rounds of every callback: the load error appears once, and each
// missing callback is reported once, not once per frame.
TEST_F(LuaScriptTest, AnErrorAtTopLevelIsLoggedOnceWithTheScriptsNameAndLine) {
    auto script = load("error(\"boom at top level\")\n"
                       "function onLoad() end\n"
                       "function onInitialize() end\n"
                       "function onRender() end\n"
                       "function onClose() end\n",
                       "boom.lua");
    for (int frame = 0; frame < 30; ++frame) {
        script->onLoad(&state);
        script->onInitialize(&state);
        render(*script);
        script->onClose(&state);
    }
    EXPECT_EQ(log.text(), "error|LUA: error running script 'boom.lua': [string \"boom.lua\"]:1: "
                          "boom at top level\n"
                          "error|LUA: function 'onLoad' is not implemenetd.\n"
                          "error|LUA: function 'onInitialize' is not implemenetd.\n"
                          "error|LUA: function 'onRender' is not implemenetd.\n"
                          "error|LUA: function 'onClose' is not implemenetd.\n");
}

// Each kind of error value gets its own text: a table has no message, a number is turned into
// text, level 0 drops the position, a runtime error keeps its line, and an endless loop is stopped
// by the host's timeout.
TEST_F(LuaScriptTest, EveryKindOfTopLevelFailureIsLogged) {
    const std::vector<std::pair<std::string, std::string>> cases{
        {"error({})", "(error object is a table value)"},
        {"error(42)", "42"},
        {"error('plain', 0)", "plain"},
        {"local t = nil\nlocal x = t.field", "[string \"test.lua\"]:2: attempt to index a nil "
                                             "value (local 't')"},
        {"while true do end", "[string \"test.lua\"]:1: lua script timeout."},
    };
    for (const auto& [source, message] : cases) {
        SCOPED_TRACE(source);
        // A fresh capture per case keeps each case's log apart, so the expected text is exactly
        // one line.
        LogCapture capture;
        auto script = load(source);
        EXPECT_EQ(capture.text(), "error|LUA: error running script 'test.lua': " + message + "\n");
    }
}

// Whatever went wrong at load, the script object is still usable and every callback it lacks is
// reported as not implemented.
TEST_F(LuaScriptTest, AMissingOrBrokenFileGivesAScriptWithoutCallbacks) {
    // A file that does not compile, or whose code fails while it runs, is reported when it
    // loads; an empty file has nothing to report.
    const std::vector<std::pair<std::string, std::string>> cases{
        {"", ""},
        {"this is not Lua at all (",
         "error|LUA: cannot load script 'test.lua': [string \"test.lua\"]:1: syntax error near "
         "'is'\n"},
        {"error('stops at once')",
         "error|LUA: error running script 'test.lua': [string \"test.lua\"]:1: stops at once\n"},
    };
    for (const auto& [source, reported] : cases) {
        SCOPED_TRACE(source);
        LogCapture capture;
        auto script = load(source);
        EXPECT_EQ(capture.text(), reported);
        // The empty file logs nothing at load but still reports both missing callbacks here.
        script->onLoad(&state);
        render(*script);
        EXPECT_EQ(capture.text(), reported +
                                      "error|LUA: function 'onLoad' is not implemenetd.\n"
                                      "error|LUA: function 'onRender' is not implemenetd.\n");
    }
    // A script built from a file that does not exist behaves like an empty one.
    app::LuaScript missing("no-such-script.lua");
    missing.onClose(&state);
    EXPECT_TRUE(log.contains("LUA: function 'onClose' is not implemenetd."));
}

// A syntax error is reported at load with the line where it was found (4) and the unclosed
// parenthesis's line (3); thirty renders add one missing-callback line only.
TEST_F(LuaScriptTest, ASyntaxErrorIsLoggedWithTheScriptsNameAndLineOnce) {
    auto script = load("function onLoad() end\n"
                       "function onRender()\n"
                       "  drawLine(0, 0, 1, 1\n"
                       "end\n",
                       "broken.lua");
    for (int frame = 0; frame < 30; ++frame) {
        render(*script);
    }
    EXPECT_EQ(log.text(), "error|LUA: cannot load script 'broken.lua': [string \"broken.lua\"]:4: "
                          "')' expected (to close '(' at line 3) near 'end'\n"
                          "error|LUA: function 'onRender' is not implemenetd.\n");
}

// Messages are logged once per distinct text: 'first', then 'second', and going back to 'first'
// logs nothing, so the record remembers every text it has logged, not only the last one.
TEST_F(LuaScriptTest, AnErrorThatRepeatsEveryFrameIsLoggedOnceUntilItChanges) {
    auto script = load("failure = 'first'\n"
                       "function onRender() error(failure) end\n"
                       "function onLoad() drawLine(0, 0, 1, 1) end\n");
    // Each frame also calls onLoad, whose drawLine fails outside onRender; that failure is
    // likewise logged once for all ninety frames.
    const auto frames = [&](int count) {
        for (int i = 0; i < count; ++i) {
            render(*script);
            script->onLoad(&state);
        }
    };
    frames(30);
    // The global is changed through the C API between frames, so the next onRender raises a
    // different message.
    lua_pushstring(script->L, "second");
    lua_setglobal(script->L, "failure");
    frames(30);
    lua_pushstring(script->L, "first");
    lua_setglobal(script->L, "failure");
    frames(30);
    EXPECT_EQ(log.text(),
              "error|LUA: error running function onRender: [string \"test.lua\"]:2: first\n"
              "error|Exception in LuaScript::onLoad:\n Drawing is only available in "
              "'onRender'.\n"
              "error|LUA: error running function onRender: [string \"test.lua\"]:2: second\n");

    // A new script object with a record of its own reports afresh (the script manager hands a
    // rebuilt script the record it had, see its tests).
    LogCapture again;
    // A newly loaded script has an empty record, so its first failure is logged again; the second
    // render repeats it and adds nothing.
    auto reloaded = load("failure = 'first'\nfunction onRender() error(failure) end\n");
    render(*reloaded);
    render(*reloaded);
    EXPECT_EQ(again.text(),
              "error|LUA: error running function onRender: [string \"test.lua\"]:2: first\n");
}

// When every frame brings a new text, only the first max_texts are logged, followed by one notice,
// and the rest of the hundred frames stay silent.
TEST_F(LuaScriptTest, AnErrorThatChangesEveryFrameStopsBeingLoggedAfterAFew) {
    auto script = load("n = 0\nfunction onRender() n = n + 1 error('frame ' .. n) end\n");
    for (int i = 0; i < 100; ++i) {
        render(*script);
    }
    const auto lines = log.lines();
    ASSERT_EQ(lines.size(), app::ScriptErrorLog::max_texts + 1);
    EXPECT_EQ(lines.front(),
              "error|LUA: error running function onRender: [string \"test.lua\"]:2: frame 1");
    EXPECT_EQ(lines.back(), "error|LUA: function 'onRender' keeps failing with new errors; they "
                            "are not logged until the script is enabled again.");
}

TEST_F(LuaScriptTest, AScriptCannotEndTheProcess) {
    // Each way of reaching os.exit, including through require, raises the same error inside the
    // callback instead of ending the process.
    for (const char* call : {"os.exit(3)", "os.exit(true, true)", "require('os').exit(0)"}) {
        SCOPED_TRACE(call);
        LogCapture capture;
        auto script =
            load(std::string("function onRender()\n  ") + call + "\n  drawLine(0, 0, 1, 1)\nend\n");
        render(*script);
        EXPECT_EQ(capture.text(),
                  "error|LUA: error running function onRender: [string \"test.lua\"]:2: os.exit "
                  "is not available to overlay scripts: close the program instead.\n");
        // The drawLine after the exit call is never reached, so nothing is drawn.
        EXPECT_EQ(driver->count("drawLine"), 0u);
    }
}

// Two hundred one-megabyte strings exceed the memory limit, so the allocation fails inside the
// loop and hoard is never reset on that frame.
TEST_F(LuaScriptTest, AScriptOverItsMemoryLimitGetsTheMemoryErrorAndStaysUsable) {
    auto script = load(R"(
        hoard = {}
        function onRender()
            if grow then
                for i = 1, 200 do hoard[#hoard + 1] = string.rep('x', 1 << 20) end
            end
            hoard = {}
            drawLine(0, 0, 1, 1)
        end
    )");
    lua_pushboolean(script->L, 1);
    lua_setglobal(script->L, "grow");
    // Three failing frames log the memory error once, since the text repeats.
    for (int i = 0; i < 3; ++i) {
        render(*script);
    }
    EXPECT_EQ(log.text(), "error|LUA: error running function onRender: not enough memory\n");
    // LUA_GCCOUNT reports kilobytes, hence the factor 1024; what the failed loop kept stays
    // between half the limit and the limit itself.
    const int held = lua_gc(script->L, LUA_GCCOUNT);
    EXPECT_LE(static_cast<std::size_t>(held) * 1024, LuaContext::ScriptMemory::default_limit);
    EXPECT_GT(static_cast<std::size_t>(held) * 1024, LuaContext::ScriptMemory::default_limit / 2);

    // With grow off, hoard is replaced and drawLine runs, showing the state still works after
    // hitting the limit.
    lua_pushboolean(script->L, 0);
    lua_setglobal(script->L, "grow");
    render(*script);
    EXPECT_EQ(driver->count("drawLine"), 1u);
    // After a full collection the dropped strings are freed, leaving under one megabyte in use.
    lua_gc(script->L, LUA_GCCOLLECT);
    EXPECT_LT(lua_gc(script->L, LUA_GCCOUNT), 1024);
}

// A Lua error ends only that call: the state returns to idle, the next frame runs again with a new
// count, and the caller's transform and stack depth are restored.
TEST_F(LuaScriptTest, ALuaErrorInACallbackIsLoggedAndTheScriptStaysUsable) {
    auto script = load("n = 0\n"
                       "function onRender()\n"
                       "  n = n + 1\n"
                       "  error('boom ' .. n)\n"
                       "end\n");
    graphics.translate(3.0f, 4.0f);
    render(*script);
    EXPECT_EQ(state.mode, app::ScriptState::idle);
    render(*script);
    EXPECT_EQ(log.text(),
              "error|LUA: error running function onRender: [string \"test.lua\"]:4: boom 1\n"
              "error|LUA: error running function onRender: [string \"test.lua\"]:4: boom 2\n");
    EXPECT_EQ(graphics.transform().tx, 3.0f);
    EXPECT_EQ(graphics.transform().ty, 4.0f);
    EXPECT_EQ(graphics.transformDepth(), 0u);
}

// A global named like a callback but holding a number is still called, so the failure is a call
// error, not "not implemented".
TEST_F(LuaScriptTest, AGlobalThatIsNoFunctionIsAnErrorNotAMissingCallback) {
    auto script = load("onRender = 42");
    render(*script);
    EXPECT_TRUE(log.contains("error|LUA: error running function onRender: attempt to call a "
                             "number value"))
        << log.text();
}

// A host function that throws ends the Lua callback at that call: code before it ran, code after
// it did not, and the log line names the C++ callback rather than the Lua position.
TEST_F(LuaScriptTest, AFailingHostFunctionEndsTheCallbackWithItsOwnMessage) {
    auto script = load(R"(
        function onLoad()
            before = true
            drawLine(0, 0, 10, 10)
            after = true
        end
        function onRender() drawLine(0, 0, 10, 10) end
    )");
    script->onLoad(&state);
    EXPECT_EQ(log.text(), "error|Exception in LuaScript::onLoad:\n Drawing is only available in "
                          "'onRender'.\n");
    EXPECT_EQ(global(*script, "before"), "true");
    EXPECT_EQ(global(*script, "after"), "nil");
    EXPECT_EQ(state.mode, app::ScriptState::idle);
    // The same drawLine works inside onRender, so the failure depends only on which callback is
    // running.
    render(*script);
    EXPECT_EQ(driver->count("drawLine"), 1u);
}

// Each non-render callback uses its own name in the exception line, in the order the callbacks
// were called.
TEST_F(LuaScriptTest, EachCallbackReportsAFailingHostFunctionUnderItsName) {
    auto script = load(R"(
        function onLoad() setColor(1, 2, 3) end
        function onInitialize() setColor(1, 2, 3) end
        function onClose() setColor(1, 2, 3) end
    )");
    script->onLoad(&state);
    script->onInitialize(&state);
    script->onClose(&state);
    const std::string failure = "\n Drawing is only available in 'onRender'.\n";
    EXPECT_EQ(log.text(), "error|Exception in LuaScript::onLoad:" + failure +
                              "error|Exception in LuaScript::onInitialize:" + failure +
                              "error|Exception in LuaScript::onClose:" + failure);
}

// A host failure is an ordinary Lua error to pcall: the script gets the bare message, carries on,
// and nothing is logged.
TEST_F(LuaScriptTest, AScriptMayCatchAHostFailureItself) {
    auto script = load(R"(
        function onLoad()
            ok, err = pcall(drawLine, 0, 0, 1, 1)
            message = tostring(err)
            after = true
        end
    )");
    script->onLoad(&state);
    EXPECT_EQ(log.text(), "");
    EXPECT_EQ(global(*script, "ok"), "false");
    EXPECT_EQ(global(*script, "message"), "Drawing is only available in 'onRender'.");
    EXPECT_EQ(global(*script, "after"), "true");
}

// A thousand rounds of a table error, a failing host call and a missing onInitialize leave the Lua
// stack at its starting height, so every failure path pops what it pushed.
TEST_F(LuaScriptTest, ManyFailingCallbacksLeaveTheStackAsItWas) {
    auto script = load(R"(
        function onRender() error({}) end
        function onLoad() drawLine() end
    )");
    const int height = lua_gettop(script->L);
    for (int i = 0; i < 1000; ++i) {
        script->onLoad(&state);
        script->onInitialize(&state);
        render(*script);
    }
    EXPECT_EQ(lua_gettop(script->L), height);
}

// Before the second script's onRender the driver gets blend, white colour, full alpha and the
// identity matrix, whatever the first script set; the line width of 5 set by the first script is
// still in effect for the second.
TEST_F(LuaScriptTest, OnRenderStartsWhiteOpaqueAndUntransformedForEveryScript) {
    auto first = load(R"(
        function onRender()
            setColor(255, 0, 0)
            setAlpha(0.5)
            setLineWidth(5)
            translate(100, 100)
        end
    )",
                      "first.lua");
    auto second = load(R"(
        function onRender()
            width = lineWidth()
            drawLine(0, 0, 1, 1)
        end
    )",
                       "second.lua");
    render(*first);
    render(*second);
    EXPECT_EQ(driver->calls,
              (std::vector<std::string>{"setBlend(1)", "setColor(255,255,255)", "setAlpha(1)",
                                        "setMatrix(1,0,0,1,0,0)", "drawLine(0,0,1,1,5)"}));
    EXPECT_EQ(global(*second, "width"), "5.0");
    // After both renders the graphics colour is opaque white.
    EXPECT_EQ(graphics.color(), (zorgx::Color{255, 255, 255, 255}));
}

// Balanced pushes, pushes left open, surplus pops and an error all leave the caller's current
// transform (3, 4) and its one saved transform (-1, -2) as they were.
TEST_F(LuaScriptTest, TheCallersTransformAndSavedTransformsSurviveAnyPushesAndPops) {
    for (const char* body : {"pushMatrix() pushMatrix() pushMatrix() popMatrix() popMatrix() "
                             "popMatrix()",
                             "pushMatrix() translate(5, 5) pushMatrix() scale(2, 2)",
                             "popMatrix() popMatrix() popMatrix() translate(7, 7)", "error('x')"}) {
        SCOPED_TRACE(body);
        auto script = load(std::string("function onRender() ") + body + " end");
        zorgx::Transform2d saved;
        saved.translate(-1.0f, -2.0f);
        graphics.setTransform(saved);
        graphics.pushTransform();
        graphics.resetTransform();
        graphics.translate(3.0f, 4.0f);
        render(*script);
        EXPECT_EQ(graphics.transform().tx, 3.0f);
        EXPECT_EQ(graphics.transform().ty, 4.0f);
        // Depth 1 means the script's pops never removed the entry the caller pushed before the
        // render.
        ASSERT_EQ(graphics.transformDepth(), 1u);
        graphics.popTransform();
        EXPECT_EQ(graphics.transform().tx, -1.0f);
        EXPECT_EQ(graphics.transform().ty, -2.0f);
    }
}

// The script does not start from the caller's translation of 50, and a pop without a matching push
// returns it to the identity.
TEST_F(LuaScriptTest, PopMatrixWithoutOwnPushReturnsToTheIdentity) {
    auto script = load(R"(
        function onRender()
            translate(10, 20)
            popMatrix()
            drawLine(0, 0, 1, 1)
        end
    )");
    graphics.translate(50.0f, 50.0f);
    render(*script);
    // Only the identity matrix reaches the driver, so the translate before the pop is never sent.
    EXPECT_EQ(driver->callsNamed("setMatrix"),
              (std::vector<std::string>{"setMatrix(1,0,0,1,0,0)"}));
}

// Settings a callback makes on the state, such as relative coordinates, do not outlast the next
// render, and between callbacks the state holds no mode, graphics or parameters.
TEST_F(LuaScriptTest, TheStateIsIdleWithoutGraphicsAndParametersBetweenCallbacks) {
    auto script = load(R"(
        function onRender() mode_seen = 'render' end
        function onLoad() EnabledRelativeCoordinates() end
    )");
    script->onLoad(&state);
    EXPECT_TRUE(state.relativeCoordinates);
    render(*script);
    EXPECT_FALSE(state.relativeCoordinates);
    EXPECT_EQ(state.mode, app::ScriptState::idle);
    EXPECT_EQ(state.graphics, nullptr);
    EXPECT_EQ(state.parameters, nullptr);
}

// Each script has its own globals, so the second sees nil for the first's variable; the overlay
// switch the first turns off is shared, though.
TEST_F(LuaScriptTest, ScriptsHaveTheirOwnGlobalsButShareTheOverlaySwitch) {
    auto first = load(R"(
        shared = 'first'
        function onRender() setOverlayEnabled(false) end
    )",
                      "first.lua");
    auto second = load(R"(
        function onRender() drawLine(0, 0, 1, 1) end
        function onLoad() seen = shared end
    )",
                       "second.lua");
    second->onLoad(&state);
    EXPECT_EQ(global(*second, "seen"), "nil");
    render(*first);
    render(*second);
    // With the overlay off nothing is drawn; once the live view is set to this graphics the second
    // script draws its line.
    EXPECT_EQ(driver->count("drawLine"), 0u);
    app.liveView = &graphics;
    render(*second);
    EXPECT_EQ(driver->count("drawLine"), 1u);
}

// Replacing the state global makes host functions fail with an exception instead of reading a
// wrong value, and the drawLine is not carried out.
TEST_F(LuaScriptTest, AScriptThatReplacesItsStateGlobalGetsAnErrorNotACrash) {
    auto script = load(R"(
        function onRender()
            _ScriptState_ = 42
            drawLine(0, 0, 1, 1)
        end
    )");
    render(*script);
    EXPECT_TRUE(log.contains("error|Exception in LuaScript::onRender:\n The script's state is not "
                             "available"))
        << log.text();
    EXPECT_EQ(driver->count("drawLine"), 0u);
}

TEST_F(LuaScriptTest, GlobalsGuardedByMetamethodsCannotBringTheHostDown) {
    auto script = load(R"(
        function onRender() drawLine(0, 0, 1, 1) end
        setmetatable(_G, {
            __newindex = function(t, k, v) error('read-only: ' .. k) end,
            __index = function(t, k) error('no global ' .. k) end,
        })
    )");
    render(*script);
    EXPECT_TRUE(log.contains("LUA: cannot bind the script state:")) << log.text();
    EXPECT_TRUE(log.contains("LUA: error running function onRender: [string \"test.lua\"]:5: no "
                             "global drawLine"))
        << log.text();
    script->onLoad(&state);
    EXPECT_TRUE(log.contains("LUA: error running function onLoad: [string \"test.lua\"]:5: no "
                             "global onLoad"))
        << log.text();
}

// The finaliser runs when the script is destroyed, after the record it was loaded with is gone,
// and the fixture's own state keeps the overlay enabled.
TEST_F(LuaScriptTest, FinalisersRunAtCloseWithoutReachingTheStateRecord) {
    auto script = load(R"(
        function onLoad()
            keep = setmetatable({}, {__gc = function() setOverlayEnabled(false) end})
        end
    )");
    auto record = std::make_unique<app::ScriptState>();
    script->onLoad(record.get());
    record.reset();
    script.reset();
    EXPECT_TRUE(state.overlayEnabled);
}

// Without graphics the callback is not run at all and the call is logged.
TEST_F(LuaScriptTest, ANullGraphicsDrawsNothing) {
    auto script = load("function onRender() rendered = true end");
    script->onRender(&state, nullptr);
    EXPECT_EQ(global(*script, "rendered"), "nil");
    EXPECT_TRUE(log.contains("error|LuaScript::onRender: no graphics to draw on."));
}

TEST_F(LuaScriptTest, LoadScriptReadsTheScriptsFolderOfTheDataFolder) {
    // The file is read byte for byte, embedded NUL included, and a missing file gives an empty
    // string.
    write("bytes.lua", std::string("a\0b", 3));
    EXPECT_EQ(app::LuaScript::loadScript("bytes.lua"), std::string("a\0b", 3));
    EXPECT_EQ(app::LuaScript::loadScript("missing.lua"), "");
}

// A script file larger than any real one (a sparse file, say) is refused, not read whole.
TEST_F(LuaScriptTest, AScriptFileBeyondItsBoundIsNotRead) {
    write("huge.lua", "");
    // The file is made one byte larger than max_script_size, so loadScript refuses it, returns an
    // empty string and logs the bound.
    std::filesystem::resize_file(application::data_path() / "scripts" / "huge.lua",
                                 app::LuaScript::max_script_size + 1);
    EXPECT_EQ(app::LuaScript::loadScript("huge.lua"), "");
    EXPECT_TRUE(log.contains("it holds more than " +
                             std::to_string(app::LuaScript::max_script_size) + " bytes"))
        << log.text();
}

// A script's texts reach the log cut to a sane length, whole characters only, marked as cut;
// short ones stay as they are.
TEST(ScriptErrorLogCut, LongTextsAreCutAtACharacterAndMarked) {
    // The 4097 in the third case puts max at 4096 bytes.
    constexpr std::size_t max = app::ScriptErrorLog::max_line_bytes;
    const std::string e = "\xC3\xA9"; // one character, two bytes
    // The leading x puts each two-byte character at an odd offset, so byte max-1 (4095) starts a
    // character and cutting at max would split it; the cut keeps max-1 bytes instead.
    std::string odd = "x";            // a two-byte character across the bound
    while (odd.size() < max + 10) {
        odd += e;
    }
    const struct {
        std::string line;
        std::string expected;
    } cases[] = {
        {"short", "short"},
        {std::string(max, 'a'), std::string(max, 'a')},
        {std::string(max + 1, 'a'), std::string(max, 'a') + " [cut: 4097 bytes in all]"},
        {odd, odd.substr(0, max - 1) + " [cut: " + std::to_string(odd.size()) + " bytes in all]"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(app::ScriptErrorLog::cut(c.line), c.expected) << c.line.size();
    }
}

// An error text as long as the script's memory allows (here 16 MB, new at every frame) is logged
// cut, and the record keeps no more than what was logged.
TEST_F(LuaScriptTest, LongErrorTextsAreLoggedCut) {
    // Level 0 leaves the message without a position, and the leading frame number makes each text
    // new, so the log fills to max_texts plus the notice.
    auto script = load("n = 0\n"
                       "function onRender()\n"
                       "  n = n + 1\n"
                       "  error(tostring(n) .. string.rep('x', 16 * 1024 * 1024), 0)\n"
                       "end\n");
    for (int frame = 0; frame < 40; ++frame) {
        render(*script);
    }
    const auto lines = log.lines();
    ASSERT_EQ(lines.size(), app::ScriptErrorLog::max_texts + 1);
    // Every logged error line, prefix included, stays within 64 bytes of the bound and ends with
    // the cut marker.
    for (std::size_t i = 0; i + 1 < lines.size(); ++i) {
        EXPECT_LE(lines[i].size(), app::ScriptErrorLog::max_line_bytes + 64);
        EXPECT_TRUE(lines[i].ends_with(" bytes in all]")) << lines[i].substr(0, 80);
    }
}

} // namespace
