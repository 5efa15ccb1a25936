// How measurement objects draw: lines and markers in window points, selection colours, line
// widths, and each kind's lines, polygons, circles and angle arcs.

#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>

#include <nlohmann/json.hpp>

#include "drawing.h"
#include "fake_context.h"
#include "measure/angle_object.h"
#include "measure/circle_object.h"
#include "measure/line_objects.h"
#include "measure/polygon_object.h"
#include "measure/rectangle_object.h"

namespace {

using namespace Measure;
using measure_test::Drawing;
using measure_test::FakeContext;
using measure_test::idleGui;
using Points = VertexObject::Points;

TEST(ObjectDrawing, LineWithMarkersInWindowPoints) {
    // Window point = data point × zoom + offset, so (30,40) maps to (70,100); each marker is a
    // black 10×10 square centred on the vertex with an 8×8 blue square inside it.
    FakeContext context;
    context.zoom = 2.0f;
    context.offset = {10, 20};
    auto line = std::make_shared<LineObject>(&context, Points{{0, 0}, {30, 40}});
    Drawing d;
    line->render(&d.graphics, idleGui());
    const std::vector<std::string> expected{
        "setColor(255,255,255)",     "drawLine(10,20,70,100,1)",   "setColor(0,0,0)",
        "drawRectangle(5,15,10,10)", "setColor(0,122,204)",        "drawRectangle(6,16,8,8)",
        "setColor(0,0,0)",           "drawRectangle(65,95,10,10)", "setColor(0,122,204)",
        "drawRectangle(66,96,8,8)",
    };
    EXPECT_EQ(d.drawingCalls(), expected);
}

TEST(ObjectDrawing, SelectedObjectIsRedAndThePickedVertexHighlighted) {
    FakeContext context;
    auto line = std::make_shared<LineObject>(&context, Points{{0, 0}, {30, 40}});
    // Membership in the selection turns the line red, and picked allows the hovered vertex to be
    // highlighted.
    context.selection = {line};
    context.picked = line;
    // Hovering the second vertex with edges off sets it as the hovered vertex; calls[8] is the
    // colour of that vertex's inner square.
    ASSERT_TRUE(line->mouseOver(30, 40, false));
    Drawing d;
    line->render(&d.graphics, idleGui());
    const auto calls = d.drawingCalls();
    ASSERT_EQ(calls.size(), 10u);
    EXPECT_EQ(calls[0], "setColor(255,0,0)");
    EXPECT_EQ(calls[4], "setColor(0,122,204)") << "markers keep their colours";
    EXPECT_EQ(calls[8], "setColor(255,0,0)") << "the hovered vertex of the picked object";

    // Hovered but not picked: no highlight.
    context.picked.reset();
    // Once nothing is picked, the same hover draws the normal blue inner square.
    Drawing again;
    line->render(&again.graphics, idleGui());
    EXPECT_EQ(again.drawingCalls()[8], "setColor(0,122,204)");
}

TEST(ObjectDrawing, LineWidthFromTheObject) {
    FakeContext context;
    MultilineObject multiline(&context, {{0, 0}, {10, 0}, {10, 10}});
    // The line width is changed through a serialize and deserialize round trip of the object's
    // appearance; it is the fifth argument of every drawLine call.
    nlohmann::json value;
    multiline.serialize(value);
    value["appearance"]["lineWidth"] = 3.0;
    multiline.deserialize(value);
    Drawing d;
    multiline.render(&d.graphics, idleGui());
    const auto lines = d.arguments("drawLine");
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0][4], 3.0f);
}

TEST(ObjectDrawing, LinesPerKindAndPointCount) {
    // lines counts drawLine calls; each marker is two drawRectangle calls, an outline and an inner
    // square.
    struct Case {
        const char* name;
        std::shared_ptr<VertexObject> (*make)(ITransformContext*);
        std::size_t lines;
        std::size_t markers;
    };
    // A kind given the wrong number of points draws nothing at all, and a circle of one point
    // still draws its single marker; circle segments are twice the radius, bounded to 12..1024,
    // plus one radius line, and an angle draws 89 arc segments plus its two legs.
    const Case cases[] = {
        {"line",
         [](ITransformContext* c) -> std::shared_ptr<VertexObject> {
             return std::make_shared<LineObject>(c, Points{{0, 0}, {50, 0}});
         },
         1, 2},
        {"line of three points",
         [](ITransformContext* c) -> std::shared_ptr<VertexObject> {
             return std::make_shared<LineObject>(c, Points{{0, 0}, {50, 0}, {9, 9}});
         },
         0, 0},
        {"multiline",
         [](ITransformContext* c) -> std::shared_ptr<VertexObject> {
             return std::make_shared<MultilineObject>(c, Points{{0, 0}, {50, 0}, {50, 50}});
         },
         2, 3},
        {"multiline of one point",
         [](ITransformContext* c) -> std::shared_ptr<VertexObject> {
             return std::make_shared<MultilineObject>(c, Points{{0, 0}});
         },
         0, 0},
        {"polygon",
         [](ITransformContext* c) -> std::shared_ptr<VertexObject> {
             return std::make_shared<PolygonObject>(c, Points{{0, 0}, {50, 0}, {50, 50}});
         },
         3, 3},
        {"rectangle",
         [](ITransformContext* c) -> std::shared_ptr<VertexObject> {
             return std::make_shared<RectangleObject>(
                 c, RectangleObject::cornersFrom({0, 0}, {50, 20}));
         },
         4, 4},
        {"rectangle that lost a corner",
         [](ITransformContext* c) -> std::shared_ptr<VertexObject> {
             return std::make_shared<RectangleObject>(c, Points{{0, 0}, {50, 0}, {50, 20}});
         },
         0, 0},
        {"calibration",
         [](ITransformContext* c) -> std::shared_ptr<VertexObject> {
             return std::make_shared<CalibrationObject>(c, Points{{100, 50}, {600, 50}});
         },
         1, 2},
        {"circle of radius 3",
         [](ITransformContext* c) -> std::shared_ptr<VertexObject> {
             return std::make_shared<CircleObject>(c, Points{{0, 0}, {3, 0}});
         },
         12 + 1, 2},
        {"circle of radius 100",
         [](ITransformContext* c) -> std::shared_ptr<VertexObject> {
             return std::make_shared<CircleObject>(c, Points{{0, 0}, {0, 100}});
         },
         200 + 1, 2},
        {"circle of radius 600",
         [](ITransformContext* c) -> std::shared_ptr<VertexObject> {
             return std::make_shared<CircleObject>(c, Points{{0, 0}, {600, 0}});
         },
         1024 + 1, 2},
        {"circle of one point",
         [](ITransformContext* c) -> std::shared_ptr<VertexObject> {
             return std::make_shared<CircleObject>(c, Points{{0, 0}});
         },
         0, 1},
        {"right angle",
         [](ITransformContext* c) -> std::shared_ptr<VertexObject> {
             return std::make_shared<AngleObject>(c, Points{{100, 0}, {0, 0}, {0, 100}});
         },
         89 + 2, 3},
        {"right angle reversed",
         [](ITransformContext* c) -> std::shared_ptr<VertexObject> {
             return std::make_shared<AngleObject>(c, Points{{0, 100}, {0, 0}, {100, 0}});
         },
         89 + 2, 3},
        {"angle of two points",
         [](ITransformContext* c) -> std::shared_ptr<VertexObject> {
             return std::make_shared<AngleObject>(c, Points{{100, 0}, {0, 0}});
         },
         0, 0},
    };
    for (const Case& c : cases) {
        // Each case gets a fresh context, so earlier cases leave no selection or picked state
        // behind.
        FakeContext context;
        auto object = c.make(&context);
        Drawing d;
        object->render(&d.graphics, idleGui());
        EXPECT_EQ(d.arguments("drawLine").size(), c.lines) << c.name;
        EXPECT_EQ(d.arguments("drawRectangle").size(), 2 * c.markers) << c.name;
    }
}

TEST(ObjectDrawing, PolygonClosesFromFirstToLast) {
    FakeContext context;
    // The closing edge is drawn last and runs from the first vertex to the last one, ending at
    // (50,50).
    PolygonObject polygon(&context, {{0, 0}, {50, 0}, {50, 50}});
    Drawing d;
    polygon.render(&d.graphics, idleGui());
    const auto lines = d.arguments("drawLine");
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[2], (std::vector<float>{0, 0, 50, 50, 1}));
}

TEST(ObjectDrawing, CircleOutlineLiesOnTheRim) {
    FakeContext context;
    CircleObject circle(&context, {{100, 100}, {100, 120}}); // radius 20: 40 segments
    Drawing d;
    circle.render(&d.graphics, idleGui());
    const auto lines = d.arguments("drawLine");
    ASSERT_EQ(lines.size(), 41u);
    // Both ends of each of the 40 segments lie on the rim within 1e-3, and each segment starts
    // where the one before it ended.
    for (std::size_t i = 0; i < 40; ++i) {
        for (int end = 0; end < 2; ++end) {
            const float dx = lines[i][2 * end] - 100;
            const float dy = lines[i][2 * end + 1] - 100;
            EXPECT_NEAR(std::sqrt(dx * dx + dy * dy), 20.0f, 1e-3) << i;
        }
        if (i > 0) {
            EXPECT_EQ(lines[i][0], lines[i - 1][2]) << "segments join";
            EXPECT_EQ(lines[i][1], lines[i - 1][3]) << "segments join";
        }
    }
    // The first segment is centred on angle 0: to the right of the centre, y up.
    EXPECT_NEAR(lines[0][0], 100 + 20 * std::cos(0.5f * 6.283185f / 40), 1e-3);
    // The first segment starts half a step above angle 0 and ends half a step below it.
    EXPECT_GT(lines[0][1], 100.0f);
    EXPECT_LT(lines[0][3], 100.0f);
    // Then the radius line from the centre to the rim point.
    EXPECT_EQ(lines[40], (std::vector<float>{100, 100, 100, 120, 1}));
}

TEST(ObjectDrawing, AngleArcRunsFromTheFirstLegAlongTheSmallerAngle) {
    FakeContext context;
    // The vertex is at the origin with the legs along +x and +y, so the arc is drawn straight from
    // data points without an offset.
    AngleObject angle(&context, {{100, 0}, {0, 0}, {0, 100}}); // right, then down
    Drawing d;
    angle.render(&d.graphics, idleGui());
    const auto lines = d.arguments("drawLine");
    ASSERT_EQ(lines.size(), 91u);
    // Radius 32 around the vertex, from the first leg's side towards the second.
    EXPECT_NEAR(lines[0][0], 32, 1e-3);
    EXPECT_NEAR(lines[0][1], 0, 1e-3);
    // The 89th segment ends at 89 degrees on a radius of 32.
    EXPECT_NEAR(lines[88][2], std::cos(89 * 0.017453292f) * 32, 1e-3);
    EXPECT_NEAR(lines[88][3], std::sin(89 * 0.017453292f) * 32, 1e-3);
    for (std::size_t i = 0; i < 89; ++i) {
        // The y value rises along every segment, so the arc runs from the first leg towards the
        // second through the inside of the angle.
        EXPECT_GT(lines[i][3], lines[i][1]) << "clockwise on screen, through the inside";
    }
    // Then the two legs.
    EXPECT_EQ(lines[89], (std::vector<float>{100, 0, 0, 0, 1}));
    EXPECT_EQ(lines[90], (std::vector<float>{0, 0, 0, 100, 1}));
}

} // namespace
