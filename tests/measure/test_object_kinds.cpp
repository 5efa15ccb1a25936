// The measurands of every object kind in calibrated units, kinds and closed shapes, circle rims,
// and dragging a rectangle's corners.

#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "fake_context.h"
#include "measure/angle_object.h"
#include "measure/circle_object.h"
#include "measure/line_objects.h"
#include "measure/polygon_object.h"
#include "measure/rectangle_object.h"
#include "measure/tool_type.h"

namespace {

using namespace Measure;
using measure_test::FakeContext;
using Point = zorgx::Vec2<float>;
using Points = VertexObject::Points;

// One measurand of one object kind: the object is made from `points` on a context with `dpi`.
struct MeasurandCase {
    const char* name;
    // make builds the object from points on a context whose dpi is set first; read takes one
    // measurand from it; expected is in calibrated units.
    std::function<std::shared_ptr<VertexObject>(ITransformContext*, Points)> make;
    Points points;
    float dpi;
    std::function<float(VertexObject&)> read;
    float expected;
};

// Adapts each kind's constructor to the signature of MeasurandCase::make.
template <typename Kind>
std::shared_ptr<VertexObject> make(ITransformContext* context, Points points) {
    return std::make_shared<Kind>(context, std::move(points));
}

std::shared_ptr<VertexObject> makeRectangle(ITransformContext* context, Points points) {
    // Two opposite corners are expanded into four corners by cornersFrom.
    return std::make_shared<RectangleObject>(context,
                                             RectangleObject::cornersFrom(points[0], points[1]));
}

template <typename Interface, float (Interface::*value)()>
float read(VertexObject& object) {
    // The reference dynamic_cast throws std::bad_cast when the object lacks the interface, so a
    // wrong pairing fails the case rather than reading garbage.
    return (dynamic_cast<Interface&>(object).*value)();
}

// Each instantiation is a plain function that converts into the std::function field of a case.
const auto length = read<ILengthMeasurand, &ILengthMeasurand::length>;
const auto area = read<IAreaMeasurand, &IAreaMeasurand::area>;
const auto perimeter = read<IPerimeterMeasurand, &IPerimeterMeasurand::perimeter>;
const auto width = read<IRectMeasurand, &IRectMeasurand::width>;
const auto height = read<IRectMeasurand, &IRectMeasurand::height>;
const auto radius = read<IRadiusMeasurand, &IRadiusMeasurand::radius>;
const auto diameter = read<IDiameterMeasurand, &IDiameterMeasurand::diameter>;
const auto angle = read<IArcAngle, &IArcAngle::angle>;

const Points square{{0, 0}, {10, 0}, {10, 10}, {0, 10}};
// The same square with the vertices in reverse order, to show that the area does not depend on
// orientation.
const Points squareBackwards{{0, 10}, {10, 10}, {10, 0}, {0, 0}};

TEST(Measurands, EveryKindInCalibratedUnits) {
    // Lengths divide by dpi and areas by dpi², e.g. a 50-pixel line at 10 gives 5 and the
    // 100-pixel square at 2 gives 25; angles stay in degrees and the smaller side is measured, so
    // (-10,-10) gives 135, not 225; calibration lengths stay in pixels whatever the dpi; a polygon
    // of two points measures its edge there and back, 5 + 5.
    const MeasurandCase cases[] = {
        {"line", make<LineObject>, {{0, 0}, {30, 40}}, 10, length, 5},
        {"line at 1", make<LineObject>, {{0, 0}, {30, 40}}, 1, length, 50},
        {"line of one point", make<LineObject>, {{0, 0}}, 1, length, 0},
        {"line of equal points", make<LineObject>, {{7, 7}, {7, 7}}, 1, length, 0},
        {"multiline", make<MultilineObject>, {{0, 0}, {3, 4}, {3, 10}}, 1, length, 11},
        {"multiline of one point", make<MultilineObject>, {{3, 4}}, 1, length, 0},
        {"polygon area", make<PolygonObject>, square, 1, area, 100},
        {"polygon perimeter", make<PolygonObject>, square, 1, perimeter, 40},
        {"polygon area at 2", make<PolygonObject>, square, 2, area, 25},
        {"polygon perimeter at 2", make<PolygonObject>, square, 2, perimeter, 20},
        {"polygon backwards", make<PolygonObject>, squareBackwards, 1, area, 100},
        {"polygon backwards perimeter", make<PolygonObject>, squareBackwards, 1, perimeter, 40},
        {"polygon of two", make<PolygonObject>, {{0, 0}, {3, 4}}, 1, area, 0},
        {"polygon of two perimeter", make<PolygonObject>, {{0, 0}, {3, 4}}, 1, perimeter, 10},
        {"polygon of one perimeter", make<PolygonObject>, {{3, 4}}, 1, perimeter, 0},
        {"rectangle width", makeRectangle, {{0, 0}, {20, 10}}, 1, width, 20},
        {"rectangle height", makeRectangle, {{0, 0}, {20, 10}}, 1, height, 10},
        {"rectangle area", makeRectangle, {{0, 0}, {20, 10}}, 1, area, 200},
        {"rectangle area at 2", makeRectangle, {{0, 0}, {20, 10}}, 2, area, 50},
        {"rectangle of three corners",
         make<RectangleObject>,
         {{0, 0}, {20, 0}, {20, 10}},
         1,
         area,
         0},
        {"rectangle of three corners width",
         make<RectangleObject>,
         {{0, 0}, {20, 0}, {20, 10}},
         1,
         width,
         0},
        {"circle radius", make<CircleObject>, {{0, 0}, {3, 4}}, 1, radius, 5},
        {"circle diameter", make<CircleObject>, {{0, 0}, {3, 4}}, 1, diameter, 10},
        {"circle perimeter", make<CircleObject>, {{0, 0}, {3, 4}}, 1, perimeter, 31.415928f},
        {"circle area", make<CircleObject>, {{0, 0}, {3, 4}}, 1, area, 78.53982f},
        {"circle area at 2", make<CircleObject>, {{0, 0}, {3, 4}}, 2, area, 78.53982f / 4},
        {"circle radius at 2", make<CircleObject>, {{0, 0}, {3, 4}}, 2, radius, 2.5f},
        {"right angle", make<AngleObject>, {{10, 0}, {0, 0}, {0, 10}}, 1, angle, 90},
        {"right angle reversed", make<AngleObject>, {{0, 10}, {0, 0}, {10, 0}}, 1, angle, 90},
        {"straight angle", make<AngleObject>, {{10, 0}, {0, 0}, {-10, 0}}, 1, angle, 180},
        {"zero angle", make<AngleObject>, {{10, 0}, {0, 0}, {20, 0}}, 1, angle, 0},
        {"angle at 2 is still degrees",
         make<AngleObject>,
         {{10, 0}, {0, 0}, {0, 10}},
         2,
         angle,
         90},
        {"obtuse angle", make<AngleObject>, {{10, 0}, {0, 0}, {-10, 10}}, 1, angle, 135},
        {"reflex side", make<AngleObject>, {{10, 0}, {0, 0}, {-10, -10}}, 1, angle, 135},
        {"angle of two points", make<AngleObject>, {{10, 0}, {0, 0}}, 1, angle, 0},
        {"calibration", make<CalibrationObject>, {{100, 50}, {600, 50}}, 1, length, 500},
        {"calibration at 7", make<CalibrationObject>, {{100, 50}, {600, 50}}, 7, length, 500},
    };
    for (const MeasurandCase& c : cases) {
        FakeContext context;
        context.dpi = c.dpi;
        // The points are copied into make, so a case's point list is never changed by the object.
        auto object = c.make(&context, c.points);
        EXPECT_FLOAT_EQ(c.read(*object), c.expected) << c.name;
    }
}

TEST(Measurands, KindsTypesAndClosedShapes) {
    // Circle and angle are not closed shapes, and calibration has its own type value outside
    // ToolType.
    FakeContext context;
    struct Case {
        std::shared_ptr<VertexObject> object;
        int type;
        bool closed;
    };
    const Case cases[] = {
        {make<LineObject>(&context, {}), ToolType::Line, false},
        {make<MultilineObject>(&context, {}), ToolType::Multiline, false},
        {make<PolygonObject>(&context, {}), ToolType::Polygon, true},
        {make<RectangleObject>(&context, {}), ToolType::Rectangle, true},
        {make<CircleObject>(&context, {}), ToolType::Circle, false},
        {make<AngleObject>(&context, {}), ToolType::Angle, false},
        {make<CalibrationObject>(&context, {}), calibrationLineType, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.object->type(), c.type);
        EXPECT_EQ(c.object->closedShape(), c.closed) << c.type;
    }
}

TEST(Measurands, DpiIsAskedForEachUse) {
    FakeContext context;
    PolygonObject polygon(&context, square);
    // The count is reset after construction, so only the dpi lookups made by area() are counted.
    context.dpiCalls = 0;
    polygon.area();
    // Area asks for dpi twice, once per dimension; because dpi is read on each call, 40 pixels at
    // 5 gives a perimeter of 8.
    EXPECT_EQ(context.dpiCalls, 2);
    context.dpi = 5;
    EXPECT_FLOAT_EQ(polygon.perimeter(), 8);
}

TEST(Measurands, CircleRadiusFollowsItsVertices) {
    FakeContext context;
    CircleObject circle(&context, {{0, 0}, {30, 40}});
    EXPECT_EQ(circle.pixelRadius(), 50.0f);
    // Hovering (30,40) picks vertex 1, so the next update moves that rim point and the radius
    // becomes 100.
    ASSERT_TRUE(circle.mouseOver(30, 40, false));
    circle.update({0, 100});
    EXPECT_EQ(circle.pixelRadius(), 100.0f);
    // Moving and flipping act on both vertices together, so the radius stays 100.
    circle.move({5, 5});
    EXPECT_EQ(circle.pixelRadius(), 100.0f);
    circle.flipHorizontal({100, 100});
    EXPECT_EQ(circle.pixelRadius(), 100.0f);
    CircleObject same(&context, {{4, 4}, {4, 4}});
    EXPECT_EQ(same.pixelRadius(), 0.0f);
}

TEST(Measurands, CircleRimIsHitInImagePixels) {
    FakeContext context;
    // The rim is 40 image pixels from the centre: 4 pixels out or in still hits and 6 pixels
    // misses, so the tolerance lies between those; (72,72) is about 39.6 from the centre and hits.
    context.zoom = 2.0f; // the tolerance is in image pixels, not window pixels
    CircleObject circle(&context, {{100, 100}, {140, 100}});
    struct Case {
        Point data;
        bool hit;
    };
    const Case cases[] = {
        {{100, 144}, true}, {{100, 146}, false}, {{100, 56}, true},
        {{100, 136}, true}, {{100, 134}, false}, {{72, 72}, true},
    };
    for (const Case& c : cases) {
        const Point w = context.WindowPointFromDataPoint(c.data);
        EXPECT_EQ(circle.mouseOver(w.x, w.y, true), c.hit) << c.data.y;
        // A rim hit reports the whole-object marker, and a miss reports -1.
        EXPECT_EQ(circle.hoveredVertex(), c.hit ? VertexObject::wholeObjectMarker : -1);
        EXPECT_FALSE(circle.mouseOver(w.x, w.y, false)) << "rim needs edges";
    }
    const Point centre = context.WindowPointFromDataPoint({100, 100});
    // 3 window pixels is 1.5 image pixels at zoom 2, close enough to hit the centre vertex 0.
    EXPECT_TRUE(circle.mouseOver(centre.x + 3, centre.y, true));
    EXPECT_EQ(circle.hoveredVertex(), 0);
}

TEST(RectangleDrag, CornerMovesWithTheOppositeCornerFixed) {
    struct Case {
        Points corners;
        int corner;
        Point target;
        Points expected;
    };
    // The corner two places away stays fixed and the two neighbouring corners are rebuilt along
    // the old side directions; in the turned case, corner 2 moves from (0,20) to (0,40) and the
    // sides scale by two.
    const Case cases[] = {
        {square, 2, {20, 30}, {{0, 0}, {20, 0}, {20, 30}, {0, 30}}},
        {square, 0, {-5, -5}, {{-5, -5}, {10, -5}, {10, 10}, {-5, 10}}},
        {square, 1, {15, -10}, {{0, -10}, {15, -10}, {15, 10}, {0, 10}}},
        {square, 3, {-2, 4}, {{-2, 0}, {10, 0}, {10, 4}, {-2, 4}}},
        // Turned by 45 degrees: the sides stay perpendicular, the opposite corner stays.
        {{{0, 0}, {10, 10}, {0, 20}, {-10, 10}},
         2,
         {0, 40},
         {{0, 0}, {20, 20}, {0, 40}, {-20, 20}}},
    };
    for (const Case& c : cases) {
        FakeContext context;
        RectangleObject rectangle(&context, c.corners);
        int notified = 0;
        // Every accepted drag sends exactly one update notification.
        rectangle.updateNotification = [&](IMeasureObject*) { ++notified; };
        const Point w = context.WindowPointFromDataPoint(c.corners[c.corner]);
        ASSERT_TRUE(rectangle.mouseOver(w.x, w.y, false));
        ASSERT_EQ(rectangle.hoveredVertex(), c.corner);
        rectangle.update(c.target);
        ASSERT_EQ(rectangle.points().size(), 4u);
        for (int i = 0; i < 4; ++i) {
            EXPECT_NEAR(rectangle.points()[i].x, c.expected[i].x, 1e-3) << c.corner << ":" << i;
            EXPECT_NEAR(rectangle.points()[i].y, c.expected[i].y, 1e-3) << c.corner << ":" << i;
        }
        EXPECT_EQ(notified, 1);
    }
}

TEST(RectangleDrag, DegenerateResultIsIgnored) {
    FakeContext context;
    RectangleObject rectangle(&context, square);
    int notified = 0;
    rectangle.updateNotification = [&](IMeasureObject*) { ++notified; };
    // (10,10) picks corner 2, so corner 0 at the origin is the fixed one.
    ASSERT_TRUE(rectangle.mouseOver(10, 10, false));
    // Dropping the corner onto the line through the fixed corner would give a zero-area rectangle,
    // so the corners stay as they were and no notification is sent.
    rectangle.update({0, 0.05f}); // onto the line through the fixed corner
    EXPECT_EQ(rectangle.points(), square);
    EXPECT_EQ(notified, 0);
}

TEST(RectangleDrag, FlatRectangleOpensAgain) {
    FakeContext context;
    // Made from two clicks on one vertical line: the corners coincide pairwise, so the sides
    // have no direction. Dragging rebuilds it from the dragged and the opposite corner.
    RectangleObject flat(&context, RectangleObject::cornersFrom({10, 20}, {10, 40}));
    ASSERT_TRUE(flat.mouseOver(10, 20, false));
    ASSERT_EQ(flat.hoveredVertex(), 0);
    // The flat shape is rebuilt from the dragged corner at (30,50) and the opposite corner at
    // (10,40), giving a 20×10 rectangle with area 200.
    flat.update({30, 50});
    EXPECT_EQ(flat.points(), (Points{{30, 50}, {10, 50}, {10, 40}, {30, 40}}));
    EXPECT_FLOAT_EQ(flat.width(), 20);
    EXPECT_FLOAT_EQ(flat.height(), 10);
    EXPECT_FLOAT_EQ(flat.area(), 200);
}

TEST(RectangleDrag, EdgeHitMovesNoCorner) {
    FakeContext context;
    const Points corners = RectangleObject::cornersFrom({0, 0}, {100, 100});
    RectangleObject rectangle(&context, corners);
    // With edges on, a point 3 pixels from the top side hits the edge and reports the whole-object
    // marker.
    ASSERT_TRUE(rectangle.mouseOver(50, 3, true));
    ASSERT_EQ(rectangle.hoveredVertex(), VertexObject::wholeObjectMarker);
    int notified = 0;
    rectangle.updateNotification = [&](IMeasureObject*) { ++notified; };
    // Updating after an edge hit moves no corner, yet it still sends one notification.
    rectangle.update({50, 50});
    EXPECT_EQ(rectangle.points(), corners);
    EXPECT_EQ(notified, 1);
}

} // namespace
