// The labels of measurement objects: their text with units, made once and reused, placed at the
// anchor, hidden, dragged, kept inside the view and destroyed with their object.

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "appearance_guard.h"
#include "drawing.h"
#include "fake_context.h"
#include "measure/angle_object.h"
#include "measure/circle_object.h"
#include "measure/line_objects.h"
#include "measure/measure_appearance.h"
#include "measure/polygon_object.h"
#include "measure/rectangle_object.h"
#include "resource_folder.h"
#include "zorgx/gui/control.h"
#include "zorgx/gui/label.h"

namespace {

using namespace Measure;
using measure_test::AppearanceGuard;
using measure_test::Drawing;
using measure_test::FakeContext;
using Point = zorgx::Vec2<float>;
using Points = VertexObject::Points;

// The two points differ by 3 and 4, so the line is 5 long, the 5.00 in the expected texts.
std::shared_ptr<VertexObject> line(ITransformContext* c) {
    return std::make_shared<LineObject>(c, Points{{10, 20}, {13, 24}});
}
// A 10 by 10 square: area 100 and perimeter 40 in the expected texts.
std::shared_ptr<VertexObject> polygon(ITransformContext* c) {
    return std::make_shared<PolygonObject>(c, Points{{0, 0}, {10, 0}, {10, 10}, {0, 10}});
}
// Corners from (0, 0) to (20, 10): width 20, height 10, area 200.
std::shared_ptr<VertexObject> rectangle(ITransformContext* c) {
    return std::make_shared<RectangleObject>(c, RectangleObject::cornersFrom({0, 0}, {20, 10}));
}
// The expected texts take the distance 5 between the points as the radius: area 78.54 = pi x 25,
// perimeter 31.42 = 2 x pi x 5, diameter 10.
std::shared_ptr<VertexObject> circle(ITransformContext* c) {
    return std::make_shared<CircleObject>(c, Points{{0, 0}, {3, 4}});
}
std::shared_ptr<VertexObject> angle(ITransformContext* c) {
    return std::make_shared<AngleObject>(c, Points{{10, 0}, {0, 0}, {0, 10}});
}

// One row per object kind, with or without one appearance switch turned off.
struct TextCase {
    const char* name;
    std::function<std::shared_ptr<VertexObject>(ITransformContext*)> make;
    const wchar_t* hidden; // an appearance switch turned off, or null
    // Each shown measurand is a line ending in a newline; an empty string means every line of that
    // kind was switched off.
    std::wstring expected;
};

TEST(LabelText, ListsTheShownMeasurandsWithUnits) {
    const TextCase cases[] = {
        {"line", line, nullptr, L"Length: 5.00 cm\n"},
        {"polygon", polygon, nullptr, L"Area: 100.00 cm\u00B2\nPerimeter: 40.00 cm\n"},
        {"rectangle", rectangle, nullptr,
         L"Area: 200.00 cm\u00B2\nWidth: 20.00 cm\nHeight: 10.00 cm\n"},
        {"circle", circle, nullptr,
         L"Area: 78.54 cm\u00B2\nPerimeter: 31.42 cm\nDiameter: 10.00 cm\nRadius: 5.00 cm\n"},
        {"angle", angle, nullptr, L"Angle: 90.00\u00B0\n"},
        {"line without lengths", line, L"ShowLengthMeasurand", L""},
        {"polygon without lengths", polygon, L"ShowLengthMeasurand",
         L"Area: 100.00 cm\u00B2\nPerimeter: 40.00 cm\n"},
        {"rectangle without width and height", rectangle, L"ShowRectMeasurand",
         L"Area: 200.00 cm\u00B2\n"},
        {"circle without area", circle, L"ShowAreaMeasurand",
         L"Perimeter: 31.42 cm\nDiameter: 10.00 cm\nRadius: 5.00 cm\n"},
        {"angle without angles", angle, L"ShowArcAngle", L""},
    };
    // The guard is declared inside the loop, so it ends with each row before the next row sets its
    // own switch.
    for (const auto& c : cases) {
        AppearanceGuard guard;
        if (c.hidden) {
            MeasureAppearance::Instance().setValue(c.hidden, false);
        }
        FakeContext context;
        auto object = c.make(&context);
        // The text is read only after updateText has rebuilt it from the current switches.
        object->updateText();
        // The row name tags a failure with the case that made it.
        EXPECT_EQ(object->text(), c.expected) << c.name;
    }
}

// Objects drawn into a live view with an initialised toolkit instance.
class LabelDrawing : public ::testing::Test {
protected:
    // The toolkit must be initialised with the drawing's graphics before any render. The context
    // takes a copy of the toolkit's "label" style, which the first drawing test compares with the
    // label's style.
    void SetUp() override {
        toolkit.initialize(drawing.graphics);
        context.liveView = true;
        context.style = toolkit.get_style("label")->copy();
    }

    // Counting the root's controls before and after a step shows whether a label was added or
    // removed.
    std::size_t rootChildren() const { return toolkit.get_root()->controls().size(); }
    Point render(VertexObject& object) {
        object.render(&drawing.graphics, toolkit);
        // When no label exists, (-1, -1) is returned, a position no test expects.
        return object.annotation() ? object.annotation()->positionF() : Point{-1, -1};
    }

    // Members are built in this order and torn down in reverse, so the resource folder is set
    // before the drawing and toolkit exist and stays until both are gone.
    ScopedResourceFolder resources{build_data_folder()};
    Drawing drawing;
    zorgx::gui toolkit;
    FakeContext context;
};

TEST_F(LabelDrawing, TheFirstDrawingMakesOneLabelThatLaterDrawingsReuse) {
    const auto before = rootChildren();
    auto object = line(&context);
    // Constructing the object makes no label; only rendering does.
    EXPECT_EQ(object->annotation(), nullptr);

    render(*object);
    const auto label = object->annotation();
    ASSERT_NE(label, nullptr);
    // The first render adds exactly one control under the root.
    EXPECT_EQ(rootChildren(), before + 1);
    EXPECT_EQ(label->text(), L"Length: 5.00 cm\n"); // the creation text is gone
    EXPECT_TRUE(label->visible());
    EXPECT_TRUE(label->draggable);
    // The label uses the style held by the context.
    EXPECT_EQ(label->style(), context.style);

    // A second render keeps the same label and adds no control.
    render(*object);
    EXPECT_EQ(object->annotation(), label);
    EXPECT_EQ(rootChildren(), before + 1);
}

TEST_F(LabelDrawing, TheLabelStandsAtItsAnchorAndIsDrawnAfterTheLines) {
    // With zoom 2 and offset (100, 50), the first vertex (10, 20) lands at 10 x 2 + 100 = 120 and
    // 20 x 2 + 50 = 90, the values checked below.
    context.zoom = 2.0f;
    context.offset = {100, 50};
    auto object = line(&context);
    // Clearing the recorded calls leaves only this render's calls to search.
    drawing.driver->clearCalls();
    const Point at = render(*object);
    EXPECT_FLOAT_EQ(at.x, 120.0f); // the first vertex (10, 20) in window points
    EXPECT_FLOAT_EQ(at.y, 90.0f);
    const auto& calls = drawing.driver->calls;
    // Searching from the end finds the last call; rfind at position 0 tests for the prefix.
    const auto lastLine = std::find_if(calls.rbegin(), calls.rend(), [](const std::string& c) {
        return c.rfind("drawLine(", 0) == 0;
    });
    const auto lastImage = std::find_if(calls.rbegin(), calls.rend(), [](const std::string& c) {
        return c.rfind("drawImage(", 0) == 0;
    });
    ASSERT_NE(lastImage, calls.rend()) << "the label's text is drawn";
    // A smaller distance from the reverse start means a later call, so the label's image comes
    // after the last line.
    EXPECT_LT(lastImage - calls.rbegin(), lastLine - calls.rbegin());
}

TEST_F(LabelDrawing, AnEmptyTextHidesTheLabelUntilItHasALineAgain) {
    AppearanceGuard guard;
    auto object = line(&context);
    render(*object);
    // Switching off the length leaves the line's text empty, as the text test shows, which hides
    // the label.
    MeasureAppearance::Instance().setValue(L"ShowLengthMeasurand", false);
    render(*object);
    EXPECT_FALSE(object->annotation()->visible());
    MeasureAppearance::Instance().setValue(L"ShowLengthMeasurand", true);
    render(*object);
    EXPECT_TRUE(object->annotation()->visible());
}

TEST_F(LabelDrawing, AHiddenAnnotationNeverMakesALabel) {
    auto object = line(&context);
    // With the annotation hidden before the first render, no label is made at all.
    object->setAnnotationVisible(false);
    render(*object);
    EXPECT_EQ(object->annotation(), nullptr);
}

TEST_F(LabelDrawing, DestroyingTheObjectTakesItsLabelOutOfTheToolkit) {
    const auto before = rootChildren();
    auto object = line(&context);
    render(*object);
    // A weak pointer does not keep the label alive, so its expiry shows nothing else holds it.
    std::weak_ptr<zorgx::Label> label = object->annotation();
    object.reset();
    EXPECT_EQ(rootChildren(), before);
    EXPECT_TRUE(label.expired());
}

TEST_F(LabelDrawing, AnObjectOutlivingItsToolkitInstanceIsDestroyedSafely) {
    auto object = line(&context);
    {
        // The object keeps the label made by this toolkit after the block ends and the toolkit is
        // destroyed.
        zorgx::gui shortLived;
        shortLived.initialize(drawing.graphics);
        object->render(&drawing.graphics, shortLived);
        ASSERT_NE(object->annotation(), nullptr);
    }
    // The instance disposed the label with its tree; a new one gets a new label.
    render(*object);
    // The new label belongs to the fixture's toolkit, not the destroyed one.
    EXPECT_EQ(&object->annotation()->owner(), &toolkit);
    // Resetting here destroys the object while its current toolkit still exists.
    object.reset();
}

TEST_F(LabelDrawing, ADraggedLabelKeepsItsOffsetWhenTheObjectMoves) {
    auto object = line(&context);
    const Point start = render(*object);
    const auto label = object->annotation();

    // The drag runs begin, position change, move, end; the shared dragging flag is set only
    // between begin and end.
    label->drag_begin(label, zorgx::event_args::empty());
    EXPECT_TRUE(MeasureObject::annotationIsDragging());
    label->set_positionF({start.x + 50, start.y});
    label->drag_move(label, zorgx::event_args::empty());
    label->drag_end(label, zorgx::event_args::empty());
    EXPECT_FALSE(MeasureObject::annotationIsDragging());

    // The expected numbers add the anchor (10, 20), the move (30, 10) and the dragged offset (50,
    // 0): x = 90, y = 30.
    object->move({30, 10});
    const Point after = render(*object);
    EXPECT_FLOAT_EQ(after.x, 10 + 30 + 50);
    EXPECT_FLOAT_EQ(after.y, 20 + 10);
}

TEST_F(LabelDrawing, ALabelDraggedBeyondTheRightEdgeIsPutBackInside) {
    // The view's right edge is at 400, so a label of width 120 would be put at x = 400 - 120 + 1 =
    // 281.
    context.view = {0, 0, 400, 300};
    auto object = line(&context);
    render(*object);
    const auto label = object->annotation();
    // The width is known only after a render has laid the label out.
    const int width = label->size().x;
    ASSERT_GT(width, 0);
    label->set_positionF({500, 10});
    label->drag_move(label, zorgx::event_args::empty());
    // drag_move alone applies the clipping; no render is needed before reading the location.
    EXPECT_FLOAT_EQ(object->annotationLocation().x, static_cast<float>(400 - width + 1));
}

TEST_F(LabelDrawing, AnOffScreenDrawingKeepsNoLabelAndLeavesNoControlBehind) {
    // Without a live view, the label is drawn once and not kept as a control.
    context.liveView = false;
    const auto before = rootChildren();
    auto object = line(&context);
    drawing.driver->clearCalls();
    object->render(&drawing.graphics, toolkit);
    EXPECT_EQ(object->annotation(), nullptr);
    EXPECT_EQ(rootChildren(), before);
    EXPECT_GT(drawing.driver->count("drawImage"), 0u) << "the label's text is drawn";
    // Drawn where the label belongs in data points: at the first vertex.
    bool frameAtAnchor = false;
    // A call whose text starts with "drawRectangle(10,20," draws the frame at the first vertex in
    // data points.
    for (const auto& call : drawing.driver->callsNamed("drawRectangle")) {
        frameAtAnchor = frameAtAnchor || call.rfind("drawRectangle(10,20,", 0) == 0;
    }
    EXPECT_TRUE(frameAtAnchor);
}

TEST(LabelAppearance, UpdateAppearanceTakesTheNewLineWidth) {
    AppearanceGuard guard;
    FakeContext context;
    auto object = line(&context);
    // A new object starts with line width 1.
    EXPECT_EQ(object->lineWidth(), 1.0f);
    MeasureAppearance::Instance().setValue(L"LineWidth", 3);
    EXPECT_EQ(object->lineWidth(), 1.0f) << "objects keep their appearance until told";
    // Only updateAppearance copies the new setting into the object.
    object->updateAppearance();
    EXPECT_EQ(object->lineWidth(), 3.0f);
}

} // namespace
