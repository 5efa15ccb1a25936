// The tool input alone, with its own lock and mappings, on the workspace of a fake live view:
// which moves reach it and how a drawing tool collects its points.

#include <functional>
#include <mutex>
#include <vector>

#include "app/plugins/measure/tool_input.h"
#include "child_process.h"
#include "plugin_fixture.h"

namespace plugin_test {
namespace {

// Builds the ToolInput directly, not through the plug-in, with its own mutex and calibration; the
// third callback counts cursor moves so a test can see whether a move reached the input.
class ToolInputAlone : public PluginTest {
protected:
    std::mutex snapMutex;
    Measure::Calibration calibration;
    int cursorMoves = 0;
    // Image points are window points halved, so that a point taken through the view's own
    // mapping shows.
    app::ToolInput input{snapMutex,
                         calibration,
                         {[](Point p) {
                              // Window (100, 60) becomes image (50, 30) through this mapping.
                              return Point{p.x / 2, p.y / 2};
                          },
                          [](Point p) {
                              // The reverse doubles, so image (150, 30) shows at window (300, 60).
                              return Point{p.x * 2, p.y * 2};
                          },
                          [this] { ++cursorMoves; }}};
};

TEST_F(ToolInputAlone, OnlyMovesOverTheWorkspacesOwnViewMoveTheCursor) {
    // cameraB adds a second live view that isn't the workspace's own.
    const auto viewB = context.addDevice(cameraB, 640, 480);
    input.addTool(nullptr, std::make_shared<Measure::SelectTool>());
    input.selectToolType(Measure::Select);
    struct Case {
        const char* name;
        bool ownView;
        bool left;
        bool moves;
    };
    const Case cases[] = {
        {"own view, no button", true, false, true},
        {"own view, left held", true, true, true},
        {"other view, no button", false, false, false},
        {"other view, left held", false, true, false},
    };
    // x grows by 10 in each case, so a move that reaches the input always changes cursorPosition,
    // and one that doesn't leaves the previous case's value.
    float x = 10;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Point before = input.cursorPosition;
        const int movesBefore = cursorMoves;
        x += 10;
        app::ILiveView* view = c.ownView ? viewA->liveView.get() : viewB->liveView.get();
        input.mouseMove(view, mouse({x, 40}, c.left), workspace());
        EXPECT_EQ(cursorMoves - movesBefore, c.moves ? 1 : 0);
        // cursorPosition holds the window point as given, not the mapped image point.
        EXPECT_EQ(input.cursorPosition, (c.moves ? Point{x, 40} : before));
        // The button is let go after each case, so a held left button doesn't carry into the next
        // one.
        input.mouseUp(mouse({x, 40}, false), workspace());
    }
}

TEST_F(ToolInputAlone, ADrawingToolTakesImagePointsThroughItsMappingThenSelectIsCurrent) {
    input.addTool(nullptr, std::make_shared<Measure::SelectTool>());
    input.addTool(nullptr, std::make_shared<Measure::LineTool>());
    input.selectToolType(Measure::Line);
    app::ILiveView* view = viewA->liveView.get();
    const auto w = workspace();

    // The first press stores only the halved point and makes no object yet.
    input.mouseClick(view, mouse({100, 60}, true), w);
    input.mouseUp(mouse({100, 60}, false), w);
    EXPECT_EQ(input.points, (std::vector<Point>{{50, 30}}));
    EXPECT_TRUE(w->objects.empty());

    // The second press, at image (150, 30), finishes the line; the tool then empties its points,
    // forgets the pressed view and switches to Select.
    input.mouseClick(view, mouse({300, 60}, true), w);
    input.mouseUp(mouse({300, 60}, false), w);
    ASSERT_EQ(w->objects.size(), 1u);
    const auto line = std::dynamic_pointer_cast<Measure::VertexObject>(w->objects[0]);
    ASSERT_NE(line, nullptr);
    EXPECT_EQ(line->points(), (std::vector<Point>{{50, 30}, {150, 30}}));
    EXPECT_TRUE(input.points.empty());
    EXPECT_EQ(input.pressView, nullptr);
    ASSERT_NE(input.currentTool, nullptr);
    EXPECT_EQ(input.currentTool->type(), Measure::Select);
}

TEST_F(ToolInputAlone, WithoutAToolOrAWorkspacePressesCollectNothing) {
    app::ILiveView* view = viewA->liveView.get();
    // First with no tool selected, then with a tool but no workspace: neither press may record a
    // point.
    input.mouseClick(view, mouse({100, 60}, true), workspace());
    input.mouseUp(mouse({100, 60}, false), workspace());
    input.addTool(nullptr, std::make_shared<Measure::LineTool>());
    input.selectToolType(Measure::Line);
    input.mouseClick(view, mouse({100, 60}, true), nullptr);
    input.mouseUp(mouse({100, 60}, false), nullptr);
    EXPECT_TRUE(input.points.empty());
    EXPECT_TRUE(workspace()->objects.empty());
}

// A rubber band around hundreds of thousands of objects selects each once, and Delete takes
// them all out in one pass: looking through the noted or the remaining objects for each further
// one held the live view for many minutes.
TEST_F(ToolInputAlone, HundredsOfThousandsOfObjectsAreSelectedAndDeletedInOneGo) {
    constexpr int count = 600000;
    struct Case {
        const char* name;
        std::function<bool(const std::shared_ptr<Measure::Workspace>&)> act;
    };
    const Case cases[] = {
        {"a rubber band around all of them, two listed already",
         [this](const std::shared_ptr<Measure::Workspace>& w) {
             // Objects 5 and 7 are selected beforehand; they must stay first, with the others
             // added in list order from object 0, and the size shows that none is listed twice.
             w->setSelection({w->objects[5], w->objects[7]});
             input.rubberBand = true;
             // In image points the band covers (0, 0) to (400, 300), and every line lies within x
             // 10 to 300 and y 0 to 239.
             input.selectionRect = {0, 0, 800, 600}; // window points: image points doubled
             input.mouseUp(mouse({800, 600}, false), w);
             const auto selection = w->selectedObjects();
             return selection.size() == count && selection[0] == w->objects[5] &&
                    selection[1] == w->objects[7] && selection[2] == w->objects[0];
         }},
        {"Delete with all but the last selected",
         [this](const std::shared_ptr<Measure::Workspace>& w) {
             // Selecting all but the last and deleting must leave only the last object and an
             // empty selection.
             const auto last = w->objects.back();
             auto selection = w->objects;
             selection.pop_back();
             w->setSelection(selection);
             input.deleteSelection(w);
             return w->objects.size() == 1 && w->objects[0] == last && w->selectedObjects().empty();
         }},
    };
    input.addTool(nullptr, std::make_shared<Measure::SelectTool>());
    input.selectToolType(Measure::Select);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The workspace is filled inside the timed call too; a false result fails the case.
        const bool ended = ends_in_child_within(
            [&] {
                const auto w = workspace();
                for (int i = 0; i < count; ++i) {
                    // y cycles through 0 to 239, so many horizontal lines from x 10 to 300 share a
                    // row.
                    const auto y = static_cast<float>(i % 240);
                    w->objects.push_back(std::make_shared<Measure::LineObject>(
                        w.get(), Measure::VertexObject::Points{{10, y}, {300, y}}));
                }
                return c.act(w);
            },
            std::chrono::seconds(30));
        EXPECT_TRUE(ended) << "not done for " << count << " objects within 30 s of processor time";
    }
}

} // namespace
} // namespace plugin_test
