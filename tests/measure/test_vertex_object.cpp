// Objects made of vertices: vertex and edge hits, dragging and moving, relative positions,
// rotations and flips, and their JSON.

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "fake_context.h"
#include "measure/line_objects.h"
#include "measure/polygon_object.h"
#include "measure/vertex_object.h"

namespace {

using Measure::VertexObject;
using measure_test::FakeContext;
using Point = zorgx::Vec2<float>;
using Points = VertexObject::Points;

// Exercises VertexObject and its line and polygon subclasses against the fixture's FakeContext.
// Tests set the context's zoom, offset or view rectangle to control window mapping and clamping.
// mouseOver decides hits in window pixels and sets hoveredVertex to a vertex index,
// wholeObjectMarker for an edge, or -1, and that choice decides what later update calls drag.
// Relative positions are stored against an image size, restored by scaling, and left untouched by
// turns and flips. serialize and deserialize must round-trip type, points, relative points and
// appearance, and must throw when any key is missing or has the wrong type.
class VertexObjectTest : public testing::Test {
protected:
    FakeContext context;
};

TEST_F(VertexObjectTest, VertexHitWithinEightWindowPixels) {
    // Zoomed and shifted, so the test is in window pixels, not data points.
    context.zoom = 2.0f;
    context.offset = {50, 20};
    VertexObject object(&context, {{100, 100}, {200, 100}}); // windows (250, 220), (450, 220)
    struct Case {
        Point mouse;
        bool hit;
        int hovered;
    };
    // The test is per axis and includes 8: (258,228) is 8 right and 8 down, about 11.3 away
    // diagonally, and still hits. Being 10 off on either axis misses and resets hoveredVertex to
    // -1.
    const Case cases[] = {
        {{250, 220}, true, 0},   {{242, 220}, true, 0},   {{258, 228}, true, 0},
        {{240, 220}, false, -1}, {{250, 230}, false, -1}, {{452, 215}, true, 1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(object.mouseOver(c.mouse.x, c.mouse.y, false), c.hit) << c.mouse.x;
        EXPECT_EQ(object.hoveredVertex(), c.hovered) << c.mouse.x;
    }
}

TEST_F(VertexObjectTest, EdgeHitThroughTheProbes) {
    Measure::MultilineObject open(&context, {{0, 100}, {200, 100}, {200, 300}});
    struct Case {
        Point mouse;
        bool withEdges;
        bool hit;
    };
    // Edges count as hit at 9 window pixels across the segment but not at 11, only between the
    // segment's ends, and only when withEdges is true.
    const Case cases[] = {
        {{100, 91}, true, true},   // 9 above the horizontal edge
        {{100, 89}, true, false},  // 11 above
        {{100, 109}, true, true},  // 9 below
        {{100, 91}, false, false}, // edges not asked for
        {{191, 200}, true, true},  // 9 left of the vertical edge
        {{215, 100}, true, false}, // beyond the corner on the edge's extension
        {{-15, 100}, true, false}, // before the first vertex on the extension
        {{100, 200}, true, false}, // between the edges, far from both
    };
    for (const Case& c : cases) {
        EXPECT_EQ(open.mouseOver(c.mouse.x, c.mouse.y, c.withEdges), c.hit)
            << c.mouse.x << "," << c.mouse.y;
        // An edge hit reports wholeObjectMarker rather than a vertex index; a miss reports -1.
        EXPECT_EQ(open.hoveredVertex(), c.hit ? VertexObject::wholeObjectMarker : -1);
    }
}

TEST_F(VertexObjectTest, OnlyAClosedShapeHasItsClosingEdge) {
    const Points points{{0, 0}, {100, 0}, {100, 100}};
    Measure::PolygonObject polygon(&context, points);
    Measure::MultilineObject multiline(&context, points);
    // (50, 50) lies on the edge from (100, 100) back to (0, 0).
    EXPECT_TRUE(polygon.mouseOver(45, 50, true));
    // The same points as a multiline have no edge from the last vertex back to the first, so the
    // same spot misses.
    EXPECT_FALSE(multiline.mouseOver(45, 50, true));
    // Too few points for an edge.
    VertexObject single(&context, {{0, 0}});
    single.setClosedShape(true);
    // (50,0) is far from the only vertex, so only an edge could have hit, and one point makes
    // none.
    EXPECT_FALSE(single.mouseOver(50, 0, true));
}

TEST_F(VertexObjectTest, EdgeHitDragsNoVertexButNotifies) {
    VertexObject object(&context, {{0, 100}, {200, 100}});
    int notified = 0;
    object.updateNotification = [&](Measure::IMeasureObject*) { ++notified; };
    ASSERT_TRUE(object.mouseOver(100, 95, true));
    // With the whole object marked rather than a vertex, update moves nothing but still fires
    // updateNotification once.
    object.update({50, 50});
    EXPECT_EQ(object.points(), (Points{{0, 100}, {200, 100}}));
    EXPECT_EQ(notified, 1);
    // A vertex hit stays the dragged vertex until the next hit test.
    ASSERT_TRUE(object.mouseOver(202, 98, false));
    // Each update moves the vertex chosen by the last vertex hit and notifies again: two updates
    // leave it at (220,130) and bring the count to 3.
    object.update({210, 120});
    object.update({220, 130});
    EXPECT_EQ(object.points(), (Points{{0, 100}, {220, 130}}));
    EXPECT_EQ(notified, 3);
}

TEST_F(VertexObjectTest, DraggedVertexStaysInsideTheView) {
    // The view is (left, top, right, bottom): dragged x is clamped to 10..110 and y to 20..220,
    // with both edges allowed.
    context.view = {10, 20, 110, 220};
    VertexObject object(&context, {{50, 50}, {60, 60}});
    struct Case {
        Point target;
        Point expected;
    };
    const Case cases[] = {
        {{70, 80}, {70, 80}},   {{0, 80}, {10, 80}},    {{70, 0}, {70, 20}},
        {{500, 80}, {110, 80}}, {{70, 500}, {70, 220}}, {{109, 219}, {109, 219}},
    };
    for (const Case& c : cases) {
        // Vertex 0 is hit again at its current place before each drag, because update only moves
        // the vertex chosen by the last mouseOver.
        ASSERT_TRUE(object.mouseOver(object.points()[0].x, object.points()[0].y, false));
        object.update(c.target);
        EXPECT_EQ(object.points()[0], c.expected) << c.target.x << "," << c.target.y;
    }
}

TEST_F(VertexObjectTest, MoveShiftsEveryVertex) {
    VertexObject object(&context, {{10, 10}, {20, 30}, {5, 7}});
    int notified = 0;
    object.moveNotification = [&](Measure::IMeasureObject*) { ++notified; };
    object.move({5, -3});
    EXPECT_EQ(object.points(), (Points{{15, 7}, {25, 27}, {10, 4}}));
    EXPECT_EQ(notified, 1);
    // The annotation offset does not move with the vertices.
    EXPECT_EQ(object.annotationOffset(), Point(0, 0));
}

TEST_F(VertexObjectTest, RelativePositions) {
    VertexObject object(&context, {{250, 100}, {1000, 500}});
    // Relative points are the point divided by the size: (250,100) / (1000,500) = (0.25,0.2).
    object.storeRelativePositions({1000, 500});
    EXPECT_EQ(object.relativePoints(), (Points{{0.25f, 0.2f}, {1, 1}}));
    // Storing leaves the absolute points as they were.
    EXPECT_EQ(object.points().size(), 2u);
    // Restoring multiplies by the new size: (0.25,0.2) × (2000,1000) = (500,200).
    object.restoreFromRelativePositions({2000, 1000});
    EXPECT_EQ(object.points(), (Points{{500, 200}, {2000, 1000}}));

    // An object whose relative points were never stored restores to no points at all.
    VertexObject empty(&context, {{1, 2}});
    empty.restoreFromRelativePositions({100, 100});
    EXPECT_TRUE(empty.points().empty());
}

TEST_F(VertexObjectTest, RotationsAndFlips) {
    struct Case {
        void (VertexObject::*change)(Point);
        Point size;
        Point expected;
    };
    // The size is the image size after the change. Turning right maps (x,y) to (size.x - y, x), so
    // (100,50) with width 480 becomes (430,100). Turning left gives (y, size.y - x) = (50,540).
    // Each flip mirrors one axis against the size.
    const Case cases[] = {
        {&VertexObject::rotateRight, {480, 640}, {430, 100}},
        {&VertexObject::rotateLeft, {480, 640}, {50, 540}},
        {&VertexObject::flipHorizontal, {640, 480}, {540, 50}},
        {&VertexObject::flipVertical, {640, 480}, {100, 430}},
    };
    for (const Case& c : cases) {
        VertexObject object(&context, {{100, 50}});
        object.storeRelativePositions({1000, 1000});
        (object.*c.change)(c.size);
        EXPECT_EQ(object.points(), Points{c.expected});
        EXPECT_EQ(object.relativePoints(), (Points{{0.1f, 0.05f}})) << "left as they were";
    }
    // Four quarter turns right bring a point back.
    VertexObject object(&context, {{100, 50}});
    // The sizes alternate because each quarter turn swaps width and height.
    object.rotateRight({480, 640});
    object.rotateRight({640, 480});
    object.rotateRight({480, 640});
    object.rotateRight({640, 480});
    EXPECT_EQ(object.points(), (Points{{100, 50}}));
}

TEST_F(VertexObjectTest, JsonOfALine) {
    Measure::LineObject line(&context, {{10, 20}, {30, 40}});
    line.storeRelativePositions({200, 100});
    // serialize must replace whatever the value held, here a string, rather than merge into it.
    nlohmann::json value = "replaced";
    line.serialize(value);
    // Type is 1 for a line. The relative points are floats written as doubles, so 10/200 appears
    // as 0.05000000074505806, and the comparison is exact JSON equality.
    const auto expected = nlohmann::json::parse(R"({
        "type": 1,
        "points": [{"x": 10.0, "y": 20.0}, {"x": 30.0, "y": 40.0}],
        "relativePoints": [{"x": 0.05000000074505806, "y": 0.20000000298023224},
                           {"x": 0.15000000596046448, "y": 0.4000000059604645}],
        "appearance": {"lineColor": -1, "edgeColor": -16745780, "edgeOverColor": -65536,
                       "edgeSize": 5, "lineWidth": 1.0}})");
    EXPECT_EQ(value, expected) << value.dump();
}

TEST_F(VertexObjectTest, JsonReadsBackTypePointsAndAppearance) {
    auto value = nlohmann::json::parse(R"({
        "type": 3,
        "points": [{"x": 1.5, "y": 2}, {"x": 3, "y": 4}, {"x": 5, "y": 0}],
        "relativePoints": [{"x": 0.5, "y": 0.25}],
        "appearance": {"lineColor": 4278190335, "edgeColor": -16777216, "edgeOverColor": 0,
                       "edgeSize": 7, "lineWidth": 2.5}})");
    // An empty base VertexObject takes its type from the JSON. The JSON's relativePoints need not
    // have one entry per point.
    VertexObject object(&context, {});
    object.deserialize(value);
    EXPECT_EQ(object.type(), 3);
    EXPECT_EQ(object.points(), (Points{{1.5f, 2}, {3, 4}, {5, 0}}));
    EXPECT_EQ(object.relativePoints(), (Points{{0.5f, 0.25f}}));
    EXPECT_EQ(object.lineColor(), zorgx::Color(0, 0, 255, 255));
    EXPECT_EQ(object.edgeColor(), zorgx::Color(0, 0, 0, 255));
    EXPECT_EQ(object.edgeOverColor(), zorgx::Color(0, 0, 0, 0));
    EXPECT_EQ(object.edgeSize(), 7);
    EXPECT_EQ(object.lineWidth(), 2.5f);

    // The second and third serializations are compared, so a change made by the first read, such
    // as the integer y of 2 written back as 2.0, does not fail the round trip.
    nlohmann::json again;
    object.serialize(again);
    VertexObject copy(&context, {});
    copy.deserialize(again);
    nlohmann::json third;
    copy.serialize(third);
    EXPECT_EQ(again, third);
}

TEST_F(VertexObjectTest, JsonWithAMissingOrWrongKeyThrows) {
    nlohmann::json complete;
    Measure::LineObject(&context, {{1, 2}, {3, 4}}).serialize(complete);
    const std::vector<nlohmann::json::json_pointer> keys{"/type"_json_pointer,
                                                         "/points"_json_pointer,
                                                         "/relativePoints"_json_pointer,
                                                         "/appearance"_json_pointer,
                                                         "/appearance/edgeSize"_json_pointer,
                                                         "/points/1/y"_json_pointer};
    for (const auto& key : keys) {
        auto missing = complete;
        // parent_pointer and back() erase only the last key from its parent; for /points/1/y that
        // removes y from the second point.
        missing[key.parent_pointer()].erase(key.back());
        // A fresh object takes the missing-key case, and the same object, after that throw, must
        // throw again for the wrong type.
        VertexObject object(&context, {});
        EXPECT_THROW(object.deserialize(missing), std::exception) << key.to_string();
        auto wrong = complete;
        wrong[key] = "text";
        EXPECT_THROW(object.deserialize(wrong), std::exception) << key.to_string();
    }
}

} // namespace
