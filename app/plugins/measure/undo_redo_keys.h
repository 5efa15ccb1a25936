// Control+Z and Control+Y on the live views: the history steps the views' key reports ask for,
// each press stepping once, also a press too quick for a key-down report.
#pragma once

#include <functional>

#include "app/plugins/measure/key_taps.h"
#include "zorgx/keys.h"

namespace app {

// Fed with every key report of the live views (GUI thread); calls `step` with true for one step
// back (Z) and false for one forward (Y).
class UndoRedoKeys {
public:
    explicit UndoRedoKeys(std::function<void(bool back)> step);

    // A key-down report. With `active` false (no workspace) only the held keys are noted.
    void keyDown(zorgx::IKeys& keys, bool active);
    void keyUp(zorgx::IKeys& keys);
    // A key-hit report: steps for presses no key-down report showed, when Control was held or
    // let go since the last paint. True for the first hit report of a paint, false for the
    // further ones, which repeat its state.
    bool keyHit(zorgx::IKeys& keys);

private:
    std::function<void(bool)> step_;
    bool controlDown = false;
    // Z and Y as the last key report found them.
    bool zHeld = false;
    bool yHeld = false;
    // Undo and redo presses too quick for a key-down report.
    KeyTaps keyTaps{{zorgx::KEY_Z, zorgx::KEY_Y}};
};

} // namespace app
