// Names of image types and video formats, the text of binning modes, and how each image type is
// described in caps.

#include "imagesource/image_type.h"

#include <array>
#include <cstdint>
#include <utility>

#include "imagesource/media_type_info.h"
#include "imagesource/video_format.h"

namespace zor_imagesource {

namespace {

// Indexed by the numeric value of image_type, so the order must follow the enum: entry 0 is the
// empty name of none and entry 14 is "YUV422". A new type needs its name appended here.
constexpr std::array<const char*, 15> image_type_names = {
    "",      "RGB24",  "RGB32",  "RGB64",  "MONO8",  "RGGB8",  "GRBG8",  "GBRG8",
    "BGGR8", "MONO16", "RGGB16", "GRBG16", "GBRG16", "BGGR16", "YUV422",
};

} // namespace

std::string image_type_name(image_type type) {
    // Compared as unsigned, so negative values fall outside the table as well.
    const auto index = static_cast<std::uint32_t>(type);
    // Any value from 15 up gets the same empty text that none gets from entry 0.
    if (index >= image_type_names.size()) {
        return {};
    }
    return image_type_names[index];
}

std::string make_video_format_name(image_type type, std::uint32_t width, std::uint32_t height) {
    // For example, RGB32 at 640 by 480 gives "RGB32 (640x480)".
    return image_type_name(type) + " (" + std::to_string(width) + "x" + std::to_string(height) +
           ")";
}

// The binning flag picks the prefix and the two factors pick the rest. For example, binning with
// both factors 2 gives "Binning 2x", and skipping with horizontal 4 and vertical 2 gives "Skipping
// 2x Vertical 4x Horizontal".
std::string BinningSkippingDesc::toString() const {
    const std::uint32_t h = horizontal;
    const std::uint32_t v = vertical;
    std::string text = binning != 0 ? "Binning " : "Skipping ";
    // When both factors are at most 1 there is no reduction, so the text is "Disabled" whatever
    // the flag says.
    if (v <= 1 && h <= 1) {
        text += "Disabled";
    } else if (v == 1) {
        text += std::to_string(h) + "x Horizontal";
    } else if (h == 1) {
        text += std::to_string(v) + "x Vertical";
    } else if (h == v) {
        text += std::to_string(v) + "x";
    } else {
        text += std::to_string(v) + "x Vertical " + std::to_string(h) + "x Horizontal";
    }
    return text;
}

} // namespace zor_imagesource

namespace {

// The caps description of an image type, its pixel size from the one table of bytes_per_pixel.
std::pair<const zor_imagesource::image_type, media_type_info_desc>
describe(zor_imagesource::image_type type, const char* media_type, const char* format) {
    // The size field is taken from bytes_per_pixel rather than written out per entry, so the caps
    // sizes cannot drift from the size every other part uses.
    return {
        type,
        {media_type, format, static_cast<std::int32_t>(zor_imagesource::bytes_per_pixel(type))}};
}

} // namespace

// There is no entry for none, so it has no caps description. RGB32 is described as BGRx because
// its bytes run blue, green, red and then the fourth byte.
const std::map<zor_imagesource::image_type, media_type_info_desc> media_type_info_dict = {
    describe(zor_imagesource::image_type::RGB24, "video/x-raw", "BGR"),
    describe(zor_imagesource::image_type::RGB32, "video/x-raw", "BGRx"),
    describe(zor_imagesource::image_type::RGB64, "video/x-raw", "RGBx64"),
    describe(zor_imagesource::image_type::MONO8, "video/x-raw", "GRAY8"),
    describe(zor_imagesource::image_type::RGGB8, "video/x-bayer", "rggb"),
    describe(zor_imagesource::image_type::GRBG8, "video/x-bayer", "grbg"),
    describe(zor_imagesource::image_type::GBRG8, "video/x-bayer", "gbrg"),
    describe(zor_imagesource::image_type::BGGR8, "video/x-bayer", "bggr"),
    describe(zor_imagesource::image_type::MONO16, "video/x-raw", "GRAY16_LE"),
    describe(zor_imagesource::image_type::RGGB16, "video/x-bayer", "rggb16"),
    describe(zor_imagesource::image_type::GRBG16, "video/x-bayer", "grbg16"),
    describe(zor_imagesource::image_type::GBRG16, "video/x-bayer", "gbrg16"),
    describe(zor_imagesource::image_type::BGGR16, "video/x-bayer", "bggr16"),
    describe(zor_imagesource::image_type::YUV422, "video/x-raw", "YUY2"),
};
