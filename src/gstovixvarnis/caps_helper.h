#pragma once

// The translation between GStreamer caps and the plug-in's fourccs: one immutable table of
// media type and format per fourcc, and the caps helpers built on it.

#include "img/img_type.h"

#include <gst/gst.h>

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace img_lib::gst {

struct ovix_gst_caps_info {
    img::fourcc fcc;
    std::string_view media_type;
    std::string_view format; // empty: the media type has no format field
};

// The 78 rows, searched from the top; the first match wins.
std::span<const ovix_gst_caps_info> caps_table() noexcept;

struct caps_descr {
    std::string_view media_type; // empty when the fourcc has no row
    std::string_view format;
};

// Fourcc of a media type and format; 0 when no row matches (comparisons are case-sensitive).
std::uint32_t gst_caps_string_to_fourcc(std::string_view media_type,
                                        std::string_view format) noexcept;

caps_descr fourcc_to_gst_caps_descr(std::uint32_t fcc) noexcept;

// "video/x-raw,format=(string)BGRx"; the media type alone for a row without format; empty when
// the fourcc has no row.
std::string fourcc_to_gst_caps_string(std::uint32_t fcc);
std::string fourcc_to_gst_caps_string(img::fourcc fcc);

} // namespace img_lib::gst

namespace gst_helper {

// Present when the structure has integer "width" and "height".
std::optional<img::dim> get_gst_struct_image_dim(const GstStructure* structure);

// 0 unless "format" holds a string known for the structure's media type.
std::uint32_t get_gst_struct_fcc(const GstStructure* structure);

// Fourcc, size and buffer length; the type with fourcc 0 when anything is missing.
img::img_type get_gst_struct_image_type(const GstStructure* structure);

img::img_type get_img_type_from_fixated_gstcaps(const GstCaps* caps);

std::optional<double> get_gst_struct_framerate(const GstStructure* structure);
void set_gst_struct_framerate(GstStructure* structure, double rate);

// The fourccs of one structure's "format" (string, list or array), repeats kept.
std::vector<img::fourcc> convert_GstStructure_to_fcc_list(const GstStructure* structure);

// The fourccs of all structures, each once, in order of first appearance.
std::vector<img::fourcc> convert_GstCaps_to_fcc_list(const GstCaps* caps);

// The "colorimetry" of the element's YUV outputs: full range (luma 0 to 255, chroma 128
// neutral) with the BT.601 matrix, which is what its conversions write and read. Without the
// field a GStreamer peer would take limited range and show the picture washed out.
inline constexpr const char* full_range_yuv_colorimetry = "1:4:0:0";

// Makes a structure copied from caps of format `from` state the colour encoding of the partner
// format `to` on the other pad. A YUV output the element makes from another format is full
// range; a YUV format that passes through keeps what the peer said; every other partner
// carries no colorimetry, so that one meant for the other pad's format restricts nothing.
void set_partner_colorimetry(GstStructure* partner, img::fourcc from, img::fourcc to, bool output);

// New caps (owned by the caller): one structure per media type (in byte-wise order of the media
// type) with the formats as a list and width and height from 1 to 2147483647. Fourccs without a
// caps form are left out.
GstCaps* generate_caps_with_dim(const std::vector<img::fourcc>& fccs);

} // namespace gst_helper
