// The measurement workspace: one per device, adding, removing and picking objects, values and
// labels in the magnification's unit, mapping through the device's view, turns and flips.

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <random>

#include "appearance_guard.h"
#include "child_process.h"
#include "drawing.h"
#include "measure/circle_object.h"
#include "measure/measure_appearance.h"
#include "resource_folder.h"
#include "workspace_fixture.h"
#include "zorgx/gui/style.h"

namespace {

using namespace Measure;
using measure_test::Drawing;
using measure_test::WorkspaceTest;
using Point = zorgx::Vec2<float>;

// Drives the Measure workspace through the WorkspaceTest fixture. make() builds a workspace on a
// device, the camera by default; app counts device lookups and serves views, and view can be
// zoomed, panned, turned, flipped or replaced. Objects go in through addObject, which takes a
// snapshot and reports the change. The tests then follow picking and selection, values formatted
// with the selected magnification's unit and decimal places, window mapping through the device's
// current live view, and updateLayout, which moves every object when the view turns or flips.
// Drawing tests record graphics calls to check colours, the cached annotation style and scale bar
// lengths. EXPECT_POINT compares both coordinates to within 0.001.
#define EXPECT_POINT(actual, ex, ey)                                                               \
    do {                                                                                           \
        const Point p_ = (actual);                                                                 \
        EXPECT_NEAR(p_.x, (ex), 1e-3);                                                             \
        EXPECT_NEAR(p_.y, (ey), 1e-3);                                                             \
    } while (0)

const VertexObject& vertices(const std::shared_ptr<IMeasureObject>& object) {
    return dynamic_cast<const VertexObject&>(*object);
}

TEST_F(WorkspaceTest, ANewWorkspaceHasTheDefaultCalibrationAndOneSnapshot) {
    const auto workspace = make();
    EXPECT_EQ(workspace->snapshots.size(), 1u);
    // The index equals the snapshot count, yet the single starting snapshot allows neither undo
    // nor redo.
    EXPECT_EQ(workspace->snapshotIndex, 1);
    EXPECT_TRUE(workspace->objects.empty());
    EXPECT_TRUE(workspace->selectedObjects().empty());
    EXPECT_EQ(workspace->pickedObject(), nullptr);
    // The default calibration is 100 dots per centimetre under the magnification named 1x.
    EXPECT_EQ(workspace->DPI(), 100.0f);
    EXPECT_EQ(workspace->unit(), L"cm");
    EXPECT_EQ(workspace->microscopeNames(), std::vector<std::wstring>{L"Microscope 1"});
    EXPECT_EQ(workspace->selectedConfiguration()->name->value, L"1x");
    EXPECT_FALSE(workspace->canUndo());
    EXPECT_FALSE(workspace->canRedo());
}

// A minimal plugin whose only behaviour is counting onWorkspaceStateChanged calls.
class Plugin : public app::Plugin::PluginBase {
public:
    using app::Plugin::PluginBase::PluginBase;
    void onLoad() override {}
    void onClose() override {}
    void onWorkspaceStateChanged(app::Plugin::IWorkspace*) override { ++changes; }
    int changes = 0;
};

TEST_F(WorkspaceTest, ThePluginMakesOneWorkspacePerDevice) {
    Plugin plugin(&app);
    const auto first = plugin.getWorkspace<measure_test::TestWorkspace>(camera);
    // app.lookups counts device lookups, so a second getWorkspace for the same device must return
    // the same workspace without another lookup.
    const int lookups = app.lookups;
    EXPECT_EQ(plugin.getWorkspace<measure_test::TestWorkspace>(camera), first);
    EXPECT_EQ(app.lookups, lookups) << "made and given its identity once";
    EXPECT_EQ(first->id, camera);
    first->addObject(lineOn(first.get(), {0, 0}, {10, 0}));
    EXPECT_EQ(plugin.changes, 2) << "the snapshot and the addition report the change";
}

TEST_F(WorkspaceTest, AddingAndRemovingTakeSnapshotsAndReport) {
    const auto workspace = make();
    const auto object = lineOn(workspace.get(), {0, 0}, {10, 0});
    workspace->addObject(object);
    // Adding the same object twice keeps two entries, and one removeObject then drops both entries
    // and its selection.
    workspace->addObject(object);
    EXPECT_EQ(workspace->objects.size(), 2u);
    workspace->setSelection({object});
    notified = 0;
    workspace->removeObject(object);
    EXPECT_TRUE(workspace->objects.empty());
    EXPECT_TRUE(workspace->selectedObjects().empty());
    // Snapshots: one initial, two from the additions and one from the removal make 4.
    EXPECT_EQ(workspace->snapshots.size(), 4u);
    EXPECT_EQ(notified, 2);

    // Removing an object that was never added still takes a snapshot, but null passed to either
    // call takes none.
    workspace->removeObject(lineOn(workspace.get(), {0, 0}, {1, 1})); // never added
    EXPECT_EQ(workspace->snapshots.size(), 5u);
    workspace->removeObject(nullptr);
    workspace->addObject(nullptr);
    EXPECT_EQ(workspace->snapshots.size(), 5u);
}

TEST_F(WorkspaceTest, PickingFindsTheFirstObjectAddedAndForgetsOnAMiss) {
    const auto workspace = make();
    const auto first = lineOn(workspace.get(), {100, 100}, {200, 100});
    const auto second = lineOn(workspace.get(), {100, 100}, {100, 200});
    workspace->addObject(first);
    workspace->addObject(second);
    // Picking works in window pixels, so the shared vertex (100,100) is converted first; both
    // lines pass through it.
    const Point atVertex = workspace->WindowPointFromDataPoint({100, 100});
    // Of the two lines hit, the one added first is returned and remembered as pickedObject. A miss
    // returns null and clears pickedObject.
    EXPECT_EQ(workspace->pickObject(atVertex, false), first);
    EXPECT_EQ(workspace->pickedObject(), first);
    EXPECT_EQ(workspace->pickObject({1, 1}, true), nullptr);
    EXPECT_EQ(workspace->pickedObject(), nullptr);
}

TEST_F(WorkspaceTest, ValuesAreWrittenWithTheMagnificationsDecimalPlaces) {
    const auto workspace = make();
    auto& places = *workspace->selectedConfiguration()->decimalPlanes;
    struct Case {
        int places;
        float value;
        const char* text;
    };
    // At 0 places 2.5 gives 2 and 3.5 gives 4, so a half goes to the even digit. A large value
    // keeps all its digits with no exponent, and -0.004 keeps its sign as -0.00.
    const Case cases[] = {{2, 12.3456f, "12.35"}, {0, 2.5f, "2"}, {0, 3.5f, "4"},
                          {6, 1.0f, "1.000000"},  {0, 3.0f, "3"}, {2, 1234567.0f, "1234567.00"},
                          {2, -0.004f, "-0.00"}};
    for (const auto& c : cases) {
        places.setValue(c.places);
        EXPECT_EQ(workspace->valueToString(c.value), c.text) << c.value;
    }
    // With 2 places still selected, round returns 1.23456 unchanged rather than cutting it to 2
    // places.
    EXPECT_EQ(workspace->round(1.23456f), 1.23456f);
}

TEST_F(WorkspaceTest, LabelsUseTheMagnificationsUnitAndPlaces) {
    const auto workspace = make();
    auto configuration = workspace->selectedConfiguration();
    configuration->setUnit(Units::Millimeter);
    // One dot per millimetre makes 12.3456 data pixels read as 12.3456 mm, written with 2 places.
    configuration->dotsPerUnit->setValue(1.0f);
    EXPECT_EQ(workspace->unit(), L"mm");
    const auto line = lineOn(workspace.get(), {0, 0}, {12.3456f, 0});
    line->updateText();
    EXPECT_EQ(line->text(), L"Length: 12.35 mm\n");
}

TEST_F(WorkspaceTest, WithoutAMagnificationValuesAreInPixelsAndCm) {
    const auto workspace = make();
    workspace->selectedMicroscope.reset();
    // Without a microscope the scale is 1 dot per unit, the unit stays cm, and values still get 2
    // places.
    EXPECT_EQ(workspace->DPI(), 1.0f);
    EXPECT_EQ(workspace->unit(), L"cm");
    EXPECT_EQ(workspace->valueToString(1.5f), "1.50");
}

TEST_F(WorkspaceTest, RelativePointsFollowEveryChangeOfTheObject) {
    app.fake(0).setFormat(1000, 500);
    const auto workspace = make();
    const auto line = lineOn(workspace.get(), {250, 100}, {500, 250});
    workspace->addObject(line);
    // Against a 1000 x 500 image: 250/1000 = 0.25 and 100/500 = 0.2.
    EXPECT_POINT(line->relativePoints().at(0), 0.25f, 0.2f);

    app.fake(0).setFormat(2000, 1000);
    line->move({250, 0});
    // The move takes the new 2000 x 1000 size: (500,100) / (2000,1000) = (0.25,0.1).
    EXPECT_POINT(line->relativePoints().at(0), 0.25f, 0.1f);

    // Editing a vertex refreshes them too.
    line->mouseOver(workspace->WindowPointFromDataPoint({500, 100}).x,
                    workspace->WindowPointFromDataPoint({500, 100}).y, false);
    line->update({1000, 500});
    // Dragging the vertex to (1000,500) gives (0.5,0.5) against the same size.
    EXPECT_POINT(line->relativePoints().at(0), 0.5f, 0.5f);
}

TEST_F(WorkspaceTest, EachWorkspaceMapsThroughItsOwnDevicesView) {
    const zor_imagesource::DeviceID other{L"Other", L""};
    const auto otherView = app.addDevice(other, 640, 480);
    view->setZoom(1.0f);
    otherView->setZoom(2.0f);
    ASSERT_EQ(app.device()->device_id, camera); // the first device stays selected
    const auto workspace = make(other);
    // The image centre (320,240) lands on the window centre (400,300). Each data pixel spans the
    // other view's zoom of 2, so (330,240) goes to 420, where the camera's zoom of 1 would give
    // 410.
    EXPECT_POINT(workspace->WindowPointFromDataPoint({320, 240}), 400, 300);
    EXPECT_POINT(workspace->WindowPointFromDataPoint({330, 240}), 420, 300);
    EXPECT_POINT(workspace->DataPointFromWindowPoint({420, 300}), 330, 240);
    EXPECT_EQ(workspace->liveView().get(), otherView->liveView.get());
}

// A live view that was closed and opened again has a new controller; the mapping follows it.
TEST_F(WorkspaceTest, MappingFollowsAViewThatWasOpenedAgain) {
    const auto workspace = make();
    // At zoom 1 the point is 10 pixels right of the centre.
    EXPECT_POINT(workspace->WindowPointFromDataPoint({330, 240}), 410, 300);
    app.views[camera] = std::make_shared<measure_test::DeviceView>(Point{640, 480});
    app.views[camera]->setZoom(2.0f);
    view.reset(); // the old view and its controller are gone
    EXPECT_POINT(workspace->WindowPointFromDataPoint({330, 240}), 420, 300);
    EXPECT_EQ(workspace->liveView().get(), app.views[camera]->liveView.get());
}

TEST_F(WorkspaceTest, OffScreenDrawingUsesDataPoints) {
    const auto workspace = make();
    view->setZoom(3.0f);
    view->panBy({40, 10});
    Drawing image;
    EXPECT_FALSE(workspace->Workspace::drawsIntoLiveView(&image.graphics));
    EXPECT_POINT(workspace->WindowPointFromDataPoint(&image.graphics, {10, 20}), 10, 20);
    // Once these graphics are the live ones, mapping uses zoom 3 and the pan: the visible centre
    // moves to (320 - 40/3, 240 - 10/3), and offsets from it are scaled by 3 about (400,300).
    workspace->liveGraphics = &image.graphics;
    EXPECT_POINT(workspace->WindowPointFromDataPoint(&image.graphics, {10, 20}),
                 (10 - (320 - 40 / 3.0f)) * 3 + 400, (20 - (240 - 10 / 3.0f)) * 3 + 300);
}

// The colour of a selected object follows the selection as it is set and as objects leave it.
TEST_F(WorkspaceTest, ObjectsAreDrawnRedExactlyWhileSelected) {
    const auto workspace = make();
    const auto a = lineOn(workspace.get(), {10, 10}, {20, 20});
    const auto b = lineOn(workspace.get(), {30, 30}, {40, 40});
    workspace->addObject(a);
    workspace->addObject(b);
    // An object counts as red when its first drawing call sets the colour (255,0,0).
    const auto red = [&](const std::shared_ptr<LineObject>& line) {
        Drawing d;
        line->render(&d.graphics, measure_test::idleGui());
        return d.drawingCalls().front() == "setColor(255,0,0)";
    };
    struct Step {
        const char* name;
        std::function<void()> change;
        bool aRed, bRed;
    };
    // The steps run in order on one workspace, each starting from the last; removing b takes it
    // out of the selection as well.
    const Step steps[] = {
        {"none selected", [] {}, false, false},
        {"a selected", [&] { workspace->setSelection({a}); }, true, false},
        {"both selected",
         [&] {
             workspace->setSelection({a, b});
         },
         true, true},
        {"b removed", [&] { workspace->removeObject(b); }, true, false},
        {"b selected again without a", [&] { workspace->setSelection({b}); }, false, true},
        {"selection cleared", [&] { workspace->setSelection({}); }, false, false},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.name);
        step.change();
        EXPECT_EQ(red(a), step.aRed);
        EXPECT_EQ(red(b), step.bRed);
        // isSelected must agree with the colour at every step.
        EXPECT_EQ(workspace->isSelected(a.get()), step.aRed);
        EXPECT_EQ(workspace->isSelected(b.get()), step.bRed);
    }
}

// Every object asks at every drawing whether it is selected: with hundreds of thousands of
// objects selected (a rubber band around all of them), looking through the selection each time
// kept a single frame from ending for minutes.
TEST_F(WorkspaceTest, HundredsOfThousandsOfSelectedObjectsAreDrawnInOneGo) {
    constexpr int count = 200000;
    // The lambda runs in a child process, and the result is true only if it returned true within
    // 30 seconds of processor time.
    const bool ended = ends_in_child_within(
        [&] {
            const auto workspace = make();
            std::vector<std::shared_ptr<IMeasureObject>> lines;
            for (int i = 0; i < count; ++i) {
                // y cycles through 0..479, so every line lies across the image.
                const auto y = static_cast<float>(i % 480);
                lines.push_back(lineOn(workspace.get(), {0, y}, {600, y}));
            }
            // Assigning objects directly skips addObject, which would take one snapshot per line.
            workspace->objects = lines;
            workspace->setSelection(lines);
            // Counts the lines drawn red and records nothing: the drawing costs what the
            // objects' own work costs.
            struct RedCounter : zorgx_test::RecordingDriver {
                void setMatrix(const zorgx::Transform2d&) override {}
                void setAlpha(float) override {}
                void setColor(float r, float g, float b) override {
                    red += r == 255 && g == 0 && b == 0 ? 1 : 0;
                }
                void drawLine(float, float, float, float, float) override {}
                void drawRectangle(float, float, float, float) override {}
                int red = 0;
            };
            const auto counter = std::make_shared<RedCounter>();
            zorgx::Graphics graphics(counter, std::make_shared<zorgx_test::FakeContext>(800, 600));
            for (const auto& line : lines) {
                line->render(&graphics, measure_test::idleGui());
            }
            // True only if every line drew red, so each one must have found itself selected.
            return counter->red == count;
        },
        std::chrono::seconds(30));
    EXPECT_TRUE(ended) << count
                       << " selected objects were not all drawn red within 30 s of processor time";
}

TEST_F(WorkspaceTest, ViewRectangleCoversTheShownImage) {
    const auto workspace = make();
    // A 640 x 480 image at zoom 1 is centred in an 800 x 600 window: (80,60) to (720,540).
    EXPECT_EQ(workspace->viewRectangle(), (zorgx::Rect{80, 60, 720, 540}));
    view->setRotation(90);
    // Turned 90 degrees the image shows as 480 x 640, still centred: (160,-20) to (640,620).
    EXPECT_EQ(workspace->viewRectangle(), (zorgx::Rect{160, -20, 640, 620}));
}

TEST_F(WorkspaceTest, WithoutALiveViewPointsMapToTheOrigin) {
    const zor_imagesource::DeviceID unseen{L"Unseen", L"9"};
    const auto workspace = make(unseen);
    EXPECT_EQ(workspace->helper(), nullptr);
    EXPECT_EQ(workspace->liveView(), nullptr);
    // With no helper or live view for the device, every point maps to (0,0) and the view rectangle
    // is empty.
    EXPECT_POINT(workspace->WindowPointFromDataPoint({10, 10}), 0, 0);
    EXPECT_EQ(workspace->viewRectangle(), (zorgx::Rect{0, 0, 0, 0}));
}

// updateLayout: objects follow every turn and flip of the view.
TEST_F(WorkspaceTest, ObjectsTurnAndFlipWithTheView) {
    struct Case {
        const char* name;
        Point image;     // the camera image's size
        float fromTurn;  // the view before
        float toTurn;    // the view after
        bool horizontal; // flip after
        bool vertical;
        Point expected; // where data point (100, 50) goes
    };
    // Turning right maps (x,y) to (h - y, x), where h is the shown height before the turn: with a
    // 480 x 640 image, (100,50) goes to (590,100). A half turn and its reverse give the same
    // point. An unchanged view leaves it in place.
    const Case cases[] = {
        {"right", {480, 640}, 0, 90, false, false, {590, 100}},
        {"left", {480, 640}, 90, 0, false, false, {50, 540}},
        {"half turn", {640, 480}, 0, 180, false, false, {540, 430}},
        {"half turn back", {640, 480}, 180, 0, false, false, {540, 430}},
        {"three quarters", {640, 480}, 0, 270, false, false, {50, 540}},
        {"horizontal flip", {640, 480}, 0, 0, true, false, {540, 50}},
        {"vertical flip", {640, 480}, 0, 0, false, true, {100, 430}},
        {"horizontal flip while turned", {640, 480}, 90, 90, true, false, {100, 590}},
        {"vertical flip while turned", {640, 480}, 270, 270, false, true, {380, 50}},
        {"nothing changed", {640, 480}, 90, 90, false, false, {100, 50}},
    };
    for (const auto& c : cases) {
        view->setImageSize(c.image);
        view->setRotation(c.fromTurn);
        view->setFlips(false, false);
        const auto workspace = make();
        const auto line = lineOn(workspace.get(), {100, 50}, {0, 0});
        workspace->addObject(line);
        view->setRotation(c.toTurn);
        view->setFlips(c.horizontal, c.vertical);
        // The view is changed before updateLayout, and afterwards viewRotation must report the new
        // turn.
        workspace->updateLayout(2.5f, c.toTurn, c.horizontal, c.vertical);
        EXPECT_POINT(line->points().at(0), c.expected.x, c.expected.y);
        EXPECT_EQ(workspace->viewRotation(), c.toTurn) << c.name;
    }
}

// Whatever the user does with the view, an object stays on the image pixel it was drawn on. The
// view shows the image flipped first and then turned clockwise.
TEST_F(WorkspaceTest, ObjectsStayOnTheirImagePixelThroughAnySequenceOfTurnsAndFlips) {
    const Point image{640, 480};
    view->setImageSize(image);
    // Gives where an image pixel shows: mirrored first, then turned clockwise. At 90 degrees
    // (100,30) shows at (480 - 30, 100) = (450,100).
    const auto shown = [&](Point pixel) {
        const float x = view->flippedHorizontally() ? image.x - pixel.x : pixel.x;
        const float y = view->flippedVertically() ? image.y - pixel.y : pixel.y;
        switch (static_cast<int>(view->rotation())) {
        case 90:
            return Point{image.y - y, x};
        case 180:
            return Point{image.x - x, image.y - y};
        case 270:
            return Point{y, image.x - x};
        default:
            return Point{x, y};
        }
    };
    const Point pixel{100, 30};
    const auto workspace = make();
    const auto line = lineOn(workspace.get(), shown(pixel), {0, 0});
    workspace->addObject(line);

    // The fixed seed makes the 200 turns and flips the same on every run.
    std::mt19937 random(7);
    for (int step = 0; step < 200; ++step) {
        switch (random() % 5) {
        case 0:
            view->setRotation(view->rotation() + 90.0f);
            break;
        case 1:
            view->setRotation(view->rotation() + 270.0f);
            break;
        case 2:
            view->setRotation(view->rotation() + 180.0f);
            break;
        case 3:
            view->controller->horizontalFlip();
            break;
        default:
            view->controller->verticalFlip();
            break;
        }
        workspace->updateLayout(1.0f, view->rotation(), view->flippedHorizontally(),
                                view->flippedVertically());
        const Point expected = shown(pixel);
        // ASSERT stops at the first step that strays, so one error does not repeat through the
        // remaining steps.
        ASSERT_NEAR(line->points().at(0).x, expected.x, 1e-3) << "step " << step;
        ASSERT_NEAR(line->points().at(0).y, expected.y, 1e-3) << "step " << step;
    }
}

TEST_F(WorkspaceTest, TurningRefreshesTheRelativePoints) {
    const auto workspace = make();
    const auto line = lineOn(workspace.get(), {160, 120}, {0, 0});
    workspace->addObject(line);
    view->setRotation(90);
    workspace->updateLayout(1.0f, 90, false, false);
    // (160, 120) in 640 x 480 is (360, 160) in the turned 480 x 640.
    EXPECT_POINT(line->points().at(0), 360, 160);
    // Relative points use the turned size: 360/480 = 0.75 and 160/640 = 0.25.
    EXPECT_POINT(line->relativePoints().at(0), 360.0f / 480, 160.0f / 640);
}

TEST_F(WorkspaceTest, StyleTakesTheAppearanceOnceAfterEachChange) {
    measure_test::AppearanceGuard guard;
    ScopedResourceFolder resources{build_data_folder()};
    Drawing screen;
    zorgx::gui toolkit;
    toolkit.initialize(screen.graphics);
    view->liveView->ui = &toolkit;
    const auto workspace = make();
    workspace->liveGraphics = &screen.graphics;

    auto& appearance = MeasureAppearance::Instance();
    // The colours are stored as ints and must come back out of the style unchanged as unsigned
    // values.
    appearance.setValue(L"AnnotationTextColor", static_cast<int>(0xFF112233));
    appearance.setValue(L"AnnotationBackColor", static_cast<int>(0xFF445566));
    Drawing image;
    workspace->updateStyle(&image.graphics, toolkit, 1.0f); // not the live view: no change
    EXPECT_TRUE(workspace->styleDirty);

    workspace->updateStyle(&screen.graphics, toolkit, 1.0f);
    // Only an update on the live graphics takes the appearance and clears the flag.
    EXPECT_FALSE(workspace->styleDirty);
    const auto style = workspace->annotationStyle(&screen.graphics, toolkit).lock();
    ASSERT_NE(style, nullptr);
    EXPECT_EQ(style->textcolor.toUInt(), 0xFF112233u);
    EXPECT_EQ(style->backgroundColor.toUInt(), 0xFF445566u);
    // The skin colour follows the background colour.
    EXPECT_EQ(style->skinColor.toUInt(), 0xFF445566u);

    appearance.setValue(L"AnnotationTextColor", static_cast<int>(0xFF000000));
    workspace->updateStyle(&screen.graphics, toolkit, 1.0f);
    EXPECT_EQ(style->textcolor.toUInt(), 0xFF112233u) << "nothing to do until marked";
    workspace->styleDirty = true;
    workspace->updateStyle(&screen.graphics, toolkit, 1.0f);
    EXPECT_EQ(style->textcolor.toUInt(), 0xFF000000u);

    const auto offScreen = workspace->annotationStyle(&image.graphics, toolkit).lock();
    EXPECT_NE(offScreen, style) << "a saved image or recording draws with a style of its own";
}

TEST_F(WorkspaceTest, ScaleBarIsMeasuredInViewPixelsOrInImagePixels) {
    ScopedResourceFolder resources{build_data_folder()};
    Drawing screen;
    zorgx::gui toolkit;
    toolkit.initialize(screen.graphics);
    view->liveView->ui = &toolkit;
    view->setZoom(4.0f);
    const auto workspace = make(); // 100 dots per cm
    const auto barLength = [](Drawing& d) {
        const auto rects = d.arguments("drawRectangle");
        // The bar is the eighth rectangle drawn. -1 when fewer are drawn makes a missing bar fail
        // the check instead of reading past the end.
        return rects.size() >= 8 ? rects[7][2] : -1.0f; // the bar (16, b - 21, L, 2)
    };

    // On the live view the length is dots per cm times zoom: 100 × 4 = 400.
    workspace->drawScaleBar(&screen.graphics, view->liveView.get());
    EXPECT_EQ(barLength(screen), 400.0f) << "1 cm is 400 view pixels at zoom 4";

    Drawing image;
    workspace->drawScaleBar(&image.graphics, nullptr);
    EXPECT_EQ(barLength(image), 200.0f) << "2 cm are 200 image pixels, whatever the zoom";
}

} // namespace
