#pragma once

// KeyTaps, which finds the presses of a few keys that happened between two paints of the live
// view, so that the measurement plug-in's shortcuts never miss a quick tap.

#include <map>
#include <vector>

#include "zorgx/keys.h"

namespace app {

// Presses of a few keys that the live view's key report never showed held.
//
// The live view reports keys once per paint: a key-down event for each key it finds newly held,
// a key-up event for each it finds released, then one key-hit event per release since the
// previous paint, every event carrying the whole key state. A key pressed and released between
// two paints thus arrives only as releases; a quick Ctrl+Z would be lost to a listener that acts
// on key-down events alone.
class KeyTaps {
public:
    explicit KeyTaps(std::vector<int> watched);

    // On every key-down and key-up event: remembers which watched keys the report shows held.
    void noteHeld(zorgx::IKeys& keys);
    // On every key-hit event. True for the first hit event of a paint, which counts that paint's
    // unseen presses; false for its further hit events, which repeat the same state.
    bool firstHitOfPaint(zorgx::IKeys& keys);
    // Presses of the key since the previous paint that no report showed held, as counted by
    // the last first hit event.
    int unseenPresses(int key) const;

private:
    struct Watch {
        bool seenHeld = false; // a report showed the current press held; its release is known
        int unseen = 0;
    };
    std::map<int, Watch> watched_;
    int hitEventsLeft_ = 0; // further hit events of the paint being reported
};

} // namespace app
