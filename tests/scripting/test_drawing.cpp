// Host functions that draw: the onRender rule, drawing state, transforms, shapes, text and
// relative coordinates, checked on the calls that reach the recording driver.

#include <algorithm>
#include <cmath>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "resource_folder.h"
#include "script_fixture.h"
#include "scripting/script_error_log.h"
#include "zorgx/font.h"

namespace {

using scripting_test::ScriptTest;

class DrawingTest : public ScriptTest {
protected:
    // Runs the Lua statements as the body of "onRender" on the target and returns the driver's
    // drawing calls (lines and rectangles).
    std::vector<std::string> draw(const std::string& body, zorgx::Graphics* target = nullptr) {
        script = load("function onRender()\n" + body + "\nend\n");
        render(*script, target);
        std::vector<std::string> drawn;
        for (const auto& call : driver->calls) {
            if (call.rfind("drawLine(", 0) == 0 || call.rfind("drawRectangle(", 0) == 0) {
                drawn.push_back(call);
            }
        }
        return drawn;
    }
    // A second Graphics over the same driver: a saved image or a recorded frame.
    zorgx::Graphics savedImage{driver, std::make_shared<zorgx_test::FakeContext>(800, 600)};
    std::unique_ptr<app::LuaScript> script;
};

TEST_F(DrawingTest, DrawingFunctionsWorkOnlyInOnRender) {
    const std::vector<std::string> calls{"setColor(1, 2, 3)",
                                         "setAlpha(0.5)",
                                         "setLineWidth(2)",
                                         "lineWidth()",
                                         "scale(2, 2)",
                                         "rotate(45)",
                                         "translate(1, 1)",
                                         "pushMatrix()",
                                         "popMatrix()",
                                         "graphicsWidth()",
                                         "graphicsHeight()",
                                         "setFont('arial.ttf', 12)",
                                         "drawString('a', 0, 0)",
                                         "textSize('a')",
                                         "drawLine(0, 0, 1, 1)",
                                         "drawRect(0, 0, 1, 1)",
                                         "drawFilledRect(0, 0, 1, 1)",
                                         "drawCircle(0, 0, 1, 1)"};
    for (const std::string& call : calls) {
        SCOPED_TRACE(call);
        LogCapture capture;
        auto s = load(fmt::format("function onLoad() {0} end\n"
                                  "function onInitialize() {0} end\n"
                                  "function onClose() {0} end\n",
                                  call));
        s->onLoad(&state);
        s->onInitialize(&state);
        s->onClose(&state);
        std::string expected;
        for (const char* callback : {"onLoad", "onInitialize", "onClose"}) {
            expected += fmt::format("error|Exception in LuaScript::{}:\n Drawing is only "
                                    "available in 'onRender'.\n",
                                    callback);
        }
        EXPECT_EQ(capture.text(), expected);
    }
    EXPECT_EQ(driver->count("drawLine"), 0u);
}

TEST_F(DrawingTest, CoordinateFunctionsWorkInEveryCallback) {
    auto s = load(R"(
        function onLoad()
            EnabledRelativeCoordinates()
            wx, wy = windowPointFromDataPoint(1, 2)
            dx, dy = dataPointFromWindowPoint(12, 24)
            DisableRelativeCoordinates()
        end
    )");
    s->onLoad(&state);
    EXPECT_EQ(log.text(), "");
    // Outside "onRender" no target is in use, so nothing is the live view.
    EXPECT_EQ(global(*s, "wx") + "," + global(*s, "wy"), "1.0,2.0");
    EXPECT_EQ(global(*s, "dx") + "," + global(*s, "dy"), "1.0,2.0");
}

TEST_F(DrawingTest, RectangleOutlineIsFourBarsOfTheLineWidth) {
    EXPECT_EQ(
        draw("setLineWidth(2) drawRect(10, 10, 100, 50)"),
        (std::vector<std::string>{"drawRectangle(10,10,100,2)", "drawRectangle(10,58,100,2)",
                                  "drawRectangle(10,10,2,50)", "drawRectangle(108,10,2,50)"}));
    EXPECT_EQ(draw("drawFilledRect(1, 2, 3, 4)"),
              (std::vector<std::string>{"drawRectangle(1,2,3,4)"}));
}

TEST_F(DrawingTest, CircleSegmentsFollowTheRadius) {
    const auto lines = draw("drawCircle(0, 0, 30, 40)");
    ASSERT_EQ(lines.size(), 48u);
    // Every end point lies on the circle of radius 25 around (15, 20); the first segment is
    // centred on the right-hand point.
    const float a = 0.5f * 6.283185f / 48.0f;
    EXPECT_EQ(lines.front(), fmt::format("drawLine({},{},{},{},1)", 15.0f + 25.0f * std::cos(-a),
                                         20.0f - 25.0f * std::sin(-a), 15.0f + 25.0f * std::cos(a),
                                         20.0f - 25.0f * std::sin(a)));
    for (const auto& line : lines) {
        float x1, y1, x2, y2, w;
        ASSERT_EQ(std::sscanf(line.c_str(), "drawLine(%f,%f,%f,%f,%f)", &x1, &y1, &x2, &y2, &w), 5);
        EXPECT_NEAR(std::hypot(x1 - 15.0f, y1 - 20.0f), 25.0f, 1e-3f);
        EXPECT_NEAR(std::hypot(x2 - 15.0f, y2 - 20.0f), 25.0f, 1e-3f);
    }
    EXPECT_EQ(draw("drawCircle(0, 0, 2, 2)").size(), 12u);
    EXPECT_EQ(draw("drawCircle(0, 0, 0, 0)"), std::vector<std::string>(12, "drawLine(0,0,0,0,1)"));
}

TEST_F(DrawingTest, HugeOrUndefinedCirclesStayBounded) {
    EXPECT_EQ(draw("drawCircle(0, 0, 1e30, 1e30)").size(), 8192u);
    // An infinite box has no centre: its geometry is NaN, like a NaN size.
    EXPECT_EQ(draw("drawCircle(0, 0, math.huge, 1)").size(), 12u);
    EXPECT_EQ(draw("drawCircle(0, 0, 0/0, 1)").size(), 12u);
}

TEST_F(DrawingTest, RelativeCoordinatesMapImagePointsOnTheLiveViewOnly) {
    app.liveView = &graphics;
    // On the live view image point p is at 2p + (10, 20).
    EXPECT_EQ(draw("EnabledRelativeCoordinates() drawFilledRect(5, 5, 10, 10)"),
              (std::vector<std::string>{"drawRectangle(20,30,20,20)"}));
    EXPECT_EQ(draw("EnabledRelativeCoordinates() drawLine(0, 0, 1, 1)"),
              (std::vector<std::string>{"drawLine(10,20,12,22,1)"}));
    EXPECT_EQ(draw("drawLine(0, 0, 1, 1)"), (std::vector<std::string>{"drawLine(0,0,1,1,1)"}));
    // Elsewhere the points stay, but sizes below 1 become 1.
    EXPECT_EQ(draw("EnabledRelativeCoordinates() drawFilledRect(5, 5, 0.5, 3)", &savedImage),
              (std::vector<std::string>{"drawRectangle(5,5,1,3)"}));
    EXPECT_EQ(draw("drawFilledRect(5, 5, 0.5, 3)", &savedImage),
              (std::vector<std::string>{"drawRectangle(5,5,0.5,3)"}));
    EXPECT_EQ(draw("EnabledRelativeCoordinates() drawFilledRect(5, 5, -4, 0/0)", &savedImage),
              (std::vector<std::string>{"drawRectangle(5,5,1,1)"}));
}

TEST_F(DrawingTest, RelativeTranslateMovesTheOriginToTheImageOrigin) {
    app.liveView = &graphics;
    draw("EnabledRelativeCoordinates() translate(0, 0) drawLine(0, 0, 0, 0)");
    EXPECT_EQ(driver->matrix.tx, 10.0f);
    EXPECT_EQ(driver->matrix.ty, 20.0f);
}

TEST_F(DrawingTest, TransformsComposeOnTheRight) {
    draw("rotate(90) drawLine(0, 0, 10, 0)");
    EXPECT_NEAR(driver->matrix.mapX(10.0f, 0.0f), 0.0f, 1e-5f);
    EXPECT_NEAR(driver->matrix.mapY(10.0f, 0.0f), 10.0f, 1e-5f);
    draw("scale(2, 3) translate(1, 1) drawLine(0, 0, 0, 0)");
    EXPECT_EQ(driver->matrix.tx, 2.0f);
    EXPECT_EQ(driver->matrix.ty, 3.0f);
    EXPECT_EQ(driver->matrix.a, 2.0f);
    EXPECT_EQ(driver->matrix.d, 3.0f);
    draw("translate(5, 0) pushMatrix() translate(5, 0) popMatrix() drawLine(0, 0, 0, 0)");
    EXPECT_EQ(driver->matrix.tx, 5.0f);
}

TEST_F(DrawingTest, TargetSizeIsTheScissorOrTheTurnedImage) {
    auto s = load(R"(
        function onRender()
            w, h = graphicsWidth(), graphicsHeight()
            EnabledRelativeCoordinates()
            rw, rh = graphicsWidth(), graphicsHeight()
        end
    )");
    app.formatSize = {1920, 1080};
    for (int angle : {0, 90, 180, 270}) {
        SCOPED_TRACE(angle);
        app.angle = angle;
        render(*s);
        EXPECT_EQ(global(*s, "w") + "x" + global(*s, "h"), "640x480");
        const bool upright = angle % 180 == 0;
        EXPECT_EQ(global(*s, "rw") + "x" + global(*s, "rh"), upright ? "1920x1080" : "1080x1920");
    }
}

TEST_F(DrawingTest, WithTheOverlaySwitchedOffOnlyTheLiveViewIsDrawnOn) {
    app.liveView = &graphics;
    state.overlayEnabled = false;
    const std::string body =
        "setColor(10, 20, 30) drawLine(0, 0, 1, 1) drawRect(0, 0, 4, 4) "
        "drawFilledRect(0, 0, 1, 1) drawCircle(0, 0, 1, 1) drawString({}, 0, 0)";
    EXPECT_EQ(draw(body, &savedImage).size(), 0u);
    EXPECT_EQ(savedImage.color(), (zorgx::Color{10, 20, 30, 255}));
    EXPECT_EQ(log.text(), "");
    EXPECT_EQ(draw(body).size(), 1u + 4u + 1u + 12u);
    EXPECT_TRUE(log.contains("Exception in LuaScript::onRender:\n drawString: argument 1 must be "
                             "a string or a number, not table."))
        << log.text();
}

TEST_F(DrawingTest, DrawingStateReachesTheGraphics) {
    draw("setColor(300, -5, 10.7) setAlpha(0.5) setLineWidth(3.5) drawLine(0, 0, 1, 1)");
    EXPECT_EQ(graphics.color(), (zorgx::Color{255, 0, 10, 127}));
    EXPECT_EQ(driver->callsNamed("setColor").back(), "setColor(300,-5,10.7)");
    EXPECT_EQ(driver->callsNamed("drawLine").back(), "drawLine(0,0,1,1,3.5)");
    // Missing numbers read as 0, numbers given as text as their value.
    draw("setColor() setLineWidth('2') drawLine('1', nil, {}, 4)");
    EXPECT_EQ(driver->callsNamed("setColor").back(), "setColor(0,0,0)");
    EXPECT_EQ(driver->callsNamed("drawLine").back(), "drawLine(1,0,0,4,2)");
}

TEST_F(DrawingTest, TextIsDrawnAndMeasuredInTheChosenFont) {
    ScopedResourceFolder resources{build_data_folder()};
    auto s = load(R"(
        function onRender()
            emptyW, emptyH = textSize('42')
            setFont('arial.ttf', 12.9)
            w, h = textSize(42)
            drawString(42, 5, 6)
            setFont('arial.ttf', 0)
            setFont('arial.ttf', -3)
        end
    )");
    render(*s);
    EXPECT_EQ(log.text(), "");
    ASSERT_NE(graphics.getFont(), nullptr);
    EXPECT_EQ(graphics.getFont()->size(), 12u);
    EXPECT_EQ(global(*s, "emptyW") + "," + global(*s, "emptyH"), "0.0,0.0");
    const zorgx::Vec2<float> size = graphics.getFont()->measureText(driver.get(), L"42");
    EXPECT_EQ(global(*s, "w"), fmt::format("{:.1f}", size.x));
    EXPECT_EQ(global(*s, "h"), fmt::format("{:.1f}", size.y));
    EXPECT_EQ(driver->callsNamed("drawImage").size(), 2u);
}

// A script may name a new font or size at every frame: the Graphics keeps only the last few of
// them, the one in use and those used lately among them, and sizes end at a bound.
TEST_F(DrawingTest, TheFontsAScriptAsksForAreBounded) {
    ScopedResourceFolder resources{build_data_folder()};
    const std::size_t before = graphics.cachedFonts();
    auto s = load(R"(
        n = 0
        function onRender()
            for i = 1, 10 do
                n = n + 1
                setFont('arial.ttf', n)
                setFont('OpenSans-Regular.ttf', 20) -- used again and again
            end
        end
    )");
    zorgx::ImageFont* kept = nullptr;
    for (int frame = 0; frame < 12; ++frame) {
        render(*s);
        if (frame == 0) {
            kept = graphics.getFont();
        }
        EXPECT_EQ(graphics.getFont(), kept) << frame;
        EXPECT_LE(graphics.cachedFonts(), before + zorgx::Graphics::max_transient_fonts) << frame;
    }
    EXPECT_EQ(log.text(), "");

    // Sizes up to the largest FreeType makes are made as asked; beyond it they are drawn at
    // it, which is told once.
    auto large = load(R"(
        function onRender()
            setFont('arial.ttf', 60000)
            s1 = textSize('W')
            setFont('arial.ttf', 70000)
            setFont('arial.ttf', 1e300)
        end
    )");
    render(*large);
    EXPECT_NE(global(*large, "s1"), "0.0");
    render(*large);
    ASSERT_NE(graphics.getFont(), nullptr);
    EXPECT_EQ(graphics.getFont()->size(), zorgx::ImageFont::max_pixel_size);
    EXPECT_EQ(log.text(), "warning|setFont: sizes above 65535 pixels are drawn at 65535 "
                          "pixels.\n");
}

// A script's text is measured and drawn at the size it asks for, whatever the size: at 200 and
// 600 pixels it is 10 and 30 times as large as at 20.
TEST_F(DrawingTest, TextIsMeasuredAndDrawnAtTheSizeAsked) {
    ScopedResourceFolder resources{build_data_folder()};
    struct Measured {
        float width;
        float height;
        float glyphHeight; // of the W drawn, in target pixels
    };
    const auto measure = [this](unsigned size) {
        auto s = load(fmt::format(R"(
            function onRender()
                setFont('arial.ttf', {})
                w, h = textSize('W')
                drawString('W', 0, 0)
            end
        )",
                                  size));
        render(*s);
        const auto drawn = driver->argumentsOf("drawImage");
        const auto matrices = driver->argumentsOf("setMatrix");
        EXPECT_EQ(drawn.size(), 1u);
        // A glyph larger than a glyph image may be is drawn scaled up by the matrix in force.
        const float scale = matrices.size() == 3 ? matrices[1][3] : 1.0f;
        return Measured{std::stof(global(*s, "w")), std::stof(global(*s, "h")),
                        drawn.empty() ? 0.0f : drawn[0][5] * scale};
    };
    const Measured base = measure(20);
    EXPECT_EQ(base.height, 23.0f);
    for (const unsigned size : {200u, 600u, 3000u, 65535u}) {
        SCOPED_TRACE(size);
        const Measured m = measure(size);
        const float ratio = static_cast<float>(size) / 20.0f;
        // Whole pixels at 20 pixels: the larger sizes agree within a few percent.
        EXPECT_NEAR(m.height / base.height, ratio, ratio * 0.03f);
        EXPECT_NEAR(m.width / base.width, ratio, ratio * 0.08f);
        EXPECT_NEAR(m.glyphHeight / base.glyphHeight, ratio, ratio * 0.08f);
    }
    EXPECT_EQ(log.text(), "");
}

// A font file is a name in the resource folder: a name leading out of it is refused with a line
// in the script's record, and the text is drawn with the default font.
TEST_F(DrawingTest, AFontFileOutsideTheResourceFolderIsRefused) {
    ScopedResourceFolder resources{build_data_folder()};
    auto s = load(R"(
        function onRender()
            setFont('../data/arial.ttf', 13)
            setFont('sub/../../x.ttf', 13)
        end
    )");
    render(*s);
    render(*s);
    EXPECT_EQ(graphics.getFont(), graphics.createFont("arial.ttf", 13));
    EXPECT_EQ(log.lines(),
              (std::vector<std::string>{
                  "error|Graphics::createFont: the font file ../data/arial.ttf is not in the "
                  "resource folder; using arial.ttf",
                  "error|Graphics::createFont: the font file sub/../../x.ttf is not in the "
                  "resource folder; using arial.ttf"}));
}

// A font that cannot be loaded is drawn with the default font, and told through the script's
// record: once per name, and new names only up to its limit.
TEST_F(DrawingTest, AFontThatCannotBeLoadedIsToldOnceThroughTheScriptsRecord) {
    ScopedResourceFolder resources{build_data_folder()};
    auto s = load(R"(
        n = 0
        function onRender()
            for i = 1, 20 do
                n = n + 1
                setFont('missing' .. n .. '.ttf', 12)
                setFont('missing.ttf', 12)
            end
        end
    )");
    for (int frame = 0; frame < 5; ++frame) {
        render(*s);
    }
    ASSERT_NE(graphics.getFont(), nullptr);
    EXPECT_EQ(graphics.getFont(), graphics.createFont("arial.ttf", 12));
    const auto lines = log.lines();
    ASSERT_EQ(lines.size(), app::ScriptErrorLog::max_texts + 1) << log.text();
    EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                            [](const std::string& line) {
                                return line.find("/missing.ttf") != std::string::npos;
                            }),
              1);
    EXPECT_EQ(lines[0].rfind("error|Graphics::createFont: Failed to load font", 0), 0u);
    EXPECT_EQ(lines.back(), "warning|LUA: the script keeps calling host functions wrongly in new "
                            "ways; this is not logged until the script is enabled again.");
}

TEST_F(DrawingTest, TextArgumentsMustBeTexts) {
    for (const char* call : {"drawString(nil, 0, 0)", "textSize(true)", "setFont({}, 12)"}) {
        SCOPED_TRACE(call);
        LogCapture capture;
        draw(call);
        EXPECT_TRUE(capture.contains("Exception in LuaScript::onRender:\n")) << capture.text();
        EXPECT_TRUE(capture.contains("must be a string or a number")) << capture.text();
    }
}

TEST_F(DrawingTest, PointConversionsAskTheApplication) {
    app.liveView = &graphics;
    auto s = load(R"(
        function onRender()
            lx, ly = windowPointFromDataPoint(1, 2)
            dx, dy = dataPointFromWindowPoint(12, 24)
        end
    )");
    render(*s);
    EXPECT_EQ(global(*s, "lx") + "," + global(*s, "ly"), "12.0,24.0");
    EXPECT_EQ(global(*s, "dx") + "," + global(*s, "dy"), "1.0,2.0");
    render(*s, &savedImage);
    EXPECT_EQ(global(*s, "lx") + "," + global(*s, "ly"), "1.0,2.0");
    EXPECT_EQ(global(*s, "dx") + "," + global(*s, "dy"), "1.0,2.0");
}

} // namespace
