// The measurement tools: names, point counts, the objects they make, and their previews while
// points are collected.

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "drawing.h"
#include "fake_context.h"
#include "measure/circle_object.h"
#include "measure/tools.h"
#include "measure/vertex_object.h"

namespace {

using namespace Measure;
using measure_test::Drawing;
using measure_test::FakeContext;
using Points = std::vector<zorgx::Vec2<float>>;

// Checks the measurement tools from the outside. ToolTypeToString must give each tool's name for 0
// to 8 and "Unknown" for 9, 10 and -1. allTools builds one tool of each kind along with the type
// it must report, whether its point count is fixed and whether it also renders a preview. The
// tests call createObject with 0 to 4 points and compare the shared
// MeasureObject::MeasureObjectCnt counter before and after, so an ID is used only when an object
// is made. They also render each preview into a recording Drawing and check its drawLine
// arguments, and the circle tests tie segment counts to the radius and match the preview to the
// finished CircleObject.
TEST(ToolTypes, Names) {
    const std::pair<int, const char*> names[] = {
        {0, "Select"},    {1, "Line"},    {2, "Multiline"}, {3, "Polygon"},
        {4, "Rectangle"}, {5, "Circle"},  {6, "Angle"},     {7, "Annotation"},
        {8, "Eraser"},    {9, "Unknown"}, {10, "Unknown"},  {-1, "Unknown"},
    };
    for (const auto& [value, name] : names) {
        EXPECT_EQ(ToolTypeToString(static_cast<ToolType>(value)), name) << value;
    }
}

// One row of the tool table: the tool itself, the ToolType it must report, whether its point count
// is fixed, and whether it must also be an IRenderable that draws a preview.
struct ToolCase {
    std::shared_ptr<Tool> tool;
    ToolType type;
    bool fixedPointCount;
    bool renderable;
};

// Returns fresh tools on each call, listed in ToolType order from 0 to 6, so a type value can
// index the vector directly. There is no Annotation entry, so Eraser sits at index 7.
std::vector<ToolCase> allTools() {
    return {
        {std::make_shared<SelectTool>(), Select, true, false},
        {std::make_shared<LineTool>(), Line, true, true},
        {std::make_shared<MultilineTool>(), Multiline, false, true},
        {std::make_shared<PolygonTool>(), Polygon, false, true},
        {std::make_shared<RectangleTool>(), Rectangle, true, true},
        {std::make_shared<CircleTool>(), Circle, true, true},
        {std::make_shared<AngleTool>(), Angle, true, true},
        {std::make_shared<EraserTool>(), Eraser, true, false},
    };
}

TEST(Tools, TypesPointCountFlagsAndPreviews) {
    for (const ToolCase& c : allTools()) {
        EXPECT_EQ(c.tool->type(), c.type);
        EXPECT_EQ(c.tool->fixedPointCount(), c.fixedPointCount) << c.type;
        // Renderability is decided by a dynamic_cast, so Select and Eraser must not derive from
        // IRenderable while every drawing tool must.
        EXPECT_EQ(dynamic_cast<IRenderable*>(c.tool.get()) != nullptr, c.renderable) << c.type;
        // Every tool must accept a released-mouse move before any point is collected; nothing is
        // checked afterwards.
        c.tool->mouseMove(zorgx::MouseState::released());
    }
}

TEST(Tools, ObjectsOnlyForTheRightNumberOfPoints) {
    // The first n of these four points stand for n collected points, with n running from 0 to 4
    // through the table below.
    const Points p{{10, 20}, {30, 5}, {50, 60}, {70, 80}};
    // For each tool, the point counts 0 to 4 that make an object.
    const std::pair<ToolType, std::vector<bool>> table[] = {
        {Select, {false, false, false, false, false}},
        {Line, {false, false, true, false, false}},
        {Multiline, {false, false, true, true, true}},
        {Polygon, {false, false, true, true, true}},
        {Rectangle, {false, false, true, false, false}},
        {Circle, {false, false, true, false, false}},
        {Angle, {false, false, false, true, false}},
        {Eraser, {false, false, false, false, false}},
    };
    FakeContext context;
    const auto tools = allTools();
    for (const auto& [type, makes] : table) {
        // Eraser's type value is 8 but it sits at index 7, because allTools has no Annotation
        // tool; every other type indexes by its own value.
        const auto& tool = tools[type == Eraser ? 7 : type].tool;
        for (std::size_t n = 0; n < makes.size(); ++n) {
            // The counter is static and shared across all tests, so only its change across one
            // createObject call is compared.
            const int before = MeasureObject::MeasureObjectCnt;
            auto object = tool->createObject(&context, Points(p.begin(), p.begin() + n));
            EXPECT_EQ(object != nullptr, makes[n]) << type << " with " << n;
            EXPECT_EQ(MeasureObject::MeasureObjectCnt - before, makes[n] ? 1 : 0)
                << "one ID per object, none without";
            if (!object) {
                continue;
            }
            EXPECT_EQ(object->type(), type);
            // The new object takes the counter's value from before creation as its ID: a counter
            // of 12 gives ID 12 and leaves 13.
            EXPECT_EQ(object->ID(), before);
            auto* vertices = dynamic_cast<VertexObject*>(object.get());
            ASSERT_NE(vertices, nullptr);
            EXPECT_EQ(vertices->context(), &context);
            EXPECT_EQ(vertices->hoveredVertex(), -1);
            // Relative points stay empty until something stores them, so a new object carries only
            // absolute points.
            EXPECT_TRUE(vertices->relativePoints().empty());
            EXPECT_EQ(object.use_count(), 1) << "the caller is the only owner";
            // Rectangle is skipped because it expands its two corners into four vertices, which
            // RectangleFromTwoOppositeCorners checks.
            if (type != Rectangle) {
                EXPECT_EQ(vertices->points(), Points(p.begin(), p.begin() + n));
            }
        }
    }
}

TEST(Tools, RectangleFromTwoOppositeCorners) {
    FakeContext context;
    // The corners (10,20) and (30,5) give vertices in the order first corner, (x2,y1), second
    // corner, (x1,y2), and the object must be closed.
    auto object = RectangleTool().createObject(&context, {{10, 20}, {30, 5}});
    auto& rectangle = dynamic_cast<VertexObject&>(*object);
    EXPECT_EQ(rectangle.points(), (Points{{10, 20}, {30, 20}, {30, 5}, {10, 5}}));
    EXPECT_TRUE(rectangle.closedShape());
}

TEST(Tools, CircleKnowsItsRadiusAtOnce) {
    FakeContext context;
    auto object = CircleTool().createObject(&context, {{0, 0}, {3, 4}});
    // The radius is the distance from the centre to the second point, hypot(3,4) = 5, and it must
    // be known straight from createObject.
    EXPECT_EQ(dynamic_cast<CircleObject&>(*object).pixelRadius(), 5.0f);
    // Two coinciding points are the degenerate case: a circle's radius and a line's length must
    // both come out as exactly 0.
    auto same = CircleTool().createObject(&context, {{2, 2}, {2, 2}});
    EXPECT_EQ(dynamic_cast<CircleObject&>(*same).radius(), 0.0f);
    auto line = LineTool().createObject(&context, {{2, 2}, {2, 2}});
    EXPECT_EQ(dynamic_cast<ILengthMeasurand&>(*line).length(), 0.0f);
}

TEST(ToolPreviews, LinesInWhiteForEachPointCount) {
    const Points p{{0, 0}, {40, 0}, {40, 30}, {0, 30}};
    // Lines drawn for 0 to 4 points.
    const std::pair<ToolType, std::vector<std::size_t>> table[] = {
        {Line, {0, 0, 1, 0, 0}},      {Multiline, {0, 0, 1, 2, 3}}, {Polygon, {0, 0, 1, 2, 3}},
        {Rectangle, {0, 0, 4, 0, 0}}, {Angle, {0, 0, 1, 2, 3}},     {Circle, {0, 0, 80, 0, 0}},
    };
    // Open tools draw one line per consecutive pair, so n points give n-1 lines. Line draws only
    // at exactly two points, and Rectangle draws four edges at two points. Circle draws 80
    // segments for this radius of 40.
    const auto tools = allTools();
    for (const auto& [type, lines] : table) {
        auto* preview = dynamic_cast<IRenderable*>(tools[type].tool.get());
        ASSERT_NE(preview, nullptr);
        for (std::size_t n = 0; n < lines.size(); ++n) {
            // A fresh context and drawing for each count keep recorded calls from piling up
            // between cases.
            FakeContext context;
            Drawing d;
            const int before = MeasureObject::MeasureObjectCnt;
            preview->render(&context, &d.graphics, Points(p.begin(), p.begin() + n));
            EXPECT_EQ(MeasureObject::MeasureObjectCnt, before) << "a preview makes no object";
            EXPECT_EQ(d.arguments("drawLine").size(), lines[n]) << type << " with " << n;
            const auto colours = d.driver->callsNamed("setColor");
            // With nothing to draw, the preview must make no drawing calls at all, not even colour
            // or alpha. Otherwise it sets one white colour and ends fully opaque.
            if (lines[n] == 0) {
                EXPECT_TRUE(d.drawingCalls().empty()) << type << " with " << n;
            } else {
                EXPECT_EQ(colours, std::vector<std::string>{"setColor(255,255,255)"});
                EXPECT_EQ(d.driver->callsNamed("setAlpha").back(), "setAlpha(1)");
            }
        }
    }
}

TEST(ToolPreviews, PolylinesInWindowPoints) {
    FakeContext context;
    // Window points are the offset plus the data point times the zoom: (40,20) becomes (100 + 20,
    // 200 + 10) = (120,210).
    context.zoom = 0.5f;
    context.offset = {100, 200};
    struct Case {
        std::shared_ptr<Tool> tool;
        Points points;
        std::vector<std::vector<float>> lines;
    };
    const float w = 1.0f; // the caller's line width
    // Each expected line is start x, start y, end x, end y and width. The three-point polygon
    // preview draws only two edges. Rectangle (10,20)-(30,60) maps to corners (105,210) and
    // (115,230), and its left edge is drawn top to bottom.
    const Case cases[] = {
        {std::make_shared<LineTool>(), {{0, 0}, {40, 20}}, {{100, 200, 120, 210, w}}},
        // The polygon preview stays open.
        {std::make_shared<PolygonTool>(),
         {{0, 0}, {40, 0}, {40, 20}},
         {{100, 200, 120, 200, w}, {120, 200, 120, 210, w}}},
        {std::make_shared<RectangleTool>(),
         {{10, 20}, {30, 60}},
         {{105, 210, 115, 210, w},
          {115, 210, 115, 230, w},
          {115, 230, 105, 230, w},
          {105, 210, 105, 230, w}}},
    };
    for (const Case& c : cases) {
        Drawing d;
        dynamic_cast<IRenderable&>(*c.tool).render(&context, &d.graphics, c.points);
        EXPECT_EQ(d.arguments("drawLine"), c.lines) << c.tool->type();
    }
}

TEST(ToolPreviews, CircleSegments) {
    struct Case {
        float radius;
        std::size_t segments;
    };
    // The counts grow with the radius: 12 from radius 0 up to 7, 16 at 9, 200 at 100, and at 600
    // they stop at 1024 rather than 1200.
    const Case cases[] = {{0, 12}, {5.6f, 12}, {7, 12}, {9, 16}, {100, 200}, {600, 1024}};
    for (const Case& c : cases) {
        FakeContext context;
        Drawing d;
        CircleTool().render(&context, &d.graphics, {{50, 60}, {50 + c.radius, 60}});
        const auto lines = d.arguments("drawLine");
        EXPECT_EQ(lines.size(), c.segments) << c.radius;
        for (const auto& line : lines) {
            // Only each segment's start point is checked to lie on the circle. The tolerance grows
            // with the radius, e.g. 0.101 at radius 100.
            const float r = std::hypot(line[0] - 50, line[1] - 60);
            EXPECT_NEAR(r, c.radius, 1e-3f * (1 + c.radius)) << c.radius;
        }
    }
}

TEST(ToolPreviews, CirclePreviewMatchesTheFinishedCircle) {
    FakeContext context;
    const Points p{{120, 80}, {150, 120}};
    Drawing preview;
    CircleTool().render(&context, &preview.graphics, p);
    Drawing finished;
    // The finished circle renders its outline followed by one radius line, which is dropped before
    // comparing.
    CircleTool().createObject(&context, p)->render(&finished.graphics, measure_test::idleGui());
    auto outline = finished.arguments("drawLine");
    outline.pop_back(); // the radius line
    const auto previewLines = preview.arguments("drawLine");
    ASSERT_EQ(outline.size(), previewLines.size());
    for (std::size_t i = 0; i < outline.size(); ++i) {
        // Only the four coordinates are compared, not the width.
        for (int k = 0; k < 4; ++k) {
            EXPECT_NEAR(outline[i][k], previewLines[i][k], 1e-3) << i;
        }
    }
}

} // namespace
