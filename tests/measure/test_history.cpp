// The workspace's undo history: undo and redo, the dropped redo tail, the limits of 200 snapshots
// and of their bytes, restored objects and the calibration line.

#include <gtest/gtest.h>

#include <cstddef>
#include <numeric>
#include <string>
#include <vector>

#include "measure/circle_object.h"
#include "measure/rectangle_object.h"
#include "measure/tool_type.h"
#include "workspace_fixture.h"

namespace {

using namespace Measure;
using measure_test::WorkspaceTest;
using Points = VertexObject::Points;

// The type codes of the workspace's objects, in order, so whole states can be compared after undo
// and redo.
std::vector<int> types(const Workspace& workspace) {
    std::vector<int> result;
    for (const auto& object : workspace.objects) {
        result.push_back(object->type());
    }
    return result;
}

// A new workspace holds one snapshot, and each addObject appends one, which gives 3. snapshotIndex
// is the 1-based position of the current state. An undo at index 1 fails and sends no
// notification.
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

// Adding after an undo drops the circle's snapshot before appending the rectangle's, so the count
// stays 3 and redo is impossible.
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

// 1 + 250 states are trimmed to the newest 200. The oldest kept state is 251 − 200 = 51, the state
// after the 51st line, so 199 undos reach it.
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

// Lines 0 to `count` - 1 added one by one: the history's texts, each one line longer.
void addLines(Workspace& workspace, int count) {
    // Each line has its own y, so every snapshot text differs and is one line longer than the one
    // before.
    for (int i = 0; i < count; ++i) {
        workspace.addObject(std::make_shared<LineObject>(
            &workspace, Points{{0, static_cast<float>(i)}, {100, static_cast<float>(i)}}));
    }
}

std::size_t bytes(const std::vector<std::string>& snapshots) {
    return std::accumulate(snapshots.begin(), snapshots.end(), std::size_t{0},
                           [](std::size_t sum, const std::string& s) { return sum + s.size(); });
}

// Past the bound of its bytes the history loses its oldest snapshots, never the one an Undo of
// the last change returns to; up to the bound it keeps them all. Undo, redo and the redo tail
// work on what is kept.
TEST_F(WorkspaceTest, TheHistoryKeepsItsBytesWithinTheBoundAndOneUndo) {
    // The texts of the states with 0 to 10 lines, as a history without a bound keeps them.
    const auto unbounded = make();
    // With no bound lowered, this history keeps all 11 states (0 to 10 lines). newest(n) gives
    // their last n texts.
    addLines(*unbounded, 10);
    const std::vector<std::string> all = unbounded->snapshots;
    ASSERT_EQ(all.size(), 11u);
    const auto newest = [&](std::size_t n) {
        return std::vector<std::string>(all.end() - static_cast<std::ptrdiff_t>(n), all.end());
    };

    // The oldest snapshots are the shortest. A bound one byte below all of them drops only the
    // oldest, leaving 10. Even a bound of 0 keeps 2 snapshots, the newest and the one before it,
    // so one undo always stays possible.
    const struct {
        const char* what;
        std::size_t limit;
        std::size_t kept; // the newest snapshots
    } cases[] = {
        {"the default bound", Workspace::defaultSnapshotBytesLimit, 11},
        {"exactly all", bytes(all), 11},
        {"one byte less than all", bytes(all) - 1, 10},
        {"exactly the newest four", bytes(newest(4)), 4},
        {"one byte less than the newest four", bytes(newest(4)) - 1, 3},
        {"less than the newest snapshot alone", 1, 2},
        {"nothing at all", 0, 2},
    };
    for (const auto& c : cases) {
        const auto workspace = make();
        // The bound is set before any change, so trimming applies from the first snapshot on.
        workspace->snapshotBytesLimit = c.limit;
        addLines(*workspace, 10);
        EXPECT_EQ(workspace->snapshots, newest(c.kept)) << c.what;
        EXPECT_EQ(workspace->snapshotIndex, static_cast<int>(c.kept)) << c.what;
        EXPECT_TRUE(workspace->canUndo()) << c.what;
        EXPECT_FALSE(workspace->canRedo()) << c.what;
        EXPECT_FALSE(workspace->changedSinceSnapshot()) << c.what;

        int undos = 0;
        while (workspace->undo()) {
            ++undos;
        }
        EXPECT_EQ(undos, static_cast<int>(c.kept) - 1) << c.what;
        // Undoing everything reaches the oldest kept state. For example, keeping 4 leaves 11 − 4 =
        // 7 lines.
        EXPECT_EQ(workspace->objects.size(), 11 - c.kept) << c.what << ": the oldest state kept";
        EXPECT_FALSE(workspace->changedSinceSnapshot()) << c.what;
        while (workspace->redo()) {
        }
        EXPECT_EQ(workspace->objects.size(), 10u) << c.what;
        EXPECT_EQ(workspace->snapshots, newest(c.kept)) << c.what << ": undo and redo keep all";

        // A change after an undo drops the redo tail first, then the bound applies again.
        workspace->undo();
        // Removing after the undo drops the redo tail, then trims again within the bound, keeping
        // at least 2. The index ends at the newest snapshot.
        workspace->removeObject(workspace->objects.front());
        EXPECT_FALSE(workspace->canRedo()) << c.what;
        EXPECT_GE(workspace->snapshots.size(), 2u) << c.what;
        EXPECT_TRUE(workspace->snapshots.size() == 2 ||
                    bytes(workspace->snapshots) <= workspace->snapshotBytesLimit)
            << c.what;
        EXPECT_EQ(workspace->snapshotIndex, static_cast<int>(workspace->snapshots.size()))
            << c.what;
        ASSERT_TRUE(workspace->undo()) << c.what;
        EXPECT_EQ(workspace->objects.size(), 9u) << c.what << ": the state before the removal";
    }
}

// Up to the bound nothing changes: a workspace of 1,000 line objects keeps all 200 steps.
TEST_F(WorkspaceTest, AThousandObjectsKeepAll200Steps) {
    // Objects are pushed directly, so no snapshot is taken for each one, and each object is given
    // relative positions for 640 × 480. The initial snapshot plus 200 saves gives 201, trimmed by
    // count to 200. The total exceeds 100 MiB, yet no snapshot is dropped for its bytes.
    const auto workspace = make();
    for (int i = 0; i < 1000; ++i) {
        workspace->objects.push_back(lineOn(workspace.get(),
                                            {0.5f + static_cast<float>(i % 640), 1.25f},
                                            {2.75f, 0.5f + static_cast<float>(i % 480)}));
        workspace->objects.back()->storeRelativePositions({640, 480});
    }
    for (int i = 0; i < 200; ++i) {
        workspace->saveToStack(nullptr); // as Delete with nothing selected takes one
    }
    EXPECT_EQ(workspace->snapshots.size(), 200u);
    EXPECT_EQ(workspace->snapshotIndex, 200);
    EXPECT_GT(bytes(workspace->snapshots), std::size_t{100} << 20) << "a real workload";
}

// Undo rebuilds objects from the snapshot text, so the restored line has a new ID. Moving it by
// (64, 48) takes (64, 48) to (128, 96), which stored relative to 640 × 480 gives 0.2 and 0.2.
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

// With `restoring` set, adding and removing change the objects but take no snapshot, so only the
// initial one remains.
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

// The calibration line is written into the snapshot text. Undoing to the state that held only that
// line gives an empty workspace, and redo rebuilds only the plain line.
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
