// Host functions about the device, the live view, input, the histogram and texts, and the key
// constants.

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "app_core/localization.h"
#include "script_fixture.h"
#include "scripting/script_error_log.h"

namespace {

using scripting_test::ScriptTest;

class DeviceTest : public ScriptTest {
protected:
    // Runs the statements as "onRender" on the Graphics (the live view when liveView is set).
    app::LuaScript& run(const std::string& body) {
        script = load("function onRender()\n" + body + "\nend\n");
        render(*script);
        return *script;
    }
    std::string value(const char* name) { return global(*script, name); }

    std::unique_ptr<app::LuaScript> script;
};

TEST_F(DeviceTest, KeyConstantsAreTheInputEventCodes) {
    run(R"(
        count = 0
        for name, value in pairs(_G) do
            if type(name) == 'string' and name:sub(1, 4) == 'KEY_' then count = count + 1 end
        end
    )");
    EXPECT_EQ(value("count"), "98");
    const std::vector<std::pair<const char*, const char*>> keys{
        {"KEY_RESERVED", "0"},   {"KEY_ESC", "1"},       {"KEY_NUM_1", "2"},   {"KEY_NUM_0", "11"},
        {"KEY_SEMICOLON", "39"}, {"KEY_F10", "68"},      {"KEY_F11", "87"},    {"KEY_SYSRQ", "99"},
        {"KEY_HOME", "102"},     {"KEY_DELETE_", "111"}, {"KEY_PAUSE", "119"}, {"KEY_F13", "183"},
        {"KEY_F24", "194"},      {"KEY_DELETE", "nil"},  {"KEY_KP1", "nil"}};
    for (const auto& [name, code] : keys) {
        EXPECT_EQ(value(name), code) << name;
    }
}

TEST_F(DeviceTest, MouseButtonsZeroIsLeftEverythingElseRight) {
    struct Case {
        int left, right;
        const char* expected; // mouseDown(0), mouseDown(), mouseDown(1), mouseDown(2)
    };
    for (const Case& c : {Case{0, 1, "1.0 1.0 0.0 0.0"}, Case{1, 0, "0.0 0.0 1.0 1.0"},
                          Case{1, 1, "0.0 0.0 0.0 0.0"}}) {
        app.mouse.left = c.left;
        app.mouse.right = c.right;
        app.mouse.middle = 0; // the middle button cannot be asked
        run("r = mouseDown(0) .. ' ' .. mouseDown() .. ' ' .. mouseDown(1) .. ' ' .. mouseDown(2)");
        EXPECT_EQ(value("r"), c.expected);
    }
}

TEST_F(DeviceTest, MousePositionInRelativeCoordinatesIsClampedToTheImage) {
    app.liveView = &graphics;
    struct Case {
        int x, y;
        const char* window;
        const char* image;
    };
    // Window point w shows image point (w - (10, 20)) / 2 of a 640 x 480 image.
    for (const Case& c : {Case{-50, -50, "-50.0,-50.0", "0.0,0.0"},
                          Case{5000, 5000, "5000.0,5000.0", "639.0,479.0"},
                          Case{30, 40, "30.0,40.0", "10.0,10.0"}}) {
        app.mouse.x = c.x;
        app.mouse.y = c.y;
        run(R"(
            wx, wy = mousePosition()
            EnabledRelativeCoordinates()
            ix, iy = mousePosition()
        )");
        EXPECT_EQ(value("wx") + "," + value("wy"), c.window);
        EXPECT_EQ(value("ix") + "," + value("iy"), c.image);
    }
    // On a saved image the position stays in window pixels.
    app.liveView = nullptr;
    app.mouse.x = 5000;
    run("EnabledRelativeCoordinates() ix, iy = mousePosition()");
    EXPECT_EQ(value("ix"), "5000.0");
}

TEST_F(DeviceTest, KeysAreThoseOfTheTargetBeingDrawn) {
    context->onKeyPress(zorgx::KEY_A);
    run("a, b, none = KeyDown(KEY_A), KeyDown(KEY_B), KeyDown()");
    EXPECT_EQ(value("a") + value("b") + value("none"), "truefalsefalse");
    write("keys.lua", "function onLoad() a = KeyDown(KEY_A) end");
    app::LuaScript outside("keys.lua");
    outside.onLoad(&state);
    EXPECT_EQ(global(outside, "a"), "false");
}

TEST_F(DeviceTest, DeviceAndViewAnswersArePassedOn) {
    app.angle = 90;
    app.formatSize = {1920, 1080};
    run(R"(
        name, serial, format = deviceName(), deviceSerial(), deviceVideoformat()
        w, h = deviceVideoformatSize()
        zoom, angle = liveViewZoomFactor(), liveViewAngle()
        vflip, hflip = liveViewVFlip(), liveViewHFlip()
    )");
    EXPECT_EQ(value("name"), "Cam\xc3\xa9ra");
    EXPECT_EQ(value("serial"), "12345");
    EXPECT_EQ(value("format"), "RGB32 (640x480)");
    EXPECT_EQ(value("w") + " " + value("h"), "1920.0 1080.0");
    EXPECT_EQ(value("zoom") + " " + value("angle"), "1.5 90.0");
    EXPECT_EQ(value("vflip") + " " + value("hflip"), "false true");
    EXPECT_EQ(log.text(), "");
}

TEST_F(DeviceTest, TheOverlaySwitchTakesLuaTruth) {
    for (const auto& [call, on] :
         std::vector<std::pair<const char*, bool>>{{"setOverlayEnabled(false)", false},
                                                   {"setOverlayEnabled(0)", true},
                                                   {"setOverlayEnabled()", false},
                                                   {"setOverlayEnabled('no')", true},
                                                   {"setOverlayEnabled(nil)", false}}) {
        run(call);
        EXPECT_EQ(state.overlayEnabled, on) << call;
    }
    // Also outside "onRender", and kept from one callback to the next.
    write("switch.lua", "function onLoad() setOverlayEnabled(false) end");
    app::LuaScript s("switch.lua");
    s.onLoad(&state);
    EXPECT_FALSE(state.overlayEnabled);
    run("");
    EXPECT_FALSE(state.overlayEnabled);
}

TEST_F(DeviceTest, HistogramPlanesAreTablesDarkestFirst) {
    const std::string describe = R"(
        local function describe(t)
            local sum = 0
            for _, v in ipairs(t) do sum = sum + v end
            return #t .. ':' .. t[1] .. ':' .. t[256] .. ':' .. sum
        end
        red = describe(getHistogramChannelRed())
        green = describe(getHistogramChannelGreen())
        blue = describe(getHistogramChannelBlue())
        gray = describe(getHistogramChannelGray())
    )";
    // Before the first frame: 256 zeros; and the read asks the frame path for data.
    EXPECT_FALSE(app.ownHistogram.needDataExternal());
    run(describe);
    EXPECT_EQ(value("gray"), "256:0.0:0.0:0.0");
    EXPECT_TRUE(app.ownHistogram.needDataExternal());

    // A 2 x 1 frame of one black and one white pixel (bytes blue, green, red).
    const std::uint8_t pixels[6] = {0, 0, 0, 255, 255, 255};
    app.ownHistogram.updateHistogram({zor_imagesource::image_type::RGB24, 2, 1, 6, false, pixels});
    run(describe);
    for (const char* plane : {"red", "green", "blue", "gray"}) {
        EXPECT_EQ(value(plane), "256:1.0:1.0:2.0") << plane;
    }

    app.deviceHistogram = nullptr;
    run("r = getHistogramChannelRed() n = select('#', getHistogramChannelGray())");
    EXPECT_EQ(value("r"), "nil");
    EXPECT_EQ(value("n"), "0");
}

TEST_F(DeviceTest, GetStringFallsBackToTheKey) {
    run("a, b = getString('Menu/NoSuchKey'), getString(42)");
    EXPECT_EQ(value("a"), "Menu/NoSuchKey");
    EXPECT_EQ(value("b"), "42");
    run("c = getString({})");
    EXPECT_TRUE(log.contains("Exception in LuaScript::onRender:\n getString: argument 1 must be a "
                             "string or a number, not table."))
        << log.text();
}

// The keys a script asks for are its own: a missing text is told through the script's record,
// once per key and new keys only up to its limit, with its key cut to a sane length; the
// program's own record of missing texts does not keep them.
TEST_F(DeviceTest, MissingTextsOfAScriptAreToldThroughItsRecord) {
    Localization::reset();
    run(R"(
        big = string.rep('k', 1024 * 1024)
        for i = 1, 3 do first = getString('Script/Missing') end
        for i = 1, 100 do getString(i .. big) end
    )");
    EXPECT_EQ(value("first"), "Script/Missing");
    const auto lines = log.lines();
    ASSERT_EQ(lines.size(), app::ScriptErrorLog::max_texts + 1) << lines.front();
    EXPECT_TRUE(lines[0].starts_with("error|Localization::getString failed: ")) << lines[0];
    EXPECT_TRUE(lines[0].ends_with(" (key 'Script/Missing')")) << lines[0];
    for (const auto& line : lines) {
        EXPECT_LE(line.size(), app::ScriptErrorLog::max_line_bytes + 64);
    }
    EXPECT_TRUE(Localization::firstReport("Script/Missing"));
}

TEST_F(DeviceTest, WithoutAnApplicationInterfaceTheQuestionsFailCleanly) {
    state.appInterface = nullptr;
    for (const char* call : {"deviceName()", "liveViewAngle()", "mousePosition()", "mouseDown(0)",
                             "getHistogramChannelRed()", "dataPointFromWindowPoint(1, 1)"}) {
        LogCapture capture;
        run(call);
        EXPECT_EQ(capture.text(), "error|Exception in LuaScript::onRender:\n The script has no "
                                  "application interface.\n")
            << call;
    }
    // Nothing is the live view then: drawing and mapping work as on a saved image.
    run("EnabledRelativeCoordinates() drawLine(1, 2, 3, 4) x, y = windowPointFromDataPoint(5, 6)");
    EXPECT_EQ(driver->callsNamed("drawLine"), (std::vector<std::string>{"drawLine(1,2,3,4,1)"}));
    EXPECT_EQ(value("x") + "," + value("y"), "5.0,6.0");
}

} // namespace
