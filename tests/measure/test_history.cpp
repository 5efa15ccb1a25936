// The workspace's undo history: undo and redo, the dropped redo tail, the limit of 200 snapshots,
// restored objects and the calibration line.

#include <gtest/gtest.h>

#include "measure/circle_object.h"
#include "measure/rectangle_object.h"
#include "measure/tool_type.h"
#include "workspace_fixture.h"

namespace {

using namespace Measure;
using measure_test::WorkspaceTest;
using Points = VertexObject::Points;

std::vector<int> types(const Workspace& workspace) {
    std::vector<int> result;
    for (const auto& object : workspace.objects) {
        result.push_back(object->type());
    }
    return result;
}

TEST_F(WorkspaceTest, UndoAndRedoWalkTheHistory) {
    const auto workspace = make();
    workspace->addObject(lineOn(workspace.get(), {0, 0}, {10, 0}));
    workspace->addObject(
        std::make_shared<CircleObject>(workspace.get(), Points{{50, 50}, {60, 50}}));
    EXPECT_EQ(workspace->snapshots.size(), 3u);
    EXPECT_EQ(workspace->snapshotIndex, 3);

    EXPECT_TRUE(workspace->undo());
    EXPECT_EQ(types(*workspace), std::vector<int>{ToolType::Line});
    EXPECT_EQ(workspace->snapshotIndex, 2);
    EXPECT_TRUE(workspace->undo());
    EXPECT_TRUE(workspace->objects.empty());
    EXPECT_EQ(workspace->snapshotIndex, 1);
    notified = 0;
    EXPECT_FALSE(workspace->undo());
    EXPECT_EQ(notified, 0);

    EXPECT_TRUE(workspace->redo());
    EXPECT_TRUE(workspace->redo());
    EXPECT_EQ(types(*workspace), (std::vector<int>{ToolType::Line, ToolType::Circle}));
    EXPECT_EQ(workspace->snapshotIndex, 3);
    EXPECT_FALSE(workspace->redo());
    EXPECT_EQ(workspace->snapshots.size(), 3u) << "undo and redo record nothing";
}

TEST_F(WorkspaceTest, AChangeAfterUndoDropsTheRedoTail) {
    const auto workspace = make();
    workspace->addObject(lineOn(workspace.get(), {0, 0}, {10, 0}));
    workspace->addObject(
        std::make_shared<CircleObject>(workspace.get(), Points{{50, 50}, {60, 50}}));
    workspace->undo();
    workspace->addObject(std::make_shared<RectangleObject>(
        workspace.get(), RectangleObject::cornersFrom({0, 0}, {20, 10})));
    EXPECT_EQ(workspace->snapshots.size(), 3u);
    EXPECT_EQ(workspace->snapshotIndex, 3);
    EXPECT_FALSE(workspace->canRedo());
    workspace->undo();
    workspace->redo();
    EXPECT_EQ(types(*workspace), (std::vector<int>{ToolType::Line, ToolType::Rectangle}));
}

TEST_F(WorkspaceTest, TheHistoryKeepsTheNewest200Snapshots) {
    const auto workspace = make();
    for (int i = 0; i < 250; ++i) {
        workspace->addObject(lineOn(workspace.get(), {0, 0}, {static_cast<float>(i + 1), 0}));
    }
    EXPECT_EQ(workspace->snapshots.size(), 200u);
    EXPECT_EQ(workspace->snapshotIndex, 200);
    int undos = 0;
    while (workspace->undo()) {
        ++undos;
    }
    EXPECT_EQ(undos, 199);
    EXPECT_EQ(workspace->objects.size(), 51u) << "the oldest kept state: after the 51st line";
    EXPECT_EQ(workspace->snapshotIndex, 1);
}

TEST_F(WorkspaceTest, RestoredObjectsAreNewObjectsThatStillFollowTheVideoFormat) {
    const auto workspace = make();
    const auto line = lineOn(workspace.get(), {64, 48}, {320, 48});
    workspace->addObject(line);
    workspace->addObject(lineOn(workspace.get(), {0, 0}, {1, 1}));
    workspace->undo();
    ASSERT_EQ(workspace->objects.size(), 1u);
    const auto restored = workspace->objects.front();
    EXPECT_NE(restored->ID(), line->ID());
    restored->move({64, 48});
    const auto& relative = dynamic_cast<VertexObject&>(*restored).relativePoints();
    EXPECT_FLOAT_EQ(relative.at(0).x, 128.0f / 640);
    EXPECT_FLOAT_EQ(relative.at(0).y, 96.0f / 480);
}

TEST_F(WorkspaceTest, WhileRestoringNoSnapshotIsTaken) {
    const auto workspace = make();
    workspace->restoring = true;
    const auto line = lineOn(workspace.get(), {0, 0}, {10, 0});
    workspace->addObject(line);
    EXPECT_EQ(workspace->objects.size(), 1u);
    workspace->removeObject(line);
    EXPECT_TRUE(workspace->objects.empty());
    EXPECT_EQ(workspace->snapshots.size(), 1u);
}

TEST_F(WorkspaceTest, TheCalibrationLineIsRecordedButNotRebuilt) {
    const auto workspace = make();
    workspace->addObject(
        std::make_shared<CalibrationObject>(workspace.get(), Points{{10, 10}, {100, 10}}));
    workspace->addObject(lineOn(workspace.get(), {0, 0}, {10, 0}));
    EXPECT_NE(workspace->snapshots.back().find("\"type\": 9"), std::string::npos);
    workspace->undo();
    EXPECT_TRUE(workspace->objects.empty());
    workspace->redo();
    EXPECT_EQ(types(*workspace), std::vector<int>{ToolType::Line});
}

} // namespace
