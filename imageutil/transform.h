#pragma once

// transformImage: a frame of any image type turned into a flipped and rotated RGB32 image, reused
// in place through a cache slot.

#include <memory>

#include "imagesource/image_descriptor.h"
#include "imageutil/image.h"

namespace ImageUtil {

// Turns a frame of any image type 1 to 14 (top-down or bottom-up) into an RGB32 image, first
// flipped along the frame's own axes (vflip reverses its lines, hflip its columns), then turned
// clockwise by `angle` degrees. Only 90, 180 and 270 turn; every other angle means 0.
//
// The cache slot holds the last result: when its image has the result's size and type RGB32 it
// is rewritten in place (everyone holding it sees the new pixels), otherwise a new image
// replaces it. A frame of type 0 or above 14 gives an empty pointer and empties the slot.
//
// Frames are checked first: a null data pointer or a pitch below width x bytes per pixel throws
// std::runtime_error, a result above 4 GiB throws std::overflow_error; the slot is then
// left as it was.

// Red, green, blue, alpha byte order (channel swap for RGB24, RGB32 and RGB64 sources).
std::shared_ptr<Image> transformImage(const zor_imagesource::image_descriptor& frame, int angle,
                                      bool vflip, bool hflip, std::shared_ptr<Image>& cache);
// As above with a slot of its own: every call returns a new image nobody else holds.
std::shared_ptr<Image> transformImage(const zor_imagesource::image_descriptor& frame, int angle,
                                      bool vflip, bool hflip);
// Keeps the blue, green, red order of RGB sources. RGB32 at angle 0 without horizontal flip
// copies whole lines, keeping each pixel's fourth byte.
std::shared_ptr<Image> transformImageNoChannelSwap(const zor_imagesource::image_descriptor& frame,
                                                   int angle, bool vflip, bool hflip,
                                                   std::shared_ptr<Image>& cache);

} // namespace ImageUtil
