// Counting the presses of the watched keys that the live view reported only as releases.

#include "app/plugins/measure/key_taps.h"

#include <algorithm>

namespace app {

KeyTaps::KeyTaps(std::vector<int> watched) {
    for (const int key : watched) {
        watched_[key] = {};
    }
}

void KeyTaps::noteHeld(zorgx::IKeys& keys) {
    for (auto& [key, watch] : watched_) {
        if (keys.keyDown(key)) {
            watch.seenHeld = true;
        }
    }
}

bool KeyTaps::firstHitOfPaint(zorgx::IKeys& keys) {
    if (hitEventsLeft_ > 0) {
        --hitEventsLeft_;
        return false;
    }
    int events = 0;
    for (int key = 0; key < zorgx::key_code_count; ++key) {
        events += std::max(keys.keyHit(key), 0);
    }
    hitEventsLeft_ = std::max(events - 1, 0);
    for (auto& [key, watch] : watched_) {
        const bool held = keys.keyDown(key);
        // One of the releases ends the press a report showed held, unless that press still
        // lasts (then the releases were all quick presses before it).
        const int known = watch.seenHeld && !held ? 1 : 0;
        watch.unseen = std::max(keys.keyHit(key) - known, 0);
        watch.seenHeld = watch.seenHeld && held;
    }
    return true;
}

int KeyTaps::unseenPresses(int key) const {
    const auto found = watched_.find(key);
    return found == watched_.end() ? 0 : found->second.unseen;
}

} // namespace app
