// The undo history: every state of the object list as an objects text.

#include <algorithm>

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
    snapshots.push_back(serializeObjects());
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
