// What every measurement object shares: ids, the base's type, hits and notifications, the DPI
// asked of the context, appearance updates, and labels kept inside the view.

#include <gtest/gtest.h>

#include <cstdlib>

#include <nlohmann/json.hpp>

#include "fake_context.h"
#include "measure/line_objects.h"
#include "measure/measure_appearance.h"
#include "measure/tools.h"
#include "measure/vertex_object.h"

namespace {

using Measure::MeasureAppearance;
using Measure::MeasureObject;
using Measure::VertexObject;
using measure_test::FakeContext;
using Point = zorgx::Vec2<float>;

// The ID counter is shared by the whole process. EXPECT_EXIT runs the block in a child process,
// and the "threadsafe" style re-runs the test binary, so the child starts with the counter at
// zero.
TEST(MeasureObjectIds, CountFromZeroInAFreshProcessAndOnlyForMadeObjects) {
    // The counter is process-wide: look at it in a process of its own.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // Only objects actually made take an ID: a line from a single point and the select tool give
    // none, while a directly constructed VertexObject takes the next ID. Exit code 0 means every
    // check held; the empty pattern ignores the child's output.
    EXPECT_EXIT(
        {
            FakeContext context;
            Measure::LineTool line;
            const auto first = line.createObject(&context, {{0, 0}, {1, 1}});
            const auto none = line.createObject(&context, {{0, 0}});
            const auto alsoNone = Measure::SelectTool().createObject(&context, {{0, 0}, {1, 1}});
            const auto second = line.createObject(&context, {{0, 0}, {2, 2}});
            VertexObject third(&context, {});
            const bool ok = first && first->ID() == 0 && !none && !alsoNone && second &&
                            second->ID() == 1 && third.ID() == 2 &&
                            MeasureObject::MeasureObjectCnt == 3;
            std::exit(ok ? 0 : 1);
        },
        testing::ExitedWithCode(0), "");
}

// IDs are consecutive, and the counter stays one past the last ID given.
TEST(MeasureObjectIds, EveryObjectTakesTheNextId) {
    FakeContext context;
    VertexObject a(&context, {});
    VertexObject b(&context, {});
    EXPECT_EQ(b.ID(), a.ID() + 1);
    EXPECT_EQ(MeasureObject::MeasureObjectCnt, b.ID() + 1);
}

// The base alone: everything a kind adds does nothing.
class BareObject : public MeasureObject {
public:
    using MeasureObject::MeasureObject;
    // Every override is empty, so only the base's own behaviour is exercised.
    void serialize(nlohmann::json&) override {}
    void deserialize(nlohmann::json&) override {}
    void storeRelativePositions(Point) override {}
    void restoreFromRelativePositions(Point) override {}
    void rotateRight(Point) override {}
    void rotateLeft(Point) override {}
    void flipVertical(Point) override {}
    void flipHorizontal(Point) override {}
    void updateAnnotationLocation() override {}
    void initAnnotationLocation() override {}
    void updateRelativeLocation(Point) override {}
};

class MeasureObjectTest : public testing::Test {
protected:
    void TearDown() override {
        // Serialising a freshly constructed appearance and loading it into the shared instance
        // resets the settings, so changes made in one test do not reach the next.
        MeasureAppearance::Instance().deserialize(MeasureAppearance().serialize());
    }
    FakeContext context;
};

TEST_F(MeasureObjectTest, NewObjectHasTypeZeroNoLabelAndTheAppearanceSettings) {
    VertexObject object(&context, {{1, 2}});
    EXPECT_EQ(object.type(), 0);
    EXPECT_EQ(object.annotation(), nullptr);
    EXPECT_TRUE(object.annotationVisible());
    EXPECT_EQ(object.context(), &context);
    EXPECT_EQ(object.lineColor(), zorgx::Color(255, 255, 255, 255));
    EXPECT_EQ(object.edgeColor(), zorgx::Color(0x00, 0x7A, 0xCC, 0xFF));
    EXPECT_EQ(object.edgeOverColor(), zorgx::Color(255, 0, 0, 255));
    EXPECT_EQ(object.edgeSize(), 5);
    EXPECT_EQ(object.lineWidth(), 1.0f);
    // Setting the Polygon tool type makes the object report 3.
    object.setType(Measure::ToolType::Polygon);
    EXPECT_EQ(object.type(), 3);
}

TEST_F(MeasureObjectTest, BareBaseHitsNothingAndOnlyNotifies) {
    BareObject object(&context);
    EXPECT_EQ(object.type(), 0);
    EXPECT_FALSE(object.mouseOver(0, 0, true));
    int notified = 0;
    object.moveNotification = [&](Measure::IMeasureObject*) { ++notified; };
    // The weights 1 and 10 make the total 11 only if move and update each call their own
    // notification once.
    object.updateNotification = [&](Measure::IMeasureObject*) { notified += 10; };
    object.move({1, 1});
    object.update({1, 1});
    EXPECT_EQ(notified, 11);
    // The base's annotation data point and location default to (0, 0).
    EXPECT_EQ(object.annotationDataPoint(), Point(0, 0));
    EXPECT_EQ(object.annotationLocation(), Point(0, 0));
}

// The DPI is read from the context at each call, not kept from construction.
TEST_F(MeasureObjectTest, DpiIsAskedOfTheContextEachTime) {
    BareObject object(&context);
    context.dpi = 4.0f;
    EXPECT_EQ(object.DPI(), 4.0f);
    context.dpi = 2.5f;
    EXPECT_EQ(object.DPI(), 2.5f);
}

TEST_F(MeasureObjectTest, UpdateAppearanceCopiesTheCurrentSettings) {
    VertexObject object(&context, {});
    auto& appearance = MeasureAppearance::Instance();
    appearance.setValue(L"LineWidth", 3);
    appearance.setValue(L"EdgeSize", 8);
    // The test expects the top byte as alpha and the lower three as red, green and blue:
    // Color(0x10, 0x20, 0x30, 0x80).
    appearance.setValue(L"LineColor", static_cast<int>(0x80102030));
    EXPECT_EQ(object.lineWidth(), 1.0f) << "objects keep copies";
    object.updateAppearance();
    EXPECT_EQ(object.lineWidth(), 3.0f);
    EXPECT_EQ(object.edgeSize(), 8);
    EXPECT_EQ(object.lineColor(), zorgx::Color(0x10, 0x20, 0x30, 0x80));
    VertexObject later(&context, {});
    // A new object reads the settings current when it is constructed.
    EXPECT_EQ(later.lineWidth(), 3.0f) << "construction reads the settings";
}

TEST_F(MeasureObjectTest, NotificationsAreCalledOnlyWhenInstalled) {
    VertexObject object(&context, {{10, 10}, {20, 20}});
    // With no notification installed, move and update run without calling anything.
    object.move({1, 1});
    object.update({5, 5});
    std::vector<std::string> calls;
    object.moveNotification = [&](Measure::IMeasureObject* o) {
        EXPECT_EQ(o, &object);
        calls.push_back("move");
    };
    object.updateNotification = [&](Measure::IMeasureObject* o) {
        EXPECT_EQ(o, &object);
        calls.push_back("update");
    };
    object.move({1, 1});
    object.update({5, 5});
    // Each installed notification is called once, in call order, with the object itself.
    EXPECT_EQ(calls, (std::vector<std::string>{"move", "update"}));
}

TEST(ClipLocation, KeepsALabelInsideTheView) {
    // The cases read the view as left 80, top 60, right 720, bottom 540: (700, 300) with width 100
    // becomes 720 - 100 + 1 = 621, and (10, 530) with height 40 becomes (80, 540 - 40 + 1 = 501).
    const zorgx::Rect view{80, 60, 720, 540};
    struct Case {
        Point point;
        zorgx::Vec2<int> size;
        Point expected;
    };
    const Case cases[] = {
        {{700, 300}, {100, 40}, {621, 300}},
        {{10, 530}, {100, 40}, {80, 501}},
        {{300, 300}, {100, 40}, {300, 300}},
        {{620, 500}, {100, 40}, {620, 500}}, // exactly touching the right and bottom edges
        {{50, 40}, {100, 40}, {80, 60}},
        // Larger than the view: to the left or top edge only from before it.
        {{10, 10}, {1000, 1000}, {80, 60}},
        {{100, 100}, {1000, 1000}, {-279, -459}},
    };
    for (const Case& c : cases) {
        const Point p = MeasureObject::clipLocation(c.point, c.size, view);
        EXPECT_EQ(p, c.expected) << c.point.x << "," << c.point.y;
    }
    // Clipping a location does not set the shared dragging flag.
    EXPECT_FALSE(MeasureObject::annotationIsDragging());
}

} // namespace
