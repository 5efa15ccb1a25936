#pragma once

// The table that describes each image type in caps (media type, format, pixel size).

#include <cstdint>
#include <map>
#include <string>

#include "imagesource/image_type.h"

// How one image type is described in GStreamer caps.
struct media_type_info_desc {
    std::string media_type; // "video/x-raw" or "video/x-bayer"
    std::string format;     // value of the caps field "format"
    std::int32_t bytes_per_pixel = 0;
};

// One entry per image type 1 to 14 (none has no entry). Built during static initialisation and
// never changed afterwards; read by key lookup only.
extern const std::map<zor_imagesource::image_type, media_type_info_desc> media_type_info_dict;
