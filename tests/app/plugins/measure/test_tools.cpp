// The ribbon's tool buttons and the tools on a fake live view: points collected by scripted
// presses, selection, dragging, the rubber band, the eraser and the keys.

#include <cstring>

#include "plugin_fixture.h"

namespace plugin_test {
namespace {

using Ribbon = PluginTest;
using Tools = PluginTest;
using KeyBindings = PluginTest;

// All buttons sit on the "Measure/Measure" tab; the three command groups come first, then the
// tools, with Select at index 5.
TEST_F(Ribbon, ShowsTheCommandAndToolButtonsInOrderWithSelectChecked) {
    struct Expected {
        const wchar_t* group;
        const wchar_t* text;
        const wchar_t* icon;
        bool checkable;
    };
    const Expected expected[] = {
        {L"dialogs", L"Measure/Microscope", L"microscope.png", false},
        {L"dialogs", L"Measure/Appearance", L"appearance.png", false},
        {L"test", L"Measure/Save", L"save.png", false},
        {L"test", L"Measure/Load", L"load.png", false},
        {L"test", L"Measure/ExportCSV", L"csv.png", false},
        {L"Tools", L"Measure/Select", L"select.png", true},
        {L"Tools", L"Measure/Line", L"ruler1.png", true},
        {L"Tools", L"Measure/Multiline", L"kruler.png", true},
        {L"Tools", L"Measure/Polygon", L"polygon.png", true},
        {L"Tools", L"Measure/Rectangle", L"rectangle.png", true},
        {L"Tools", L"Measure/Circle", L"circle.png", true},
        {L"Tools", L"Measure/Angle", L"angle.png", true},
        {L"Tools", L"Measure/Eraser", L"eraser.png", true},
    };
    // Each key is a tuple of tab, group and text, in the order the buttons were added.
    const auto& order = context.window->button_order;
    ASSERT_EQ(order.size(), std::size(expected));
    for (std::size_t i = 0; i < order.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(std::get<0>(order[i]), L"Measure/Measure");
        EXPECT_EQ(std::get<1>(order[i]), expected[i].group);
        EXPECT_EQ(std::get<2>(order[i]), expected[i].text);
        const auto& button = context.window->buttons.at(order[i]);
        EXPECT_EQ(button.image, expected[i].icon);
        EXPECT_EQ(button.checkable, expected[i].checkable);
        EXPECT_EQ(button.checked, i == 5) << "only Select is checked";
    }
    // Index 0 is Redo and index 1 is Undo; the other tests click them by these indices.
    ASSERT_EQ(context.window->quick_buttons.size(), 2u);
    EXPECT_EQ(context.window->quick_buttons[0]->text, L"Measure/Redo");
    EXPECT_EQ(context.window->quick_buttons[0]->image, L"redo.png");
    EXPECT_EQ(context.window->quick_buttons[1]->text, L"Measure/Undo");
    EXPECT_EQ(context.window->quick_buttons[1]->image, L"undo.png");
    EXPECT_EQ(plugin->toolInput.currentTool->type(), Measure::Select);
}

TEST_F(Ribbon, AToolButtonIsExclusiveAndStaysCheckedWhenClickedAgain) {
    auto& line = toolButton(L"Measure/Line");
    line.click();
    EXPECT_EQ(plugin->toolInput.currentTool->type(), Measure::Line);
    line.checked = false; // the click of a checked button unchecks it in the window
    // The second click on the current tool must check the button again rather than leave it
    // unchecked.
    line.click();
    EXPECT_TRUE(line.checked);
    // tools pairs each button with its tool; the Line button is the only one left checked.
    for (const auto& [button, tool] : plugin->toolInput.tools) {
        EXPECT_EQ(static_cast<app_test::FakeMenuButton*>(button)->checked,
                  tool->type() == Measure::Line);
    }
}

TEST_F(Ribbon, ButtonsFollowTheDeviceTheObjectsAndTheHistory) {
    // updateUi runs first so the enabled states reflect the current device, objects and history.
    plugin->updateUi();
    auto& save = ribbonButton("test", L"Measure/Save");
    auto& undo = *context.window->quick_buttons[1];
    auto& redo = *context.window->quick_buttons[0];
    EXPECT_TRUE(ribbonButton("test", L"Measure/Load").enabled);
    // Save stays disabled while there are no objects; Load stays enabled.
    EXPECT_FALSE(save.enabled) << "nothing to save";
    EXPECT_FALSE(undo.enabled);

    drawLine({100, 100}, {200, 100});
    EXPECT_TRUE(save.enabled);
    EXPECT_TRUE(undo.enabled);
    EXPECT_FALSE(redo.enabled);
    // Undo takes the line back out, so Save goes off again and Redo becomes available.
    undo.click();
    EXPECT_FALSE(save.enabled);
    EXPECT_TRUE(redo.enabled);

    // With no device selected every ribbon button, Load included, and both history buttons are
    // disabled.
    context.selected.reset();
    plugin->updateUi();
    for (const auto& [key, button] : context.window->buttons) {
        EXPECT_FALSE(button.enabled) << test_fakes::narrow(std::get<2>(key));
    }
    EXPECT_FALSE(undo.enabled);
    EXPECT_FALSE(redo.enabled);
}

TEST_F(Ribbon, UndoAndRedoWalkTheSnapshots) {
    drawLine({10, 10}, {50, 10});
    drawLine({10, 20}, {50, 20});
    const auto w = workspace();
    // One snapshot from before any drawing plus one per line gives three.
    ASSERT_EQ(w->snapshots.size(), 3u);
    auto& undo = *context.window->quick_buttons[1];
    auto& redo = *context.window->quick_buttons[0];
    // snapshotIndex counts the snapshots in effect: 3 after both lines, 2 after one undo, 1 with
    // no line; a further undo stays at 1.
    undo.click();
    undo.click();
    EXPECT_EQ(w->snapshotIndex, 1);
    EXPECT_TRUE(w->objects.empty());
    undo.click();
    EXPECT_EQ(w->snapshotIndex, 1);
    redo.click();
    EXPECT_EQ(w->snapshotIndex, 2);
    EXPECT_EQ(w->objects.size(), 1u);
    // Restoring a snapshot must not leave the restoring flag set.
    EXPECT_FALSE(w->restoring);

    context.selected.reset();
    // The existing comment holds: with no device, undo leaves the index at 2.
    undo.click(); // no device: nothing, no error
    EXPECT_EQ(w->snapshotIndex, 2);
}

TEST_F(Tools, TheLineToolMakesALineFromTwoPressesAndSelectsSelectAgain) {
    const Point a{150, 120};
    const Point b{450, 300};
    toolButton(L"Measure/Line").click();
    click(a);
    EXPECT_TRUE(workspace()->objects.empty());
    click(b);
    const auto line = lastObject();
    ASSERT_TRUE(line);
    EXPECT_EQ(line->type(), Measure::Line);
    ASSERT_EQ(line->points().size(), 2u);
    // imageOf gives the image point under a window point, so the line keeps exactly the pressed
    // positions.
    EXPECT_EQ(line->points()[0], imageOf(a));
    EXPECT_EQ(line->points()[1], imageOf(b));
    // Two snapshots are the one from before any drawing and the one for this line.
    EXPECT_EQ(workspace()->snapshots.size(), 2u) << "one snapshot";
    EXPECT_EQ(plugin->toolInput.currentTool->type(), Measure::Select);
    EXPECT_TRUE(toolButton(L"Measure/Select").checked);
    EXPECT_FALSE(toolButton(L"Measure/Line").checked);
    EXPECT_TRUE(plugin->toolInput.points.empty());
}

TEST_F(Tools, EachShapeToolFinishesOnItsPointCount) {
    struct Case {
        const wchar_t* button;
        int type;
        int presses;  // left presses
        bool right;   // ended with a right press
        int vertices; // of the object made
    };
    // A rectangle's two corners give four vertices and a circle keeps its two points; Multiline
    // and Polygon end on a right press, which adds no vertex.
    const Case cases[] = {
        {L"Measure/Rectangle", Measure::Rectangle, 2, false, 4},
        {L"Measure/Circle", Measure::Circle, 2, false, 2},
        {L"Measure/Angle", Measure::Angle, 3, false, 3},
        {L"Measure/Multiline", Measure::Multiline, 3, true, 3},
        {L"Measure/Polygon", Measure::Polygon, 3, true, 3},
    };
    const Point at[] = {{200, 150}, {400, 180}, {300, 400}};
    for (const Case& c : cases) {
        SCOPED_TRACE(test_fakes::narrow(c.button));
        const std::size_t before = workspace()->objects.size();
        toolButton(c.button).click();
        for (int i = 0; i < c.presses; ++i) {
            // The count is checked before each press, so the object must appear only after the
            // last one.
            EXPECT_EQ(workspace()->objects.size(), before);
            click(at[i]);
        }
        if (c.right) {
            // The right press at (600, 500) ends the shape and isn't counted among its vertices.
            click({600, 500}, nullptr, true);
        }
        ASSERT_EQ(workspace()->objects.size(), before + 1);
        EXPECT_EQ(lastObject()->type(), c.type);
        EXPECT_EQ(lastObject()->points().size(), static_cast<std::size_t>(c.vertices));
        EXPECT_EQ(plugin->toolInput.currentTool->type(), Measure::Select);
    }
}

TEST_F(Tools, ARightPressBeforeAnyPointMakesNoMultiline) {
    toolButton(L"Measure/Multiline").click();
    // A right press with no points makes nothing and leaves Multiline as the current tool.
    click({300, 300}, nullptr, true);
    EXPECT_TRUE(workspace()->objects.empty());
    EXPECT_EQ(plugin->toolInput.currentTool->type(), Measure::Multiline);
}

TEST_F(Tools, AToolButtonAbandonsAHalfDrawnObject) {
    toolButton(L"Measure/Polygon").click();
    click({100, 100});
    click({200, 100});
    // Clicking the same tool button again drops the two points already taken; the next press
    // starts a new object with one point.
    toolButton(L"Measure/Polygon").click();
    EXPECT_TRUE(plugin->toolInput.points.empty());
    click({300, 300});
    EXPECT_EQ(plugin->toolInput.points.size(), 1u);
}

TEST_F(Tools, PointsOfOneViewAreDroppedByAPressOnAnother) {
    const auto viewB = context.addDevice(cameraB, 640, 480);
    toolButton(L"Measure/Multiline").click();
    click({100, 100});
    click({200, 100});
    // The press on the other view clears viewA's points and adds none of its own.
    click({300, 300}, viewB->liveView.get());
    EXPECT_TRUE(plugin->toolInput.points.empty()) << "no point added on the other view";
    click({150, 150}, viewB->liveView.get());
    EXPECT_EQ(plugin->toolInput.points.size(), 1u) << "a new object starts there";
    // pressView follows the view where the new object started.
    EXPECT_EQ(plugin->toolInput.pressView, viewB->liveView.get());
}

TEST_F(Tools, ShiftTakesTheSnapPointInsteadOfTheCursor) {
    {
        // Shift and the snap state are set under snapMutex, the lock that guards them.
        std::lock_guard lock(plugin->snapMutex);
        plugin->toolInput.shiftDown = true;
        plugin->toolInput.snapOrigin = {192, 112};
        plugin->toolInput.snapPoint = {130, 127.5f};
    }
    toolButton(L"Measure/Line").click();
    click({100, 100});
    ASSERT_EQ(plugin->toolInput.points.size(), 1u);
    // With Shift held the stored point is snapOrigin plus snapPoint, (192 + 130, 112 + 127.5) =
    // (322, 239.5), whatever the cursor.
    EXPECT_EQ(plugin->toolInput.points[0], (Point{322, 239.5f}));
    {
        std::lock_guard lock(plugin->snapMutex);
        plugin->toolInput.snapPoint = {-1, -1}; // the last analysis found nothing
    }
    // With snapPoint at (-1, -1) the cursor's own image point is taken even though Shift is still
    // held.
    click({200, 100});
    const auto line = lastObject();
    ASSERT_TRUE(line);
    EXPECT_EQ(line->points()[1], imageOf({200, 100}));
}

TEST_F(Tools, APressOnEmptySpaceClearsTheSelectionAndTheRubberBandSelectsInside) {
    const auto inside = drawLine({100, 100}, {200, 100});
    const auto border = drawLine({300, 100}, {400, 150});
    const auto outside = drawLine({100, 300}, {200, 300});
    workspace()->setSelection({outside});

    // The band from the window point of (90, 90) to that of (300, 120): (300, 100) lies on its
    // right border.
    const Point from = windowOf({90, 90});
    const Point to = windowOf({300, 120});
    // The press lands on no object, so it clears the selection made just before.
    press(from);
    EXPECT_TRUE(workspace()->selectedObjects().empty());
    moveTo(to);
    // Moving with the button held turns the press into a rubber band.
    EXPECT_TRUE(plugin->toolInput.rubberBand);
    release(to);
    EXPECT_FALSE(plugin->toolInput.rubberBand);
    const auto selection = workspace()->selectedObjects();
    // border has only its end (300, 100) on the band's right edge and is still selected; outside
    // lies below the band; the order follows the object list.
    ASSERT_EQ(selection.size(), 2u);
    EXPECT_EQ(selection[0], inside);
    EXPECT_EQ(selection[1], border);
}

TEST_F(Tools, TheRubberBandAddsToTheSelectionInListOrder) {
    const auto first = drawLine({100, 100}, {150, 100});
    const auto second = drawLine({100, 200}, {150, 200});
    plugin->toolInput.rubberBand = true;
    // The corners are given bottom right first, so the release has to order them before testing
    // objects.
    plugin->toolInput.selectionRect = {
        static_cast<int>(windowOf({160, 210}).x), static_cast<int>(windowOf({160, 210}).y),
        static_cast<int>(windowOf({90, 90}).x), static_cast<int>(windowOf({90, 90}).y)};
    workspace()->setSelection({second});
    // The rubber band is already set, so the release ends it and the stored rectangle decides what
    // is inside.
    release({0, 0});
    const auto selection = workspace()->selectedObjects();
    ASSERT_EQ(selection.size(), 2u);
    EXPECT_EQ(selection[0], second);
    // The object selected before the band stays in the selection and first.
    EXPECT_EQ(selection[1], first) << "corners ordered, nothing removed";
}

TEST_F(Tools, DraggingAnEdgeMovesTheWholeSelectionWithOneSnapshot) {
    const auto a = drawLine({100, 100}, {200, 100});
    const auto b = drawLine({100, 300}, {200, 300});
    workspace()->setSelection({a, b});
    const std::size_t snapshots = workspace()->snapshots.size();
    // The press on a's edge at (150, 100) and the release at (170, 130) move both selected lines
    // by (20, 30): a from (100, 100) to (120, 130), b from (100, 300) to (120, 330).
    drag(windowOf({150, 100}), windowOf({170, 130}));
    EXPECT_EQ(workspace()->selectedObjects().size(), 2u) << "the group stays selected";
    EXPECT_EQ(a->points()[0], (Point{120, 130}));
    EXPECT_EQ(a->points()[1], (Point{220, 130}));
    EXPECT_EQ(b->points()[0], (Point{120, 330}));
    EXPECT_EQ(workspace()->snapshots.size(), snapshots + 1);
}

TEST_F(Tools, DraggingAVertexMovesOnlyThatVertex) {
    const auto line = drawLine({100, 100}, {200, 100});
    // The press hits the end at (200, 100), so only that end moves, by (60, 40), and the line
    // becomes the selection.
    drag(windowOf({200, 100}), windowOf({260, 140}));
    EXPECT_EQ(line->points()[0], (Point{100, 100}));
    EXPECT_EQ(line->points()[1], (Point{260, 140}));
    ASSERT_EQ(workspace()->selectedObjects().size(), 1u);
}

TEST_F(Tools, APressThatLeavesEveryObjectWhereItWasIsNoUndoStep) {
    const auto line = drawLine({100, 100}, {200, 100});
    const Point end = windowOf({200, 100});
    const Point middle = windowOf({150, 100});
    struct Case {
        const char* what;
        std::vector<Point> path; // pressed at the first point, moved through the others
    };
    const Case cases[] = {
        {"a click on an end, its move reported in place", {end, end}},
        {"a click on the edge, its move reported in place", {middle, middle}},
        {"an end dragged away and back", {end, {end.x + 40, end.y + 30}, end}},
        {"the line dragged away and back", {middle, {middle.x - 25, middle.y + 15}, middle}},
    };
    // Clicks, and drags that return to where they began, must leave the shape and the snapshot
    // count unchanged.
    const std::size_t snapshots = workspace()->snapshots.size();
    const auto shape = line->points();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        press(c.path.front());
        for (std::size_t i = 1; i < c.path.size(); ++i) {
            moveTo(c.path[i]);
        }
        release(c.path.back());
        EXPECT_EQ(line->points(), shape);
        EXPECT_EQ(workspace()->snapshots.size(), snapshots);
    }
    // So the next undo takes back the last change the user made: the line goes.
    context.window->quick_buttons[1]->click();
    EXPECT_TRUE(workspace()->objects.empty());
}

TEST_F(Tools, TheEraserRemovesWhatItTouchesWithOneSnapshotEach) {
    drawLine({100, 100}, {100, 200});
    drawLine({200, 100}, {200, 200});
    drawLine({300, 100}, {300, 200});
    const auto kept = drawLine({400, 100}, {400, 200});
    const std::size_t snapshots = workspace()->snapshots.size();
    toolButton(L"Measure/Eraser").click();
    // The line at x 100 goes on the press itself, before any move.
    press(windowOf({100, 150}));
    EXPECT_EQ(workspace()->objects.size(), 3u) << "the press erases";
    // Moves every two points from 110 to 320 cross the lines at 200 and 300 but stop short of the
    // one at 400.
    for (int x = 110; x <= 320; x += 2) {
        moveTo(windowOf({static_cast<float>(x), 150}));
    }
    release(windowOf({320, 150}));
    ASSERT_EQ(workspace()->objects.size(), 1u);
    EXPECT_EQ(workspace()->objects[0], kept);
    // Each erased line adds its own snapshot: three in all.
    EXPECT_EQ(workspace()->snapshots.size(), snapshots + 3);
}

TEST_F(Tools, NoRubberBandWhileCalibrating) {
    plugin->calibration.active = true;
    // A drag that would start a rubber band must not start one while calibration is active.
    drag({700, 500}, {760, 560});
    EXPECT_FALSE(plugin->toolInput.rubberBand);
    // Calibration is turned off again, so it doesn't stay active for the rest of the test.
    plugin->calibration.active = false;
}

TEST_F(KeyBindings, ControlZUndoesAndControlYRedoesOncePerPress) {
    drawLine({10, 10}, {50, 10});
    drawLine({10, 20}, {50, 20});
    const auto w = workspace();
    Keys keys;
    // A press and release of a key while left Control is held.
    const auto tap = [&](int key) {
        keys.held[key] = true;
        keyDown(keys);
        keys.held[key] = false;
        plugin->keyUp(viewA->liveView.get(), &keys);
    };
    keys.held[KeyControl] = true;
    keyDown(keys);
    // Two lines leave the index at 3; Control alone changes nothing.
    EXPECT_EQ(w->snapshotIndex, 3) << "Control alone does nothing";
    tap(KeyZ);
    EXPECT_EQ(w->snapshotIndex, 2);
    tap(KeyZ);
    EXPECT_EQ(w->snapshotIndex, 1);
    tap(KeyZ);
    EXPECT_EQ(w->snapshotIndex, 1) << "nothing before the first snapshot";
    EXPECT_FALSE(w->restoring);
    // Control is still held from before, so Y redoes one step: back to one line.
    tap(KeyY);
    EXPECT_EQ(w->snapshotIndex, 2);
    EXPECT_EQ(w->objects.size(), 1u);
    // Control goes up first, so the Y tap that follows has no Control with it.
    keys.held[KeyControl] = false;
    plugin->keyUp(viewA->liveView.get(), &keys);
    tap(KeyY);
    EXPECT_EQ(w->snapshotIndex, 2) << "Y alone does nothing";
}

TEST_F(KeyBindings, ControlAndZDownWithinOneRepaintUndoOnce) {
    drawLine({10, 10}, {50, 10});
    drawLine({10, 20}, {50, 20});
    Keys keys;
    keys.held[KeyControl] = true;
    keys.held[KeyZ] = true;
    // Both keys changed since the last paint, so the state is reported twice; one undo must come
    // of it, from 3 to 2.
    keyDown(keys); // reported for Control
    keyDown(keys); // and for Z, with the same state
    EXPECT_EQ(workspace()->snapshotIndex, 2);
}

// The key events of one paint as the live view sends them: for each key code in ascending order
// a key-down or key-up event when its state changed since the previous paint, then one key-hit
// event per release in between; each event carries the whole state.
class KeyReport {
public:
    KeyReport(app::PluginMeasure& plugin, app::ILiveView* view) : plugin_(plugin), view_(view) {}
    // The keys held at this paint and, once per release since the previous one, the keys let go.
    void paint(const std::vector<int>& held, const std::vector<int>& released) {
        Keys keys;
        for (const int key : held) {
            keys.held[static_cast<std::size_t>(key)] = true;
        }
        for (const int key : released) {
            ++keys.hits[static_cast<std::size_t>(key)];
        }
        // In ascending key order each key's own down or up event comes first, then its key-hit
        // events, each carrying the whole state.
        for (std::size_t k = 0; k < keys.held.size(); ++k) {
            if (keys.held[k] && !table_[k]) {
                plugin_.keyDown(view_, &keys);
            } else if (!keys.held[k] && table_[k]) {
                plugin_.keyUp(view_, &keys);
            }
            table_[k] = keys.held[k];
            for (int i = 0; i < keys.hits[k]; ++i) {
                plugin_.keyHit(view_, &keys);
            }
        }
    }

private:
    app::PluginMeasure& plugin_;
    app::ILiveView* view_;
    // The key state at the previous paint, so a key's down or up is reported only when it changed
    // since then.
    std::array<bool, zorgx::key_code_count> table_{};
};

TEST_F(KeyBindings, EveryControlZAndControlYStepsOnceHoweverShortItIs) {
    for (const float y : {10.0f, 20.0f, 30.0f}) {
        drawLine({10, y}, {50, y});
    }
    const auto w = workspace();
    // Three lines leave the index at 4; each case starts from 3 so one undo gives 2 and one redo
    // gives 4.
    ASSERT_EQ(w->snapshotIndex, 4);
    struct Paint {
        std::vector<int> held;
        std::vector<int> released; // once per release since the previous paint
    };
    struct Case {
        const char* what;
        std::vector<Paint> paints; // the last one finds every key up
        int steps;                 // undo steps, negative for redo steps
    };
    const int C = KeyControl;
    // In the cases with Control among the released keys, Control counts as held for a tap reported
    // in the same paint.
    const Case cases[] = {
        {"Z held across a paint", {{{C}, {}}, {{C, KeyZ}, {}}, {{C}, {KeyZ}}, {{}, {C}}}, 1},
        {"Z tapped between two paints", {{{C}, {}}, {{C}, {KeyZ}}, {{}, {C}}}, 1},
        {"Control and Z tapped between two paints", {{{}, {C, KeyZ}}}, 1},
        {"Z tapped twice between two paints", {{{C}, {}}, {{C}, {KeyZ, KeyZ}}, {{}, {C}}}, 2},
        {"Z let go and pressed again between two paints",
         {{{C, KeyZ}, {}}, {{C, KeyZ}, {KeyZ}}, {{}, {C, KeyZ}}},
         2},
        {"Z tapped and Control released after it, in one paint", {{{C}, {}}, {{}, {C, KeyZ}}}, 1},
        {"Z without Control", {{{KeyZ}, {}}, {{}, {KeyZ}}, {{}, {KeyZ}}}, 0},
        {"Y tapped between two paints", {{{C}, {}}, {{C}, {KeyY}}, {{}, {C}}}, -1},
        {"Y held across a paint", {{{C, KeyY}, {}}, {{}, {C, KeyY}}}, -1},
    };
    KeyReport report(*plugin, viewA->liveView.get());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Undo and redo are called on the workspace directly to set the start, not through the
        // keys.
        while (w->snapshotIndex > 3) {
            w->undo();
        }
        while (w->snapshotIndex < 3) {
            w->redo();
        }
        for (const Paint& paint : c.paints) {
            report.paint(paint.held, paint.released);
        }
        // For example, two undo steps end at 1 and one redo step (-1) ends at 4.
        EXPECT_EQ(w->snapshotIndex, 3 - c.steps);
        // Undo and redo through the keys must not leave the restoring flag set.
        EXPECT_FALSE(w->restoring);
    }
}

TEST_F(KeyBindings, DeleteAndBackspaceRemoveTheSelection) {
    for (const int key : {KeyDelete, KeyBackspace}) {
        SCOPED_TRACE(key);
        const auto a = drawLine({10, 10}, {50, 10});
        const auto b = drawLine({10, 20}, {50, 20});
        workspace()->setSelection({a});
        const std::size_t snapshots = workspace()->snapshots.size();
        Keys keys;
        // One release of the key since the last paint is reported as a single hit.
        keys.hits[key] = 1;
        keyHit(keys);
        ASSERT_EQ(workspace()->objects.size(), 1u);
        EXPECT_EQ(workspace()->objects[0], b);
        EXPECT_TRUE(workspace()->selectedObjects().empty());
        EXPECT_EQ(workspace()->snapshots.size(), snapshots + 1);
        // The objects are emptied so the next key starts with only its own two lines; the
        // snapshots are kept.
        workspace()->objects.clear();
    }
}

TEST_F(KeyBindings, BackspaceWithNothingSelectedTakesASnapshotAndRemovesNothing) {
    drawLine({10, 10}, {50, 10});
    const std::size_t snapshots = workspace()->snapshots.size();
    Keys keys;
    keys.hits[KeyBackspace] = 1;
    // Backspace with nothing selected removes nothing but still adds a snapshot.
    keyHit(keys);
    EXPECT_EQ(workspace()->objects.size(), 1u);
    EXPECT_EQ(workspace()->snapshots.size(), snapshots + 1);
    keys.hits[KeyBackspace] = 0;
    keyHit(keys);
    // The existing message holds: a hit report with no release for Backspace adds no snapshot.
    EXPECT_EQ(workspace()->snapshots.size(), snapshots + 1) << "no release, nothing";
}

TEST_F(KeyBindings, ShiftFollowsTheKeyStateOnDownAndUp) {
    Keys keys;
    keys.held[KeyShift] = true;
    keyDown(keys);
    EXPECT_TRUE(plugin->toolInput.shiftDown);
    keys.held[KeyShift] = false;
    // With no device selected the key up must still clear shiftDown.
    context.selected.reset(); // key up works without a device
    plugin->keyUp(viewA->liveView.get(), &keys);
    EXPECT_FALSE(plugin->toolInput.shiftDown);
}

} // namespace
} // namespace plugin_test
