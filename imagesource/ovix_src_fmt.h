#pragma once

// For the camera source only: which image types it offers for each format string a camera
// announces in its caps.

#include <map>
#include <string>
#include <vector>

#include "imagesource/image_type.h"

namespace zor_imagesource {

// Keyed by the caps field "format"; the types in the order the camera source lists them. A
// format that is not a key (for example "GRAY12") yields no video format. Built during static
// initialisation and never changed afterwards.
extern const std::map<std::string, std::vector<image_type>> ovix_src_fmt_dict;

} // namespace zor_imagesource
