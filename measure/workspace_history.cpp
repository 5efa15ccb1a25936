// The undo history: every state of the object list as an objects text.

#include <algorithm>
#include <cstddef>
#include <string>
#include <utility>

#include "measure/workspace.h"

namespace Measure {

namespace {

// Set while the object list is rebuilt from a snapshot, so the rebuild records nothing.
class Restoring {
public:
    explicit Restoring(bool& flag) : flag_(flag) { flag_ = true; }
    ~Restoring() { flag_ = false; }
    Restoring(const Restoring&) = delete;
    Restoring& operator=(const Restoring&) = delete;

private:
    bool& flag_;
};

} // namespace

// The callers inside the workspace hold `mutex`; the plug-in calls it after a drag.
void Workspace::saveToStack(std::shared_ptr<IMeasureObject> /*object*/) {
    if (restoring) {
        return;
    }
    if (snapshotIndex < static_cast<int>(snapshots.size())) {
        snapshots.resize(static_cast<std::size_t>(snapshotIndex)); // drop the redo tail
    }
    ++snapshotIndex;
    if (snapshotIndex > snapshotLimit) {
        snapshots.erase(snapshots.begin());
        snapshotIndex = std::max(snapshotIndex - 1, 0);
    }
    std::string text = serializeObjects();
    // Memory: the oldest snapshots go while the history with the new one would hold more text
    // than its bound, down to the one before the new one, which an Undo returns to.
    std::size_t bytes = text.size();
    for (const auto& snapshot : snapshots) {
        bytes += snapshot.size();
    }
    std::size_t dropped = 0;
    while (snapshots.size() - dropped > 1 && bytes > snapshotBytesLimit) {
        bytes -= snapshots[dropped].size();
        ++dropped;
    }
    snapshots.erase(snapshots.begin(), snapshots.begin() + static_cast<std::ptrdiff_t>(dropped));
    snapshotIndex -= static_cast<int>(dropped);
    snapshots.push_back(std::move(text));
    notifyStateChanged();
}

bool Workspace::changedSinceSnapshot() {
    if (snapshotIndex < 1 || snapshotIndex > static_cast<int>(snapshots.size())) {
        return true;
    }
    return serializeObjects() != snapshots[static_cast<std::size_t>(snapshotIndex - 1)];
}

void Workspace::loadFromStack() {
    std::lock_guard guard(mutex);
    objects.clear();
    if (snapshotIndex >= 1 && snapshotIndex <= static_cast<int>(snapshots.size())) {
        deserializeObjects(snapshots[static_cast<std::size_t>(snapshotIndex - 1)]);
    }
    notifyStateChanged();
}

bool Workspace::undo() {
    if (!canUndo()) {
        return false;
    }
    const Restoring guard(restoring);
    --snapshotIndex;
    loadFromStack();
    return true;
}

bool Workspace::redo() {
    if (!canRedo()) {
        return false;
    }
    const Restoring guard(restoring);
    ++snapshotIndex;
    loadFromStack();
    return true;
}

} // namespace Measure
