#pragma once

// Helpers on image types and descriptors: descriptors over linear memory, format names,
// copies, fills, sub-views and sensor regions. None of them logs or reports an error.

#include "img/img_type.h"

#include <cstdint>
#include <string>

namespace img {

// A descriptor over one contiguous buffer: type, size and buffer length as given, flags 0,
// planes where calc_linear_layout puts them. An unknown code gets plane 0 with pitch 0; a type too
// large to describe (see fits_img_type) gets no planes at all.
img_descriptor make_img_desc_from_linear_memory(const img_type& type, void* data) noexcept;

// Display name of a code ("BGGR8" for "BA81"); "NULL" for 0; the four characters for an
// unlisted code.
std::string fcc_to_string(fourcc fcc);

// Copies the source's pixels into the destination (destination first). Images of different
// codes or sizes are not copied.
void memcpy_image(const img_descriptor& dst, const img_descriptor& src) noexcept;

// Copies one plane: lines of line_bytes each. A negative line count copies |lines| lines with
// the destination walked bottom-up, which flips the image vertically.
void memcpy_image(img_plane dst, img_plane src, int lines, int line_bytes) noexcept;

// Copies raw lines; with flip_src the source is read from its last line upwards.
void memcpy_image(void* dst, int dst_pitch, void* src, int src_pitch, int bytes_per_line, int lines,
                  bool flip_src) noexcept;

// Sets every byte of the image lines to value (each plane of a planar image with its own line
// length and line count).
void fill_image(const img_descriptor& image, std::uint8_t value) noexcept;

// The part of the image inside the rectangle (clipped). Planar images, and rectangles that miss
// the image or are empty after clipping, give an unchanged copy of the input.
img_descriptor make_safe_img_view(const img_descriptor& image, const rect& r) noexcept;

// Maps a sensor region into image coordinates (offset subtracted, divided by the binning,
// clipped). No region, a region that misses the image and one covering the whole image all give
// the all-zero rectangle.
rect clip_to_img_desc_region(const rect& region, const point& sensor_offset, const dim& binning,
                             const dim& img_dim) noexcept;

// The same view upside down: each used plane's data moved to its last line and its pitch
// negated. Flags are kept.
img_descriptor flip_vertical(const img_descriptor& image) noexcept;

} // namespace img

namespace img_lib::helper {

// Identical to img::memcpy_image on descriptors.
void memcpy_image(const img::img_descriptor& dst, const img::img_descriptor& src) noexcept;

} // namespace img_lib::helper
