// The table of image types the camera source offers for each caps format string.

#include "imagesource/ovix_src_fmt.h"

namespace zor_imagesource {

namespace {

std::map<std::string, std::vector<image_type>> make_ovix_src_fmt_dict() {
    std::map<std::string, std::vector<image_type>> dict = {
        {"YUY2", {image_type::YUV422}},
        {"GRAY8", {image_type::MONO8}},
        {"GRAY16_LE", {image_type::MONO16}},
        {"bggr", {image_type::BGGR8, image_type::RGB24, image_type::RGB32}},
        {"gbrg", {image_type::GBRG8, image_type::RGB24, image_type::RGB32}},
        {"grbg", {image_type::GRBG8, image_type::RGB24, image_type::RGB32}},
        {"rggb", {image_type::RGGB8, image_type::RGB24, image_type::RGB32}},
    };
    // Wider and packed Bayer formats arrive as 16-bit Bayer or are turned into 64-bit RGB.
    const struct {
        const char* pattern;
        image_type wide;
    } patterns[] = {
        {"bggr", image_type::BGGR16},
        {"gbrg", image_type::GBRG16},
        {"grbg", image_type::GRBG16},
        {"rggb", image_type::RGGB16},
    };
    const char* suffixes[] = {"10", "10sp", "10m", "12", "12sp", "12p", "12m", "16"};
    for (const auto& p : patterns) {
        for (const char* suffix : suffixes) {
            dict[std::string(p.pattern) + suffix] = {p.wide, image_type::RGB64};
        }
    }
    return dict;
}

} // namespace

const std::map<std::string, std::vector<image_type>> ovix_src_fmt_dict = make_ovix_src_fmt_dict();

} // namespace zor_imagesource
