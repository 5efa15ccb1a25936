// Control+Z and Control+Y on the live views, from the views' key-down, key-up and key-hit
// reports to one history step per press.

#include "app/plugins/measure/undo_redo_keys.h"

#include <utility>

namespace app {

UndoRedoKeys::UndoRedoKeys(std::function<void(bool back)> step) : step_(std::move(step)) {}

void UndoRedoKeys::keyDown(zorgx::IKeys& keys, bool active) {
    keyTaps.noteHeld(keys);
    if (!active) {
        return;
    }
    controlDown = keys.keyDown(zorgx::KEY_LEFTCTRL);
    // The view reports one key-down per key that went down since its last repaint, each with
    // the whole key state: Control and Z pressed within one repaint give two reports. Z and Y
    // count only when they went down since the last report, so each press steps once.
    const bool z = keys.keyDown(zorgx::KEY_Z);
    const bool y = keys.keyDown(zorgx::KEY_Y);
    const bool newZ = z && !zHeld;
    const bool newY = y && !yHeld;
    zHeld = z;
    yHeld = y;
    if (controlDown) {
        if (z) {
            if (newZ) {
                step_(true);
            }
        } else if (y && newY) {
            step_(false);
        }
    }
}

void UndoRedoKeys::keyUp(zorgx::IKeys& keys) {
    keyTaps.noteHeld(keys);
    controlDown = keys.keyDown(zorgx::KEY_LEFTCTRL);
    zHeld = keys.keyDown(zorgx::KEY_Z);
    yHeld = keys.keyDown(zorgx::KEY_Y);
}

bool UndoRedoKeys::keyHit(zorgx::IKeys& keys) {
    // After a paint the view sends one key-hit event per release, each with the same state:
    // the releases of a paint are handled once.
    if (!keyTaps.firstHitOfPaint(keys)) {
        return false;
    }
    // Z or Y pressed and released between two paints, while left Control was held or let go in
    // that time: no key-down event showed them, so they step here.
    if (keys.keyDown(zorgx::KEY_LEFTCTRL) || keys.keyHit(zorgx::KEY_LEFTCTRL) > 0) {
        for (int i = keyTaps.unseenPresses(zorgx::KEY_Z); i > 0; --i) {
            step_(true);
        }
        for (int i = keyTaps.unseenPresses(zorgx::KEY_Y); i > 0; --i) {
            step_(false);
        }
    }
    return true;
}

} // namespace app
