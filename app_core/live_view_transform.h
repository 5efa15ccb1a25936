#pragma once

// live_view_transform, the zoom, rotation and flips with which a device's live view shows its
// image.

namespace app {

// How one device's live view shows its image; saved images and recordings use the same
// rotation and flips.
struct live_view_transform {
    float zoom = 1.0f;
    float rotation = 0.0f; // degrees, clockwise: 0, 90, 180 or 270
    bool vertical_flip = false;
    bool horizontal_flip = false;
};

} // namespace app
