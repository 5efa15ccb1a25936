#pragma once

// Every byte of an output buffer is the element's own: the bytes around the image's lines.
//
// A buffer holds more than the image wherever a plane's lines are shorter than its stride (the
// luma and chroma lines of planar YUV at odd sizes, strides a downstream pool pads), below a
// plane's last line (the luma plane of an odd height reaches the height rounded up to even) and
// behind the last plane. Those bytes would otherwise carry whatever the memory held before (an
// earlier frame, another user's heap) into files and on to other processes. They are written
// black: 0, and 128 in the chroma planes of planar YUV (full-range black with neutral colour,
// the colour GStreamer's converters give the borders they fill).

#include "img/img_type.h"

#include <cstddef>
#include <cstdint>

namespace ovixvarnis {

// The bytes of one plane of an image: bytes per line and lines, as GStreamer reads the plane (a
// subsampled chroma plane reaches half the image's width and height rounded up). All zero for a
// plane the format does not have.
struct plane_extent {
    std::int64_t line_bytes = 0;
    std::int64_t lines = 0;
};

plane_extent get_plane_extent(const img::img_type& type, int plane) noexcept;

// Writes every byte of [buffer, buffer + size) that no line of the image's planes covers (see
// get_plane_extent); a plane that does not lie wholly inside the buffer is left out. Called before
// the image is written: where a layout puts one plane's lines into another's padding, the image
// then covers what was written there.
void fill_output_padding(const img::img_descriptor& image, std::uint8_t* buffer,
                         std::size_t size) noexcept;

} // namespace ovixvarnis
