// Pixmap's zero-filled allocation, with a negative size taken as an empty buffer.

#include "base/pixmap.h"

#include <cstddef>

namespace zorgx {

Pixmap::Pixmap(int width, int height, int stride, PixelFormat format)
    : height_(height), width_(width), stride_(stride), format_(format) {
    // A negative size is treated as an empty buffer rather than a huge allocation.
    if (stride > 0 && height > 0) {
        buffer_.assign(static_cast<std::size_t>(stride) * static_cast<std::size_t>(height), 0);
        bufferData_ = buffer_.data();
    }
}

} // namespace zorgx
